// mcsdata refuses what would lose data or write an invalid MCS file: one
// "ERROR:" line after the report, exit status 1, no "Completed MCS update",
// the input files and a new MCS file that stood before left as they were,
// the working files removed (kept with -debug).
#include <gtest/gtest.h>

#include <cstdio>

#include "harness.h"
#include "mcsdata/working_files.h"
#include "support/images.h"

using namespace e2e;

namespace {

using Names = std::vector<std::string>;

const std::string kImage = workedImageBody() + endOfFileRecord();
// Two groups of 16 digits make 16 bytes, exactly one full data record. Used twice in a row, the
// text gives 32 bytes.
const std::string kUser = crlf("# serial\n0123456789ABCDEF 0123456789ABCDEF\n");
// The second line is text that no run writes, so finding it again afterwards proves that the
// earlier file was neither replaced nor emptied.
const std::string kPrevious = crlf(":00000001FF\nthe new MCS file of an earlier run\n");

// Data records up to FFF0 of the topmost segment.
std::string topSegment() { return ela(0xFFFF) + fill(4095) + endOfFileRecord(); }

// At least three arguments are needed, since the first three are read unchecked. Swap mode is
// reported unless the fourth is exactly "-noswap", the same rule the command line follows.
std::string report(const Names& args) {
    return mcsdataReport(args[0], args[1], args[2], !(args.size() > 3 && args[3] == "-noswap"));
}

// One refused run: what the folder holds before it, the arguments, and what must be seen
// afterwards. The cases fill the fields by position, so a new field has to be added to the tables
// in the same place.
struct Refusal {
    const char* what;
    // Runs after d.txt, in.mcs and out.mcs have been written, so its commands can copy or link
    // them. Empty means that no command is run.
    std::string setup;  // shell commands run in the folder first
    std::string user;   // d.txt
    std::string mcs;    // in.mcs
    Names args;
    std::string mention;  // the message names it
    // Empty stands for the listing taken just before the run, so a case spells it out only where
    // the run adds files or where the names are worth showing.
    Names left;           // the folder afterwards
};

// Builds the folder, runs mcsdata once and compares output and files with the case. A failed
// ASSERT leaves this function but not the calling test, so the loop over the cases goes on.
void expectRefused(const Refusal& c) {
    TempDir dir;
    dir.write("d.txt", c.user);
    dir.write("in.mcs", c.mcs);
    dir.write("out.mcs", kPrevious);
    if (!c.setup.empty()) {
        ASSERT_EQ(runCommand(dir.path(), c.setup).status, 0) << c.what;
    }
    // Taken after the setup commands, so that the links, copies and folders they make belong to
    // the expected listing.
    Names before = dir.list();
    Result r = runMcsdata(dir, c.args);
    EXPECT_EQ(r.status, 1) << c.what << "\n" << r.output;
    const std::string head = report(c.args);
    // This has to stop the function on failure: with an output shorter than the report, the substr
    // that follows would start past the end and throw.
    ASSERT_EQ(r.output.substr(0, head.size()), head) << c.what << "\n" << r.output;
    const std::string said = r.output.substr(head.size());
    // Searching backwards from position 0 can match at the very start and nowhere else, so this is
    // a test for a prefix.
    EXPECT_EQ(said.rfind("ERROR: ", 0), 0u) << c.what << ": " << said;
    // The first line end must also be the last two characters. For "ERROR: x" with its CR LF, the
    // size is 10 and the line end is found at 8; a second line would make the size larger than
    // that position allows.
    EXPECT_EQ(said.find("\r\n"), said.size() - 2) << c.what << ": one line: " << said;
    EXPECT_NE(said.find(c.mention), std::string::npos) << c.what << ": " << said;
    EXPECT_EQ(r.output.find("Completed"), std::string::npos) << c.what;
    EXPECT_EQ(dir.read("d.txt"), c.user) << c.what;
    EXPECT_EQ(dir.read("in.mcs"), c.mcs) << c.what;
    // Checked even where the arguments name another output, since out.mcs is written to the folder
    // in each case.
    EXPECT_EQ(dir.read("out.mcs"), kPrevious) << c.what;
    EXPECT_EQ(dir.list(), c.left.empty() ? before : c.left) << c.what;
}

const Names kArgs{"d.txt", "in.mcs", "out.mcs"};

// The first list is taken by value, so the shared kArgs stays unchanged when options are added.
Names with(Names args, const Names& more) {
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

// Comparing the names as text would catch the first and last case but miss "./in.mcs" and
// "sub/../in.mcs", which reach the same file by another path. The folder sub has to exist for the
// latter path to resolve.
TEST(McsdataRefusals, TheNewMcsFileMustNotBeAnInputFile) {
    // Refused before anything is written: no working file, even with -debug.
    const Refusal cases[] = {
        {"same name", "", kUser, kImage, {"d.txt", "in.mcs", "in.mcs"}, "in.mcs", {}},
        {"another path",
         "mkdir sub",
         kUser,
         kImage,
         {"d.txt", "in.mcs", "sub/../in.mcs", "-noswap", "-debug"},
         "in.mcs",
         {}},
        {"./ path", "", kUser, kImage, {"d.txt", "in.mcs", "./in.mcs"}, "in.mcs", {}},
        {"the user data file", "", kUser, kImage, {"d.txt", "in.mcs", "d.txt", "-noswap"}, "d.txt", {}},
    };
    for (const auto& c : cases) expectRefused(c);
}

// A hard link has a name of its own and no target to follow, so resolving paths does not reveal
// it; the files themselves must be compared. In the last case the user data file is a link to a
// working file, and the message has to name that working file, not the link.
TEST(McsdataRefusals, LinksAreSeenThrough) {
    const Refusal cases[] = {
        {"symbolic link",
         "ln -s in.mcs link.mcs",
         kUser,
         kImage,
         {"d.txt", "in.mcs", "link.mcs", "x", "-debug"},
         "link.mcs",
         {}},
        {"hard link", "ln in.mcs hard.mcs", kUser, kImage, {"d.txt", "in.mcs", "hard.mcs"}, "hard.mcs", {}},
        {"a link to the user data file",
         "ln -s d.txt link.txt",
         kUser,
         kImage,
         {"d.txt", "in.mcs", "link.txt"},
         "link.txt",
         {}},
        {"through a link",
         std::string("cp d.txt ") + mcsdata::kProgram2 + " && ln -s " + mcsdata::kProgram2 + " user.txt",
         kUser,
         kImage,
         {"user.txt", "in.mcs", "out.mcs"},
         mcsdata::kProgram2,
         {}},
    };
    for (const auto& c : cases) expectRefused(c);
}

// A stage would overwrite such a file while it is still needed as input, or the clean-up would
// delete it. The third case names a file that does not exist yet, so the name alone must lead to
// the refusal.
TEST(McsdataRefusals, AFileArgumentMustNotBeAWorkingFile) {
    const Refusal cases[] = {
        {"user data named program.txt",
         std::string("cp d.txt ") + mcsdata::kProgram,
         kUser,
         kImage,
         {mcsdata::kProgram, "in.mcs", "out.mcs"},
         mcsdata::kProgram,
         {}},
        {"input MCS file named program2.txt",
         std::string("cp in.mcs ") + mcsdata::kProgram2,
         kUser,
         kImage,
         {"d.txt", mcsdata::kProgram2, "out.mcs", "-noswap", "-debug"},
         mcsdata::kProgram2,
         {}},
        {"new MCS file named program3.txt in swap mode",
         "",
         kUser,
         kImage,
         {"d.txt", "in.mcs", mcsdata::kProgram3},
         mcsdata::kProgram3,
         {}},
        {"by another path",
         std::string("cp d.txt ") + mcsdata::kProgram,
         kUser,
         kImage,
         {std::string("./") + mcsdata::kProgram, "in.mcs", "out.mcs"},
         mcsdata::kProgram,
         {}},
    };
    for (const auto& c : cases) expectRefused(c);
    // The user's own files are left as they were.
    TempDir dir;
    // The table above checks by name that the copies survive. Here the content is compared too,
    // with the user data existing under the working file's name alone.
    dir.write(mcsdata::kProgram, kUser);
    dir.write("in.mcs", kImage);
    runMcsdata(dir, {mcsdata::kProgram, "in.mcs", "out.mcs"});
    EXPECT_EQ(dir.read(mcsdata::kProgram), kUser);
    EXPECT_EQ(dir.list(), (Names{"in.mcs", mcsdata::kProgram}));
}

TEST(McsdataRefusals, ProgramThreeIsNoWorkingFileInNoSwapMode) {
    TempDir dir;
    dir.write("d.txt", kUser);
    dir.write("in.mcs", kImage);
    Result r = runMcsdata(dir, {"d.txt", "in.mcs", mcsdata::kProgram3, "-noswap"});
    EXPECT_EQ(r.status, 0) << r.output;
    // The last 13 characters of the image are its end-of-file record, 11 characters and CR LF.
    // They are cut off, the data record for 0020 is put in, and the end record follows again.
    EXPECT_EQ(dir.read(mcsdata::kProgram3), kImage.substr(0, kImage.size() - 13) +
                                                crlf(":100020000123456789ABCDEF0123456789ABCDEF50\n:00000001FF\n"));
    EXPECT_EQ(independentCheck(dir.file(mcsdata::kProgram3)), "");
    // The bytes 01 23 stand as typed; in swap mode they would read 80 C4.
    EXPECT_EQ(bytesAt(dir.file(mcsdata::kProgram3), 0x20, 2), "\x01\x23");
}

// In the two cases past the top, the image leaves 16 bytes free, FFF0 to FFFF of the last segment.
// 34 digits are 17 bytes, one too many, and kUser twice is 32. The odd count over lines has three
// digits, 0, 1 and 2, because the 3 stands in a comment.
TEST(McsdataRefusals, InputThatWouldLoseDataOrMakeAnInvalidFile) {
    const std::string noEnd = kImage.substr(0, kImage.size() - 13);
    // The listing when "-debug" keeps the working files of a swap mode run that is refused after
    // its stages. A refusal before the first stage leaves none of the three, even with "-debug".
    const Names all{"d.txt", "in.mcs", "out.mcs", mcsdata::kProgram, mcsdata::kProgram2, mcsdata::kProgram3};
    const Refusal cases[] = {
        {"no end-of-file record", "", kUser, noEnd, kArgs, "in.mcs", {}},
        {"no end-of-file record, -debug", "", kUser, noEnd, with(kArgs, {"x", "-debug"}), "in.mcs", all},
        {"empty input MCS file", "", kUser, "", with(kArgs, {"-noswap"}), "in.mcs", {}},
        {"odd digit count, swap mode", "", crlf("0123456789ABCDEF0\n"), kImage, kArgs, "d.txt", {}},
        {"odd digit count, no-swap mode", "", crlf("01 23 4\n"), kImage, with(kArgs, {"-noswap"}), "d.txt", {}},
        {"odd digit count over lines", "", crlf("01\n2\n#3\n"), kImage, with(kArgs, {"-noswap"}), "d.txt", {}},
        // Refused before the first stage: no working file, with -debug too.
        {"odd digit count, -debug", "", crlf("012\n"), kImage, with(kArgs, {"-noswap", "-debug"}), "d.txt", {}},
        // Records that no reader takes: the message names the line and
        // what is wrong; with -debug the working files stay.
        {"a data record whose byte count is no hex",
         "",
         kUser,
         crlf(":020000040000FA\n:1X000000" + std::string(34, 'E') + "\n:00000001FF\n"),
         kArgs,
         "in.mcs line 2: no record: a character that is no hex digit in column 3; readers refuse such a line",
         {}},
        {"a type 02 record without four hex digits",
         "",
         kUser,
         crlf(":100000000123456789ABCDEF0123456789ABCDEF70\n:02000002100\n:00000001FF\n"),
         with(kArgs, {"-noswap"}),
         "in.mcs line 2: no record: 12 characters, an odd number of hex digits, where the count field (02) calls for "
         "15",
         {}},
        {"a wrong checksum, -debug", "", kUser,
         crlf(":020000040000FA\n:100000000123456789ABCDEF0123456789ABCDEF71\n:00000001FF\n"),
         with(kArgs, {"x", "-debug"}), "in.mcs line 2: checksum 71 where the record calls for 70", all},
        {"past the top of the address space",
         "",
         crlf(std::string(34, '1') + "\n"),
         topSegment(),
         kArgs,
         "FFFFFFFF",
         {}},
        {"past the top, -debug", "", kUser + kUser, topSegment(), with(kArgs, {"", "-debug"}), "FFFFFFFF", all},
        {"new MCS file in a folder that does not exist",
         "",
         kUser,
         kImage,
         {"d.txt", "in.mcs", "none/out.mcs"},
         "none/out.mcs",
         {"d.txt", "in.mcs", "out.mcs"}},
        {"new MCS file named by a folder",
         "mkdir sub",
         kUser,
         kImage,
         {"d.txt", "in.mcs", "sub", "-noswap"},
         "sub",
         {"d.txt", "in.mcs", "out.mcs", "sub"}},
    };
    for (const auto& c : cases) expectRefused(c);
}

// The user data file and the input MCS file given the other way round: the
// message shows the order of the arguments.
TEST(McsdataRefusals, AnInputMcsFileThatIsNoMcsFileIsRefusedWithTheOrderOfTheArguments) {
    // Both files are in the wrong place, yet one line is expected, and it speaks of the second
    // argument: the first line of d.txt is a comment and does not start with a colon.
    const Refusal c{"swapped",
                    "",
                    kUser,
                    kImage,
                    {"in.mcs", "d.txt", "out.mcs"},
                    "d.txt line 1 is no Intel HEX record: is this the user data file? mcsdata <user_data.txt> "
                    "<input.mcs> <new.mcs>",
                    {}};
    expectRefused(c);
}

TEST(McsdataRefusals, AWorkingFileOfAnEarlierRunStaysInNoSwapModeAfterAFailure) {
    TempDir dir;
    // Three digits are an odd number, which makes the run fail.
    dir.write("d.txt", crlf("012\n"));
    dir.write("in.mcs", kImage);
    dir.write(mcsdata::kProgram3, "kept\r\n");
    Result r = runMcsdata(dir, {"d.txt", "in.mcs", "out.mcs", "-noswap"});
    EXPECT_EQ(r.status, 1);
    // Removing the working files after a failure must pass over this one, because no-swap mode
    // does not use it and the file belongs to an earlier run.
    EXPECT_EQ(dir.read(mcsdata::kProgram3), "kept\r\n");
    EXPECT_EQ(dir.list(), (Names{"d.txt", "in.mcs", mcsdata::kProgram3}));
}

}  // namespace
