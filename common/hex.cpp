#include "hex.h"

namespace {

constexpr int kBad = 33;  // '!': the answer for anything that is no hex digit

constexpr int digitValue(int c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return kBad;
}

constexpr int reverseNibble(int v) {
    return ((v & 1) << 3) | ((v & 2) << 1) | ((v & 4) >> 1) | ((v & 8) >> 3);
}

constexpr std::array<unsigned char, 256> makeValues() {
    std::array<unsigned char, 256> t{};
    for (int c = 0; c < 256; ++c) t[c] = static_cast<unsigned char>(digitValue(c));
    return t;
}

constexpr std::array<unsigned char, 256> makeSwapped() {
    std::array<unsigned char, 256> t{};
    for (int c = 0; c < 256; ++c) {
        int v = digitValue(c);
        t[c] = static_cast<unsigned char>(v == kBad ? kBad : "0123456789ABCDEF"[reverseNibble(v)]);
    }
    return t;
}

}  // namespace

const std::array<unsigned char, 256> kHexValue = makeValues();
const std::array<unsigned char, 256> kHexSwapped = makeSwapped();

int hex2char(int value) {
    if (value < 0 || value > 15) return kBad;
    return "0123456789ABCDEF"[value];
}

int char2int(int c) { return kHexValue[static_cast<unsigned char>(c)]; }

int isHEX(int c) { return kHexValue[static_cast<unsigned char>(c)] < 16 ? 1 : 0; }

int bitswap(int c) { return kHexSwapped[static_cast<unsigned char>(c)]; }

int padzero(std::uint32_t value) {
    int zeros = 0;
    for (std::uint32_t limit = 0xFFFFFFF; limit != 0; limit >>= 4)
        if (value <= limit) ++zeros;
    return zeros;
}
