// The one placement rule (intelhex/placement.h), as the merge reads a line's
// record and as mcsinfo reads the records that hexrec takes apart: the same
// address for every data record, the same end of the file, and where the
// two families of readers part.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "intelhex/hex_records.h"
#include "intelhex/placement.h"
#include "support/test_support.h"

namespace {

using hexplace::Kind;

// A record as a line, without its line end.
std::string rec(unsigned type, unsigned offset, const std::string& data) { return intelRecord(type, offset, data, ""); }
// The value is given as four hex digits and becomes the upper 16 bits of the address: 0001 sets
// the base to 0x10000.
std::string ela(const std::string& v) { return rec(4, 0, v); }
// The value counts in units of 16 bytes, so 1000 sets the base to 0x10000, the same base as a type
// 04 record of 0001.
std::string esa(const std::string& v) { return rec(2, 0, v); }
// Four bytes at offset 0x10; wherever this record is the one judged, the expected address is the
// base plus 0x10.
const std::string kData = rec(0, 0x10, "00112233");

// The place of the records before the last line, read as the merge reads
// lines.
hexplace::Place byText(const std::vector<std::string>& lines) {
    hexplace::Place p;
    hexrec::Record r;
    unsigned char bytes[hexrec::kRecordBytes];
    for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
        hexrec::parseRecord(lines[i].data(), lines[i].size(), r, bytes);
        const Kind k = hexplace::kindOf(r.type);
        std::uint32_t v = 0;
        if ((k == Kind::Segment || k == Kind::Linear) && hexplace::addressValue(r, v)) p.address(k, v);
    }
    return p;
}

// The address of the last line's data as mcsinfo places it, or -1 when
// it places none.
long long byRecords(const std::vector<std::string>& lines, hexplace::Placement& placement) {
    // The caller owns the placement, so its base and its ended state outlive this call and a
    // second call goes on from there.
    hexrec::Record r;
    unsigned char bytes[hexrec::kRecordBytes];
    long long at = -1;
    for (const std::string& l : lines) {
        hexrec::parseRecord(l.data(), l.size(), r, bytes);
        std::uint64_t a = 0;
        // Overwritten for each line, so only the last one decides the result; an address or
        // end-of-file record in that position gives -1.
        at = placement.place(r, a) ? static_cast<long long>(a) : -1;
    }
    return at;
}

TEST(HexPlacement, BothReadingsPlaceEachDataRecordAtTheSameAddress) {
    const struct {
        const char* what;
        std::vector<std::string> lines;  // the last one is the data record judged
        long long at;                    // where it stands
        bool wraps, disagree, both, reset;
    } cases[] = {
        {"no address record", {kData}, 0x10, false, false, false, false},
        {"type 04", {ela("0001"), kData}, 0x10010, false, false, false, false},
        {"type 04 of count 04", {":0400000400010000F7", kData}, 0x10010, false, false, false, false},
        {"type 04 of count 01: the data byte and the checksum",
         {":0100000400FB", kData},
         0xFB0010,
         false,
         false,
         false,
         false},
        {"type 04 with a wrong checksum", {":020000040001F8", kData}, 0x10010, false, false, false, false},
        {"type 04 whose length disagrees with its count: no record, no base",
         {":04000004000100F7", kData},
         0x10,
         false,
         false,
         false,
         false},
        {"type 04, lower-case digits", {":02000004000af0", kData}, 0xA0010, false, false, false, false},
        {"type 02", {esa("1000"), kData}, 0x10010, false, false, false, true},
        {"type 02 of count 04", {rec(2, 0, "10000000"), kData}, 0x10010, false, false, false, true},
        {"the latest of two type 04 records", {ela("0003"), ela("0001"), kData}, 0x10010, false, false, false, false},
        {"a type 04 record past a 64 KiB boundary",
         {ela("0001"), rec(0, 0xFFF8, std::string(32, 'A'))},
         0x1FFF8,
         false,
         false,
         false,
         false},
        {"past a 64 KiB boundary without address records",
         {rec(0, 0xFFFF, "0102")},
         0xFFFF,
         false,
         false,
         false,
         false},
        {"a type 02 record past the end of its segment",
         {esa("1000"), rec(0, 0xFFF8, std::string(32, 'A'))},
         0x1FFF8,
         true,
         false,
         false,
         true},
        {"a type 02 record of 0 past the end of its segment",
         {esa("0000"), rec(0, 0xFFFF, "0102")},
         0xFFFF,
         true,
         false,
         false,
         false},
        {"a type 02 record up to the end of its segment",
         {esa("1000"), rec(0, 0xFFF0, std::string(32, 'A'))},
         0x1FFF0,
         false,
         false,
         false,
         true},
        {"type 04, then type 02", {ela("0001"), esa("1000"), kData}, 0x10010, false, true, true, true},
        {"type 02, then type 04", {esa("1000"), ela("0001"), kData}, 0x10010, false, true, true, true},
        {"type 04, then type 02 of 0", {ela("0001"), esa("0000"), kData}, 0x10, false, true, false, true},
        {"type 02, then type 04 of 0", {esa("1000"), ela("0000"), kData}, 0x10, false, true, false, true},
        {"type 02 of 0, then type 04 (as objcopy writes)",
         {esa("0000"), ela("0001"), kData},
         0x10010,
         false,
         false,
         false,
         false},
        {"both bases, then type 02 of 0",
         {ela("0001"), esa("1000"), esa("0000"), kData},
         0x10,
         false,
         true,
         false,
         true},
    };
    for (const auto& c : cases) {
        const hexplace::Place p = byText(c.lines);
        const std::string& d = c.lines.back();
        unsigned offset = static_cast<unsigned>(std::stoul(d.substr(3, 4), nullptr, 16));
        unsigned count = static_cast<unsigned>(std::stoul(d.substr(1, 2), nullptr, 16));
        EXPECT_EQ(static_cast<long long>(p.at(offset)), c.at) << c.what;
        EXPECT_EQ(p.wraps(offset, count), c.wraps) << c.what;
        EXPECT_EQ(p.readersDisagree(), c.disagree) << c.what;
        EXPECT_EQ(p.bothBases(), c.both) << c.what;
        EXPECT_EQ(p.segmentResetNeeded(), c.reset) << c.what;

        hexplace::Placement placement;
        EXPECT_EQ(byRecords(c.lines, placement), c.at) << c.what;
        const hexplace::Place& q = placement.where();
        EXPECT_EQ(q.base(), p.base()) << c.what;
        EXPECT_EQ(q.readersDisagree(), c.disagree) << c.what;
        EXPECT_EQ(q.bothBases(), c.both) << c.what;
    }
}

TEST(HexPlacement, AType01RecordOfAnyCountEndsTheReading) {
    const struct {
        const char* what;
        std::string line;
    } cases[] = {
        {"count 00", ":00000001FF"},
        {"count 02", ":020000010000FD"},
        {"count 01", rec(1, 0, "00")},
        {"a wrong checksum", ":0000000100"},
    };
    for (const auto& c : cases) {
        hexplace::Placement placement;
        EXPECT_EQ(byRecords({kData, c.line}, placement), -1) << c.what;
        EXPECT_TRUE(placement.ended()) << c.what;
        EXPECT_EQ(byRecords({kData}, placement), -1) << c.what << ": data behind it";
    }
}

// A line whose length disagrees with its count field is refused by the
// writers as no record: mcsinfo once took its type field at its word all the
// same, set a base from it or ended the file at it, and so placed the data
// behind it where no writer reads them.
TEST(HexPlacement, LinesWithoutFieldsPlaceNothingAndSetNoBase) {
    for (const std::string& line :
         {std::string(":0200000400G1F9"), std::string(":02000004"), std::string("x020000040001F9"),
          std::string(":00000000FF"), std::string(":0200000400010000F7"), std::string(":0000000100FF")}) {
        hexplace::Placement placement;
        EXPECT_EQ(byRecords({line, kData}, placement), 0x10) << line;
        EXPECT_FALSE(placement.ended()) << line;
    }
    // A data record whose length disagrees with its count has no bytes to place.
    hexplace::Placement placement;
    EXPECT_EQ(byRecords({":1000100000112233"}, placement), -1);
}

}  // namespace
