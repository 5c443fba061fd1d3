// mcsdata as users run it: argument counts, the -noswap and -debug options,
// the report, the exit status and which working files a run leaves behind.
#include <gtest/gtest.h>

#include "harness.h"
#include "mcsdata/working_files.h"

using namespace e2e;

namespace {

// Globals of one file are initialised from top to bottom, so kBody and kEnd must stay above the
// expected MCS files that are built from them.
const std::string kBody = workedImageBody();
const std::string kEnd = endOfFileRecord();
const std::string kUser = crlf("#board serial and revision\n01 23 45 67 89 AB CD EF\n#second group\nfe dc ba 98\n");

// The twelve bytes of kUser, appended at 0020 in one shorter record.
const std::string kSwappedMcs = kBody + crlf(":0C00200080C4A2E691D5B3F77F3B5D19C8\n") + kEnd;
// The digits keep the case the user typed, while the checksum goes by byte value: 0C, 20 and the
// twelve bytes add up to 718 hex, and its low byte 18 needs E8 to reach 100.
const std::string kPlainMcs = kBody + crlf(":0C0020000123456789ABCDEFfedcba98E8\n") + kEnd;
// None of the twelve bytes is 00. A zero byte would cut the string short, because it is built from
// a plain character pointer.
const std::string kPlainBytes = "\x01\x23\x45\x67\x89\xAB\xCD\xEF\xFE\xDC\xBA\x98";
// These are the bytes of kPlainBytes with their bits mirrored: 23 is 00100011 and becomes
// 11000100, which is C4.
const std::string kSwappedBytes = "\x80\xC4\xA2\xE6\x91\xD5\xB3\xF7\x7F\x3B\x5D\x19";

std::string report(bool swapped) { return mcsdataReport("d.txt", "in.mcs", "out.mcs", swapped); }

std::string completed(bool swapped) { return report(swapped) + crlf("Completed MCS update\n\r"); }

void prepare(const TempDir& dir) {
    dir.write("d.txt", kUser);
    dir.write("in.mcs", kBody + kEnd);
}

// A completed run: console, new MCS file and what an independent reader
// finds at 0020.
void expectCompleted(const TempDir& dir, const Result& r, bool swapped, const std::string& what) {
    // The run has ended before this function starts, because its result is passed in as an
    // argument, so the folder is read as the run left it.
    EXPECT_EQ(r.status, 0) << what;
    EXPECT_EQ(r.output, completed(swapped)) << what;
    EXPECT_EQ(dir.read("out.mcs"), swapped ? kSwappedMcs : kPlainMcs) << what;
    EXPECT_EQ(independentCheck(dir.file("out.mcs")), "") << what;
    // Thirteen bytes are read for twelve written. The last must come back as FF, which shows that
    // the data stop at 002B.
    EXPECT_EQ(bytesAt(dir.file("out.mcs"), 0x20, 13), (swapped ? kSwappedBytes : kPlainBytes) + "\xFF") << what;
    EXPECT_EQ(dir.read("in.mcs"), kBody + kEnd) << what;
    EXPECT_EQ(dir.read("d.txt"), kUser) << what;
}

using Names = std::vector<std::string>;
// The lists are compared element by element, so the order of the names counts as well as the names
// themselves.
const Names kUserFiles{"d.txt", "in.mcs", "out.mcs"};

TEST(McsdataCommandLine, OptionsChooseTheModeAndWhetherWorkingFilesStay) {
    const struct {
        Names options;
        bool swapped;
        Names left;  // in the folder afterwards
    } cases[] = {
        {{}, true, kUserFiles},
        {{"-noswap"}, false, kUserFiles},
        // Only the whole argument "-noswap" in fourth place selects no-swap mode.
        {{"-NOSWAP"}, true, kUserFiles},
        {{"noswap"}, true, kUserFiles},
        {{"-noswap "}, true, kUserFiles},
        {{"-noswapx"}, true, kUserFiles},
        {{"-nosw"}, true, kUserFiles},
        {{""}, true, kUserFiles},
        {{"-debug"}, true, kUserFiles},
        {{"x", "-noswap"}, true, kUserFiles},
        // "-debug" in fifth place keeps the working files.
        {{"x", "-debug"},
         true,
         {"d.txt", "in.mcs", "out.mcs", mcsdata::kProgram, mcsdata::kProgram2, mcsdata::kProgram3}},
        {{"-noswap", "-debug"}, false, {"d.txt", "in.mcs", "out.mcs", mcsdata::kProgram, mcsdata::kProgram2}},
        {{"-noswap", "-DEBUG"}, false, kUserFiles},
        {{"-noswap", "-debug "}, false, kUserFiles},
        {{"-noswap", "debug"}, false, kUserFiles},
        // A sixth argument is never looked at.
        {{"-noswap", "-debug", "-noswap"},
         false,
         {"d.txt", "in.mcs", "out.mcs", mcsdata::kProgram, mcsdata::kProgram2}},
        {{"a", "b", "-debug"}, true, kUserFiles},
    };
    for (const auto& c : cases) {
        // A new folder for each case keeps the working files of one case out of the next one's
        // listing.
        TempDir dir;
        prepare(dir);
        Names args{"d.txt", "in.mcs", "out.mcs"};
        // The options go behind the three file names, so the first option of a case is the fourth
        // argument, the second the fifth and the third the sixth.
        args.insert(args.end(), c.options.begin(), c.options.end());
        std::string what;
        // The brackets make an empty option or a trailing blank visible in a failure message, as
        // in "[-noswap ] ".
        for (const auto& o : c.options) what += "[" + o + "] ";
        expectCompleted(dir, runMcsdata(dir, args), c.swapped, what);
        EXPECT_EQ(dir.list(), c.left) << what;
    }
}

TEST(McsdataCommandLine, KeptWorkingFilesHoldTheStagesOutput) {
    TempDir dir;
    prepare(dir);
    // The empty fourth argument holds the place: it selects swap mode and moves "-debug" to the
    // fifth place, where it counts.
    runMcsdata(dir, {"d.txt", "in.mcs", "out.mcs", "", "-debug"});
    // The three files show the stages in turn: comment lines dropped with blanks and case kept,
    // then the digits joined into one line, then the bits of each byte mirrored and written in
    // upper case, so that fe becomes 7F.
    EXPECT_EQ(dir.read(mcsdata::kProgram), crlf("01 23 45 67 89 AB CD EF\nfe dc ba 98\n"));
    EXPECT_EQ(dir.read(mcsdata::kProgram2), crlf("0123456789ABCDEFfedcba98\n"));
    EXPECT_EQ(dir.read(mcsdata::kProgram3), crlf("80C4A2E691D5B3F77F3B5D19\n"));
}

TEST(McsdataCommandLine, WorkingFilesOfAnEarlierRunAreReplacedOrLeftAlone) {
    // Swap mode writes all three afresh and removes them.
    TempDir dir;
    prepare(dir);
    // The planted digits are valid data, so a stage that appended to an old file or read it would
    // bring two extra bytes, 01 and 23, into the new MCS file.
    for (const char* name : {mcsdata::kProgram, mcsdata::kProgram2, mcsdata::kProgram3}) dir.write(name, "0123\r\n");
    expectCompleted(dir, runMcsdata(dir, {"d.txt", "in.mcs", "out.mcs"}), true, "swap");
    EXPECT_EQ(dir.list(), kUserFiles);

    // No-swap mode never touches mcsdata::kProgram3, with or without -debug.
    for (const Names& options : {Names{"-noswap"}, Names{"-noswap", "-debug"}}) {
        TempDir again;
        prepare(again);
        again.write(mcsdata::kProgram3, "FF00 from an earlier run\r\n");  // a run in no-swap mode does not look at it
        Names args{"d.txt", "in.mcs", "out.mcs"};
        args.insert(args.end(), options.begin(), options.end());
        expectCompleted(again, runMcsdata(again, args), false, options.back());
        EXPECT_EQ(again.read(mcsdata::kProgram3), "FF00 from an earlier run\r\n");
        // Two options mean that "-debug" was given, and only then may the second working file
        // remain.
        EXPECT_EQ(again.exists(mcsdata::kProgram2), options.size() == 2);
    }
}

TEST(McsdataCommandLine, AnExistingNewMcsFileIsReplaced) {
    TempDir dir;
    prepare(dir);
    // The old file holds 100013 characters, far more than the new one, so writing over it without
    // cutting it off would leave a tail of x that the comparison of the whole text finds.
    dir.write("out.mcs", ":00000001FF\r\n" + std::string(100000, 'x'));
    expectCompleted(dir, runMcsdata(dir, {"d.txt", "in.mcs", "out.mcs"}), true, "replaced");
}

TEST(McsdataCommandLine, AWrongArgumentCountShowsTheUsage) {
    const Names counts[] = {
        {},
        {"d.txt"},
        {"d.txt", "in.mcs"},
        {"d.txt", "in.mcs", "out.mcs", "-noswap", "-debug", "6", "7"},
        {"d.txt", "in.mcs", "out.mcs", "4", "5", "6", "7", "8"},
    };
    for (const Names& args : counts) {
        TempDir dir;
        prepare(dir);
        Result r = runMcsdata(dir, args);
        // The usage ends with status 0, like a completed run, so a calling script can tell the two
        // apart by the output but not by the status.
        EXPECT_EQ(r.status, 0) << args.size();
        EXPECT_EQ(r.output, mcsdataUsage() + "ERROR: Invalid Command\r\n\r") << args.size();
        // The parentheses around the list keep the preprocessor from taking its commas as
        // separators between macro arguments.
        EXPECT_EQ(dir.list(), (Names{"d.txt", "in.mcs"})) << args.size();
    }
}

TEST(McsdataCommandLine, MissingInputFilesAreNamedAndNothingIsWritten) {
    const struct {
        Names args;
        std::string said;
    } cases[] = {
        {{"none.txt", "in.mcs", "out.mcs"}, "File output error - cannot open none.txt"},
        {{"d.txt", "none.mcs", "out.mcs", "-noswap", "-debug"}, "File output error - cannot open none.mcs"},
        {{"none.txt", "none.mcs", "out.mcs"},
         "File output error - cannot open none.txtFile output error - cannot open none.mcs"},
        // A folder cannot be read as a file.
        {{"sub", "in.mcs", "out.mcs"}, "File output error - cannot open sub"},
    };
    for (const auto& c : cases) {
        TempDir dir;
        prepare(dir);
        // The folder is made in all the cases, although one of them names it, so that a single
        // expected listing fits them all.
        runCommand(dir.path(), "mkdir sub");
        Result r = runMcsdata(dir, c.args);
        EXPECT_EQ(r.status, 1) << c.said;
        // The message follows the banner directly and has no line end. When both inputs are
        // missing, the two messages therefore run together, which also shows that the second file
        // is tried after the first has failed.
        EXPECT_EQ(r.output, mcsdataBanner() + c.said) << c.said;
        EXPECT_EQ(dir.list(), (Names{"d.txt", "in.mcs", "sub"})) << c.said;
    }
}

}  // namespace
