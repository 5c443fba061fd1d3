// Reading text files, the text-file layer's reading half (text_out.h is
// its writing half). Files are opened in binary mode and the text rules of
// text_rules.h are applied here, so the tools read the same on every system:
// a CR before an LF is dropped, so that CR LF and a bare LF both read as one
// line end, a CR as the file's last byte is dropped too, any other CR is
// refused with its line, and a Ctrl-Z byte (26) ends the file (in a user's
// input with only blanks and line ends behind it; anything else is
// refused). The
// end-of-file state is set by the read that meets the end, never earlier.
//
// What editors write besides plain text is met on the first buffer load of a
// user's input file, so the reading itself pays nothing for it: a UTF-8
// byte-order mark at the start is skipped; a file in UTF-16, or with NUL
// bytes, and a file whose lines end in CR alone are refused with a message
// that names it. The working files are the tools' own and are read as they
// stand.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "file_buffer.h"
#include "text_out.h"

constexpr std::size_t kPieceMax = 999;  // one line read: a 1000-character buffer
// Behind the characters that pieceInPlace() returns, this many more bytes
// may be read (their values are unspecified): a record's digits are decoded
// in place, sixteen at a time.
constexpr std::size_t kPieceReadBehind = 32;

// The file read under path is a user's input, named shown in messages (the
// name a user gave, also for a copy made of it): its start is checked as the
// head of this file says. An empty shown forgets path.
void readAsInput(const std::string& path, const std::string& shown);
// The name under which the file at path is shown in messages: the one given
// to readAsInput(), else path itself.
std::string shownName(const std::string& path);

class TextIn {
public:
    explicit TextIn(const std::string& path);
    ~TextIn();
    TextIn(const TextIn&) = delete;
    TextIn& operator=(const TextIn&) = delete;

    // The next character (0..255), or EOF at the end of the file.
    int get() {
        for (;;) {
            if (pos_ == len_ && !refill()) {
                eof_ = true;
                return EOF;
            }
            if (!settled_) settle();
            if (pos_ < len_) break;  // a load of nothing but CRs settles to nothing
        }
        char c = buf_[pos_++];
        if (c == '\r') c = buf_[pos_++];  // a CR left in the buffer, and its LF
        return static_cast<unsigned char>(c);
    }
    bool eof() const { return eof_; }

    // Reads the characters up to and including the next line end, but at most
    // max of them, into out. Returns how many; 0 when the file is at its end.
    std::size_t piece(char* out, std::size_t max);

    // The next piece, as piece() reads it, left where it stands when it can:
    // returns where its characters begin, valid until the next read; size
    // tells how many there are before the line end, lineEnd whether a line
    // end closes the piece. At the end of the file: size 0, no line end.
    const char* pieceInPlace(std::size_t max, std::size_t& size, bool& lineEnd) {
        // The common case, kept inline: the line and its line end lie in the
        // buffer. These paths look at every byte of the line themselves, so
        // they need not wait for settle().
        const char* start = buf_.get() + pos_;
        if (len_ - pos_ > max) {
            // Lines tend to have the length of the line before: try that first.
            std::size_t g = guess_;
            if (g > 8 && g <= max && start[g] == '\n' && start[g - 1] != '\n' && noLineEnds(start, g - 1)) {
                bool cr = start[g - 1] == '\r';
                if ((cr ? g - 1 : g) < max) return takeLine(start, g, cr, size, lineEnd);
            }
            if (const void* nl = std::memchr(start, '\n', max + 1)) {
                std::size_t i = static_cast<std::size_t>(static_cast<const char*>(nl) - start);
                bool cr = i > 0 && start[i - 1] == '\r';
                std::size_t chars = cr ? i - 1 : i;
                if (chars < max && (settled_ || !std::memchr(start, '\r', chars))) {
                    guess_ = i;
                    return takeLine(start, i, cr, size, lineEnd);
                }
            }
        }
        return pieceInPlaceAtEdge(max, size, lineEnd);
    }

    // Copies the line of the last pieceInPlace() through to out: its
    // characters, the rest of a line longer than the piece, and its line end
    // as CR LF (none for a last line without one). A line that stands in the
    // buffer as its characters and a CR LF is its own output bytes: such
    // lines are held back and written as one run when the run ends: before
    // the buffer is loaded again, before a line goes elsewhere, or at
    // flushCopied().
    void copyLine(TextOut& out) {
        if (crlfInPlace_) {
            if (heldSize_ > 0 && (heldOut_ != &out || heldStart_ + heldSize_ != last_)) flushCopied();
            if (heldSize_ == 0) {
                heldStart_ = last_;
                heldOut_ = &out;
            }
            heldSize_ += lastSize_ + 2;
            return;
        }
        flushCopied();
        out.writePlain(last_, lastSize_);
        if (lastLineEnd_) out.put('\n');
        else
            restOfLine([&](const char* p, std::size_t k) { out.write(p, k); });
    }
    // The unread characters that stand in the buffer behind the last piece,
    // for a reader that checks whole lines there itself; valid until the next
    // read, and kPieceReadBehind more bytes may be read behind them. They
    // are not settled: only lines whose every CR stands right before their
    // LF may be taken from them, by takeLines().
    std::size_t unread(const char*& text) const {
        text = buf_.get() + pos_;
        return len_ - pos_;
    }
    // Reads the first n characters that unread() gave, whole lines that end
    // in CR LF and hold no other CR; to out when given, as copyLine() copies
    // such lines. The last piece is then none.
    void takeLines(std::size_t n, TextOut* out) {
        const char* start = buf_.get() + pos_;
        pos_ += n;
        last(start + n, 0, true);
        crlfInPlace_ = false;
        if (!out) return;
        if (heldSize_ > 0 && (heldOut_ != out || heldStart_ + heldSize_ != start)) flushCopied();
        if (heldSize_ == 0) {
            heldStart_ = start;
            heldOut_ = out;
        }
        heldSize_ += n;
    }
    // Writes the lines that copyLine() still holds back.
    void flushCopied() {
        if (heldSize_ > 0) heldOut_->writeRaw(heldStart_, heldSize_);
        heldSize_ = 0;
    }
    // Passes over the rest of the line of the last pieceInPlace(), if any.
    void skipLine() {
        if (!lastLineEnd_) restOfLine([](const char*, std::size_t) {});
    }

    // Reads the rest of the file, by the rules of any reading (a lone CR in
    // it is refused), and keeps nothing of it.
    void skipRest() {
        const char* text = nullptr;
        while (run(text) > 0) {
        }
    }

    // The next run of characters as they stand in the buffer, at least one;
    // 0 when the file is at its end. Valid until the next read.
    std::size_t run(const char*& text);

    // Hands the rest of the current line, line end included, to sink(p, n)
    // in runs, without holding it whole.
    template <typename Sink>
    void restOfLine(Sink&& sink) {
        for (;;) {
            if (pos_ == len_ && !refill()) {
                eof_ = true;
                return;
            }
            if (!settled_) settle();
            const char* start = buf_.get() + pos_;
            std::size_t avail = len_ - pos_;
            const void* nl = std::memchr(start, '\n', avail);
            if (!nl) {  // no LF, so no CR either
                pos_ = len_;
                sink(start, avail);
                continue;
            }
            std::size_t i = static_cast<std::size_t>(static_cast<const char*>(nl) - start);
            pos_ += i + 1;
            if (i > 0 && start[i - 1] == '\r') {
                if (i > 1) sink(start, i - 1);
                sink("\n", 1);
            } else {
                sink(start, i + 1);
            }
            return;
        }
    }

    const std::string& name() const { return name_; }

    // (Public for the micro-benchmark of bench/micro_text.cpp.)
    // No LF and no CR among p[0..n), for n of 8 or more: no byte below 14,
    // tested eight bytes at a time. A false alarm (a byte below 14, or one
    // above a borrow) only sends the caller the long way round.
    static bool noLineEnds(const char* p, std::size_t n) {
        if (n < 8) return false;
        constexpr std::uint64_t ones = 0x0101010101010101u, highs = 0x8080808080808080u, below = ones * 14;
        std::uint64_t found = 0, w = 0;
        for (std::size_t k = 0; k + 8 <= n; k += 8) {
            std::memcpy(&w, p + k, 8);
            found |= (w - below) & ~w & highs;
        }
        std::memcpy(&w, p + n - 8, 8);
        found |= (w - below) & ~w & highs;
        return found == 0;
    }

private:
    bool refill();
    void firstLoad();
    void settle();
    [[noreturn]] void loneCrAt(std::uint64_t at);
    void checkAfterCtrlZ(std::size_t at, std::size_t n);
    std::uint64_t lineAt(std::uint64_t at);
    const char* pieceInPlaceAtEdge(std::size_t max, std::size_t& size, bool& lineEnd);
    // Takes the piece whose LF stands at start[i], a CR in front of it when cr.
    const char* takeLine(const char* start, std::size_t i, bool cr, std::size_t& size, bool& lineEnd) {
        pos_ += i + 1;
        crlfInPlace_ = cr;
        size = cr ? i - 1 : i;
        lineEnd = true;
        return last(start, size, true);
    }
    // Remembers the piece that pieceInPlace() returns, for copyLine().
    const char* last(const char* start, std::size_t size, bool lineEnd) {
        last_ = start;
        lastSize_ = size;
        lastLineEnd_ = lineEnd;
        return start;
    }

    // The buffer holds the file's bytes up to a Ctrl-Z, as they stand in the
    // file; a CR that an LF follows counts as nothing. A block with CRs is
    // settled (a CR at its end dropped, a lone CR refused) only when a read
    // needs it; until then CRs of any kind may stand in its unread part, and
    // the fast paths take only lines without them.
    std::string name_;
    std::FILE* file_;
    FileBuffer buf_;
    std::size_t pos_ = 0;
    std::size_t len_ = 0;
    bool hasCR_ = false;          // CRs stand in the buffer
    bool settled_ = true;         // every CR of the unread part comes right before an LF
    std::size_t guess_ = 0;       // where the last line's LF stood from its start
    bool crlfInPlace_ = false;    // the last piece stands in the buffer as its characters and CR LF
    const char* last_ = nullptr;  // the last piece of pieceInPlace()
    std::size_t lastSize_ = 0;
    bool lastLineEnd_ = false;
    const char* heldStart_ = nullptr;  // lines that copyLine() holds back: their bytes in the buffer
    std::size_t heldSize_ = 0;
    TextOut* heldOut_ = nullptr;
    bool eof_ = false;
    bool stopped_ = false;             // the file's end or a Ctrl-Z has been reached
    bool crBehind_ = false;            // the load before ended in a CR, dropped
    std::uint64_t loadAt_ = 0;         // where in the file the buffer's load begins
    std::uint64_t readTo_ = 0;         // the bytes of the file read so far
    bool first_;                       // a user's input, whose first load is still to come
    bool input_;                       // a user's input: what stands behind a Ctrl-Z is looked at
    std::unique_ptr<char[]> spanned_;  // a piece that spans two buffer loads
    std::size_t spannedSize_ = 0;
};
