// Hex digit helpers shared by both tools. They hold no state and never fail:
// a character that is no hex digit gives kNoDigit, 33, which hex2char and
// bitswap give as the character '!' and char2int as the number 33. One table,
// indexed by byte, stands behind the character helpers, which are inline for
// the loops that read every character of a file.
#pragma once
#include <array>
#include <cstdint>
#include <string>

constexpr int kNoDigit = 33;  // '!'

struct HexDigit {
    unsigned char value;    // 0..15, or kNoDigit
    unsigned char swapped;  // the digit of the value with its 4 bits reversed, or kNoDigit
};
extern const std::array<HexDigit, 256> kHexDigits;

// 0..15 -> '0'..'9','A'..'F'; any other value -> '!'.
inline int hex2char(int value) { return value < 0 || value > 15 ? kNoDigit : "0123456789ABCDEF"[value]; }

// A hex digit of either case -> 0..15; else kNoDigit. Only the low 8 bits of c count.
inline int char2int(int c) { return kHexDigits[static_cast<unsigned char>(c)].value; }

// The byte that the hex digits h l write, h the more significant.
inline std::uint8_t pairValue(int h, int l) { return static_cast<std::uint8_t>(char2int(h) * 16 + char2int(l)); }

// 1 for a hex digit of either case, else 0.
inline int isHEX(int c) { return kHexDigits[static_cast<unsigned char>(c)].value < 16 ? 1 : 0; }

// The bit order of a byte reversed: bit 7 becomes bit 0, bit 6 bit 1, and so
// on. The boot image stream and swapped user data stand so in the PROM.
constexpr std::uint8_t reverseBits(std::uint8_t b) {
    b = static_cast<std::uint8_t>((b & 0xF0) >> 4 | (b & 0x0F) << 4);
    b = static_cast<std::uint8_t>((b & 0xCC) >> 2 | (b & 0x33) << 2);
    b = static_cast<std::uint8_t>((b & 0xAA) >> 1 | (b & 0x55) << 1);
    return b;
}

// The upper-case digit of the digit's value with its 4 bits reversed (the
// rule of reverseBits on a byte's half); else '!'.
inline int bitswap(int c) { return kHexDigits[static_cast<unsigned char>(c)].swapped; }

// The byte written as the digits h l with its bit order reversed, as
// digits: bitswap(l) bitswap(h), into p[0..2); returns p + 2.
inline char* putReversedPair(char* p, int h, int l) {
    *p++ = static_cast<char>(bitswap(l));
    *p++ = static_cast<char>(bitswap(h));
    return p;
}

// The two upper-case hex digits of the low byte of byte into p[0..2);
// returns p + 2.
inline char* putHexPair(char* p, unsigned byte) {
    *p++ = static_cast<char>(hex2char(static_cast<int>((byte >> 4) & 0xF)));
    *p++ = static_cast<char>(hex2char(static_cast<int>(byte & 0xF)));
    return p;
}

// The same as text: "0A".
std::string hex2(unsigned byte);

// A number written in base (16, or 10) with its digits alone: the value,
// or where it fails, whichever comes first from the left: a character that
// is no digit of the base, or a value past max.
enum class NumberFault { None, NoDigit, TooLarge };
NumberFault parseNumber(const std::string& digits, unsigned base, std::uint64_t max, std::uint64_t& value);

// Takes a "0x" or "0X" off the front of text when more follows it.
bool takeHexPrefix(std::string& text);

// The zeros that bring value's hex form to 8 digits.
int padzero(std::uint32_t value);

// An address as every tool prints one: eight upper-case hex digits without
// 0x, more above FFFFFFFF ("00400000", "100000000").
std::string hex8(std::uint64_t v);
