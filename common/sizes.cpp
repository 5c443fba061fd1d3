#include "sizes.h"

#include "hex.h"

const char* const kSizeForms =
    "bytes: decimal or 0x hex, with a K, M or G suffix or none; bits: with Kbit, Mbit, Gbit, Kb, Mb or Gb";

namespace {

// The power of two of a K, M or G, or 0.
unsigned multipleOf(char c) {
    switch (c) {
    case 'K':
    case 'k':
        return 10;
    case 'M':
    case 'm':
        return 20;
    case 'G':
    case 'g':
        return 30;
    default:
        return 0;
    }
}

bool endsWith(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// Takes the suffix off t: the power of two it multiplies by, and whether it
// counts bits. A lone "b" counts bits only behind a capital (Mb): "mb" and
// "MB" are as often meant as bytes, a mistake of eight times the size.
void takeSuffix(std::string& t, unsigned& shift, bool& bits) {
    for (const char* unit : {"bit", "b"}) {
        std::string u = unit;
        if (t.size() <= u.size() || !endsWith(t, u)) continue;
        char prefix = t[t.size() - u.size() - 1];
        if (multipleOf(prefix) && (u == "bit" || (prefix >= 'A' && prefix <= 'Z'))) {
            shift = multipleOf(prefix);
            bits = true;
            t.resize(t.size() - u.size() - 1);
            return;
        }
    }
    if (!t.empty() && multipleOf(t.back())) {
        shift = multipleOf(t.back());
        t.pop_back();
    }
}

}  // namespace

bool parseSize(const std::string& text, std::uint64_t& value) {
    bool bits = false;
    return parseSize(text, value, bits);
}

bool parseSize(const std::string& text, std::uint64_t& value, bool& bits) {
    std::string t = text;
    unsigned shift = 0;
    bits = false;
    takeSuffix(t, shift, bits);
    const unsigned base = takeHexPrefix(t) ? 16 : 10;
    std::uint64_t v = 0;
    if (parseNumber(t, base, UINT64_MAX, v) != NumberFault::None) return false;
    // Every K, M or G of bits is a whole number of bytes: 2^7 and more.
    if (bits) shift -= 3;
    if (shift && v > (UINT64_MAX >> shift)) return false;
    value = v << shift;
    return true;
}

std::string sizeText(std::uint64_t bytes) {
    if (bytes < 1024) return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
    static const char* const kUnits[] = {"KiB", "MiB", "GiB"};
    unsigned u = 0;
    while (u < 2 && bytes >> (10 * (u + 2)) != 0) ++u;
    const std::uint64_t unit = std::uint64_t(1) << (10 * (u + 1));
    const std::uint64_t whole = bytes / unit, tenths = (bytes % unit) * 10 / unit;
    std::string text = std::to_string(whole);
    if (bytes % unit != 0) text += "." + std::to_string(tenths);
    return text + " " + kUnits[u];
}

std::string bitsText(std::uint64_t bytes) {
    // In bits a unit is 2^7, 2^17 or 2^27 bytes: no product that overflows.
    static const struct {
        unsigned shift;
        const char* name;
    } units[] = {{27, " Gbit"}, {17, " Mbit"}, {7, " Kbit"}};
    for (const auto& u : units)
        if (bytes && bytes % (std::uint64_t{1} << u.shift) == 0) return std::to_string(bytes >> u.shift) + u.name;
    // Eight times the number, digit by digit from the right: it may not fit 64 bits.
    std::string digits = std::to_string(bytes), out;
    unsigned carry = 0;
    for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
        unsigned d = static_cast<unsigned>(*it - '0') * 8 + carry;
        out.insert(out.begin(), static_cast<char>('0' + d % 10));
        carry = d / 10;
    }
    if (carry) out.insert(out.begin(), static_cast<char>('0' + carry));
    return out + " bits";
}
