#include "hex.h"

#include <cstdio>

namespace {

constexpr int digitValue(int c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return kNoDigit;
}

constexpr std::array<HexDigit, 256> makeDigits() {
    std::array<HexDigit, 256> t{};
    for (int c = 0; c < 256; ++c) {
        int v = digitValue(c);
        t[c].value = static_cast<unsigned char>(v);
        t[c].swapped = static_cast<unsigned char>(
            v == kNoDigit ? kNoDigit : "0123456789ABCDEF"[reverseBits(static_cast<std::uint8_t>(v)) >> 4]);
    }
    return t;
}

}  // namespace

const std::array<HexDigit, 256> kHexDigits = makeDigits();

NumberFault parseNumber(const std::string& digits, unsigned base, std::uint64_t max, std::uint64_t& value) {
    if (digits.empty()) return NumberFault::NoDigit;
    std::uint64_t v = 0;
    for (char c : digits) {
        const unsigned d = static_cast<unsigned>(char2int(c));
        if (d >= base) return NumberFault::NoDigit;
        if (v > (max - d) / base) return NumberFault::TooLarge;
        v = v * base + d;
    }
    value = v;
    return NumberFault::None;
}

bool takeHexPrefix(std::string& text) {
    if (text.size() <= 2 || text[0] != '0' || (text[1] != 'x' && text[1] != 'X')) return false;
    text.erase(0, 2);
    return true;
}

int padzero(std::uint32_t value) {
    int zeros = 0;
    // Counts the limits, seven F digits down to one, that value fits: 0x1F gives 6, and 0 gives 7,
    // not 8.
    for (std::uint32_t limit = 0xFFFFFFF; limit != 0; limit >>= 4)
        if (value <= limit) ++zeros;
    return zeros;
}

std::string hex2(unsigned byte) {
    char s[2];
    putHexPair(s, byte);
    return std::string(s, 2);
}

std::string hex8(std::uint64_t v) {
    char s[24];
    std::snprintf(s, sizeof s, "%08llX", static_cast<unsigned long long>(v));
    return s;
}
