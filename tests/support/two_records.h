// Two records' worth of appended data for tests of where the writers put
// them, and the lines that the merge appends, built from them.
#pragma once
#include <string>
#include <vector>

#include "e2e/harness.h"
#include "support/images.h"

namespace e2e {

// The 32 bytes that both tools append here: mcsboot the stream of kMem,
// mcsdata the user data kUser in no-swap mode. Record 1 and record 2.
inline const std::string kMem = crlf("@00000000\n01020304\n");
inline const std::string kBoot[2] = {"F9F1F5FD00000000000000208040C020", std::string(32, '0')};
inline const std::string kUser = crlf(
    "# two records\n5A5A5A5A5A5A5A5A5A5A5A5A5A5A5A5A\n00112233445566778899AABBCCDDEEFF\n");
inline const std::string kData[2] = {"5A5A5A5A5A5A5A5A5A5A5A5A5A5A5A5A", "00112233445566778899AABBCCDDEEFF"};

inline std::string bytesOf(const std::string* groups) {
    std::string b;
    for (int r = 0; r < 2; ++r)
        for (std::size_t i = 0; i < 32; i += 2) b += static_cast<char>(std::stoul(groups[r].substr(i, 2), nullptr, 16));
    return b;
}

// One line of what the merge appends: the next data record at this offset
// (type 0), an extended linear address record (type 4) or an extended
// segment address record (type 2) of this value.
struct Line {
    unsigned type;
    unsigned value;
};
inline Line data(unsigned offset) { return {0, offset}; }
inline Line upper(unsigned u) { return {4, u}; }
inline const Line kSegmentZero{2, 0};

inline std::string appended(const std::vector<Line>& lines, const std::string* groups) {
    std::string s;
    int r = 0;
    for (const Line& l : lines)
        s += l.type == 0 ? intelRecord(0, l.value, groups[r++]) : intelRecord(l.type, 0, hex4(l.value));
    return s;
}

}  // namespace e2e
