// Where both tools put the appended data for input layouts other than the
// contiguous 16-byte records of a PROM image: behind the highest byte of the
// input's data as an Intel HEX reader places it, at a multiple of 16,
// contiguous, with every input byte where it was. Each new file is read back
// by two readers: srec_cat and objcopy, which must find every byte at the
// same address.
#include <gtest/gtest.h>

#include <cstdio>

#include "harness.h"
#include "support/images.h"
#include "support/runs.h"
#include "support/two_records.h"

using namespace e2e;

namespace {

using Names = std::vector<std::string>;

const std::string kEnd = endOfFileRecord();

struct Layout {
    const char* what;
    std::string body;       // the input without its end-of-file record
    std::uint64_t start;    // where the appended bytes must begin
    std::vector<Line> out;  // the lines appended in front of the end-of-file record
};

const Layout kLayouts[] = {
    {"8-byte records over 0000-0FFF", dataRun(0, 512, 8), 0x1000, {data(0x1000), data(0x1010)}},
    {"32-byte records", ela(0) + dataRun(0, 6, 32), 0xC0, {data(0xC0), data(0xD0)}},
    {"records of 8, 32 and 3 bytes: the data end inside a 16-byte unit",
     intelRecord(0, 0, std::string(16, '1')) + intelRecord(0, 8, std::string(64, '2')) + intelRecord(0, 0x28, "030303"),
     0x30,
     {data(0x30), data(0x40)}},
    {"a gap between records", dataRun(0, 2, 16) + dataRun(0x80, 1, 16), 0x90, {data(0x90), data(0xA0)}},
    {"the last segment does not start at offset 0",
     ela(0) + dataRun(0, 2, 16) + ela(1) + dataRun(0x3000, 256, 16),
     0x14000,
     {data(0x4000), data(0x4010)}},
    {"records out of address order",
     dataRun(0, 1, 16) + dataRun(0x100, 1, 16) + dataRun(0x10, 1, 16),
     0x110,
     {data(0x110), data(0x120)}},
    {"segments out of order: the highest is not the current one",
     ela(1) + dataRun(0, 2, 16) + ela(0) + dataRun(0, 3, 16),
     0x10020,
     {upper(1), data(0x20), data(0x30)}},
    {"the current segment lies more than 64 KiB above the data",
     ela(2) + dataRun(0, 1, 16) + ela(4),
     0x20010,
     {upper(2), data(0x10), data(0x20)}},
    {"the data end at the top of a segment below the current one",
     ela(1) + dataRun(0, 4096, 16) + ela(0),
     0x20000,
     {upper(2), data(0), data(0x10)}},
    // A type 02 base that is not 0 is reset and the start's window opened
    // before the first appended record, for the readers that add it to a
    // later type 04 base.
    {"type 02, no crossing",
     esa(0x1000) + dataRun(0, 1, 16),
     0x10010,
     {kSegmentZero, upper(1), data(0x10), data(0x20)}},
    {"type 02, a crossing between the appended records",
     esa(0x1000) + dataRun(0, 4095, 16),
     0x1FFF0,
     {kSegmentZero, upper(1), data(0xFFF0), upper(2), data(0)}},
    {"type 02 base off a 64 KiB boundary, a crossing",
     esa(0x0FFF) + dataRun(0, 4095, 16),
     0x1FFE0,
     {kSegmentZero, upper(1), data(0xFFE0), data(0xFFF0), upper(2)}},
    {"type 02 below the data of a type 04 segment",
     ela(3) + dataRun(0, 1, 16) + esa(0x1000),
     0x30010,
     {kSegmentZero, upper(3), data(0x10), data(0x20)}},
    {"a type 02 base of 0 stays as it is",
     esa(0x1000) + dataRun(0, 1, 16) + esa(0) + dataRun(0x20, 1, 16),
     0x10010,
     {upper(1), data(0x10), data(0x20)}},
    {"no data records", ela(5), 0x50000, {data(0), data(0x10)}},
    {"no data records, type 02", esa(0x1234), 0x12340, {kSegmentZero, upper(1), data(0x2340), data(0x2350)}},
    {"no records at all", "", 0, {data(0), data(0x10)}},
    {"data ending just below the room for two records at the top",
     ela(0xFFFF) + intelRecord(0, 0xFFD0, "0102030405"),
     0xFFFFFFE0,
     {data(0xFFE0), data(0xFFF0)}},
    {"a start linear address record in between",
     ela(0) + dataRun(0, 2, 16) + intelRecord(5, 0, "000000C0") + dataRun(0x40, 1, 8),
     0x50,
     {data(0x50), data(0x60)}},
};

void checkPlacement(const TempDir& dir, const Layout& c, const std::string& bytes, const std::string& why) {
    const std::string out = dir.file("out.mcs");
    // The appended bytes begin at the start address and are contiguous ...
    const bool top = c.start + 32 == 0x100000000;
    EXPECT_EQ(top ? bytesBelowTop(out, 32) : bytesAt(out, c.start, 32), bytes) << why;
    // ... and, apart from them, the new file holds the input's bytes exactly.
    EXPECT_EQ(canonicalOrEmpty(dir, "out.mcs", c.start, c.start + 32), canonicalOrEmpty(dir, "in.mcs", 0, 0)) << why;
    // A second reader, which adds the base of a type 02 record to the
    // addresses under a later type 04 record as well, where srec_cat starts
    // afresh: it finds every byte at the same address.
    EXPECT_EQ(asObjcopyReads(dir), bytesAndAddresses(dir, "out.mcs -Intel")) << why;
}

TEST(Placement, McsbootAppendsBehindTheHighestInputData) {
    const std::string bytes = bytesOf(kBoot);
    for (const Layout& c : kLayouts) {
        TempDir dir;
        runToCompletion(dir, mcsbootTool(kMem), c.body + kEnd, {"p.mem", "in.mcs", "out.mcs"}, c.what);
        EXPECT_EQ(dir.read("out.mcs"), c.body + appended(c.out, kBoot) + kEnd) << c.what;
        checkPlacement(dir, c, bytes, c.what);
        EXPECT_EQ(dir.list(), (Names{"in.mcs", "out.mcs", "p.mem"})) << c.what;
    }
}

TEST(Placement, McsdataAppendsBehindTheHighestInputData) {
    const std::string bytes = bytesOf(kData);
    for (const Layout& c : kLayouts) {
        TempDir dir;
        runToCompletion(dir, mcsdataTool(kUser), c.body + kEnd, {"d.txt", "in.mcs", "out.mcs", "-noswap"}, c.what);
        EXPECT_EQ(dir.read("out.mcs"), c.body + appended(c.out, kData) + kEnd) << c.what;
        checkPlacement(dir, c, bytes, c.what);
        EXPECT_EQ(dir.list(), (Names{"d.txt", "in.mcs", "out.mcs"})) << c.what;
    }
}

}  // namespace
