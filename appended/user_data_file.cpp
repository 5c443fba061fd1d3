/*
 * Streams a user data file through a line checker that counts its hex digits, passing data lines
 * and digits to two optional sinks as it goes. Each line runs through start, then part for its
 * pieces, then end; a slash or word cut by a piece boundary is carried over in slash_ and words_.
 * Since output flows during the scan, the sinks may already hold earlier data when a later fault
 * is refused.
 */
#include "appended/user_data_file.h"

#include <cstring>

#include "appended/line_scan.h"
#include "failure.h"
#include "hex.h"
#include "text_in.h"

namespace appended {

namespace {

class UserLines {
public:
    UserLines(const std::string& name, const TextSink& lines, const TextSink& digits)
        : name_(name), lines_(lines), digits_(digits) {}

    void start(const char* p, std::size_t n) {
        ++line_;
        comment_ = n > 0 && p[0] == '#';
        slash_ = false;
        words_.startLine();
        // Must be caught here: the colon and hex digits of a record would otherwise pass part as
        // data.
        if (isHexRecord(p, n)) failHexRecord(name_, line_, "mcsdata <user_data.txt> <input.mcs> <new.mcs>");
    }

    void part(const char* p, std::size_t n, bool more) {
        if (comment_) return;
        // Once a word is caught, later parts only extend it until it can be reported, and none of
        // them reaches lines.
        if (words_.caught()) {
            if (words_.more(p, n)) refuseWord();
            return;
        }
        if (slash_ && n > 0) {  // the last part ended in a "/"
            slash_ = false;
            if (p[0] == '/' || p[0] == '*') refuseComment(p[0] == '/' ? "//" : "/*");
        }
        for (std::size_t i = 0; i < n;) {
            const unsigned kind = charKind(p[i]);
            if (kind == kSkipped) {
                ++i;
                continue;
            }
            if (kind == kDigit) {
                std::size_t j = i + 1;
                while (j < n && charKind(p[j]) == kDigit) ++j;
                // Digits count even without a sink; calling an empty std::function would throw.
                if (digits_) take(p + i, j - i);
                count_ += j - i;
                i = j;
                continue;
            }
            const char c = p[i];
            if (c == '#')
                fail(name_ + " line " + std::to_string(line_) +
                     ": a comment line must start with # in its first column");
            if (c == ';') refuseComment(";");
            if (c == '/') {
                // Only a slash with more of the line to come is remembered; one at the line's end
                // is skipped as punctuation.
                if (i + 1 == n) slash_ = more;
                else if (p[i + 1] == '/' || p[i + 1] == '*')
                    refuseComment(p[i + 1] == '/' ? "//" : "/*");
            }
            if (isOtherLetter(c)) {
                // When the word may run on into the next part, refusal waits for that part or for
                // end.
                if (words_.at(p, n, i)) refuseWord();
                return;
            }
            ++i;
        }
        if (lines_) lines_(p, n);
        if (more) words_.partEnd(p, n);
    }

    void end(bool lineEnd) {
        if (words_.caught()) refuseWord();
        if (!comment_ && lineEnd && lines_) lines_("\n", 1);
    }

    std::uint64_t count() const { return count_; }
    // Hands on the digits still held.
    void flush() {
        if (used_ > 0) digits_(buf_, used_);
        used_ = 0;
    }

private:
    // Digits come in short runs (a byte or a word at a time): they are
    // gathered and handed on in large ones.
    void take(const char* p, std::size_t n) {
        // With 16380 digits held, a run of 8 exceeds 16384 and flushes first. A run larger than
        // the whole buffer has therefore also forced a flush, so handing it on directly keeps the
        // digits in order.
        if (used_ + n > sizeof buf_) flush();
        if (n > sizeof buf_) {
            digits_(p, n);
            return;
        }
        std::memcpy(buf_ + used_, p, n);
        used_ += n;
    }

    // Comments of other files: the digits behind them would be data.
    [[noreturn]] void refuseComment(const char* mark) {
        fail(name_ + " line " + std::to_string(line_) + ": \"" + mark +
             "\" starts no comment in a user data file; comment lines start with # in their first column");
    }
    [[noreturn]] void refuseWord() {
        fail(words_.message(name_, line_, "comment lines start with # in their first column"));
    }

    // The name and both sinks are held by reference and must outlive this object.
    const std::string& name_;
    const TextSink& lines_;
    const TextSink& digits_;
    std::uint64_t line_ = 0;
    std::uint64_t count_ = 0;
    bool comment_ = false;
    bool slash_ = false;  // the last part ended in a "/"
    WordCatch words_;
    char buf_[1 << 14];
    std::size_t used_ = 0;
};

}  // namespace

std::uint64_t readUserData(const std::string& path, const std::string& name, const TextSink& lines,
                           const TextSink& digits) {
    TextIn in(path);
    const std::string& shownName = name.empty() ? in.name() : name;
    UserLines reader(shownName, lines, digits);
    readLines(in, reader);
    // No destructor flushes, so without this the digits still in the buffer would be lost. It
    // precedes the parity check: a file of 3 digits delivers all 3, then fails.
    if (digits) reader.flush();
    if (reader.count() % 2 != 0)
        fail(shownName + ": the user data hold an odd number of hex digits (" + std::to_string(reader.count()) +
             "): the last byte is incomplete");
    return reader.count();
}

}  // namespace appended
