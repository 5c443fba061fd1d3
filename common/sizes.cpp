#include "sizes.h"

#include "hex.h"

bool parseSize(const std::string& text, std::uint64_t& value) {
    std::string t = text;
    unsigned shift = 0;
    if (!t.empty()) {
        char last = t.back();
        if (last == 'K' || last == 'k') shift = 10;
        if (last == 'M' || last == 'm') shift = 20;
        if (last == 'G' || last == 'g') shift = 30;
        if (shift) t.pop_back();
    }
    unsigned base = 10;
    if (t.size() > 2 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X')) {
        base = 16;
        t = t.substr(2);
    }
    if (t.empty()) return false;
    std::uint64_t v = 0;
    for (char c : t) {
        unsigned d = static_cast<unsigned>(char2int(c));
        if (d >= base) return false;
        if (v > (UINT64_MAX - d) / base) return false;
        v = v * base + d;
    }
    if (shift && v > (UINT64_MAX >> shift)) return false;
    value = v << shift;
    return true;
}

std::string sizeText(std::uint64_t bytes) {
    static const char* const kUnits[] = {"bytes", "KiB", "MiB", "GiB"};
    unsigned u = 0;
    while (u < 3 && bytes >> (10 * (u + 1)) != 0) ++u;
    const std::uint64_t unit = std::uint64_t(1) << (10 * u);
    const std::uint64_t whole = bytes / unit, tenths = (bytes % unit) * 10 / unit;
    std::string text = std::to_string(whole);
    if (tenths != 0) text += "." + std::to_string(tenths);
    return text + " " + kUnits[u];
}
