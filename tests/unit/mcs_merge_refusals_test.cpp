// The input MCS files that the merge of both tools refuses because readers
// would read them, and so the appended data, at other addresses: data that
// readers which add the type 02 and type 04 bases and readers which take
// the latest address record place apart, and (mcsboot) an end-of-file record of
// byte count 02. Inputs whose readings agree stay accepted.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "failure.h"
#include "support/images.h"
#include "support/test_support.h"
#include "writers/mcs_merge.h"

namespace {

const std::string kEnd = intelRecord(1, 0, "");
const std::string kEla1 = ela(1);
const std::string kEsa1000 = esa(0x1000);
const std::string kEsa0 = esa(0);
const std::string kData = intelRecord(0, 0x20, std::string(32, 'A'));
const std::string kGroup = "00112233445566778899AABBCCDDEEFF";

const char kBoth[] =
    "its data records are read at different addresses by different readers: it sets both a type 02 and a type 04 "
    "base; convert it with one kind of address record";

class MergeRefusals : public ScratchFolder {
protected:
    // Runs the merge of one tool on input, with one group of data, over an
    // earlier new MCS file: "" when it completed, else its message, after
    // checking that a refusal printed nothing, left the earlier file as it
    // was and no other file behind.
    static std::string run(const std::string& input, const MergeSettings& s) {
        put("in.mcs", input);
        put("stream.txt", kGroup + "\r\n");
        put("out.mcs", ":00000001FF\r\nthe earlier new MCS file\r\n");
        testing::internal::CaptureStdout();
        try {
            populateMCS("in.mcs", "stream.txt", "out.mcs", s);
        } catch (const Failure& f) {
            EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
            EXPECT_EQ(get("out.mcs"), ":00000001FF\r\nthe earlier new MCS file\r\n");
            EXPECT_EQ(files(), (std::vector<std::string>{"in.mcs", "out.mcs", "stream.txt"}));
            return f.what();
        }
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "Completed MCS update\r\n\r");
        return "";
    }
    static void bothTools(const std::string& input, const std::string& expect, const char* what) {
        EXPECT_EQ(run(input, kMcsbootMerge), expect) << "mcsboot: " << what;
        EXPECT_EQ(run(input, kMcsdataMerge), expect) << "mcsdata: " << what;
    }
};

TEST_F(MergeRefusals, DataThatTheTwoKindsOfReaderPlaceApartAreRefusedAtTheFirstSuchRecord) {
    const struct {
        const char* what;
        std::string input;
        std::string line;  // "" when accepted
    } cases[] = {
        {"type 04, then type 02", kEla1 + kEsa1000 + kData + kData, "in.mcs line 3: "},
        {"type 02, then type 04", kEsa1000 + kEla1 + kData, "in.mcs line 3: "},
        {"sound data before", kEla1 + kData + kEsa1000 + ":0000000000\r\n" + kData, "in.mcs line 5: "},
        {"lower-case digits", kEla1 + ":020000020a00f2\r\n" + kData, "in.mcs line 3: "},
        {"an address record of another count", kEla1 + intelRecord(2, 0, "10000000") + kData, "in.mcs line 3: "},
        {"a data record without bytes only", kEla1 + kEsa1000 + ":0000000000\r\n", ""},
        {"no data behind", kEla1 + kData + kEsa1000, ""},
        {"a type 02 base of 0 first (as objcopy writes)", kEsa0 + kEla1 + kData, ""},
        // One base set back to 0 over the other: those that add the bases
        // still read the data at 10000, those that take the latest at 0.
        {"a type 02 base of 0 over a type 04 base", kEla1 + kEsa0 + kData, "in.mcs line 3: "},
        {"the type 02 base reset to 0", kEla1 + kEsa1000 + kEsa0 + kData, "in.mcs line 4: "},
        {"the type 04 base reset to 0", kEla1 + kEsa1000 + ":020000040000FA\r\n" + kData, "in.mcs line 4: "},
    };
    for (const auto& c : cases) bothTools(c.input + kEnd, c.line.empty() ? "" : c.line + kBoth, c.what);
}

TEST_F(MergeRefusals, AnEndOfFileRecordOfByteCount02IsRefusedByMcsbootAndEndsTheInputForMcsdata) {
    const std::string input = kData + ":020000010000FD\r\n" + kData + kEnd;
    EXPECT_EQ(run(input, kMcsbootMerge),
              "in.mcs line 2: an end-of-file record with a byte count of 02: readers stop here, and the appended "
              "data would be lost");
    EXPECT_EQ(run(input, kMcsdataMerge), "");
    // Other counts end the input for both, as count 00 does.
    for (const std::string& end : {intelRecord(1, 0, "00"), intelRecord(1, 0, "000000")}) {
        EXPECT_EQ(run(kData + end + kData + kEnd, kMcsbootMerge), "") << end;
        EXPECT_EQ(get("out.mcs"), kData + intelRecord(0, 0x30, kGroup) + end) << end;
    }
}

}  // namespace

namespace {

// Where the merge starts appending, as it decides at the input's end-of-file
// record: the input read by InputPlace, line by line.
std::uint64_t startIn(const std::string& path, const AppendAt& at, std::uint64_t bytes) {
    McsLines in(path, kMcsdataMerge.order);
    InputPlace input;
    while (in.next())
        if (input.take(in, kMcsdataMerge)) return input.start(at, bytes);
    noEndOfFile(path);
}

// Where a run with --at or --align starts appending: the start, or the
// message it is refused with.
TEST_F(MergeRefusals, TheStartThatAtAndAlignAskForIsRefusedWhereItOverlapsOrPassesTheTop) {
    using Kind = AppendAt::Kind;
    struct Case {
        const char* what;
        std::string input;
        AppendAt at;
        std::uint64_t bytes;
        std::string start;  // hex, or the message
    };
    const std::string top = ela(0xFFFF) + intelRecord(0, 0xFFF0, std::string(32, 'A'));
    const Case cases[] = {
        {"behind the data", kData + kEnd, {Kind::Behind, 0}, 16, "00000030"},
        {"--at above them", kData + kEnd, {Kind::Address, 0x100}, 16, "00000100"},
        {"--at into them",
         kData + kEnd,
         {Kind::Address, 0x20},
         16,
         "the input's data end at 0000002F + 1; --at 00000020 would overlap them"},
        {"--at below the base of an input without data", kEla1 + kEnd, {Kind::Address, 0}, 16, "00000000"},
        {"--align", kEla1 + kData + kEnd, {Kind::Align, 0x10000}, 16, "00020000"},
        {"--align to the top, 16 bytes",
         top + kEnd,
         {Kind::Align, 16},
         16,
         "--align 16 bytes (at 100000000) would put the appended data (16 bytes) past FFFFFFFF, the top of the "
         "32-bit address space"},
        {"--align to the top, nothing to append", top + kEnd, {Kind::Align, 16}, 0, "100000000"},
        {"--align past the top, nothing to append",
         kData + kEnd,
         {Kind::Align, 0x200000000},
         0,
         "--align 8 GiB (at 200000000) would put the appended data (0 bytes) past FFFFFFFF, the top of the 32-bit "
         "address space"},
        {"--at FFFFFFF0, 16 bytes", kData + kEnd, {Kind::Address, 0xFFFFFFF0}, 16, "FFFFFFF0"},
        {"--at FFFFFFF0, 17 bytes",
         kData + kEnd,
         {Kind::Address, 0xFFFFFFF0},
         17,
         "--at FFFFFFF0 would put the appended data (17 bytes) past FFFFFFFF, the top of the 32-bit address space"},
        {"no end-of-file record",
         kData,
         {Kind::Address, 0x100},
         16,
         "in.mcs: no end-of-file record; nothing would be appended"},
    };
    for (const Case& c : cases) {
        put("in.mcs", c.input);
        std::string got;
        try {
            got = hex8(startIn("in.mcs", c.at, c.bytes));
        } catch (const Failure& f) {
            got = f.what();
        }
        EXPECT_EQ(got, c.start) << c.what;
    }
}

}  // namespace
