// Runs of mcsboot that are refused: one ERROR line naming the file, line or
// address, status 1, and nothing lost: no new MCS file (one that stood
// before stays as it was), the inputs untouched, no working file left.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "harness.h"
#include "mcsboot/working_files.h"
#include "support/images.h"
#include "support/runs.h"

using namespace e2e;
namespace fs = std::filesystem;

namespace {

const std::string kEnd = endOfFileRecord();
const std::string kImage = workedImageBody() + kEnd;
const std::string kMem = crlf("// boot\n@00000000\n01020304\n");
const std::string kOld = crlf(":00000001FF\nthe new MCS file of an earlier run\n");

// Runs mcsboot in dir and checks that it was refused with exactly this
// console output and that the folder is as it was.
void expectRefused(const TempDir& dir, const std::vector<std::string>& args, const std::string& console,
                   const std::string& what) {
    // Must be taken after the test has written all its files and before the run; a file written
    // later would count as a change.
    Snapshot before = snapshot(dir);
    Result r = runMcsboot(dir, args);
    EXPECT_EQ(r.status, 1) << what;
    EXPECT_EQ(r.output, console) << what;
    // Guards the expectation itself: a console text that wrongly held the completion line would
    // pass the comparison above.
    EXPECT_EQ(r.output.find("Completed"), std::string::npos) << what;
    // One comparison covers the inputs, an earlier out.mcs, working files and temporary files.
    EXPECT_EQ(snapshot(dir), before) << what;
}

// The defaults are the names and sync word most cases use. A case that runs with other arguments
// must pass them here too, since the report in front of the message repeats them.
std::string refusedWith(const std::string& message, const std::string& mem = "p.mem", const std::string& mcs = "in.mcs",
                        const std::string& out = "out.mcs", const std::string& sync = "9F8FAFBF") {
    // The full report comes first: these refusals happen after the arguments were printed, unlike
    // an input that cannot be opened, where only the banner precedes the message.
    return mcsbootReport(mem, mcs, out, sync) + crlf("ERROR: " + message + "\n");
}

// ---- the new MCS file and the working files --------------------------------

struct Prepared {
    const char* what;
    // Empty stands for the absolute path of in.mcs, which is not known until the temporary folder
    // exists.
    std::string out;
    // Extra setup in the folder, or nullptr for none. A plain function pointer, so the lambdas in
    // the tables cannot capture anything.
    void (*prepare)(const TempDir&);
};

void expectSameAsInput(const Prepared& c) {
    TempDir dir;
    dir.write("p.mem", kMem);
    dir.write("in.mcs", kImage);
    // Runs after in.mcs is written, because a hard link needs an existing file to link to.
    if (c.prepare) c.prepare(dir);
    std::string out = c.out.empty() ? dir.file("in.mcs") : c.out;
    // The message names the new file as typed, whichever path or link leads to the input.
    expectRefused(dir, {"p.mem", "in.mcs", out},
                  refusedWith("the new MCS file " + out + " is the input file in.mcs; name another new MCS file",
                              "p.mem", "in.mcs", out),
                  c.what);
}

TEST(McsbootRefusals, ANewMcsFileThatIsTheInputMcsFile) {
    // Comparing the typed names would catch only the first case. The last one needs the folder sub
    // to exist, or the system could not resolve sub/../in.mcs.
    const Prepared cases[] = {
        {"same path", "in.mcs", nullptr},
        {"another path", "./in.mcs", nullptr},
        {"a path through a folder", "sub/../in.mcs", [](const TempDir& d) { fs::create_directory(d.file("sub")); }},
    };
    for (const auto& c : cases) expectSameAsInput(c);
}

TEST(McsbootRefusals, ANewMcsFileThatIsTheInputMcsFileThroughALinkOrAbsolutePath) {
    // A hard link has a path of its own that resolves to nothing else, so only the identity of the
    // file shows that it is the input. The symbolic link's target is relative to the folder the
    // link is in.
    const Prepared cases[] = {
        {"a symbolic link", "link.mcs", [](const TempDir& d) { fs::create_symlink("in.mcs", d.file("link.mcs")); }},
        {"a hard link", "hard.mcs",
         [](const TempDir& d) { fs::create_hard_link(d.file("in.mcs"), d.file("hard.mcs")); }},
        {"the absolute path", "", nullptr},
    };
    for (const auto& c : cases) expectSameAsInput(c);
}

TEST(McsbootRefusals, ANewMcsFileThatIsTheMemoryFile) {
    TempDir dir;
    dir.write("p.mem", kMem);
    dir.write("in.mcs", kImage);
    // The same rule for the other input: replacing p.mem with the result would lose the memory
    // file.
    expectRefused(dir, {"p.mem", "in.mcs", "p.mem"},
                  refusedWith("the new MCS file p.mem is the input file p.mem; name another new MCS file", "p.mem",
                              "in.mcs", "p.mem"),
                  "memory file");
}

TEST(McsbootRefusals, AFileArgumentThatIsAWorkingFile) {
    // The cases put a working file's name in each of the three file positions. With "./" in front,
    // the message repeats the argument as typed but gives the working file by its plain name.
    const struct {
        const char* what;
        std::string mem, mcs, out;
        std::string named, working;  // the argument and the working file it is
    } cases[] = {
        {"memory file program.txt", mcsboot::kProgram, "in.mcs", "out.mcs", mcsboot::kProgram, mcsboot::kProgram},
        {"input MCS file check_mcs.txt", "p.mem", mcsboot::kCheckMcs, "out.mcs", mcsboot::kCheckMcs,
         mcsboot::kCheckMcs},
        {"new MCS file program2.txt", "p.mem", "in.mcs", mcsboot::kProgram2, mcsboot::kProgram2, mcsboot::kProgram2},
        {"new MCS file ./program_mcs_format.txt", "p.mem", "in.mcs", std::string("./") + mcsboot::kProgramMcsFormat,
         std::string("./") + mcsboot::kProgramMcsFormat, mcsboot::kProgramMcsFormat},
        {"new MCS file program_swapped.txt, not there yet", "p.mem", "in.mcs", mcsboot::kProgramSwapped,
         mcsboot::kProgramSwapped, mcsboot::kProgramSwapped},
    };
    for (const auto& c : cases) {
        TempDir dir;
        dir.write(c.mem, kMem);
        dir.write(c.mcs, kImage);
        // program_swapped.txt is left out on purpose: it has to be recognised although no file
        // exists yet whose identity could be compared. The comparison is by content, as c.out is a
        // std::string.
        if (c.out != mcsboot::kProgramSwapped) dir.write(c.out, kOld);
        expectRefused(
            dir, {c.mem, c.mcs, c.out},
            refusedWith(c.named + " is the working file " + c.working +
                            " of this run, which it overwrites and removes; rename it or run in another folder",
                        c.mem, c.mcs, c.out),
            c.what);
    }
}

TEST(McsbootRefusals, AWorkingFileThatIsALinkToAnInputFile) {
    // program.txt in the run folder is a hard link to the memory file: the
    // run would empty the memory file through it and then remove it.
    TempDir dir;
    dir.write("p.mem", kMem);
    dir.write("in.mcs", kImage);
    // Here no argument has a working file's name; p.mem and program.txt are two names of one file,
    // and the message blames the argument p.mem.
    fs::create_hard_link(dir.file("p.mem"), dir.file(mcsboot::kProgram));
    expectRefused(dir, {"p.mem", "in.mcs", "out.mcs"},
                  refusedWith("p.mem is the working file program.txt of this run, which it overwrites and removes; "
                              "rename it or run in another folder"),
                  "hard link");
    TempDir other;
    other.write("in.mcs", kImage);
    other.write("p.mem", kMem);
    // The same through a symbolic link and for the other input, in a folder of its own so that the
    // first link plays no part. A link to a file that the command line does not name is no reason
    // to refuse: the run replaces that link.
    fs::create_symlink("in.mcs", other.file(mcsboot::kCheckMcs));
    expectRefused(other, {"p.mem", "in.mcs", "out.mcs"},
                  refusedWith("in.mcs is the working file check_mcs.txt of this run, which it overwrites and removes; "
                              "rename it or run in another folder"),
                  "symbolic link");
}

// ---- bad input -------------------------------------------------------------

TEST(McsbootRefusals, AnInputMcsFileWithoutEndOfFileRecordOrEmpty) {
    // The appended records go in front of the end-of-file record, so without one there is no place
    // for them. An empty file counts as the same case and gets the same message.
    const struct {
        const char* what;
        std::string mcs;
    } cases[] = {
        {"no end-of-file record", kImage.substr(0, kImage.size() - kEnd.size())},
        {"records after a missing end", intelRecord(4, 0, "0000") + fill(3) + "\r\n"},
        {"empty", ""},
    };
    for (const auto& c : cases) {
        TempDir dir;
        dir.write("p.mem", kMem);
        dir.write("in.mcs", c.mcs);
        dir.write("out.mcs", kOld);
        expectRefused(dir, {"p.mem", "in.mcs", "out.mcs"},
                      refusedWith("in.mcs: no end-of-file record; nothing would be appended"), c.what);
    }
}

TEST(McsbootRefusals, ASyncWordThatIsNotHexDigits) {
    // Only the characters are at fault, not the length: six or ten hex digits are accepted. The
    // blank and the minus sign matter because number parsing such as strtoul's would stop at the
    // one and accept the other.
    for (const std::string sync : {"9F8FAFBX", "9F8F AFB", "SYNCWORD", "-9F8FAFBF"}) {
        TempDir dir;
        dir.write("p.mem", kMem);
        dir.write("in.mcs", kImage);
        dir.write("out.mcs", kOld);
        expectRefused(dir, {"p.mem", "in.mcs", "out.mcs", sync},
                      refusedWith("the SYNCWORD " + sync + " holds a character that is no hex digit", "p.mem", "in.mcs",
                                  "out.mcs", sync),
                      sync);
    }
}

TEST(McsbootRefusals, AnAddressOfNoHexDigitOrOfMoreThanEight) {
    const struct {
        const char* what;
        std::string mem;
        std::string message;
    } cases[] = {
        {"ten digits", crlf("@0000001000\n01020304\n"),
         "p.mem line 1: an address of 10 digits (@0000001000); an address has at most 8"},
        {"data run into the address", crlf("@00000000\n0102\n@0000100001020304\n"),
         "p.mem line 3: an address of 16 digits (@0000100001020304); an address has at most 8"},
        {"a blank after the @", crlf("@ 00000000\n0102\n"),
         "p.mem line 1: \"@\" without an address: an address is 1 to 8 hex digits right after the @"},
        {"the memory file ends after @", "@",
         "p.mem line 1: \"@\" without an address: an address is 1 to 8 hex digits right after the @"},
    };
    for (const auto& c : cases) {
        TempDir dir;
        dir.write("p.mem", c.mem);
        dir.write("in.mcs", kImage);
        dir.write("out.mcs", kOld);
        expectRefused(dir, {"p.mem", "in.mcs", "out.mcs"}, refusedWith(c.message), c.what);
    }
}

// The memory file and the input MCS file given the other way round: the
// first line of the input MCS file is no record, and the message shows the
// order of the arguments. It comes before the memory file is read.
TEST(McsbootRefusals, AnInputMcsFileThatIsNoMcsFileIsRefusedWithTheOrderOfTheArguments) {
    const std::string order =
        " line 1 is no Intel HEX record: is this the memory file? mcsboot <input.mem> <input.mcs> <new.mcs> "
        "[SYNCWORD]";
    for (const char* first : {"", "\r\n"}) {  // a blank line before it changes nothing
        TempDir dir;
        dir.write("p.mem", first + kMem);
        dir.write("in.mcs", kImage);
        dir.write("out.mcs", kOld);
        expectRefused(dir, {"in.mcs", "p.mem", "out.mcs"},
                      refusedWith(std::string("p.mem") + (*first ? " line 2" : " line 1") + order.substr(7), "in.mcs",
                                  "p.mem"),
                      "swapped");
    }
}

TEST(McsbootRefusals, AppendingPastTheTopOfTheAddressSpace) {
    // 4095 records of 16 bytes end at offset FFF0 and leave 16 bytes free, but kMem needs 32. 4096
    // records leave none, and even an empty memory file gives one record, with the sync word and
    // the terminator. With 4095 records and an empty memory file the data just fit.
    const struct {
        const char* what;
        std::string mcs;
        std::string mem;
    } cases[] = {
        // One record fits at FFFFFFF0; the stream of this memory file needs two.
        {"the second record would pass FFFFFFFF", intelRecord(4, 0, "FFFF") + fill(4095) + kEnd, kMem},
        {"the input fills the last segment", intelRecord(4, 0, "FFFF") + fill(4096) + kEnd, ""},
    };
    for (const auto& c : cases) {
        TempDir dir;
        dir.write("p.mem", c.mem);
        dir.write("in.mcs", c.mcs);
        dir.write("out.mcs", kOld);
        expectRefused(dir, {"p.mem", "in.mcs", "out.mcs"},
                      refusedWith("the appended data would pass the top of the 32-bit address space (FFFFFFFF)"),
                      c.what);
    }
}

// The --at top check counts the bytes that mcsboot appends: a stream that
// fills its last record exactly gets one more record of 00. It once counted
// the stream without that record, said "Appended at: FFFFFFE0" for this one
// (32 bytes; 48 with the record of 00), and only the merge refused it.
TEST(McsbootRefusals, AnAtFromWhichTheStreamWithItsPaddingPassesTheTop) {
    TempDir dir;
    dir.write("p.mem", crlf("@00000000\n0102030405060708090A0B0C\n"));
    dir.write("in.mcs", kImage);
    expectRefused(dir, {"p.mem", "in.mcs", "out.mcs", "--at", "FFFFFFE0"},
                  refusedWith("--at FFFFFFE0 would put the appended data (48 bytes) past FFFFFFFF, the top of the "
                              "32-bit address space"),
                  "--at FFFFFFE0");
}

TEST(McsbootRefusals, ANewMcsFileThatCannotBeCreated) {
    TempDir dir;
    dir.write("p.mem", kMem);
    dir.write("in.mcs", kImage);
    fs::create_directory(dir.file("sub"));
    // The reason after the colon is the system's own error text. Both runs can share the folder,
    // since a refused run leaves it unchanged.
    expectRefused(dir, {"p.mem", "in.mcs", "nosuch/out.mcs"},
                  refusedWith("cannot create nosuch/out.mcs: No such file or directory", "p.mem", "in.mcs",
                              "nosuch/out.mcs"),
                  "a missing folder");
    // Written in full under a temporary name, then refused at the rename.
    expectRefused(dir, {"p.mem", "in.mcs", "sub"},
                  refusedWith("cannot create sub: Is a directory", "p.mem", "in.mcs", "sub"), "a folder");
}

TEST(McsbootRefusals, ACurrentFolderThatCannotBeWritten) {
    TempDir dir;
    dir.write("p.mem", kMem);
    dir.write("in.mcs", kImage);
    // Takes away the right to create files in the folder; the inputs in it can still be read, so
    // the run gets as far as its first working file.
    fs::permissions(dir.path(), fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    // Asks the system instead of trusting the mode bits, which do not bind a privileged user.
    // GTEST_SKIP leaves the test here.
    if (access(dir.path().c_str(), W_OK) == 0)
        GTEST_SKIP() << "the folder can still be written after its write permission was removed (running as root, "
                        "or with CAP_DAC_OVERRIDE), so a refused write cannot be shown here";
    Snapshot before = snapshot(dir);
    // Run directly, not through the local expectRefused, which demands the whole console text; the
    // harness's function of the same name takes the result and both snapshots.
    Result r = runMcsboot(dir, {"p.mem", "in.mcs", "out.mcs"});
    // The message names the first file a run creates.
    e2e::expectRefused(r, mcsbootReport("p.mem", "in.mcs", "out.mcs"), {mcsboot::kCheckMcs}, before, snapshot(dir),
                       "a folder that cannot be written");
}

}  // namespace
