// The text-file layer of both tools. Files are opened in binary mode and the
// text convention is applied here, so the tools write the same bytes on every
// system: a "\n" written goes out as CR LF, a "\r" as a lone CR; on reading
// every CR is dropped and a Ctrl-Z byte (26) ends the file. The end-of-file
// state is set by the read that meets the end, never earlier.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

constexpr std::size_t kPieceMax = 999;  // one line read: a 1000-character buffer

class TextIn {
public:
    explicit TextIn(const std::string& path);
    ~TextIn();
    TextIn(const TextIn&) = delete;
    TextIn& operator=(const TextIn&) = delete;

    // The next character (0..255), or EOF at the end of the file.
    int get() {
        if (pos_ == len_ && !refill()) {
            eof_ = true;
            return EOF;
        }
        return static_cast<unsigned char>(buf_[pos_++]);
    }
    bool eof() const { return eof_; }

    // Reads the characters up to and including the next line end, but at most
    // max of them, into out. Returns how many; 0 when the file is at its end.
    std::size_t piece(char* out, std::size_t max);

    // Hands the rest of the current line, line end included, to sink(p, n)
    // in runs, without holding it whole.
    template <typename Sink>
    void restOfLine(Sink&& sink) {
        for (;;) {
            if (pos_ == len_ && !refill()) {
                eof_ = true;
                return;
            }
            const char* start = buf_.get() + pos_;
            std::size_t avail = len_ - pos_;
            const void* nl = std::memchr(start, '\n', avail);
            std::size_t n = nl ? static_cast<std::size_t>(static_cast<const char*>(nl) - start) + 1 : avail;
            pos_ += n;
            sink(start, n);
            if (nl) return;
        }
    }

    const std::string& name() const { return name_; }

private:
    bool refill();

    std::string name_;
    std::FILE* file_;
    std::unique_ptr<char[]> buf_;
    std::size_t pos_ = 0;
    std::size_t len_ = 0;
    bool eof_ = false;
    bool stopped_ = false;  // the file's end or a Ctrl-Z has been reached
};

class TextOut {
public:
    // Creates path, or empties it. Messages name the file as shownName.
    explicit TextOut(const std::string& path, const std::string& shownName = std::string());
    ~TextOut();
    TextOut(const TextOut&) = delete;
    TextOut& operator=(const TextOut&) = delete;

    void put(int c) {
        if (c == '\n') {
            raw('\r');
            raw('\n');
        } else {
            raw(static_cast<char>(c));
        }
    }
    void write(const char* s, std::size_t n);  // text, line ends translated
    void write(const std::string& s) { write(s.data(), s.size()); }

    std::uint64_t tell() const { return pos_; }  // position as stored in the file
    void seek(std::uint64_t pos);
    void close();  // flushes and closes; a failure is reported

    const std::string& name() const { return name_; }

private:
    void raw(char c) {
        if (used_ == kSize) flush();
        buf_[used_++] = c;
        ++pos_;
    }
    void flush();

    static constexpr std::size_t kSize = 1 << 18;
    std::string name_;
    std::FILE* file_;
    std::unique_ptr<char[]> buf_;
    std::size_t used_ = 0;
    std::uint64_t pos_ = 0;
};

// Console output: printf-style, through the same text convention as files.
void say(const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;
void consoleStart();  // puts standard output in binary mode where that matters
