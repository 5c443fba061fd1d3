#include "appended/user_data_file.h"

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
        words_.startLine();
    }

    void part(const char* p, std::size_t n) {
        if (comment_) return;
        if (words_.caught()) {
            if (words_.more(p, n)) refuseWord();
            return;
        }
        for (std::size_t i = 0; i < n;) {
            const char c = p[i];
            if (isHEX(c)) {
                std::size_t j = i + 1;
                while (j < n && isHEX(p[j])) ++j;
                if (digits_) digits_(p + i, j - i);
                count_ += j - i;
                i = j;
                continue;
            }
            if (c == '#')
                fail(name_ + " line " + std::to_string(line_) +
                     ": a comment line must start with # in its first column");
            if (isOtherLetter(c)) {
                if (words_.at(p, n, i)) refuseWord();
                return;
            }
            ++i;
        }
        if (lines_) lines_(p, n);
        words_.partEnd(p, n);
    }

    void end(bool lineEnd) {
        if (words_.caught()) refuseWord();
        if (!comment_ && lineEnd && lines_) lines_("\n", 1);
    }

    std::uint64_t count() const { return count_; }

private:
    [[noreturn]] void refuseWord() {
        fail(words_.message(name_, line_, "comment lines start with # in their first column"));
    }

    const std::string& name_;
    const TextSink& lines_;
    const TextSink& digits_;
    std::uint64_t line_ = 0;
    std::uint64_t count_ = 0;
    bool comment_ = false;
    WordCatch words_;
};

}  // namespace

std::uint64_t readUserData(const std::string& path, const std::string& name, const TextSink& lines,
                           const TextSink& digits) {
    TextIn in(path);
    const std::string& shownName = name.empty() ? in.name() : name;
    UserLines reader(shownName, lines, digits);
    readLines(in, reader);
    if (reader.count() % 2 != 0)
        fail(shownName + ": the user data hold an odd number of hex digits (" + std::to_string(reader.count()) +
             "): the last byte is incomplete");
    return reader.count();
}

}  // namespace appended
