// What the memory file reader and the user data reader share: reading a
// text file line by line in parts (a line longer than a piece arrives in
// several), and catching the word around a letter that is no hex digit, for
// the message that refuses it.
#pragma once
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "text_in.h"

namespace appended {

// Lines and words are shown in messages with at most this many characters.
constexpr std::size_t kShownMax = 60;

// s[0..n) for a message: a line end as \n, other bytes outside printable
// ASCII as \xNN; more than kShownMax characters cut, with "...".
std::string shown(const char* s, std::size_t n);

// What a character is to the readers, by a table for their loops: nothing
// (blanks, punctuation, other bytes), a hex digit, or a mark to look at: "@",
// "/", "*", "#", ";" and the letters that are no hex digits.
enum CharKind : unsigned char { kSkipped = 0, kDigit = 1, kMark = 2 };
extern const std::array<unsigned char, 256> kCharKinds;
inline unsigned charKind(char c) { return kCharKinds[static_cast<unsigned char>(c)]; }

inline bool isWordChar(int c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// A letter that is no hex digit (G-Z, g-z).
inline bool isOtherLetter(int c) {
    int l = c | 0x20;
    return l >= 'g' && l <= 'z';
}

// p[0..n), a whole line as pieceInPlace() leaves it (kPieceReadBehind more
// characters may be read behind it), is an Intel HEX record as the record
// reader takes it apart: its fields, whatever its checksum.
bool isHexRecord(const char* p, std::size_t n);

// The refusal of such a line in a file that takes the place of an MCS
// file's: usage is the command line with the files in their order.
[[noreturn]] void failHexRecord(const std::string& name, std::uint64_t line, const char* usage);

// Reads in line by line. For each line, line.start(p, n) with its first
// piece (at most kPieceMax characters, the line end not counted), then
// line.part(p, n, more) with that piece and every further run of the line
// (more: further runs may follow), and line.end(lineEnd) when it is over:
// lineEnd tells whether a line end closed it (a last line may have none).
template <typename Line>
void readLines(TextIn& in, Line& line) {
    for (;;) {
        std::size_t size = 0;
        bool lineEnd = false;
        const char* p = in.pieceInPlace(kPieceMax, size, lineEnd);
        if (size == 0 && !lineEnd) return;
        line.start(p, size);
        line.part(p, size, !lineEnd);
        if (!lineEnd)
            in.restOfLine([&](const char* q, std::size_t k) {
                if (k > 0 && q[k - 1] == '\n') {
                    lineEnd = true;
                    --k;
                }
                if (k > 0) line.part(q, k, !lineEnd);
            });
        line.end(lineEnd);
    }
}

// The word (run of letters and digits) around a letter that is no hex digit,
// gathered over the parts of a line, and what it is: a "0x" prefix or a word.
class WordCatch {
public:
    void startLine() {
        tail_.clear();
        last_ = -1;
        floor_ = 0;
        caught_ = false;
        after_ = -1;
    }
    bool caught() const { return caught_; }
    // No word reaches back before p[at] of the current part (the end of a
    // block address, say).
    void cut(std::size_t at) {
        floor_ = at;
        tail_.clear();
    }
    // p[i] of the part p[0..n) is the letter. Returns true when the word
    // ends within the part; else more() takes the next parts.
    bool at(const char* p, std::size_t n, std::size_t i);
    // The next part of the line, the word still open. True when it ends here.
    bool more(const char* p, std::size_t n);
    // The part p[0..n) is over and no word was caught: remembers the word
    // characters that end it, which a word in the next part continues.
    void partEnd(const char* p, std::size_t n);
    // "NAME line N: ..." for the word caught; comments tells how comments
    // are written in this kind of file.
    std::string message(const std::string& name, std::uint64_t line, const std::string& comments) const;

private:
    void take(const char* p, std::size_t n);
    std::string tail_;       // the start of the word that ends the parts so far, at most kShownMax + 1 characters
    int last_ = -1;          // the last character of the parts so far
    std::size_t floor_ = 0;  // of the current part: where a word may begin at the earliest
    std::string word_;       // the word caught, at most kShownMax + 1 characters
    bool caught_ = false;
    bool zero_ = false;  // a 0 stands before the letter, which is x or X
    int after_ = -1;     // the character after the letter; -1 while unread
};

}  // namespace appended
