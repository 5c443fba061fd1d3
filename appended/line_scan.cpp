/*
 * Sorts characters for the text readers, renders text for their messages, and gathers a word that
 * is no hex data even when its line arrives in several parts. For WordCatch, partEnd follows each
 * part without a catch, so that at can join the start of a word to the letter it is given. While
 * at or more returns false the word is still open and more needs the next part; message reads the
 * result.
 */
#include "appended/line_scan.h"

#include <cstdio>

#include "failure.h"
#include "hex.h"
#include "intelhex/hex_records.h"

static_assert(hexrec::kReadBehind <= kPieceReadBehind, "a line is taken apart where it stands");

namespace appended {

const std::array<unsigned char, 256> kCharKinds = [] {
    std::array<unsigned char, 256> t{};
    for (int c = 0; c < 256; ++c) {
        if (isHEX(c)) t[c] = kDigit;
        else if (c == '@' || c == '/' || c == '*' || c == '#' || c == ';' || isOtherLetter(c))
            t[c] = kMark;
    }
    return t;
}();

std::string shown(const char* s, std::size_t n) {
    std::string text;
    for (std::size_t i = 0; i < n && i < kShownMax; ++i) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        if (c == '\n') text += "\\n";
        else if (c < 32 || c > 126) {
            char esc[8];
            std::snprintf(esc, sizeof esc, "\\x%02X", c);
            text += esc;
        } else
            text += static_cast<char>(c);
    }
    if (n > kShownMax) text += "...";
    return text;
}

bool isHexRecord(const char* p, std::size_t n) {
    hexrec::Record r;
    unsigned char bytes[hexrec::kRecordBytes];
    hexrec::parseRecordInPlace(p, n, r, bytes);
    return hexrec::hasFields(r);
}

void failHexRecord(const std::string& name, std::uint64_t line, const char* usage) {
    fail(argumentOrder(name, line, true, "the input MCS file", usage));
}

// Keeps one character more than is shown, so that shown() sees the excess and adds its "...".
void WordCatch::take(const char* p, std::size_t n) {
    if (word_.size() <= kShownMax) word_.append(p, std::min(n, kShownMax + 1 - word_.size()));
}

bool WordCatch::at(const char* p, std::size_t n, std::size_t i) {
    caught_ = true;
    std::size_t from = i;
    while (from > floor_ && isWordChar(p[from - 1])) --from;
    // Only a word that reaches back to the start of this part can continue the last one: after a
    // part ending in "12", the part "g5 " gives "12g5".
    word_ = from == 0 ? tail_ : std::string();
    const int before = i > 0 ? static_cast<unsigned char>(p[i - 1]) : last_;
    zero_ = (p[i] | 0x20) == 'x' && before == '0';
    take(p + from, i + 1 - from);
    if (i + 1 < n) after_ = static_cast<unsigned char>(p[i + 1]);
    return more(p + i + 1, n - i - 1);
}

bool WordCatch::more(const char* p, std::size_t n) {
    if (after_ < 0 && n > 0) after_ = static_cast<unsigned char>(p[0]);
    std::size_t k = 0;
    while (k < n && isWordChar(p[k])) ++k;
    take(p, k);
    return k < n;
}

void WordCatch::partEnd(const char* p, std::size_t n) {
    if (n == 0) return;
    last_ = static_cast<unsigned char>(p[n - 1]);
    std::size_t from = n;
    while (from > floor_ && isWordChar(p[from - 1])) --from;
    // A part made up of word characters alone extends the tail; otherwise the older word has ended
    // and the tail starts afresh.
    if (from > 0) tail_.clear();
    floor_ = 0;
    if (tail_.size() <= kShownMax) tail_.append(p + from, std::min(n - from, kShownMax + 1 - tail_.size()));
}

std::string WordCatch::message(const std::string& name, std::uint64_t line, const std::string& comments) const {
    const std::string where = name + " line " + std::to_string(line) + ": ";
    // "0x1F" gets this message, while "0xyz" is reported as a word because no hex digit follows
    // its x.
    if (zero_ && after_ >= 0 && isHEX(after_))
        return where + "\"0x\" prefixes are not read as such; write the digits alone";
    return where + "\"" + shown(word_.data(), word_.size()) + "\" is no hex data; " + comments;
}

}  // namespace appended
