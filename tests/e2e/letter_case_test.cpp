// File names that differ from a working file's name only in letter case. On
// a file system that ignores case (FAT: a USB stick, an SD card, a Windows
// share) PROGRAM2.TXT is the working file program2.txt: a new MCS file of
// that name would be removed with the working files, an input of that name
// overwritten. The writers refuse such names on every file system, and they
// find out from a folder that ignores case which spellings name one file.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "harness.h"
#include "mcsboot/working_files.h"
#include "mcsdata/working_files.h"
#include "support/fat_mount.h"
#include "support/images.h"
#include "support/runs.h"

using namespace e2e;
namespace fs = std::filesystem;

namespace {

using Names = std::vector<std::string>;

const Tool kBoot = mcsbootTool(crlf("// boot\n@00000000\n01020304\n"));
const Tool kData = mcsdataTool(crlf("# data\n0123456789ABCDEF\n"));

const std::string kOverwritten = " of this run, which it overwrites and removes; rename it or run in another folder\n";

// The refusal of arg as working file w.
std::string workingMessage(const std::string& arg, const std::string& w) {
    return crlf("ERROR: " + arg + " is the working file " + w + kOverwritten);
}

// The refusal of arg as a spelling of working file w. The Windows build
// compares names in any case itself and calls it the working file outright.
std::string caseMessage(const std::string& arg, const std::string& w) {
    if (windowsBinaries()) return workingMessage(arg, w);
    return crlf("ERROR: " + arg + ": on a file system that ignores letter case it is the working file " + w +
                kOverwritten);
}

struct CaseRun {
    const char* what;
    const Tool* tool;
    Names args;           // "D" stands for the tool's data file
    std::string written;  // a file written into the folder first, if named
    std::string refused;  // the argument refused, "" for a run that completes
    std::string working;  // the working file it is
};

Names withData(const Tool& t, Names args) {
    for (std::string& a : args)
        if (a == "D") a = t.dataName;
    return args;
}

}  // namespace

TEST(LetterCase, ANameThatIsAWorkingFileButForLetterCaseIsRefusedOnEveryFileSystem) {
    const CaseRun cases[] = {
        {"mcsdata, new MCS file PROGRAM2.TXT",
         &kData,
         {"D", "in.mcs", "PROGRAM2.TXT"},
         "",
         "PROGRAM2.TXT",
         mcsdata::kProgram2},
        {"mcsdata, user data file Program.Txt",
         &kData,
         {"Program.Txt", "in.mcs", "out.mcs"},
         "Program.Txt",
         "Program.Txt",
         mcsdata::kProgram},
        {"mcsdata, new MCS file PROGRAM3.TXT in swap mode",
         &kData,
         {"D", "in.mcs", "PROGRAM3.TXT"},
         "",
         "PROGRAM3.TXT",
         mcsdata::kProgram3},
        {"mcsboot, new MCS file ./PROGRAM_SWAPPED.TXT",
         &kBoot,
         {"D", "in.mcs", "./PROGRAM_SWAPPED.TXT"},
         "",
         "./PROGRAM_SWAPPED.TXT",
         mcsboot::kProgramSwapped},
        {"mcsboot, input MCS file sub/../Check_Mcs.txt",
         &kBoot,
         {"D", "sub/../Check_Mcs.txt", "out.mcs"},
         "Check_Mcs.txt",
         "sub/../Check_Mcs.txt",
         mcsboot::kCheckMcs},
        // Not the run's working files: in another folder, or not written in this mode.
        {"mcsboot, new MCS file sub/PROGRAM2.TXT", &kBoot, {"D", "in.mcs", "sub/PROGRAM2.TXT"}, "", "", ""},
        {"mcsdata -noswap, new MCS file PROGRAM3.TXT", &kData, {"D", "in.mcs", "PROGRAM3.TXT", "-noswap"}, "", "", ""},
    };
    for (const CaseRun& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        writeInputs(dir, *c.tool, c.tool->data, image(2));
        fs::create_directory(dir.file("sub"));
        if (!c.written.empty()) dir.write(c.written, c.written == "Check_Mcs.txt" ? image(2) : c.tool->data);
        const Names args = withData(*c.tool, c.args);
        const Snapshot before = snapshot(dir);
        const Result r = runWriter(dir, *c.tool, args);
        if (c.refused.empty()) {
            EXPECT_EQ(r.status, 0) << r.output;
            EXPECT_TRUE(dir.exists(args[2]));
            continue;
        }
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.output, runReport(*c.tool, args) + caseMessage(c.refused, c.working));
        expectUnchanged(before, snapshot(dir));
    }
}

TEST(LetterCase, OnAFatFileSystemNoSpellingOfAWorkingFileOrAnInputIsLost) {
    SKIP_FOR_WINDOWS_BINARIES("the Windows build compares names in any case by itself");
    TempDir dir;
    FatMount fat(dir);
    if (!fat.mounted()) GTEST_SKIP() << fat.why();
    const std::string run = fat.point() + "/run";
    fs::create_directory(run);
    const std::string image2 = image(2);
    const CaseRun cases[] = {
        // A run that completes, so that the refusals below are the folder's doing.
        {"a run that completes", &kData, {"D", "in.mcs", "out.mcs"}, "", "", ""},
        {"new MCS file PROGRAM2.TXT, not there yet",
         &kData,
         {"D", "in.mcs", "PROGRAM2.TXT"},
         "",
         "PROGRAM2.TXT",
         mcsdata::kProgram2},
        {"new MCS file through another spelling of the folder",
         &kBoot,
         {"D", "in.mcs", "../RUN/Program2.txt"},
         "",
         "../RUN/Program2.txt",
         mcsboot::kProgram2},
        {"user data file PROGRAM.TXT",
         &kData,
         {"PROGRAM.TXT", "in.mcs", "out.mcs"},
         "PROGRAM.TXT",
         "PROGRAM.TXT",
         mcsdata::kProgram},
        {"new MCS file IN.MCS", &kData, {"D", "in.mcs", "IN.MCS"}, "", "IN.MCS", ""},
    };
    for (const CaseRun& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(run);
        fs::create_directory(run);
        const Tool& t = *c.tool;
        const Names args = withData(t, c.args);
        std::ofstream(run + "/" + t.dataName, std::ios::binary) << t.data;
        std::ofstream(run + "/in.mcs", std::ios::binary) << image2;
        if (!c.written.empty()) std::ofstream(run + "/" + c.written, std::ios::binary) << t.data;
        const Snapshot before = snapshot(run);
        const Result r = runCommand(run, toolCommand(t, args));
        if (c.refused.empty()) {
            EXPECT_EQ(r.output, runReport(t, args) + crlf("Completed MCS update\n\r"));
            EXPECT_EQ(names(snapshot(run)), names(before) + " " + args[2]);
            continue;
        }
        EXPECT_EQ(r.status, 1);
        if (c.working.empty()) {  // the input MCS file
            EXPECT_EQ(r.output, runReport(t, args) + crlf("ERROR: the new MCS file " + c.refused +
                                                          " is the input file in.mcs; name another new MCS file\n"));
        } else if (c.written.empty()) {  // not there yet: refused by the name alone
            EXPECT_EQ(r.output, runReport(t, args) + caseMessage(c.refused, c.working));
        } else {  // there, and found by the folder under the working file's name
            EXPECT_EQ(r.output, runReport(t, args) + workingMessage(c.refused, c.working));
        }
        expectUnchanged(before, snapshot(run));
    }

    // mcsinfo finds the image under another spelling too.
    const Result info = runCommand(run, mcsinfoCommand({"--map", "IN.MCS", "in.mcs"}));
    EXPECT_EQ(info.status, 2);
    EXPECT_NE(info.output.find("mcsinfo: --map IN.MCS names the same file as the image"), std::string::npos)
        << info.output;
    EXPECT_EQ(std::ifstream(run + "/in.mcs", std::ios::binary).peek(), ':');
}
