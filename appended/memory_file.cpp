#include "appended/memory_file.h"

#include <cstdint>
#include <cstring>

#include "appended/elf_file.h"
#include "appended/line_scan.h"
#include "failure.h"
#include "hex.h"
#include "text_in.h"

namespace appended {

namespace {

const char* const kComments = "comments start with //";

// The characters of p[0..n) in front of its first "//".
std::size_t beforeLineComment(const char* p, std::size_t n) {
    const char* e = p + n;
    for (const char* q = p; (q = static_cast<const char*>(std::memchr(q, '/', static_cast<std::size_t>(e - q)))); ++q)
        if (q + 1 < e && q[1] == '/') return static_cast<std::size_t>(q - p);
    return n;
}

class MemoryLines {
public:
    MemoryLines(const std::string& name, const TextSink& keep) : name_(name), keep_(keep) {}

    void start(const char* p, std::size_t n) {
        ++line_;
        lineComment_ = false;
        words_.startLine();
        // A line that begins inside a block comment is read as it goes: the
        // comment may end on it.
        dropped_ = !blockComment_ && ((n > 0 && p[0] == '/') || (n > 1 && p[1] == '/'));
        reopened_ = blockComment_;
        behindComment_ = false;
        // Judged without a // comment behind it: the text kept is framed.
        if (!blockComment_ && isHexRecord(p, beforeLineComment(p, n)))
            failHexRecord(name_, line_, "mcsboot <input.mem> <input.mcs> <new.mcs>");
        if (!opened_) head_.assign(p, std::min(n, kShownMax + 1));
    }

    void part(const char* p, std::size_t n, bool more) {
        if (words_.caught()) {
            if (words_.more(p, n)) refuseWord();
            return;
        }
        if (lineComment_) return;
        std::size_t i = 0;
        from_ = 0;
        if (slash_) {  // the last part ended in a "/" outside a comment
            slash_ = false;
            if (n > 0 && p[0] == '/') {
                lineComment_ = true;
                return;
            }
            if (n > 0 && p[0] == '*') {
                openBlockComment();
                i = from_ = 1;
            } else {
                emit("/", 1);
            }
        } else if (star_) {  // the last part ended in a "*" inside a block comment
            star_ = false;
            if (n > 0 && p[0] == '/') {
                closeBlockComment();
                i = from_ = 1;
            }
        }
        while (i < n) {
            if (blockComment_) {
                i = commentEnd(p, n, i);
                if (i == n) return;
                continue;
            }
            if (inAddress_) {
                while (i < n && isHEX(p[i])) addressDigit(p[i++]);
                if (i == n) return;  // the address may go on in the next part
                endAddress();
                from_ = i;
                words_.cut(i);
                continue;
            }
            // Within a block, or on a comment line, digits and blanks are
            // passed over alike: only the marks need a look.
            if ((opened_ || dropped_) && !behindComment_) {
                while (i < n && charKind(p[i]) != kMark) ++i;
                if (i == n) break;
            }
            const unsigned kind = charKind(p[i]);
            if (kind == kSkipped) {
                ++i;
                continue;
            }
            if (kind == kDigit) {
                if (behindComment_) refuseDataBehindComment();
                if (!opened_ && !dropped_)
                    fail(name_ + " line " + std::to_string(line_) +
                         ": hex digits before the first @address belong to no block (\"" +
                         shown(head_.data(), head_.size()) + "\"); " + kComments);
                ++i;
                continue;
            }
            const char c = p[i];
            if (c == '/') {
                if (i + 1 == n && more) {  // the next part tells
                    emit(p + from_, i - from_);
                    slash_ = true;
                    return;
                }
                if (i + 1 == n) break;
                if (p[i + 1] == '/') {
                    emit(p + from_, i - from_);
                    lineComment_ = true;
                    return;
                }
                if (p[i + 1] == '*') {
                    emit(p + from_, i - from_);
                    openBlockComment();
                    i += 2;
                    from_ = i;
                    continue;
                }
            } else if (behindComment_ && c == '@') {
                refuseDataBehindComment();
            } else if (!dropped_) {
                if (c == '@') {
                    emit(p + from_, i - from_);
                    opened_ = true;
                    ++block_;
                    inAddress_ = true;
                    addressDigits_ = 0;
                    shownAddress_.clear();
                    from_ = i + 1;
                } else if (c == '#' || c == ';') {
                    fail(name_ + " line " + std::to_string(line_) + ": \"" + c +
                         "\" starts no comment in a memory file; " + kComments);
                } else if (isOtherLetter(c)) {
                    if (words_.at(p, n, i)) refuseWord();
                    return;
                }
            }
            ++i;
        }
        emit(p + from_, n - from_);
        if (more) words_.partEnd(p, n);
    }

    void end(bool lineEnd) {
        if (words_.caught()) refuseWord();
        star_ = false;
        if (slash_) {  // a "/" that ends the line is punctuation
            slash_ = false;
            emit("/", 1);
        }
        if (inAddress_) endAddress();
        if (lineEnd && !dropped_) emit("\n", 1);
    }

    // At the end of the file.
    void finish() const {
        if (blockComment_)
            fail(name_ + " line " + std::to_string(commentLine_) +
                 ": the comment that /* opens here is not closed by */ before the end of the file");
    }

private:
    void emit(const char* p, std::size_t n) {
        if (!dropped_ && n > 0) keep_(p, n);
    }
    void openBlockComment() {
        blockComment_ = true;
        commentLine_ = line_;
        emit(" ", 1);  // it parts what stands before and after it
    }
    void closeBlockComment() {
        blockComment_ = false;
        // A comment line that "/*" begins goes on behind its "*/": what
        // stands there is dropped with the line, so data there are refused.
        behindComment_ = dropped_;
        // The kept rest of a line that began inside the comment must not
        // start as a comment line does.
        if (reopened_) emit("  ", 2);
        reopened_ = false;
    }
    // From p[i] on, inside a block comment: where the text goes on after its
    // "*/", or n when the comment goes on past the part.
    std::size_t commentEnd(const char* p, std::size_t n, std::size_t i) {
        for (; i < n; ++i) {
            if (p[i] != '*') continue;
            if (i + 1 == n) {
                star_ = true;
                return n;
            }
            if (p[i + 1] == '/') {
                closeBlockComment();
                from_ = i + 2;
                return i + 2;
            }
        }
        return n;
    }
    void addressDigit(char c) {
        ++addressDigits_;
        if (shownAddress_.size() <= kShownMax) shownAddress_ += c;
        if (addressDigits_ <= 8) address_[addressDigits_ - 1] = c;
    }
    // The address ends at the first character that is no hex digit.
    void endAddress() {
        inAddress_ = false;
        const std::string at = name_ + " line " + std::to_string(line_) + ": ";
        if (addressDigits_ == 0)
            fail(at + "\"@\" without an address: an address is 1 to 8 hex digits right after the @");
        if (addressDigits_ > 8)
            fail(at + "an address of " + std::to_string(addressDigits_) + " digits (@" +
                 shown(shownAddress_.data(), shownAddress_.size()) + "); an address has at most 8");
        char field[9] = {'@', '0', '0', '0', '0', '0', '0', '0', '0'};
        for (std::uint64_t k = 0; k < addressDigits_; ++k) field[9 - addressDigits_ + k] = address_[k];
        emit(field, 9);
    }
    [[noreturn]] void refuseDataBehindComment() const {
        fail(name_ + " line " + std::to_string(line_) +
             ": a line that starts with a / is a comment line and dropped whole, but this one holds data behind the "
             "*/ of its comment; put the data on a line of their own");
    }
    [[noreturn]] void refuseWord() { fail(words_.message(name_, line_, kComments)); }

    const std::string& name_;
    const TextSink& keep_;
    std::uint64_t line_ = 0;
    std::uint64_t block_ = 0;
    bool opened_ = false;  // an "@" has been met
    bool inAddress_ = false;
    std::uint64_t addressDigits_ = 0;
    char address_[8] = {};
    std::string shownAddress_;    // its first digits, for a message
    std::string head_;            // the start of the line, while no "@" has been met
    std::size_t from_ = 0;        // of the current part: where the text still to keep begins
    bool dropped_ = false;        // the line is a comment line
    bool lineComment_ = false;    // a "//" has been met on the line
    bool blockComment_ = false;   // inside "/*" ... "*/"
    bool reopened_ = false;       // the line began inside the block comment
    bool behindComment_ = false;  // on a comment line, behind the "*/" of a comment that it began
    std::uint64_t commentLine_ = 0;
    bool slash_ = false;  // the last part ended in a "/" outside a comment, held back
    bool star_ = false;   // the last part ended in a "*" inside a block comment
    WordCatch words_;
};

}  // namespace

void readMemoryFile(const std::string& path, const TextSink& keep) {
    // A program's ELF file stands in for its memory file; it is never read as text.
    if (isElfFile(path)) return readElfFile(path, shownName(path), keep);
    TextIn in(path);
    MemoryLines lines(in.name(), keep);
    readLines(in, lines);
    lines.finish();
}

}  // namespace appended
