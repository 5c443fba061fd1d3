/*
 * Checks a memory file line by line and hands on its text without comments. For each line start()
 * judges its beginning, part() scans the runs and passes them on, and end() settles what was still
 * open. The state between parts covers an unfinished address, a "/" that may begin a comment, and
 * a word being gathered for a refusal. Text goes out as it is read, so the receiver may already
 * hold earlier runs when a Failure comes.
 */
#include "appended/memory_file.h"

#include <cstdint>

#include "appended/line_scan.h"
#include "failure.h"
#include "hex.h"
#include "text_in.h"

namespace appended {

namespace {

class MemoryLines {
public:
    MemoryLines(const std::string& name, const TextSink& keep) : name_(name), keep_(keep) {}

    void start(const char* p, std::size_t n) {
        ++line_;
        dropped_ = (n > 0 && p[0] == '/') || (n > 1 && p[1] == '/');
        comment_ = slash_ = false;
        words_.startLine();
        // Kept for the message about digits before the first "@"; one character beyond the limit
        // lets shown() mark a cut.
        if (!opened_) head_.assign(p, std::min(n, kShownMax + 1));
    }

    void part(const char* p, std::size_t n, bool more) {
        if (dropped_ || comment_) return;
        if (words_.caught()) {
            if (words_.more(p, n)) refuseWord();
            return;
        }
        std::size_t i = 0;
        if (slash_) {  // the last part ended in a "/"
            slash_ = false;
            if (n > 0 && p[0] == '/') {
                comment_ = true;
                return;
            }
            keep_("/", 1);
        }
        // An address cut off by the end of the last part is completed first, before its characters
        // could be taken for data.
        for (i = takeAddress(p, n, i); i < n; ++i) {
            const unsigned kind = charKind(p[i]);
            if (kind == kSkipped) continue;
            if (kind == kDigit) {
                if (!opened_)
                    fail(name_ + " line " + std::to_string(line_) +
                         ": hex digits before the first @address belong to no block (\"" +
                         shown(head_.data(), head_.size()) + "\"); comments start with //");
                continue;
            }
            const char c = p[i];
            if (c == '@') {
                opened_ = true;
                ++block_;
                addressLeft_ = 8;
                // takeAddress() returns the place after the address, and the loop adds 1 again:
                // for "@00001000 AB" it returns 9, i becomes 8, and the scan goes on at 9.
                i = takeAddress(p, n, i + 1) - 1;
            } else if (c == '/') {
                if (i + 1 == n) {  // the next part tells
                    // The text before the slash goes out now. The slash follows from the next part
                    // or from end(), unless a second one makes it a comment.
                    keep_(p, i);
                    slash_ = true;
                    return;
                }
                if (p[i + 1] == '/') {
                    keep_(p, i);
                    comment_ = true;
                    return;
                }
            } else if (isOtherLetter(c)) {
                if (words_.at(p, n, i)) refuseWord();
                return;
            }
        }
        // Reached only when the part holds no comment and no refused character, so it goes out
        // unchanged, punctuation included.
        keep_(p, n);
        if (more) words_.partEnd(p, n);
    }

    void end(bool lineEnd) {
        // The word ran up to the end of the line, so no part has reported its end.
        if (words_.caught()) refuseWord();
        if (dropped_) return;
        if (slash_) keep_("/", 1);
        if (addressLeft_ > 0) {
            if (!lineEnd)
                fail(name_ + ": the memory file ends inside the address of block " + std::to_string(block_) + " (@" +
                     shown(address_, 8 - addressLeft_) + ")");
            // A line end is no hex digit, so this call always refuses the address: it may not go
            // on in the next line.
            address('\n');
        }
        if (lineEnd) keep_("\n", 1);
    }

private:
    // The address characters still to come, from p[i] on; returns where the
    // part goes on.
    std::size_t takeAddress(const char* p, std::size_t n, std::size_t i) {
        if (addressLeft_ == 0) return i;
        for (; addressLeft_ > 0 && i < n; ++i) address(p[i]);
        // Keeps the address out of a word that follows it directly: "@00001000xyz" is refused for
        // "xyz".
        if (addressLeft_ == 0) words_.cut(i);
        return i;
    }
    void address(char c) {
        // Stored before the check so that the message shows the offending character too: if the
        // third one is wrong, addressLeft_ is 6 and three characters are shown.
        address_[8 - addressLeft_] = c;
        if (!isHEX(c))
            fail(name_ + ": the address of block " + std::to_string(block_) + " is not eight hex digits (@" +
                 shown(address_, 9 - addressLeft_) + ")");
        --addressLeft_;
    }
    [[noreturn]] void refuseWord() { fail(words_.message(name_, line_, "comments start with //")); }

    const std::string& name_;
    const TextSink& keep_;
    std::uint64_t line_ = 0;
    std::uint64_t block_ = 0;
    bool opened_ = false;  // an "@" has been met
    int addressLeft_ = 0;  // address characters still to come
    char address_[8] = {};
    std::string head_;      // the start of the line, while no "@" has been met
    bool dropped_ = false;  // the line is a comment line
    bool comment_ = false;  // a "//" has been met on the line
    bool slash_ = false;    // the last part ended in a "/", held back
    WordCatch words_;
};

}  // namespace

void readMemoryFile(const std::string& path, const TextSink& keep) {
    TextIn in(path);
    MemoryLines lines(in.name(), keep);
    readLines(in, lines);
}

}  // namespace appended
