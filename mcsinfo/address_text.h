// Addresses and bytes as mcsinfo prints them in every output: upper-case hex
// without 0x, eight digits for an address (more above FFFFFFFF), two for a
// byte; a range as its first and last address, both in it, with its size.
#pragma once
#include <cstdint>
#include <string>

#include "common/hex.h"  // hex2, hex8

namespace mcsinfo {

using ::hex2;
using ::hex8;

// "00000280-0000030F, 144 bytes": the first and the last address of
// [start, end), and its size; an empty range is its start and "0 bytes".
inline std::string rangeText(std::uint64_t start, std::uint64_t end) {
    const std::uint64_t n = end > start ? end - start : 0;
    const std::string size = std::to_string(n) + (n == 1 ? " byte" : " bytes");
    return (n ? hex8(start) + "-" + hex8(end - 1) : hex8(start)) + ", " + size;
}

}  // namespace mcsinfo
