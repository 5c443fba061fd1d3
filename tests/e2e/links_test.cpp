// A new file named through a symbolic link that leads to no file yet, as
// `ln -s tgt/new.mcs link.mcs` leaves it: the run creates the file the link
// names, as a shell's > does, and the link stays a link. A link into a
// folder that does not exist is refused as a missing folder is. So for the
// new MCS file of both writers and for every file that mcsinfo writes.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "harness.h"
#include "support/images.h"
#include "support/runs.h"

using namespace e2e;
namespace fs = std::filesystem;

namespace {

using Names = std::vector<std::string>;

const std::string kMem = crlf("// boot\n@00000000\n01020304\n");

enum class Program { Mcsboot, Mcsdata, Mcsinfo };

// A run that writes one file, named OUT in its arguments.
struct Writer {
    const char* what;
    Program program;
    Names args;
};

const Writer kWriters[] = {
    {"mcsboot", Program::Mcsboot, {"p.mem", "in.mcs", "OUT"}},
    {"mcsdata", Program::Mcsdata, {"d.txt", "in.mcs", "OUT"}},
    {"mcsinfo --map", Program::Mcsinfo, {"--map", "OUT", "boot.mcs"}},
    {"mcsinfo --html", Program::Mcsinfo, {"--html", "OUT", "boot.mcs"}},
    {"mcsinfo --extract-boot", Program::Mcsinfo, {"--extract-boot", "OUT", "boot.mcs"}},
};

// The inputs of every writer: boot.mcs holds a boot image for mcsinfo.
void writeInputs(const TempDir& dir) {
    dir.write("p.mem", kMem);
    dir.write("d.txt", crlf("# data\n0123456789ABCDEF\n"));
    dir.write("in.mcs", image(2));
    ASSERT_EQ(runMcsboot(dir, {"p.mem", "in.mcs", "boot.mcs"}).status, 0);
}

Names withOut(const Names& args, const std::string& out) {
    Names a = args;
    for (std::string& s : a)
        if (s == "OUT") s = out;
    return a;
}

Result run(const TempDir& dir, const Writer& w, const std::string& out) {
    const Names args = withOut(w.args, out);
    switch (w.program) {
    case Program::Mcsboot:
        return runMcsboot(dir, args);
    case Program::Mcsdata:
        return runMcsdata(dir, args);
    default:
        return runMcsinfo(dir, args);
    }
}

// What the writer writes into a plain new file named name.
std::string plainResult(const Writer& w, const std::string& name) {
    TempDir dir;
    writeInputs(dir);
    const Result r = run(dir, w, name);
    EXPECT_EQ(r.status, 0) << w.what << "\n" << r.output << r.err;
    return dir.read(name);
}

}  // namespace

TEST(Links, ALinkToAFileNotThereYetIsWrittenThroughAndStaysALink) {
    SKIP_FOR_WINDOWS_BINARIES("symbolic links");
    const struct {
        const char* what;
        std::string prepare;  // shell commands run in the folder first
        std::string made;     // the file that the run must create
    } cases[] = {
        {"a link into a folder", "mkdir tgt && ln -s tgt/new.out link.out", "tgt/new.out"},
        {"a chain of two links", "mkdir tgt && ln -s tgt/new.out a.out && ln -s a.out link.out", "tgt/new.out"},
        {"a link by its absolute name", "ln -s \"$PWD/new.out\" link.out", "new.out"},
        {"a link in a folder, relative to that folder",
         "mkdir sub && ln -s ../new.out sub/x.out && ln -s sub/x.out link.out", "new.out"},
    };
    for (const Writer& w : kWriters) {
        const std::string expected = plainResult(w, "new.out");
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(w.what) + ", " + c.what);
            TempDir dir;
            writeInputs(dir);
            ASSERT_EQ(runCommand(dir.path(), c.prepare).status, 0);
            const std::string link = fs::read_symlink(dir.file("link.out")).string();
            const Result r = run(dir, w, "link.out");
            EXPECT_EQ(r.status, 0) << r.output << r.err;
            EXPECT_TRUE(fs::is_symlink(dir.file("link.out")));
            EXPECT_EQ(fs::read_symlink(dir.file("link.out")).string(), link);
            ASSERT_TRUE(dir.exists(c.made));
            EXPECT_TRUE(dir.read(c.made) == expected);
            for (const auto& e : fs::recursive_directory_iterator(dir.path()))
                EXPECT_EQ(e.path().string().find(".part"), std::string::npos) << e.path();
        }
    }
}

TEST(Links, ALinkIntoAMissingFolderOrALoopIsRefused) {
    SKIP_FOR_WINDOWS_BINARIES("symbolic links");
    const struct {
        const char* what;
        std::string prepare;
        std::string message;  // after "cannot create "
    } cases[] = {
        {"a missing folder", "ln -s nosuch/new.out link.out",
         "link.out (a symbolic link to nosuch/new.out): No such file or directory"},
        {"a file as its folder", "ln -s p.mem/new.out link.out",
         "link.out (a symbolic link to p.mem/new.out): Not a directory"},
        {"a loop", "ln -s other.out link.out && ln -s link.out other.out",
         "link.out: Too many levels of symbolic links"},
    };
    for (const Writer& w : kWriters) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(w.what) + ", " + c.what);
            TempDir dir;
            writeInputs(dir);
            ASSERT_EQ(runCommand(dir.path(), c.prepare).status, 0);
            const Snapshot before = snapshot(dir);
            const Result r = run(dir, w, "link.out");
            if (w.program == Program::Mcsinfo) {
                EXPECT_EQ(r.status, 2);
                EXPECT_EQ(r.err, crlf("mcsinfo: cannot create " + c.message + "\n"));
            } else {
                const Names args = withOut(w.args, "link.out");
                const std::string report = w.program == Program::Mcsboot
                                               ? mcsbootReport(args[0], args[1], args[2])
                                               : mcsdataReport(args[0], args[1], args[2], true);
                EXPECT_EQ(r.status, 1);
                EXPECT_EQ(r.output, report + crlf("ERROR: cannot create " + c.message + "\n"));
            }
            expectUnchanged(before, snapshot(dir));
        }
    }
}
