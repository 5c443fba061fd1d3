// The merge (writers/mcs_merge.cpp) with the mcsboot settings: the input MCS
// file copied, the 32-digit lines of the data stream appended as 16-byte data
// records before the end-of-file record, segment crossings, and the inputs it
// refuses.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "failure.h"
#include "support/images.h"
#include "writers/mcs_merge.h"

namespace fs = std::filesystem;

namespace {

const std::string kEnd = ":00000001FF\r\n";
const std::string kG1 = "5A5A5A5A5A5A5A5A5A5A5A5A5A5A5A5A";
const std::string kG2 = "00112233445566778899AABBCCDDEEFF";
// Resets a type 02 base of the input before the first appended record.
const std::string kEsa0 = ":020000020000FC\r\n";

class Merge : public ScratchFolder {
protected:
    // The 32-digit lines as format4MCS writes them.
    static std::string groups(const std::vector<std::string>& gs) {
        std::string s;
        for (const std::string& g : gs) s += g + "\r\n";
        return s;
    }
    // Runs the merge; returns the new MCS file. Fails the test unless the
    // completion line, and only it, was printed.
    static std::string merge(const std::string& input, const std::string& stream) {
        put("in.mcs", input);
        put("stream.txt", stream);
        testing::internal::CaptureStdout();
        try {
            populateMCS("in.mcs", "stream.txt", "out.mcs", kMcsbootMerge);
        } catch (const Failure& f) {
            testing::internal::GetCapturedStdout();
            ADD_FAILURE() << "refused: " << f.what();
            return "";
        }
        std::fflush(stdout);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "Completed MCS update\r\n\r");
        return get("out.mcs");
    }
    // Runs the merge expecting a refusal; returns its message. A new MCS file
    // that stood before stays as it was, and no other file is left.
    static std::string refused(const std::string& input, const std::string& stream) {
        put("in.mcs", input);
        put("stream.txt", stream);
        put("out.mcs", ":00000001FF\r\nthe old new MCS file\r\n");
        testing::internal::CaptureStdout();
        std::string what;
        try {
            populateMCS("in.mcs", "stream.txt", "out.mcs", kMcsbootMerge);
            ADD_FAILURE() << "accepted";
        } catch (const Failure& f) {
            what = f.what();
        }
        std::fflush(stdout);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        EXPECT_EQ(get("out.mcs"), ":00000001FF\r\nthe old new MCS file\r\n");
        EXPECT_EQ(get("in.mcs"), input);
        EXPECT_EQ(files(), (std::vector<std::string>{"in.mcs", "out.mcs", "stream.txt"}));
        return what;
    }
};

const std::string kWorkedInput =
    ":020000040000FA\r\n"
    ":100000000123456789ABCDEF0123456789ABCDEF70\r\n"
    ":10001000FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF0\r\n" +
    kEnd;

TEST_F(Merge, TheWorkedMerge) {
    EXPECT_EQ(merge(kWorkedInput, groups({kG1, kG2})),
              ":020000040000FA\r\n"
              ":100000000123456789ABCDEF0123456789ABCDEF70\r\n"
              ":10001000FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF0\r\n"
              ":100020005A5A5A5A5A5A5A5A5A5A5A5A5A5A5A5A30\r\n"
              ":1000300000112233445566778899AABBCCDDEEFFC8\r\n"
              ":00000001FF\r\n");
}

TEST_F(Merge, TheTestRecordsAgreeWithTheWorkedExamples) {
    EXPECT_EQ(intelRecord(0, 0x1230, std::string(32, 'F')), ":10123000FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFBE\r\n");
    EXPECT_EQ(ela(1), ":020000040001F9\r\n");
}

TEST_F(Merge, SegmentCrossingsWriteTheirExtendedLinearAddressRecords) {
    const struct {
        const char* what;
        std::string input;  // without the end-of-file record
        std::vector<std::string> groups;
        std::string appended;
    } cases[] = {
        {"crossing while appending",
         ":020000040003F7\r\n" + fill(4095, 'F'),
         {kG1, kG2},
         ":10FFF0005A5A5A5A5A5A5A5A5A5A5A5A5A5A5A5A61\r\n"
         ":020000040004F6\r\n"
         ":1000000000112233445566778899AABBCCDDEEFFF8\r\n"},
        {"input data fill their segment",
         ":020000040003F7\r\n" + fill(4096, 'F'),
         {kG1, kG2},
         ":020000040004F6\r\n"
         ":100000005A5A5A5A5A5A5A5A5A5A5A5A5A5A5A5A50\r\n"
         ":1000100000112233445566778899AABBCCDDEEFFE8\r\n"},
        {"upper address 1000",
         ":020000041000EA\r\n" + fill(4095, 'F'),
         {kG1, kG2},
         ":10FFF0005A5A5A5A5A5A5A5A5A5A5A5A5A5A5A5A61\r\n"
         ":020000041001E9\r\n"
         ":1000000000112233445566778899AABBCCDDEEFFF8\r\n"},
        {"no extended address record in the input",
         fill(4095, 'F'),
         {kG1, kG2},
         ":10FFF0005A5A5A5A5A5A5A5A5A5A5A5A5A5A5A5A61\r\n"
         ":020000040001F9\r\n"
         ":1000000000112233445566778899AABBCCDDEEFFF8\r\n"},
        {"appended data end at the top of the segment",
         ":020000040003F7\r\n" + fill(4095, 'F'),
         {kG1},
         ":10FFF0005A5A5A5A5A5A5A5A5A5A5A5A5A5A5A5A61\r\n"
         ":020000040004F6\r\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(merge(c.input + kEnd, groups(c.groups)), c.input + c.appended + kEnd) << c.what;
}

TEST_F(Merge, AppendedDataCrossSeveralSegments) {
    // 8193 groups from offset 0: crossings after 4096 and 8192 records.
    std::vector<std::string> gs(8193, std::string(32, '0'));
    std::string out = merge(kEnd, groups(gs));
    const std::string zeros = std::string(32, '0');
    EXPECT_EQ(out.substr(0, 45), ":10000000" + zeros + "F0\r\n");
    std::size_t first = out.find(":020000040001F9\r\n");
    ASSERT_NE(first, std::string::npos);
    EXPECT_EQ(first, 4096u * 45);
    EXPECT_EQ(out.substr(first + 17, 45), ":10000000" + zeros + "F0\r\n");
    std::size_t second = out.find(":020000040002F8\r\n");
    EXPECT_EQ(second, 8192u * 45 + 17);
    EXPECT_EQ(out.substr(second + 17), ":10000000" + zeros + "F0\r\n" + kEnd);
}

TEST_F(Merge, RecordsOfCount08And20AdvanceTheOffsetBy16) {
    // 32 + 8 + 8 bytes end at 0030, where three records of 16 would end.
    std::string input = intelRecord(0, 0x0000, std::string(64, '1')) + intelRecord(0, 0x0020, std::string(16, '2')) +
                        intelRecord(0, 0x0028, std::string(16, '3'));
    EXPECT_EQ(merge(input + kEnd, groups({kG2})), input + ":1000300000112233445566778899AABBCCDDEEFFC8\r\n" + kEnd);
}

TEST_F(Merge, AnExtendedSegmentAddressRecordSetsTheBaseToSixteenTimesItsValue) {
    // Base 10000; the one data record after it ends at 10010. The base is
    // reset to 0 and the window of 10000 opened before the appended data.
    std::string input = ":020000021000EC\r\n" + intelRecord(0, 0, std::string(32, 'F'));
    EXPECT_EQ(merge(input + kEnd, groups({kG2})), input + kEsa0 + ela(1) + intelRecord(0, 0x10, kG2) + kEnd);
    // The data end at 1FFF0: the crossing opens the window of 20000.
    std::string full = ":020000021000EC\r\n" + fill(4095, 'F');
    EXPECT_EQ(merge(full + kEnd, groups({kG1, kG2})), full + kEsa0 + ela(1) + intelRecord(0, 0xFFF0, kG1) +
                                                          ":020000040002F8\r\n" + intelRecord(0, 0, kG2) + kEnd);
    // A type 02 base of 0 is left as it is.
    std::string zero = input + ":020000020000FC\r\n" + intelRecord(0, 0x20, std::string(32, 'F'));
    EXPECT_EQ(merge(zero + kEnd, groups({kG2})), zero + ela(1) + intelRecord(0, 0x10, kG2) + kEnd);
}

TEST_F(Merge, ALineOfCount02IsTakenByItsType) {
    // Count 02, type 01: the end of the file for every reader, refused.
    EXPECT_EQ(refused(":020000011000ED\r\n" + kEnd, groups({kG1, kG2})),
              "in.mcs line 1: an end-of-file record with a byte count of 02: readers stop here, and the appended "
              "data would be lost");
    // Count 02, type 00: data.
    std::string data = ":02000000ABCD86\r\n";
    EXPECT_EQ(merge(data + kEnd, groups({kG2})), data + intelRecord(0, 0x10, kG2) + kEnd);
}

TEST_F(Merge, StartAddressRecordsAreCopiedAndChangeNothing) {
    std::string input = ":020000040000FA\r\n" + fill(2, 'F') + ":0400000300001000E9\r\n" + ":04000005000000C037\r\n";
    EXPECT_EQ(merge(input + kEnd, groups({kG2})), input + intelRecord(0, 0x20, kG2) + kEnd);
}

TEST_F(Merge, NothingAfterTheEndOfFileRecordIsCopied) {
    std::string input = fill(1, 'F');
    EXPECT_EQ(merge(input + kEnd + "\r\n" + intelRecord(0, 0x10, kG1) + kEnd + "junk", groups({kG2})),
              input + intelRecord(0, 0x10, kG2) + kEnd);
}

TEST_F(Merge, AnEndOfFileRecordWithoutLineEndIsWrittenLastWithoutOne) {
    EXPECT_EQ(merge(fill(1, 'F') + ":00000001FF", groups({kG2})),
              fill(1, 'F') + intelRecord(0, 0x10, kG2) + ":00000001FF");
}

TEST_F(Merge, ChecksumsAndDigitsOfTheAppendedRecords) {
    EXPECT_EQ(merge(kEnd, groups({"F0" + std::string(30, '0')})),
              ":10000000F000000000000000000000000000000000\r\n" + kEnd);
    // Lower-case digits stay lower case; the checksum is that of upper case.
    EXPECT_EQ(merge(kWorkedInput, groups({"5a5a5a5a5a5a5a5a5a5a5a5a5a5a5a5a"})),
              kWorkedInput.substr(0, kWorkedInput.size() - kEnd.size()) +
                  ":100020005a5a5a5a5a5a5a5a5a5a5a5a5a5a5a5a30\r\n" + kEnd);
}

TEST_F(Merge, BlankLinesAreCopiedAndCountForNothing) {
    std::string input = "\r\n" + fill(1, 'F') + "\r\n\r\n" + fill(2, 'F').substr(45);
    EXPECT_EQ(merge(input + kEnd, groups({kG2})), input + intelRecord(0, 0x20, kG2) + kEnd);
}

TEST_F(Merge, TheDataStreamGivesOneRecordPerCompleteLine) {
    // The last line of 32 digits without a line end still gives a record.
    EXPECT_EQ(merge(kEnd, kG1 + "\r\n" + kG2), intelRecord(0, 0, kG1) + intelRecord(0, 0x10, kG2) + kEnd);
    // Without one complete group nothing is appended.
    EXPECT_EQ(merge(fill(1, 'F') + kEnd, ""), fill(1, 'F') + kEnd);
    EXPECT_EQ(merge(fill(1, 'F') + kEnd, "0123"), fill(1, 'F') + kEnd);
}

TEST_F(Merge, InputsLargerThanTheReadingBufferAreCopiedWhole) {
    // Two segments, about 280 KB, behind blank lines of a bare LF whose
    // number moves every buffer boundary through the records, the CR LF
    // pairs included. The blank lines go out with CR LF.
    std::string body = ela(0) + fill(4096, 'F') + ela(1) + fill(2000, 'F');
    for (std::size_t k = 0; k < 48; k += 5) {
        std::string blank;
        for (std::size_t i = 0; i < k; ++i) blank += "\r\n";
        EXPECT_EQ(merge(std::string(k, '\n') + body + kEnd, groups({kG1, kG2})),
                  blank + body + intelRecord(0, 2000 * 16, kG1) + intelRecord(0, 2000 * 16 + 16, kG2) + kEnd)
            << k;
    }
}

// ---- refused inputs ---------------------------------------------------------

TEST_F(Merge, AnInputWithoutEndOfFileRecordIsRefused) {
    EXPECT_NE(refused(fill(2, 'F'), groups({kG2})).find("in.mcs"), std::string::npos);
    EXPECT_NE(refused("", groups({kG2})).find("no end-of-file record"), std::string::npos);
}

TEST_F(Merge, AppendedDataStartBehindTheHighestInputDataAtAMultipleOf16) {
    const struct {
        const char* what;
        std::string input;     // without the end-of-file record
        std::string appended;  // kG1 and kG2 and the address records among them
    } cases[] = {
        {"8-byte records", intelRecord(0, 0, "0102030405060708") + intelRecord(0, 8, "1112131415161718"),
         intelRecord(0, 0x10, kG1) + intelRecord(0, 0x20, kG2)},
        {"a record of 32 bytes", intelRecord(0, 0, std::string(64, '1')),
         intelRecord(0, 0x20, kG1) + intelRecord(0, 0x30, kG2)},
        {"records of 24 bytes", intelRecord(0, 0, std::string(48, '2')) + intelRecord(0, 0x18, std::string(48, '3')),
         intelRecord(0, 0x30, kG1) + intelRecord(0, 0x40, kG2)},
        {"data that end inside a 16-byte unit", intelRecord(0, 0, std::string(32, '1')) + intelRecord(0, 0x10, "01"),
         intelRecord(0, 0x20, kG1) + intelRecord(0, 0x30, kG2)},
        {"a gap at the start of the segment", ela(1) + intelRecord(0, 0x30, kG1) + intelRecord(0, 0x40, kG1),
         intelRecord(0, 0x50, kG1) + intelRecord(0, 0x60, kG2)},
        {"a record beyond a gap", fill(2, 'F') + intelRecord(0, 0x80, kG1),
         intelRecord(0, 0x90, kG1) + intelRecord(0, 0xA0, kG2)},
        {"records out of order", intelRecord(0, 0x20, kG1) + intelRecord(0, 0, kG1) + intelRecord(0, 0x10, kG1),
         intelRecord(0, 0x30, kG1) + intelRecord(0, 0x40, kG2)},
        {"segments out of order", ela(1) + fill(2, 'F') + ela(0) + fill(3, 'F'),
         ela(1) + intelRecord(0, 0x20, kG1) + intelRecord(0, 0x30, kG2)},
        {"a later segment below the data",
         ela(0) + fill(4, 'F') + ela(1) + fill(1, 'F') + ela(0) + intelRecord(0, 0x40, kG1),
         ela(1) + intelRecord(0, 0x10, kG1) + intelRecord(0, 0x20, kG2)},
        {"the appended data cross into the next window", ela(1) + fill(1, 'F') + ela(0) + fill(4095, 'F'),
         ela(1) + intelRecord(0, 0x10, kG1) + intelRecord(0, 0x20, kG2)},
        {"data in a segment above the current one", ela(2) + fill(1, 'F') + ela(1),
         ela(2) + intelRecord(0, 0x10, kG1) + intelRecord(0, 0x20, kG2)},
        {"data under a later extended segment address record", ela(1) + fill(1, 'F') + ":020000021000EC\r\n",
         kEsa0 + ela(1) + intelRecord(0, 0x10, kG1) + intelRecord(0, 0x20, kG2)},
        {"a type 02 base off a 64 KiB boundary", ":020000020FFFEE\r\n" + fill(4095, 'F'),
         kEsa0 + ela(1) + intelRecord(0, 0xFFE0, kG1) + intelRecord(0, 0xFFF0, kG2) + ela(2)},
        {"a type 02 base above 64 KiB of the data", ela(3) + fill(1, 'F') + ":020000021000EC\r\n",
         kEsa0 + ela(3) + intelRecord(0, 0x10, kG1) + intelRecord(0, 0x20, kG2)},
        {"no data records", ela(7), intelRecord(0, 0, kG1) + intelRecord(0, 0x10, kG2)},
        // A reader that adds the two bases would put records under this type
        // 02 record of 0 at 10000 and up, one that starts afresh at 0.
        {"no data records, type 02 of 0 behind a type 04 base", ela(1) + kEsa0,
         kEsa0 + ela(0) + intelRecord(0, 0, kG1) + intelRecord(0, 0x10, kG2)},
        {"no data records, type 02", ":020000021234B6\r\n",
         kEsa0 + ela(1) + intelRecord(0, 0x2340, kG1) + intelRecord(0, 0x2350, kG2)},
        {"data records of count 00 only", ela(7) + ":00001000F0\r\n",
         intelRecord(0, 0, kG1) + intelRecord(0, 0x10, kG2)},
        {"short records", intelRecord(0, 0, "0102") + intelRecord(0, 0x02, "0304"),
         intelRecord(0, 0x10, kG1) + intelRecord(0, 0x20, kG2)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(merge(c.input + kEnd, groups({kG1, kG2})), c.input + c.appended + kEnd) << c.what;
}

// A line that no reader takes is refused with its line and what is wrong,
// where it was copied as it stood: the new MCS file would fail in every
// reader. The reason is the one mcsinfo lists (hexrec::fault).
TEST_F(Merge, LinesThatAreNoSoundRecordAreRefusedWithTheirLine) {
    const std::string over = ":04000005" + std::string(990, 'A') + ":10001000" + std::string(990, 'B') + "\r\n";
    const struct {
        const char* what;
        std::string line;
        std::string expect;  // the message after "in.mcs line 2: "
    } cases[] = {
        {"a wrong checksum", intelRecord(0, 0x10, kG1, "\r\n", 1), "checksum 41 where the record calls for 40"},
        {"an odd number of digits", noLineEnd(intelRecord(0, 0x10, kG1)) + "0\r\n",
         "no record: 44 characters, an odd number of hex digits, where the count field (10) calls for 43"},
        {"a record cut short", ":10001000" + kG1.substr(0, 20) + "\r\n",
         "no record: 29 characters where the count field (10) calls for 43"},
        {"a count that is no hex", ":1G001000" + kG1 + "00\r\n",
         "no record: a character that is no hex digit in column 3"},
        {"a blank in the record", ":10 01000" + kG1 + "00\r\n",
         "no record: a character that is no hex digit in column 4"},
        {"an unknown record type", intelRecord(6, 0, "0000"), "unknown record type 06"},
        {"no start mark", noLineEnd(intelRecord(0, 0x10, kG1)).substr(1) + "\r\n",
         "no record: the line does not begin with \":\""},
        {"too short", ":0000\r\n", "no record: 5 characters, fewer than a record has"},
        {"over-long", over, "no record: 1998 characters, more than a record has"},
        {"a type 04 record of count 00", ":00000004FC\r\n", "an extended address record without four hex digits"},
    };
    for (const auto& c : cases) {
        std::string m = refused(fill(1, 'F') + c.line + kEnd, groups({kG1}));
        EXPECT_EQ(m.substr(0, 15 + c.expect.size()), "in.mcs line 2: " + c.expect) << c.what;
    }
    // Lower-case digits are hex digits.
    std::string lower = fill(1, 'F') + intelRecord(0, 0x10, kG1).replace(3, 4, "001a");
    lower = lower.substr(0, lower.size() - 4) + intelRecord(0, 0x1a, kG1).substr(41);
    EXPECT_EQ(merge(lower + kEnd, groups({kG2})), lower + intelRecord(0, 0x30, kG2) + kEnd);
}

TEST_F(Merge, TheTopOfTheAddressSpace) {
    // Data that end exactly at FFFFFFFF fit; no record for a segment past FFFF follows.
    std::string input = ela(0xFFFF) + fill(4095, 'F');
    EXPECT_EQ(merge(input + kEnd, groups({kG1})), input + intelRecord(0, 0xFFF0, kG1) + kEnd);
    // One record more would pass the top.
    EXPECT_NE(refused(input + kEnd, groups({kG1, kG2})).find("FFFFFFFF"), std::string::npos);
    // The input fills the last segment: nothing fits.
    EXPECT_NE(refused(ela(0xFFFF) + fill(4096, 'F') + kEnd, groups({kG1})).find("FFFFFFFF"), std::string::npos);
}

TEST_F(Merge, ANonHexCharacterInAGroupIsRefused) {
    std::string m = refused(fill(1, 'F') + kEnd, groups({kG1, "!0" + kG2.substr(2)}));
    EXPECT_NE(m.find("stream.txt line 2"), std::string::npos) << m;
}

TEST_F(Merge, AnExtendedAddressRecordWithoutItsAddressIsRefused) {
    std::string m = refused(fill(1, 'F') + ":0200000400\r\n" + kEnd, groups({kG1}));
    EXPECT_NE(m.find("in.mcs line 2"), std::string::npos) << m;
}

}  // namespace
