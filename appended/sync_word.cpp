/*
 * Checks the characters before the length, so a word with both faults is reported for its
 * character; an empty word passes.
 */
#include "appended/sync_word.h"

#include "hex.h"

namespace appended {

std::string syncWordFault(const std::string& sync) {
    for (char c : sync)
        if (!isHEX(c)) return "holds a character that is no hex digit";
    if (sync.size() % 2 != 0)
        return "has an odd number of hex digits (" + std::to_string(sync.size()) +
               "): every later byte would be shifted by half a byte; give 8 hex digits";
    return "";
}

}  // namespace appended
