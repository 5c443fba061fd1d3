// --at and --align through both tools: the appended data start at the
// address given, or at the first multiple of the size at or above the start
// behind the input's data, and nothing is written between the two. Each new
// file is read back by srec_cat and objcopy: the input's bytes as they were,
// the appended bytes contiguous from the start, and no byte elsewhere.
#include <gtest/gtest.h>

#include <algorithm>

#include "harness.h"
#include "mcsdata/working_files.h"
#include "support/images.h"
#include "support/runs.h"
#include "support/two_records.h"

using namespace e2e;

namespace {

using Names = std::vector<std::string>;

const std::string kEnd = endOfFileRecord();
// Two records from 0000 on: the appended data start at 00000020 without an option.
const std::string kBody = ela(0) + dataRun(0, 2, 16);

Tool bootTool() { return mcsbootTool(kMem); }
Tool dataTool() { return mcsdataTool(kUser); }
const std::string* groupsOf(const Tool& t) { return t.boot() ? kBoot : kData; }

// The positional arguments of a run of t (mcsdata in no-swap mode, so that
// its records hold kData) with options put in at position where (0: before
// them all; past the end: behind them).
Names positional(const Tool& t) {
    return t.boot() ? Names{"p.mem", "in.mcs", "out.mcs"} : Names{"d.txt", "in.mcs", "out.mcs", "-noswap"};
}
Names withOptions(const Tool& t, const Names& options, std::size_t where) {
    Names args = positional(t);
    args.insert(args.begin() + static_cast<std::ptrdiff_t>(std::min(where, args.size())), options.begin(),
                options.end());
    return args;
}

struct Placed {
    const char* what;
    Names options;
    std::size_t where;      // where the options stand among the arguments
    std::string body;       // the input without its end-of-file record
    std::uint64_t start;    // where the appended bytes must begin
    std::vector<Line> out;  // the lines appended in front of the end-of-file record
    std::string shown;      // the value of the report's line "Appended at: "
};

const Placed kPlaced[] = {
    {"--at the start behind the data", {"--at", "00000020"}, 0, kBody, 0x20, {data(0x20), data(0x30)}, "00000020"},
    {"--at above it in the same window", {"--at", "100"}, 1, kBody, 0x100, {data(0x100), data(0x110)}, "00000100"},
    {"--at the next window", {"--at=0x10000"}, 9, kBody, 0x10000, {upper(1), data(0), data(0x10)}, "00010000"},
    {"--at a later window, off its start",
     {"--at", "00030010"},
     2,
     kBody,
     0x30010,
     {upper(3), data(0x10), data(0x20)},
     "00030010"},
    {"--at far above", {"--at", "0x400000"}, 9, kBody, 0x400000, {upper(0x40), data(0), data(0x10)}, "00400000"},
    {"--at a window's last 16 bytes: the crossing at once",
     {"--at", "FFF0"},
     0,
     kBody,
     0xFFF0,
     {data(0xFFF0), upper(1), data(0)},
     "0000FFF0"},
    {"--at the last 32 bytes below the top",
     {"--at", "fffffFE0"},
     3,
     kBody,
     0xFFFFFFE0,
     {upper(0xFFFF), data(0xFFE0), data(0xFFF0)},
     "FFFFFFE0"},
    {"--at under a type 02 base: reset, then the window of the start",
     {"--at", "20000"},
     0,
     esa(0x1000) + dataRun(0, 1, 16),
     0x20000,
     {kSegmentZero, upper(2), data(0), data(0x10)},
     "00020000"},
    {"--at below the base of an input without data: nothing to overlap",
     {"--at", "100"},
     0,
     ela(5),
     0x100,
     {upper(0), data(0x100), data(0x110)},
     "00000100"},
    {"--align 16: where the data go without it",
     {"--align", "16"},
     0,
     kBody,
     0x20,
     {data(0x20), data(0x30)},
     "00000020 (aligned to 16 bytes)"},
    {"--align 4K", {"--align", "4K"}, 1, kBody, 0x1000, {data(0x1000), data(0x1010)}, "00001000 (aligned to 4 KiB)"},
    {"--align 64K",
     {"--align=64K"},
     9,
     kBody,
     0x10000,
     {upper(1), data(0), data(0x10)},
     "00010000 (aligned to 64 KiB)"},
    {"--align 1M",
     {"--align", "1M"},
     2,
     kBody,
     0x100000,
     {upper(0x10), data(0), data(0x10)},
     "00100000 (aligned to 1 MiB)"},
    {"--align 0x40 behind data that end inside a 16-byte unit",
     {"--align", "0x40"},
     0,
     kBody + intelRecord(0, 0x20, "030303"),
     0x40,
     {data(0x40), data(0x50)},
     "00000040 (aligned to 64 bytes)"},
    {"--align that the start already meets",
     {"--align", "64K"},
     0,
     ela(1) + dataRun(0, 4096, 16),
     0x20000,
     {upper(2), data(0), data(0x10)},
     "00020000 (aligned to 64 KiB)"},
};

// The new file holds the input's bytes as they were, the appended bytes from
// c.start on, and nothing else: no byte between the input's data and c.start.
void checkReadBack(const TempDir& dir, const Placed& c, const std::string& bytes, const std::string& why) {
    SCOPED_TRACE(why);
    const std::string out = dir.file("out.mcs");
    EXPECT_EQ(independentCheck(out), "");
    EXPECT_EQ(c.start + 32 == 0x100000000 ? bytesBelowTop(out, 32) : bytesAt(out, c.start, 32), bytes);
    EXPECT_EQ(canonicalOrEmpty(dir, "out.mcs", c.start, c.start + 32), canonicalOrEmpty(dir, "in.mcs", 0, 0));
    EXPECT_EQ(asObjcopyReads(dir), bytesAndAddresses(dir, "out.mcs -Intel"));
}

TEST(PlacementOptions, BothToolsPutTheAppendedDataWhereTheOptionsSay) {
    for (const Tool& t : {bootTool(), dataTool()}) {
        for (const Placed& c : kPlaced) {
            const std::string why = std::string(t.name) + ": " + c.what;
            TempDir dir;
            writeInputs(dir, t, t.data, c.body + kEnd);
            const Names args = withOptions(t, c.options, c.where);
            const Result r = runWriter(dir, t, args);
            EXPECT_EQ(r.status, 0) << why << "\n" << r.output;
            EXPECT_EQ(r.output,
                      runReport(t, positional(t)) + crlf("Appended at: " + c.shown + "\nCompleted MCS update\n\r"))
                << why;
            EXPECT_EQ(dir.read("out.mcs"), c.body + appended(c.out, groupsOf(t)) + kEnd) << why;
            checkReadBack(dir, c, bytesOf(groupsOf(t)), why);
            Names left{t.dataName, "in.mcs", "out.mcs"};
            std::sort(left.begin(), left.end());
            EXPECT_EQ(dir.list(), left) << why;
        }
    }
}

// --at the start behind the data, and --align 16, give the file that a run
// without them gives, byte for byte.
TEST(PlacementOptions, AtTheStartBehindTheDataTheFileIsTheOneWithoutThem) {
    for (const Tool& t : {bootTool(), dataTool()}) {
        TempDir plain;
        runToCompletion(plain, t, kBody + kEnd, positional(t), t.name);
        for (const Names& options : {Names{"--at", "20"}, Names{"--align", "16"}}) {
            TempDir dir;
            writeInputs(dir, t, t.data, kBody + kEnd);
            EXPECT_EQ(runWriter(dir, t, withOptions(t, options, 0)).status, 0);
            EXPECT_EQ(dir.read("out.mcs"), plain.read("out.mcs")) << t.name << " " << options[0];
        }
    }
}

TEST(PlacementOptions, WhatTheyCannotHaveIsRefusedBeforeAnyWork) {
    struct Refused {
        Names options;
        bool afterReport;  // refused once the input is read; else right after the banner
        std::string message;
    };
    const Refused cases[] = {
        {{"--at", "10"}, true, "the input's data end at 0000001F + 1; --at 00000010 would overlap them"},
        {{"--at", "0"}, true, "the input's data end at 0000001F + 1; --at 00000000 would overlap them"},
        {{"--at", "FFFFFFF0"},
         true,
         "--at FFFFFFF0 would put the appended data (32 bytes) past FFFFFFFF, the top of the 32-bit address space"},
        {{"--align", "4G"},
         true,
         "--align 4 GiB (at 100000000) would put the appended data (32 bytes) past FFFFFFFF, the top of the 32-bit "
         "address space"},
        {{"--align", "3000"}, false, "--align 3000: not a power of two (such as 16, 4K, 64K or 1M)"},
        {{"--align", "64KB"}, false, "--align 64KB: not a size (bytes: decimal, 0x hex, or with a K, M or G suffix)"},
        {{"--align", "64Kb"},
         false,
         "--align 64Kb: a size in bits; give the sector size in bytes (such as 4K, 64K or 1M)"},
        {{"--align=1Mbit"},
         false,
         "--align 1Mbit: a size in bits; give the sector size in bytes (such as 4K, 64K or 1M)"},
        {{"--at", "4G"},
         false,
         "--at 4G: not an address (hex: 00400000, 400000 or 0x400000); a file named --at is given as ./--at"},
        {{"--at", "100000000"}, false, "--at 100000000: past FFFFFFFF, the top of the 32-bit address space"},
        {{"--at", "400008"},
         false,
         "--at 400008: not a multiple of 16 (hex 10): the appended data go out in records of 16 bytes"},
        {{"--at", "400000", "--align", "64K"},
         false,
         "--at 400000 and --align 64K: give one of them (--at puts the appended data at an address, --align at a "
         "multiple of a size)"},
        {{"--at"}, false, "--at needs a value: --at ADDRESS"},
    };
    for (const Tool& t : {bootTool(), dataTool()}) {
        for (const Refused& c : cases) {
            const std::string why = std::string(t.name) + " " + c.options[0] + " " + c.options.back();
            TempDir dir;
            writeInputs(dir, t, t.data, kBody + kEnd);
            const Snapshot before = snapshot(dir);
            // A value-less option last, so that it has none.
            const Result r = runWriter(dir, t, withOptions(t, c.options, c.options.size() == 1 ? 9 : 0));
            const std::string first = c.afterReport ? runReport(t, positional(t))
                                                    : (t.boot() ? mcsbootBanner() : mcsdataBanner());
            expectRefused(r, first, {c.message}, before, snapshot(dir), why);
            EXPECT_EQ(r.output, first + crlf("ERROR: " + c.message + "\n")) << why;
        }
    }
}

// The arguments are counted, and -noswap and -debug found in their places,
// without the options and their values.
TEST(PlacementOptions, TheOtherArgumentsAreCountedWithoutThem) {
    for (const Tool& t : {bootTool(), dataTool()}) {
        TempDir dir;
        writeInputs(dir, t, t.data, kBody + kEnd);
        const Snapshot before = snapshot(dir);
        const Result r = runWriter(dir, t, {"--at", "100", t.dataName, "in.mcs"});
        EXPECT_EQ(r.status, 0) << t.name;
        EXPECT_EQ(r.output, (t.boot() ? mcsbootUsage() : mcsdataUsage()) + crlf("ERROR: Invalid Command\n\r"));
        expectUnchanged(before, snapshot(dir));
    }
    TempDir dir;
    writeInputs(dir, dataTool(), kUser, kBody + kEnd);
    const Result kept = runMcsdata(dir, {"d.txt", "--align", "64K", "in.mcs", "out.mcs", "-noswap", "-debug"});
    EXPECT_EQ(kept.status, 0) << kept.output;
    EXPECT_EQ(kept.output, mcsdataReport("d.txt", "in.mcs", "out.mcs", false) +
                               crlf("Appended at: 00010000 (aligned to 64 KiB)\nCompleted MCS update\n\r"));
    EXPECT_EQ(dir.read("out.mcs"), kBody + appended({upper(1), data(0), data(0x10)}, kData) + kEnd);
    EXPECT_EQ(dir.list(), (Names{"d.txt", "in.mcs", "out.mcs", mcsdata::kProgram, mcsdata::kProgram2}));
}

// A file of the name --at cannot follow the tool's name as it stands: the
// option takes the next argument as its address and says how to name the
// file. As ./--at it is a file like any other.
TEST(PlacementOptions, AFileNamedLikeAnOptionIsRefusedClearlyAndTakenAsDotSlash) {
    for (Tool t : {bootTool(), dataTool()}) {
        t.dataName = "--at";
        TempDir dir;
        writeInputs(dir, t, t.data, kBody + kEnd);
        Names args = positional(t);
        args[0] = "--at";
        const Snapshot before = snapshot(dir);
        const Result r = runWriter(dir, t, args);
        expectRefused(r, t.boot() ? mcsbootBanner() : mcsdataBanner(),
                      {"--at in.mcs: not an address", "a file named --at is given as ./--at"}, before, snapshot(dir),
                      t.name);
        args[0] = "./--at";
        const Result named = runWriter(dir, t, args);
        EXPECT_EQ(named.status, 0) << named.output;
        EXPECT_EQ(named.output, runReport(t, args) + crlf("Completed MCS update\n\r")) << t.name;
        EXPECT_EQ(dir.read("out.mcs"), kBody + appended({data(0x20), data(0x30)}, groupsOf(t)) + kEnd) << t.name;
    }
}

// mcsinfo finds a boot image placed in a 64 KiB sector of its own and user
// data at a fixed address, verifies both, and lists the gaps in front of them.
TEST(PlacementOptions, McsinfoVerifiesWhatWasPlacedAndListsTheGaps) {
    TempDir dir;
    dir.write("p.mem", kMem);
    dir.write("d.txt", kUser);
    dir.write("in.mcs", kBody + kEnd);
    ASSERT_EQ(runMcsboot(dir, {"--align", "64K", "p.mem", "in.mcs", "boot.mcs"}).status, 0);
    ASSERT_EQ(runMcsdata(dir, {"d.txt", "boot.mcs", "both.mcs", "--at", "00400000"}).status, 0);
    const Result listed = runMcsinfo(dir, {"both.mcs"});
    EXPECT_EQ(listed.status, 0) << listed.output << listed.err;
    for (const char* line :
         {"  data     00000000-0000001F, 32 bytes\r\n", "  gap      00000020-0000FFFF, 65504 bytes\r\n",
          "  data     00010000-0001001F, 32 bytes\r\n", "  gap      00010020-003FFFFF, 4128736 bytes\r\n",
          "  data     00400000-0040001F, 32 bytes\r\n"})
        EXPECT_NE(listed.output.find(line), std::string::npos) << line << listed.output;
    const Result bootImage = runMcsinfo(dir, {"--verify-boot", "p.mem", "both.mcs"});
    EXPECT_EQ(bootImage.status, 0) << bootImage.output << bootImage.err;
    EXPECT_NE(bootImage.output.find("stands at 00010000-0001001F"), std::string::npos) << bootImage.output;
    const Result userData = runMcsinfo(dir, {"--verify-data", "d.txt", "both.mcs"});
    EXPECT_EQ(userData.status, 0) << userData.output << userData.err;
    EXPECT_NE(userData.output.find("(bit-reversed) stand at 00400000-0040001F, 32 bytes"), std::string::npos)
        << userData.output;
}

}  // namespace
