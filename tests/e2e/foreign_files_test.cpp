// What a run finds in the folder and must not destroy. A file under a
// working file's name that is no leftover of these tools, and an output name
// that holds a file of another kind, are refused before anything is written;
// leftovers of a -debug run or of a killed run are replaced as before. The
// same table runs in a temporary folder and on a FAT disk.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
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
using Files = std::map<std::string, std::string>;

const std::string kMem = crlf("// boot\n@00000000\n01020304\n");
const std::string kUser = crlf("# data\n0123456789ABCDEF\n");
const std::string kSvg = "<?xml version=\"1.0\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\"></svg>\n";
const std::string kPage = "<!DOCTYPE html>\n<html><body>the page</body></html>\n";
const std::string kTail = "; a run writes and removes ";

enum class Prog { Boot, Data, Info };

struct FolderCase {
    const char* what;
    Prog prog;
    Files files;        // written into the folder before the run, besides the inputs
    Names folders;      // made there
    Files links;        // name -> target
    Names args;         // mcsboot: p.mem in.mcs ...; mcsdata: d.txt in.mcs ...
    std::string error;  // the refusal, without "ERROR: " or "mcsinfo: "
};

std::string notWorking(const std::string& name, const char* tool, const std::string& found) {
    return name + " in this folder is not a working file of " + tool + " (" + found + ")" + kTail + name +
           ": rename it or run in another folder";
}

std::string otherKind(const std::string& name, const std::string& found, const std::string& kind) {
    return name + " is " + found + ", not " + kind + ", and is not replaced: name another file or remove it first";
}

// An image that holds a complete boot image, as mcsboot makes it.
const std::string& bootImage() {
    static const std::string made = [] {
        TempDir dir;
        dir.write("p.mem", kMem);
        dir.write("in.mcs", image(2));
        EXPECT_EQ(runMcsboot(dir, {"p.mem", "in.mcs", "boot.mcs"}).status, 0);
        return dir.read("boot.mcs");
    }();
    return made;
}

const Names kBootArgs{"p.mem", "in.mcs", "out.mcs"};
const Names kDataArgs{"d.txt", "in.mcs", "out.mcs"};

const std::vector<FolderCase>& folderCases() {
    static const std::vector<FolderCase> cases = {
        // Working files that hold what no run writes there.
        {"notes under the name of mcsboot's copy of the memory file",
         Prog::Boot,
         {{"program.txt", "notes\n"}},
         {},
         {},
         kBootArgs,
         notWorking("program.txt", "mcsboot", "line 1: \"notes\"")},
        {"a word on the second line of a hex text stream",
         Prog::Data,
         {{"program2.txt", "FF00\r\nmy notes\r\n"}},
         {},
         {},
         kDataArgs,
         notWorking("program2.txt", "mcsdata", "line 2: \"my notes\"")},
        {"an escape sequence, shown escaped",
         Prog::Boot,
         {{"check_mcs.txt", "AB\x1B[2J\r\n"}},
         {},
         {},
         kBootArgs,
         notWorking("check_mcs.txt", "mcsboot", "line 1: \"AB\\x1B[2J\"")},
        {"binary data",
         Prog::Boot,
         {{"program_mcs_format.txt", std::string("\0\x01\x02", 3)}},
         {},
         {},
         kBootArgs,
         notWorking("program_mcs_format.txt", "mcsboot", "line 1: \"\\x00\\x01\\x02\"")},
        {"punctuation in a hex text stream, which only a copy holds",
         Prog::Boot,
         {{"program_swapped.txt", "01,02\r\n"}},
         {},
         {},
         kBootArgs,
         notWorking("program_swapped.txt", "mcsboot", "line 1: \"01,02\"")},
        {"a long line, cut in the message",
         Prog::Data,
         {{"program.txt", std::string(70, '5') + "Z\r\n"}},
         {},
         {},
         kDataArgs,
         notWorking("program.txt", "mcsdata", "line 1: \"" + std::string(60, '5') + "...\"")},
        {"the bit-reversed data of swap mode",
         Prog::Data,
         {{"program3.txt", "todo: swap these\r\n"}},
         {},
         {},
         kDataArgs,
         notWorking("program3.txt", "mcsdata", "line 1: \"todo: swap these\"")},
        {"a folder",
         Prog::Boot,
         {},
         {"program2.txt"},
         {},
         kBootArgs,
         notWorking("program2.txt", "mcsboot", "a folder")},
        {"a link to a file of notes",
         Prog::Boot,
         {{"keep/notes.txt", "notes\r\n"}},
         {"keep"},
         {{"program.txt", "keep/notes.txt"}},
         kBootArgs,
         notWorking("program.txt", "mcsboot", "line 1: \"notes\"")},
        // The writers' new MCS file replaces an MCS file, an empty file or nothing.
        {"a new MCS file that is text",
         Prog::Boot,
         {{"out.mcs", "notes\r\n"}},
         {},
         {},
         kBootArgs,
         otherKind("out.mcs", "text (line 1: \"notes\")", "an MCS file")},
        {"a new MCS file that is an SVG file",
         Prog::Data,
         {{"out.mcs", kSvg}},
         {},
         {},
         kDataArgs,
         otherKind("out.mcs", "an SVG file", "an MCS file")},
        {"a new MCS file that is the memory file of another project",
         Prog::Data,
         {{"out.mcs", kMem}},
         {},
         {},
         kDataArgs,
         otherKind("out.mcs", "a memory file", "an MCS file")},
        {"a new MCS file named through a link to notes",
         Prog::Data,
         {{"keep/notes.txt", "notes\r\n"}},
         {"keep"},
         {{"out.lnk", "keep/notes.txt"}},
         {"d.txt", "in.mcs", "out.lnk"},
         otherKind("out.lnk", "text (line 1: \"notes\")", "an MCS file")},
        // mcsinfo's outputs likewise; the image and an output swapped.
        {"--map with the image and the map swapped",
         Prog::Info,
         {{"map.svg", kSvg}},
         {},
         {},
         {"--map", "in.mcs", "map.svg"},
         otherKind("in.mcs", "an MCS file", "an SVG file")},
        {"--html with the image and the page swapped",
         Prog::Info,
         {{"page.html", kPage}},
         {},
         {},
         {"--html", "in.mcs", "page.html"},
         otherKind("in.mcs", "an MCS file", "an HTML page")},
        {"--map of an image that holds no record",
         Prog::Info,
         {{"map.svg", kSvg}},
         {},
         {},
         {"--map", "new.svg", "map.svg"},
         "the image map.svg holds no record: nothing written"},
        {"--map over notes",
         Prog::Info,
         {{"notes.txt", "notes\r\n"}},
         {},
         {},
         {"--map", "notes.txt", "in.mcs"},
         otherKind("notes.txt", "text (line 1: \"notes\")", "an SVG file")},
        {"--html over a map",
         Prog::Info,
         {{"map.svg", kSvg}},
         {},
         {},
         {"--html", "map.svg", "in.mcs"},
         otherKind("map.svg", "an SVG file", "an HTML page")},
        {"--extract-boot over an MCS file",
         Prog::Info,
         {{"boot.mcs", bootImage()}, {"old.mcs", image(2)}},
         {},
         {},
         {"--extract-boot", "old.mcs", "boot.mcs"},
         otherKind("old.mcs", "an MCS file", "a memory file")},
        {"--extract-boot refused before the map is written",
         Prog::Info,
         {{"boot.mcs", bootImage()}, {"notes.txt", "notes\r\n"}},
         {},
         {},
         {"--map", "new.svg", "--extract-boot", "notes.txt", "boot.mcs"},
         otherKind("notes.txt", "text (line 1: \"notes\")", "a memory file")},
    };
    return cases;
}

bool usesLinks(const FolderCase& c) { return !c.links.empty(); }

// Runs c in folder (made afresh) and checks the status, the whole console
// output and that the folder is byte for byte what it was.
void runFolderCase(const std::string& folder, const FolderCase& c) {
    SCOPED_TRACE(c.what);
    fs::remove_all(folder);
    fs::create_directories(folder);
    auto put = [&](const std::string& name, const std::string& bytes) {
        std::ofstream(folder + "/" + name, std::ios::binary) << bytes;
    };
    for (const std::string& d : c.folders) fs::create_directory(folder + "/" + d);
    put("p.mem", kMem);
    put("d.txt", kUser);
    put("in.mcs", image(2));
    for (const auto& f : c.files) put(f.first, f.second);
    for (const auto& l : c.links) fs::create_symlink(l.second, folder + "/" + l.first);
    const Snapshot before = snapshot(folder);
    if (c.prog == Prog::Info) {
        const Result r = runCommand(folder, mcsinfoCommand(c.args));
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.output, "mcsinfo: " + c.error + "\r\n");
    } else {
        const bool boot = c.prog == Prog::Boot;
        const Result r = runCommand(folder, toolCommand(boot, c.args));
        EXPECT_EQ(r.status, 1);
        const std::string report = boot ? mcsbootReport(c.args[0], c.args[1], c.args[2])
                                        : mcsdataReport(c.args[0], c.args[1], c.args[2], true);
        EXPECT_EQ(r.output, report + crlf("ERROR: " + c.error + "\n"));
    }
    expectUnchanged(before, snapshot(folder));
}

}  // namespace

TEST(ForeignFiles, WhatNoRunWroteIsRefusedAndTheFolderStaysAsItWas) {
    for (const FolderCase& c : folderCases()) {
        if (usesLinks(c) && windowsBinaries()) continue;  // a link looks like its file to wine
        TempDir dir;
        runFolderCase(dir.file("run"), c);
    }
}

TEST(ForeignFiles, OutputsReplaceFilesOfTheirOwnKindAndEmptyOnes) {
    TempDir dir;
    dir.write("boot.mcs", bootImage());
    dir.write("p.mem", kMem);
    dir.write("in.mcs", image(2));
    for (const char* name : {"map.svg", "page.html", "x.mem", "out.mcs", "empty.mcs"}) dir.write(name, "");
    // Empty files first, then the files of their kind that these runs wrote.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        EXPECT_EQ(runMcsinfo(dir, {"--map", "map.svg", "--html", "page.html", "boot.mcs"}).status, 0);
        EXPECT_EQ(runMcsinfo(dir, {"--extract-boot", "x.mem", "boot.mcs"}).status, 0);
        EXPECT_EQ(runMcsboot(dir, {"p.mem", "in.mcs", "out.mcs"}).status, 0);
        EXPECT_NE(dir.read("map.svg").find("<svg"), std::string::npos);
        EXPECT_NE(dir.read("page.html").find("<!DOCTYPE html>"), std::string::npos);
        EXPECT_EQ(dir.read("x.mem").substr(0, 11), crlf("@00000000\n"));
    }
    EXPECT_EQ(dir.read("out.mcs"), bootImage());
    // A memory file of the user's own, as mcsboot reads it, is replaced too.
    dir.write("x.mem", kMem);
    EXPECT_EQ(runMcsinfo(dir, {"--extract-boot", "x.mem", "boot.mcs"}).status, 0);
    EXPECT_EQ(dir.read("x.mem"), crlf("@00000000\n01020304\n"));
}

TEST(ForeignFiles, OnAFatDiskTheSameIsRefused) {
    SKIP_FOR_WINDOWS_BINARIES("wine sees the FAT disk as any folder; the table runs there already");
    TempDir dir;
    FatMount fat(dir);
    if (!fat.mounted()) GTEST_SKIP() << fat.why();
    for (const FolderCase& c : folderCases()) {
        if (usesLinks(c)) continue;  // FAT holds no links
        runFolderCase(fat.point() + "/run", c);
    }
    // Spelt in capitals, a working file is the same file there.
    FolderCase upper = folderCases()[0];
    upper.what = "notes as PROGRAM.TXT";
    upper.files = {{"PROGRAM.TXT", "notes\r\n"}};
    runFolderCase(fat.point() + "/run", upper);
}

namespace {

// Starts the tool in dir, its output thrown away.
pid_t start(const TempDir& dir, bool boot, const Names& args) {
    const std::string command = "exec " + toolCommand(boot, args) + " > /dev/null 2>&1";
    pid_t pid = fork();
    if (pid == 0) {
        if (chdir(dir.path().c_str()) != 0) _exit(127);
        execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    return pid;
}

// Whether name appears in dir while the run pid goes on; a run that ends
// first has been waited for.
bool appears(const TempDir& dir, const std::string& name, pid_t pid) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!dir.exists(name)) {
        int raw = 0;
        if (waitpid(pid, &raw, WNOHANG) == pid) return false;
        if (std::chrono::steady_clock::now() > until) {
            kill(pid, SIGKILL);
            waitpid(pid, &raw, 0);
            return false;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    return true;
}

std::string bigLines(const std::string& first, std::size_t bytes) {
    std::string s = crlf(first);
    const std::string line = crlf("0123456789ABCDEF0123456789ABCDEF0123456789ABCDEF\n");
    while (s.size() < bytes) s += line;
    return s;
}

}  // namespace

TEST(ForeignFiles, LeftoversOfAKilledRunInEachStageDoNotBlockTheNextRun) {
    SKIP_FOR_WINDOWS_BINARIES("SIGKILL reaches wine, not the Windows program");
    const std::string mcs = image(1u << 17);
    const std::string mem = bigLines("// boot\n@00000000\n", 2u << 20);
    const std::string user = bigLines("# user data\n", 2u << 20);
    const struct {
        bool boot;
        const char* at;  // the working file whose appearance shows the stage reached
    } cases[] = {
        {true, mcsboot::kCheckMcs},       {true, mcsboot::kProgram},          {true, mcsboot::kProgram2},
        {true, mcsboot::kProgramSwapped}, {true, mcsboot::kProgramMcsFormat}, {false, mcsdata::kProgram},
        {false, mcsdata::kProgram2},      {false, mcsdata::kProgram3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.boot ? "mcsboot" : "mcsdata") + " killed at " + c.at);
        TempDir dir;
        dir.write("in.mcs", mcs);
        dir.write("data", c.boot ? mem : user);
        const Names args{"data", "in.mcs", "out.mcs"};
        // A stage can pass before the poll sees its file (check_mcs.txt
        // lives only during its stage; a loaded machine may not run the
        // poll for that long): then the run completed, and is tried again.
        bool reached = false;
        for (int attempt = 0; attempt < 10 && !reached; ++attempt) {
            const pid_t pid = start(dir, c.boot, args);
            ASSERT_GT(pid, 0);
            reached = appears(dir, c.at, pid);
            if (reached) {
                kill(pid, SIGKILL);
                int raw = 0;
                ASSERT_EQ(waitpid(pid, &raw, 0), pid);
            }
        }
        ASSERT_TRUE(reached) << "ten runs ended before they wrote " << c.at;
        // The other tool first: the leftovers of either are leftovers to
        // both. Then the same tool, which leaves only its new MCS file (and
        // the temporary one of the killed run, which a SIGKILL leaves too).
        for (const bool boot : {!c.boot, c.boot}) {
            dir.write("data", boot ? kMem : kUser);
            const Result r = runCommand(dir.path(), toolCommand(boot, args));
            EXPECT_EQ(r.status, 0) << r.output;
            EXPECT_EQ(r.output, (boot ? mcsbootReport("data", "in.mcs", "out.mcs")
                                      : mcsdataReport("data", "in.mcs", "out.mcs", true)) +
                                    crlf("Completed MCS update\n\r"));
        }
        Names left;
        for (const std::string& n : dir.list())
            if (n.find(".part") == std::string::npos) left.push_back(n);
        EXPECT_EQ(left, (Names{"data", "in.mcs", "out.mcs"}));
    }
}

TEST(ForeignFiles, LeftoversOfADebugRunDoNotBlockTheNextRunOfEitherTool) {
    for (const bool swap : {true, false}) {
        SCOPED_TRACE(swap ? "swap mode" : "-noswap");
        TempDir dir;
        dir.write("d.txt", crlf("# data\n01 23 45 67, 89ab\ncd ef\n"));
        dir.write("p.mem", kMem);
        dir.write("in.mcs", image(2));
        Names debug{"d.txt", "in.mcs", "out.mcs", swap ? "swap" : "-noswap", "-debug"};
        ASSERT_EQ(runMcsdata(dir, debug).status, 0);
        ASSERT_TRUE(dir.exists(mcsdata::kProgram2));
        EXPECT_EQ(runMcsboot(dir, {"p.mem", "in.mcs", "boot.mcs"}).status, 0);
        ASSERT_EQ(runMcsdata(dir, debug).status, 0);
        const Result r = runMcsdata(dir, {"d.txt", "in.mcs", "out.mcs"});
        EXPECT_EQ(r.status, 0) << r.output;
        EXPECT_EQ(dir.list(), (Names{"boot.mcs", "d.txt", "in.mcs", "out.mcs", "p.mem"}));
    }
}
