/*
 * Checks a sync word's digits and converts them to stream bytes or their PROM form; the converters
 * check nothing themselves, so bad digits and odd lengths must be caught by syncWordFault first.
 */
#include "appended/sync_word.h"

#include "hex.h"

namespace appended {

std::string syncWordFault(const std::string& sync) {
    // Characters are judged before length, and an empty word passes both tests.
    for (char c : sync)
        if (!isHEX(c)) return "holds a character that is no hex digit";
    if (sync.size() % 2 != 0)
        return "has an odd number of hex digits (" + std::to_string(sync.size()) +
               "): every later byte would be shifted by half a byte; give 8 hex digits";
    return "";
}

std::vector<std::uint8_t> syncBytes(const std::string& sync) {
    std::vector<std::uint8_t> b;
    for (std::size_t i = 0; i + 1 < sync.size(); i += 2) b.push_back(pairValue(sync[i], sync[i + 1]));
    return b;
}

std::vector<std::uint8_t> syncInProm(const std::string& sync) {
    std::vector<std::uint8_t> b = syncBytes(sync);
    for (std::uint8_t& x : b) x = reverseBits(x);
    return b;
}

std::string syncInPromText(const std::string& sync) {
    std::string s;
    char pair[2];
    // The arguments are evaluated before append copies, so pair is already filled: "8F" becomes
    // "F1".
    for (std::size_t i = 0; i + 1 < sync.size(); i += 2) s.append(pair, putReversedPair(pair, sync[i], sync[i + 1]));
    return s;
}

}  // namespace appended
