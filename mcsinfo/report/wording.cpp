#include "mcsinfo/report/wording.h"

#include "sizes.h"

namespace mcsinfo {

namespace {

const char* const kReplacement = "\xEF\xBF\xBD";  // U+FFFD

// Length of the valid UTF-8 sequence at s[i], or 0 when none starts there.
std::size_t utf8Length(const std::string& s, std::size_t i) {
    auto at = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    unsigned c = at(i);
    std::size_t n = 0;
    unsigned lo = 0x80, hi = 0xBF;  // allowed range of the second byte
    if (c >= 0xC2 && c <= 0xDF) n = 2;
    else if (c >= 0xE0 && c <= 0xEF) {
        n = 3;
        if (c == 0xE0) lo = 0xA0;  // no overlong forms
        if (c == 0xED) hi = 0x9F;  // no surrogates
    } else if (c >= 0xF0 && c <= 0xF4) {
        n = 4;
        if (c == 0xF0) lo = 0x90;
        if (c == 0xF4) hi = 0x8F;  // nothing past U+10FFFF
    } else {
        return 0;
    }
    if (i + n > s.size()) return 0;
    if (at(i + 1) < lo || at(i + 1) > hi) return 0;
    for (std::size_t k = 2; k < n; ++k)
        if (at(i + k) < 0x80 || at(i + k) > 0xBF) return 0;
    // U+FFFE and U+FFFF are no XML characters either.
    if (n == 3 && c == 0xEF && at(i + 1) == 0xBF && at(i + 2) >= 0xBE) return 0;
    return n;
}

}  // namespace

std::string escapeText(const std::string& s) {
    std::string out;
    out.reserve(s.size() + 16);
    for (std::size_t i = 0; i < s.size();) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        if (c >= 0x80) {
            std::size_t n = utf8Length(s, i);
            if (n) out.append(s, i, n), i += n;
            else
                out += kReplacement, ++i;
            continue;
        }
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&#39;";
            break;
        default:
            if (c < 0x20 || c == 0x7F) out += kReplacement;
            else
                out += static_cast<char>(c);
        }
        ++i;
    }
    return out;
}

std::string byteCount(std::uint64_t n) { return counted(n, "byte", "bytes"); }

std::string counted(std::uint64_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

std::string bytesAndSize(std::uint64_t n) { return n < 1024 ? byteCount(n) : byteCount(n) + " (" + sizeText(n) + ")"; }

std::string percentText(std::uint64_t part, std::uint64_t whole) {
    if (whole == 0) return "-";
    // Per mille, rounded down as sizes are: a PROM one byte short of full is
    // not "100.0 %". part and whole stay far below 2^54 here.
    std::uint64_t pm = part * 1000 / whole;
    if (pm == 0 && part > 0) return "< 0.1 %";
    return std::to_string(pm / 10) + "." + std::to_string(pm % 10) + " %";
}

}  // namespace mcsinfo
