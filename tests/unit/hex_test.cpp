/*
 * Pins the hex helpers of hex.h at three levels: single digits and their mirrored bits, pairs of
 * digits as bytes, and whole numbers read or written as text. The digit and byte loops run through
 * every valid value, while lists of cases hold the edges and the refused inputs. The tests share
 * no state, so they pass or fail independently of their order.
 */
#include <gtest/gtest.h>

#include <string>

#include "hex.h"

namespace {

TEST(Hex, CharacterHelpersAgreeWithTheDigitTable) {
    const char* digits = "0123456789ABCDEF";
    // Entry v is v with its four bits in reverse order: 1 (0001) gives 8 (1000), B (1011) gives D
    // (1101). Lower-case input must give the same upper-case result.
    const char* swapped = "084C2A6E195D3B7F";
    for (int v = 0; v < 16; ++v) {
        int upper = digits[v];
        int lower = v < 10 ? upper : upper + ('a' - 'A');
        for (int c : {upper, lower}) {
            EXPECT_EQ(char2int(c), v) << char(c);
            EXPECT_EQ(isHEX(c), 1) << char(c);
            EXPECT_EQ(bitswap(c), swapped[v]) << char(c);
        }
        EXPECT_EQ(hex2char(v), upper);
    }
}

TEST(Hex, AnythingElseIsNoDigit) {
    // '/', ':' and 'G' border the digit ranges; the negative values are what a signed char above
    // 127 becomes.
    for (int c : std::initializer_list<int>{'G', 'g', ' ', ':', '/', '\n', '!', 'x', 0, 255, -1, -128}) {
        // 33 is the character code of '!', the mark the other helpers return for a bad digit.
        EXPECT_EQ(char2int(c), 33) << c;
        EXPECT_EQ(isHEX(c), 0) << c;
        EXPECT_EQ(bitswap(c), '!') << c;
    }
    for (int v : {16, -1, 33, 1 << 20, -2147483647 - 1}) EXPECT_EQ(hex2char(v), '!') << v;
}

TEST(Hex, OnlyTheLowByteOfACharacterCounts) {
    // 0x131 has the low byte 0x31, the digit 1, whose mirror is 8.
    EXPECT_EQ(bitswap(0x131), '8');
    EXPECT_EQ(char2int(0x141), 10);
    EXPECT_EQ(isHEX(0x166), 1);
}

TEST(Hex, PadzeroCountsTheZerosToEightDigits) {
    const struct {
        // Zero still takes one digit, so it needs seven zeros, not eight.
        std::uint32_t value;
        int zeros;
    } cases[] = {{0, 7},        {0xF, 7},       {0x10, 6},      {0xFF, 6},       {0x100, 5},
                 {0xFFF, 5},    {0x1000, 4},    {0xFFFF, 4},    {0x10000, 3},    {0xFFFFF, 3},
                 {0x100000, 2}, {0x1000000, 1}, {0xFFFFFFF, 1}, {0x10000000, 0}, {0xFFFFFFFF, 0}};
    for (const auto& c : cases) EXPECT_EQ(padzero(c.value), c.zeros) << std::hex << c.value;
}

TEST(Hex, APairReversedByDigitsIsTheByteReversedByBits) {
    // The two forms of one rule: on the digits of the working files, and on
    // the bytes that mcsinfo reads.
    for (unsigned b = 0; b < 256; ++b) {
        const std::string digits = hex2(b);
        char pair[2];
        putReversedPair(pair, digits[0], digits[1]);
        // Mirroring a byte also exchanges its digits: 01 becomes 80. The pair has no terminating
        // NUL, hence the explicit length.
        EXPECT_EQ(std::string(pair, 2), hex2(reverseBits(static_cast<std::uint8_t>(b)))) << digits;
        EXPECT_EQ(pairValue(digits[0], digits[1]), b) << digits;
    }
    EXPECT_EQ(reverseBits(0x9F), 0xF9);
    EXPECT_EQ(reverseBits(0x01), 0x80);
}

// The scan stops at the first fault: 1000000000Z passes the limit before its Z is reached. Leading
// zeros do not count towards the size, and a failure leaves the value at 0.
TEST(Hex, NumbersFailAtTheirFirstFaultFromTheLeft) {
    const struct {
        const char* digits;
        unsigned base;
        NumberFault fault;
        std::uint64_t value;
    } cases[] = {
        {"FFFFFFFF", 16, NumberFault::None, 0xFFFFFFFF},   {"0000000FFFFFFFF", 16, NumberFault::None, 0xFFFFFFFF},
        {"100000000", 16, NumberFault::TooLarge, 0},       {"1000000000Z", 16, NumberFault::TooLarge, 0},
        {"Z1000000000", 16, NumberFault::NoDigit, 0},      {"", 16, NumberFault::NoDigit, 0},
        {"4294967295", 10, NumberFault::None, 0xFFFFFFFF}, {"1A", 10, NumberFault::NoDigit, 0},
    };
    for (const auto& c : cases) {
        std::uint64_t v = 0;
        EXPECT_EQ(parseNumber(c.digits, c.base, 0xFFFFFFFF, v), c.fault) << c.digits;
        EXPECT_EQ(v, c.value) << c.digits;
    }
    std::string t = "0x10";
    EXPECT_TRUE(takeHexPrefix(t));
    EXPECT_EQ(t, "10");
    // A prefix with no digit behind it is not taken, and the text stays whole.
    t = "0x";
    EXPECT_FALSE(takeHexPrefix(t));
    EXPECT_EQ(t, "0x");
}

TEST(Hex, AddressesAreEightDigitsOrMore) {
    EXPECT_EQ(hex8(0), "00000000");
    EXPECT_EQ(hex8(0x400000), "00400000");
    EXPECT_EQ(hex8(0xFFFFFFFF), "FFFFFFFF");
    // Eight is a minimum width; a ninth digit is kept, not cut off.
    EXPECT_EQ(hex8(0x100000000), "100000000");
}

}  // namespace
