// Hex digit helpers shared by both tools. They hold no state and never fail:
// a character that is no hex digit gives '!' (33), and char2int gives 33 too.
#pragma once
#include <array>
#include <cstdint>

int hex2char(int value);           // 0..15 -> '0'..'9','A'..'F'; any other value -> '!'
int char2int(int c);               // hex digit of either case -> 0..15; else 33
int isHEX(int c);                  // 1 for a hex digit of either case, else 0
int bitswap(int c);                // digit of the nibble with its 4 bits reversed; else '!'
int padzero(std::uint32_t value);  // zeros that bring value's hex form to 8 digits

// Tables behind the character helpers, indexed by byte, for the hot loops.
extern const std::array<unsigned char, 256> kHexValue;    // char2int
extern const std::array<unsigned char, 256> kHexSwapped;  // bitswap

inline int hexValueOf(unsigned char c) { return kHexValue[c]; }
inline bool isHexDigit(unsigned char c) { return kHexValue[c] < 16; }
