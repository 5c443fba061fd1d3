// The bit order of a byte reversed: bit 7 becomes bit 0, bit 6 bit 1, and so
// on. The boot image stream and swapped user data stand so in the PROM.
#pragma once
#include <cstdint>

constexpr std::uint8_t reverseBits(std::uint8_t b) {
    b = static_cast<std::uint8_t>((b & 0xF0) >> 4 | (b & 0x0F) << 4);
    b = static_cast<std::uint8_t>((b & 0xCC) >> 2 | (b & 0x33) << 2);
    b = static_cast<std::uint8_t>((b & 0xAA) >> 1 | (b & 0x55) << 1);
    return b;
}
