// Reports of the shapes the map must draw, built by hand: what the image
// reader would find in them. The unit tests and the rendering test use them.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "mcsinfo/read/boot_scan.h"
#include "mcsinfo/read/report.h"

namespace shapes {

using mcsinfo::BootImage;
using mcsinfo::Range;
using mcsinfo::Report;

// A boot image framed at `sync` from blocks of the given load addresses and
// lengths: sync word, then per block 8 bytes of address and length and its
// data, then the 8-byte terminator, and bytes 0 to the end of the 16-byte record.
inline BootImage frame(std::uint64_t sync, const std::vector<std::pair<std::uint64_t, std::uint64_t>>& blocks) {
    BootImage b;
    b.syncAddress = sync;
    b.complete = true;
    std::uint64_t at = sync + 4;
    for (const auto& k : blocks) {
        b.blocks.push_back({k.first, k.second, at + 8});
        at += 8 + k.second;
    }
    b.terminator = at;
    b.end = at + 8;
    b.paddingEnd = sync + (b.end - sync + 15) / 16 * 16;
    return b;
}

inline std::uint64_t recordEnd(std::uint64_t start, std::uint64_t end) { return start + (end - start + 15) / 16 * 16; }

inline Report base(const std::string& file, std::vector<Range> ranges) {
    Report r;
    r.file = file;
    r.lineEnds = mcsinfo::LineEnds::CrLf;
    r.syncWord = "9F8FAFBF";
    r.ranges = std::move(ranges);
    for (const Range& g : r.ranges) r.dataBytes += g.end - g.start, r.records += (g.end - g.start + 15) / 16;
    r.records += 2;
    if (!r.ranges.empty()) r.highest = r.ranges.back().end - 1;
    return r;
}

// Adds b behind the instances there are, each in the role a boot loader
// that searches from r.searchFrom gives it.
inline void addBoot(Report& r, const BootImage& b) {
    r.bootImages.push_back(b);
    r.syncInstances.push_back(b.syncAddress);
    mcsinfo::placeBootImages(r.bootImages, r.searchFrom);
}

// The sample of examples/ with the boot image of examples/boot.mem behind it.
inline Report oneBootImage() {
    BootImage b = frame(0x280, {{0x00000000, 64}, {0x00010000, 12}, {0xFFFFFFF0, 16}});
    Report r = base("boot.mcs", {{0, recordEnd(0x280, b.end)}});
    addBoot(r, b);
    return r;
}

// 640 bytes of configuration data and the 16 bytes of user data that
// --verify-data matched behind them.
inline Report userData() {
    Report r = base("data-swapped.mcs", {{0, 0x290}});
    r.dataCheck = {true,   true,
                   "data", "the data end with the user data of user.txt (bit-reversed): 00000280-0000028F, 16 bytes",
                   0x280,  0x290};
    return r;
}

// A bitstream of 2.5 MiB in a PROM of 4 MiB with the sync word planted in
// it, and a boot image of one large and two small blocks behind it.
inline Report straySyncWord() {
    BootImage stray;
    stray.syncAddress = 0x0013A5C0;
    stray.note = "the bytes behind it give a block that runs past the end of the data";
    stray.end = stray.syncAddress + 12;
    BootImage b = frame(0x280000, {{0x00000000, 0x6000}, {0x00010000, 40}, {0xFFFFFFF0, 16}});
    Report r = base("stray.mcs", {{0, recordEnd(0x280000, b.end)}});
    r.promSize = 4 << 20;
    addBoot(r, stray);
    addBoot(r, b);
    return r;
}

// Records scattered over some 128 MiB, `count` ranges in all: runs of
// ranges with gaps of 16 bytes to 4 KiB, far below a pixel, between runs
// gaps of up to 512 KiB.
inline Report fragmented(std::size_t count) {
    std::vector<Range> ranges;
    std::uint64_t at = 0, seed = 2026;
    for (std::size_t i = 0; i < count; ++i) {
        seed = seed * 6364136223846793005u + 1442695040888963407u;
        std::uint64_t len = 16 * (1 + (seed >> 33) % 512);
        std::uint64_t gap = i % 50 == 49 ? 16 * (1 + (seed >> 20) % 32768) : 16 * (1 + (seed >> 45) % 256);
        ranges.push_back({at, at + len});
        at += len + gap;
    }
    return base("fragmented.mcs", std::move(ranges));
}

// A boot image of `count` small blocks behind 1 MiB of data: most of them
// far narrower than a pixel of the zoomed strip.
inline Report manyBlocks(std::size_t count) {
    std::vector<std::pair<std::uint64_t, std::uint64_t>> blocks;
    for (std::size_t i = 0; i < count; ++i) blocks.push_back({0x1000 * i, 4 + 4 * (i % 3)});
    blocks.push_back({0x20000000, 0x4000});
    BootImage b = frame(0x100000, blocks);
    Report r = base("many-blocks.mcs", {{0, b.paddingEnd}});
    addBoot(r, b);
    return r;
}

// `count` instances of the sync word scattered through the data, none of
// which decodes, and a boot image behind them.
inline Report manyStrays(std::size_t count) {
    Report r = base("many-strays.mcs", {});
    std::uint64_t at = 0x100;
    for (std::size_t i = 0; i < count; ++i) {
        BootImage s;
        s.syncAddress = at;
        s.note = "the bytes behind it are no block";
        s.end = at + 12;
        addBoot(r, s);
        at += 0x1000 + 0x97 * (i % 61);
    }
    BootImage b = frame(at + 0x1000, {{0, 0x100}});
    addBoot(r, b);
    r.ranges = {{0, b.paddingEnd}};
    r.dataBytes = b.paddingEnd;
    r.highest = b.paddingEnd - 1;
    return r;
}

// A PROM of 1 MiB, and data that run 0x300 bytes past its end: a bitstream
// that fills it and a boot image behind it.
inline Report pastPromEnd() {
    BootImage b = frame(0x100000 - 0x80, {{0x00000000, 0x300}, {0x00010000, 12}});
    Report r = base("too-big.mcs", {{0, recordEnd(b.syncAddress, b.end)}});
    r.promSize = 1 << 20;
    r.defects.push_back({41234, "data past the PROM size (1048576 bytes): at 00100000"});
    addBoot(r, b);
    return r;
}

// A bitstream of 4 MiB in a PROM of 8 MiB, a boot image of a 64 KiB, a
// 1000-byte and a 4-byte block behind it, and 10 bytes of user data behind
// that, at the next record; with `verified`, --verify-data matched them.
inline Report realLayout(bool verified) {
    BootImage b = frame(0x400000, {{0x00000000, 0x10000}, {0x00010000, 1000}, {0xFFFFFFF0, 4}});
    const std::uint64_t user = b.paddingEnd;
    Report r = base(verified ? "real-verified.mcs" : "real.mcs", {{0, user + 10}});
    r.promSize = 8 << 20;
    addBoot(r, b);
    if (verified)
        r.dataCheck = {true,
                       true,
                       "data",
                       "the data end with the 10 bytes of user data of ten.txt (bit-reversed), at 00410410-00410419",
                       user,
                       user + 10};
    return r;
}

// Two boot images behind a bitstream of 2 MiB with two stray sync words in
// it: one of three blocks at 0x200000, the last of 20 blocks of sizes from 4
// bytes to 48 KiB at 0x300000, where the boot loader starts its search.
inline Report twoImages() {
    const std::uint64_t sizes[20] = {0xC000, 200, 0x4000, 64, 1000, 12, 8,      4096, 300, 24,
                                     0x8000, 16,  100,    4,  2048, 40, 0x2000, 500,  20,  256};
    std::vector<std::pair<std::uint64_t, std::uint64_t>> blocks;
    for (std::size_t i = 0; i < 20; ++i) blocks.push_back({0x10000 * i, sizes[i]});
    BootImage golden = frame(0x200000, {{0x00000000, 0x3000}, {0x00010000, 300}, {0xFFFFFFF0, 4}});
    BootImage last = frame(0x300000, blocks);
    Report r = base("two-images.mcs", {{0, golden.paddingEnd}, {0x300000, last.paddingEnd}});
    r.promSize = 4 << 20;
    r.searchFrom = 0x300000;
    for (std::uint64_t at : {0x0005A3C0, 0x0013F7A4}) {
        BootImage stray;
        stray.syncAddress = at;
        stray.note = "the bytes behind it are no block";
        stray.end = at + 12;
        addBoot(r, stray);
    }
    addBoot(r, golden);
    addBoot(r, last);
    return r;
}

// The build run twice on its own output: a boot image of the old software
// behind the bitstream, and one of the new behind it, which a boot loader
// that searches from the start never reads.
inline Report stacked() {
    BootImage old = frame(0x280, {{0x00000000, 0x40}, {0x00010000, 12}});
    BootImage young = frame(old.paddingEnd, {{0x00000000, 0x48}, {0x00010000, 12}, {0xFFFFFFF0, 16}});
    Report r = base("stacked.mcs", {{0, young.paddingEnd}});
    addBoot(r, old);
    addBoot(r, young);
    return r;
}

// A boot image whose first block holds the sync word's bytes in its data:
// the instance there is part of the image, no boot image of its own.
inline Report nested() {
    BootImage b = frame(0x280, {{0x00000000, 0x40}, {0x00010000, 12}});
    BootImage inner;
    inner.syncAddress = 0x280 + 4 + 8 + 0x20;
    inner.note = "the bytes behind it are no block";
    inner.end = inner.syncAddress + 12;
    Report r = base("nested.mcs", {{0, b.paddingEnd}});
    addBoot(r, b);
    addBoot(r, inner);
    return r;
}

// 60 blocks of 40 to 64 bytes: to scale every one a dozen pixels wide, far
// too many for their labels to stand beside them.
inline Report crowded() {
    std::vector<std::pair<std::uint64_t, std::uint64_t>> blocks;
    for (std::size_t i = 0; i < 60; ++i) blocks.push_back({0x100 * i, 40 + 8 * (i % 4)});
    BootImage b = frame(0x8000, blocks);
    Report r = base("crowded.mcs", {{0, b.paddingEnd}});
    addBoot(r, b);
    return r;
}

// User data that --verify-data matched in front of a boot image, a block
// without data in it, and more data behind it after a gap.
inline Report userDataInFront() {
    BootImage b = frame(0x1100, {{0x00000000, 0x200}, {0x00008000, 0}, {0x00010000, 6}});
    Report r = base("data-first.mcs", {{0, b.paddingEnd}, {0x2000, 0x2040}});
    r.dataCheck = {true,   true,  "data", "the data end with the 16 bytes of user data of u.txt, at 00001000-0000100F",
                   0x1000, 0x1010};
    addBoot(r, b);
    return r;
}

}  // namespace shapes
