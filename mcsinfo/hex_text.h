// Addresses and bytes as mcsinfo prints them: upper-case hex, eight digits
// for an address (more above FFFFFFFF), two for a byte.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

namespace mcsinfo {

inline std::string hex8(std::uint64_t v) {
    char s[24];
    std::snprintf(s, sizeof s, "%08llX", static_cast<unsigned long long>(v));
    return s;
}

inline std::string hex2(unsigned v) {
    char s[8];
    std::snprintf(s, sizeof s, "%02X", v & 0xFFu);
    return s;
}

}  // namespace mcsinfo
