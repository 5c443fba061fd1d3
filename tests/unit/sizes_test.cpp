// Sizes as the command lines take them (common/sizes.cpp).
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "sizes.h"

namespace {

// The two-argument parseSize gives bytes, and the limit is on that byte count, not on the bits:
// 17179869184G is 2^34 times 2^30 = 2^64 bytes and is refused, while 68719476736Gbit is 2^66 bits
// but only 2^63 bytes and passes.
TEST(Sizes, SizesInTheirForms) {
    const struct {
        const char* text;
        bool ok;
        std::uint64_t value;
    } cases[] = {{"1024", true, 1024},
                 {"0x400", true, 1024},
                 {"1K", true, 1024},
                 {"16M", true, 16u << 20},
                 {"2G", true, 2ull << 30},
                 {"0x10k", true, 16384},
                 {"", false, 0},
                 {"K", false, 0},
                 {"0x", false, 0},
                 {"12Q", false, 0},
                 {"-1", false, 0},
                 {"1.5M", false, 0},
                 {"18446744073709551615", true, UINT64_MAX},
                 {"18446744073709551616", false, 0},
                 {"17179869184G", false, 0},
                 // Bits, as flash parts are sold: whole bytes, never a K, M or G of bytes.
                 {"128Mbit", true, 16u << 20},
                 {"128Mb", true, 16u << 20},
                 {"8Kbit", true, 1024},
                 {"1kbit", true, 128},
                 {"4Gb", true, 512u << 20},
                 {"0x80Mbit", true, 16u << 20},
                 {"0x1b", true, 0x1B},  // a hex digit b, not bits
                 {"16MB", false, 0},
                 {"16mb", false, 0},
                 {"16Mbits", false, 0},
                 {"Mbit", false, 0},
                 {"1bit", false, 0},
                 {"68719476736Gbit", true, 1ull << 63},
                 {"68719476737Gbit", true, (1ull << 63) + (1ull << 27)},
                 {"137438953472Gbit", false, 0}};
    for (const auto& c : cases) {
        std::uint64_t v = 0;
        EXPECT_EQ(parseSize(c.text, v), c.ok) << c.text;
        // What a refused text leaves in v is not checked.
        if (c.ok) {
            EXPECT_EQ(v, c.value) << c.text;
        }
    }
}

TEST(Sizes, SayWhetherTheyCountBits) {
    const std::pair<const char*, bool> cases[] = {{"128Mbit", true},  {"64Kb", true}, {"1kbit", true},
                                                  {"0x80Mbit", true}, {"64K", false}, {"4096", false},
                                                  {"0x1b", false}};
    for (const auto& c : cases) {
        std::uint64_t v = 0;
        // Starts as the opposite of the expected answer, so a parseSize that never set bits would
        // fail in every case.
        bool bits = !c.second;
        EXPECT_TRUE(parseSize(c.first, v, bits)) << c.first;
        EXPECT_EQ(bits, c.second) << c.first;
    }
}

// The unit is the largest that the size reaches, with GiB as the top, and a tenth of zero is not
// shown: 3 << 19 bytes is 1.5 MiB, but 524288 is plain 512 KiB.
TEST(Sizes, ShownInTheUnitThatTheyReach) {
    const struct {
        std::uint64_t bytes;
        const char* text;
    } cases[] = {{0, "0 bytes"},
                 {700, "700 bytes"},
                 {1023, "1023 bytes"},
                 {1024, "1 KiB"},
                 {4095, "3.9 KiB"},  // rounded down: "more than 4 KiB" would be false
                 {524288, "512 KiB"},
                 {(1u << 20) - 1, "1023.9 KiB"},
                 {3u << 19, "1.5 MiB"},
                 {4ull << 30, "4 GiB"},
                 {5000ull << 30, "5000 GiB"}};
    for (const auto& c : cases) EXPECT_EQ(sizeText(c.bytes), c.text) << c.bytes;
}

// Unlike sizeText, nothing is rounded, so the unit must divide the size exactly: 16 MiB + 128
// bytes is 131072 + 1 Kbit and cannot be given in Mbit. The last case times 8 does not fit in 64
// bits, so a plain 64-bit product would give a wrong text.
TEST(Sizes, BytesGivenBackInBits) {
    const struct {
        std::uint64_t bytes;
        const char* text;
    } cases[] = {{16u << 20, "128 Mbit"}, {1024, "8 Kbit"},
                 {512u << 20, "4 Gbit"},  {128, "1 Kbit"},
                 {1000, "8000 bits"},     {(16u << 20) + 128, "131073 Kbit"},
                 {0, "0 bits"},           {UINT64_MAX, "147573952589676412920 bits"}};
    for (const auto& c : cases) EXPECT_EQ(bitsText(c.bytes), c.text) << c.bytes;
}

}  // namespace
