// The sync word search of mcsinfo (mcsinfo/read/boot_scan.cpp), across runs and
// gaps, and the boot images behind each instance.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "hex.h"
#include "mcsinfo/read/boot_scan.h"

namespace {

using namespace mcsinfo;

// Builds short byte streams in plain bit order, turns them into PROM form by reversing the bits of
// each byte, and feeds them to a BootScan in one or more runs. Each run carries its own start
// address: runs whose addresses join are one stretch of data, and a jump in address is a gap. The
// tests read the results only after finish().
std::vector<std::uint8_t> prom(const std::vector<std::uint8_t>& plain) {
    std::vector<std::uint8_t> out;
    for (std::uint8_t b : plain) out.push_back(reverseBits(b));
    return out;
}

// A boot image stream in PROM form: sync, one block of n bytes at 0x1000, terminator.
std::vector<std::uint8_t> stream(std::size_t n) {
    // Address and length take four bytes each, high byte first, so 0, 0, 0x10, 0 is 0x1000. The
    // length fills only its last byte, so n must stay below 256.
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
    // The data are 40 + 40 + 20 = 100 bytes, so the cuts 1 to 99 pass through filler, sync word,
    // header, block, terminator and padding, and neither run is empty.
    for (std::size_t cut = 1; cut < data.size(); ++cut) {
        BootScan scan(prom({0x9F, 0x8F, 0xAF, 0xBF}), 10);
        scan.feed(0x100, data.data(), cut);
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
    // These 20 bytes are the 12 of sync word and header and 8 of the block's 20, hence the 12
    // missing bytes and the end at 20 (0x14).
    scan.feed(0, s.data(), 20);
    scan.feed(1000, s.data() + 20, s.size() - 20);  // the rest stands elsewhere
    std::vector<std::uint8_t> half = prom({0x9F, 0x8F}), other = prom({0xAF, 0xBF});
    scan.feed(2000, half.data(), 2);
    scan.feed(3000, other.data(), 2);
    scan.finish();
    ASSERT_EQ(scan.instances, std::vector<std::uint64_t>{0});
    EXPECT_FALSE(scan.images[0].complete);
    EXPECT_EQ(scan.images[0].end, 20u);
    EXPECT_EQ(scan.images[0].note,
              "the data break off, a gap at 00000014, inside block 1 (12 of its bytes missing): no terminator");
}

// A stream that fills half its last record or more: behind its padding, a
// record of 00 is what an empty last block at load address 0 adds, however
// the runs are cut; without that whole record, the padding ends as framed.
TEST(BootScan, AnEmptyLastBlockAtZeroIsTheRecordOf00BehindThePadding) {
    for (std::size_t zeros : {16u, 15u}) {
        std::vector<std::uint8_t> data = stream(4);  // 24 bytes: 8 of padding fill the record up
        data.insert(data.end(), 8 + zeros, 0x00);
        data.push_back(0x55);
        for (std::size_t cut = 1; cut < data.size(); ++cut) {
            BootScan scan(prom({0x9F, 0x8F, 0xAF, 0xBF}), 10);
            scan.feed(0, data.data(), cut);
            scan.feed(cut, data.data() + cut, data.size() - cut);
            scan.finish();
            const BootImage& b = scan.images.at(0);
            ASSERT_TRUE(b.complete) << cut;
            EXPECT_EQ(b.end, 24u) << cut;
            EXPECT_EQ(b.emptyLast, zeros == 16) << cut;
            EXPECT_EQ(b.paddingEnd, zeros == 16 ? 48u : 32u) << cut;
        }
    }
}

// The roles of instances as a boot loader that searches from 0x100 meets
// them: one in front, the image it reads, one inside it, a later image
// and a stray behind it; an instance inside a stray stands on its own.
TEST(BootScan, ALoaderReadsTheFirstImageFromTheSearchStartAndWhatStandsInIt) {
    auto image = [](std::uint64_t sync, std::uint64_t paddingEnd) {
        BootImage b;
        b.syncAddress = sync;
        b.complete = true;
        b.blocks = {Block{0, 0x40, sync + 12}};
        b.terminator = sync + 12 + 0x40;
        b.end = b.terminator + 8;
        b.paddingEnd = paddingEnd;
        return b;
    };
    BootImage stray;
    stray.syncAddress = 0x300;
    std::vector<BootImage> images = {
        image(0x80, 0xE0), image(0x100, 0x160), image(0x120, 0x180), image(0x200, 0x260), stray, image(0x302, 0x360)};
    placeBootImages(images, 0x100);
    const BootRole want[] = {BootRole::Before, BootRole::Boots, BootRole::Inside,
                             BootRole::Later,  BootRole::Stray, BootRole::Later};
    for (std::size_t i = 0; i < images.size(); ++i) EXPECT_EQ(images[i].role, want[i]) << i;
    EXPECT_EQ(images[2].container, 0x100u);
    EXPECT_EQ(images[2].where, "the data of block 1");
}

TEST(BootScan, InstancesPastTheListAreCounted) {
    // With a one-byte sync word each of the 100 bytes is an instance: 30 fill the list, 70 are
    // only counted.
    std::vector<std::uint8_t> p = prom({0x5A}), data(100, reverseBits(0x5A));
    BootScan scan(p, 30);
    scan.feed(0, data.data(), data.size());
    scan.finish();
    EXPECT_EQ(scan.instances.size(), 30u);
    EXPECT_EQ(scan.notListed, 70u);
}

}  // namespace
