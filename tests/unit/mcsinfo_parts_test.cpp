// The parts of mcsinfo that the end-to-end tests reach only in part: the
// range set, the sync word search across runs and gaps, sizes and JSON
// strings.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bit_order.h"
#include "boot_scan.h"
#include "json.h"
#include "options.h"
#include "range_set.h"

namespace {

using namespace mcsinfo;

// Checks a range set, the sync word scan, the size parser and the JSON writer one by one, on small
// inputs held in memory. Each test builds its own object, so no state passes from one to the next.
// Ranges are compared as text such as "50-132 200-210 ", start to end with the end left out, so a
// failure shows the whole set. The scan tests share the two helpers that build streams in PROM
// form.
std::string shown(const std::vector<Range>& rs) {
    std::string s;
    for (const Range& r : rs) s += std::to_string(r.start) + "-" + std::to_string(r.end) + " ";
    return s;
}

TEST(RangeSet, RecordsInAnyOrderMergeAndOverlapsAreFound) {
    RangeSet s;
    // add() returns the end it was given when none of the range was held, and otherwise the first
    // address that was. So 116 here means no overlap, and 205 further down means that 205 was
    // already in 200-210.
    EXPECT_EQ(s.add(100, 116), 116u);
    EXPECT_EQ(s.add(116, 132), 132u);  // touching: one range
    EXPECT_EQ(s.add(200, 210), 210u);
    EXPECT_EQ(s.add(50, 60), 60u);     // before all
    EXPECT_EQ(s.add(60, 100), 100u);   // fills the gap: merges two
    EXPECT_EQ(shown(s.ranges()), "50-132 200-210 ");
    EXPECT_EQ(s.add(205, 220), 205u);  // overlaps
    EXPECT_EQ(s.add(140, 150), 150u);
    // Held at this point are 50-132, 140-150 and 200-220. The new range meets the first at 130 and
    // the second at 140; the lower address is reported and the three become 50-150. That leaves
    // 100 + 20 = 120 bytes.
    EXPECT_EQ(s.add(130, 145), 130u);  // overlaps two, reports the first
    EXPECT_EQ(shown(s.ranges()), "50-150 200-220 ");
    EXPECT_EQ(s.bytes(), 120u);
    EXPECT_EQ(firstMissing(s.ranges(), 60, 150), 150u);
    // firstMissing() gives the first address from the start on that is not held, or the end when
    // nothing is missing. From 60 the data reach to 150, which is therefore the answer for both
    // ends, 150 and 160.
    EXPECT_EQ(firstMissing(s.ranges(), 60, 160), 150u);
    EXPECT_EQ(firstMissing(s.ranges(), 160, 210), 160u);
    EXPECT_EQ(firstMissing(s.ranges(), 0, 10), 0u);
}

std::vector<std::uint8_t> prom(const std::vector<std::uint8_t>& plain) {
    std::vector<std::uint8_t> out;
    for (std::uint8_t b : plain) out.push_back(reverseBits(b));
    return out;
}

// A boot image stream in PROM form: sync, one block of n bytes at 0x1000, terminator.
std::vector<std::uint8_t> stream(std::size_t n) {
    // The 12 bytes before the data are the sync word, the address and the length, so a block of 20
    // puts the terminator at offset 32 and the end at 40.
    std::vector<std::uint8_t> s{0x9F, 0x8F, 0xAF, 0xBF, 0, 0, 0x10, 0, 0, 0, 0, static_cast<std::uint8_t>(n)};
    for (std::size_t i = 0; i < n; ++i) s.push_back(static_cast<std::uint8_t>(i + 1));
    for (int i = 0; i < 8; ++i) s.push_back(0);
    return prom(s);
}

TEST(BootScan, AnInstanceAndItsImageAreFoundWhereverTheRunsAreCut) {
    std::vector<std::uint8_t> data(40, 0x55);
    std::vector<std::uint8_t> s = stream(20);
    data.insert(data.end(), s.begin(), s.end());
    data.insert(data.end(), 20, 0x00);  // more than fill the last record
    for (std::size_t cut = 1; cut < data.size(); ++cut) {
        BootScan scan(prom({0x9F, 0x8F, 0xAF, 0xBF}), 10);
        scan.feed(0x100, data.data(), cut);
        // The second run starts at the address where the first ended; any other start would be a
        // gap and break the image off.
        scan.feed(0x100 + cut, data.data() + cut, data.size() - cut);
        scan.finish();
        ASSERT_EQ(scan.instances, std::vector<std::uint64_t>{0x100 + 40}) << cut;
        const BootImage& b = scan.images.at(0);
        EXPECT_TRUE(b.complete) << cut;
        ASSERT_EQ(b.blocks.size(), 1u) << cut;
        EXPECT_EQ(b.blocks[0].address, 0x1000u);
        EXPECT_EQ(b.blocks[0].length, 20u);
        EXPECT_EQ(b.blocks[0].start, 0x100u + 40 + 12);
        EXPECT_EQ(b.terminator, 0x100u + 40 + 32);
        EXPECT_EQ(b.end, 0x100u + 40 + 40);
        EXPECT_EQ(b.paddingEnd, b.end + 8) << cut;  // 40 bytes from the sync word: 8 fill up to 48
    }
}

TEST(BootScan, AGapBreaksAnImageOffAndNoInstanceSpansIt) {
    std::vector<std::uint8_t> s = stream(20);
    BootScan scan(prom({0x9F, 0x8F, 0xAF, 0xBF}), 10);
    scan.feed(0, s.data(), 20);
    scan.feed(1000, s.data() + 20, s.size() - 20);  // the rest stands elsewhere
    // The two halves would make a whole sync word if joined, but they are fed at 2000 and 3000.
    // The only instance listed must be the one at 0.
    std::vector<std::uint8_t> half = prom({0x9F, 0x8F}), other = prom({0xAF, 0xBF});
    scan.feed(2000, half.data(), 2);
    scan.feed(3000, other.data(), 2);
    scan.finish();
    ASSERT_EQ(scan.instances, std::vector<std::uint64_t>{0});
    EXPECT_FALSE(scan.images[0].complete);
    EXPECT_EQ(scan.images[0].end, 20u);
    EXPECT_EQ(scan.images[0].note, "the data break off at 00000014, inside block 1 (12 of its bytes missing): no terminator");
}

TEST(BootScan, InstancesPastTheListAreCounted) {
    std::vector<std::uint8_t> p = prom({0x5A}), data(100, reverseBits(0x5A));
    // The second argument limits the list of instances, not the search, which goes on counting in
    // notListed: 30 + 70 = 100.
    BootScan scan(p, 30);
    scan.feed(0, data.data(), data.size());
    scan.finish();
    EXPECT_EQ(scan.instances.size(), 30u);
    EXPECT_EQ(scan.notListed, 70u);
}

TEST(Options, SizesInTheirForms) {
    // K, M and G multiply by powers of 1024, also behind a hex number: 0x10k is 16 * 1024 = 16384.
    // The top value is 2^64 - 1. 17179869184G is 2^34 * 2^30 = 2^64, one too many, so the product
    // is checked for overflow as well as the digits.
    const struct {
        const char* text;
        bool ok;
        std::uint64_t value;
    } cases[] = {{"1024", true, 1024},       {"0x400", true, 1024},          {"1K", true, 1024},
                 {"16M", true, 16u << 20},    {"2G", true, 2ull << 30},       {"0x10k", true, 16384},
                 {"", false, 0},              {"K", false, 0},                {"0x", false, 0},
                 {"12Q", false, 0},           {"-1", false, 0},               {"1.5M", false, 0},
                 {"18446744073709551615", true, UINT64_MAX}, {"18446744073709551616", false, 0},
                 {"17179869184G", false, 0}};
    for (const auto& c : cases) {
        std::uint64_t v = 0;
        EXPECT_EQ(parseSize(c.text, v), c.ok) << c.text;
        // The value is compared only on success; what a refused text leaves in v is not laid down
        // here.
        if (c.ok) {
            EXPECT_EQ(v, c.value) << c.text;
        }
    }
}

TEST(Json, StringsAreEscaped) {
    EXPECT_EQ(jsonString("plain"), "\"plain\"");
    EXPECT_EQ(jsonString("a\"b\\c"), "\"a\\\"b\\\\c\"");
    EXPECT_EQ(jsonString("\n\r\t\b\f"), "\"\\n\\r\\t\\b\\f\"");
    EXPECT_EQ(jsonString(std::string("\x01\x1F\x7F", 3)), "\"\\u0001\\u001F\\u007F\"");
    // The length is given because a string made from the bare literal would end at the NUL and be
    // empty.
    EXPECT_EQ(jsonString(std::string("\0", 1)), "\"\\u0000\"");
    EXPECT_EQ(jsonString("\xE9"), "\"\xC3\xA9\"");  // a Latin-1 byte as its character
}

TEST(Json, ContainersAreSeparated) {
    Json j;
    j.beginObject().key("a").beginArray().value(std::uint64_t{1}).value(true).null().endArray();
    // The object is still open from the statement before, so the writer has to remember across
    // calls that a comma is due before "b".
    j.key("b").beginObject().endObject().key("c").value("x").endObject();
    EXPECT_EQ(j.text(), "{\"a\": [1, true, null], \"b\": {}, \"c\": \"x\"}");
}

}  // namespace
