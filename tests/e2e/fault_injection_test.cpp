// Both tools under a failing environment and under file arguments that would
// lose data: a read-only folder, a disk that fills up while the new MCS file or
// a working file is written, a read error, unreadable inputs, folders, links
// and working files given as arguments. Every such run must end with one clear
// message and exit status 1, and leave the folder exactly as it was: every
// input and an earlier new MCS file byte for byte, no working file and no
// temporary *.part file.
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "harness.h"
#include "mcsboot/working_files.h"
#include "mcsdata/working_files.h"
#include "support/images.h"
#include "support/runs.h"

namespace fs = std::filesystem;
using namespace e2e;

namespace {

using Names = std::vector<std::string>;

const std::string kMem = crlf("// boot code\n@00000000\n01020304\n");
const std::string kUser = crlf("# serial number\n01 23 45 67 89 AB CD EF 01 23 45 67 89 AB CD EF\n");
const std::string kEarlier = crlf(":00000001FF\nthe new MCS file of an earlier run\n");

// A memory file or user data file of about `bytes` characters, 64 digits a line.
std::string bigMem(std::size_t bytes) {
    std::string s = crlf("@00000000\n");
    while (s.size() < bytes) s += crlf("0123456789ABCDEF0123456789ABCDEF0123456789ABCDEF0123456789ABCDEF\n");
    return s;
}
std::string bigUser(std::size_t bytes) { return "# big\r\n" + bigMem(bytes).substr(11); }

const Tool kBoot = mcsbootTool(kMem);
const Tool kData = mcsdataTool(kUser);

// A file system mounted for one test, unmounted at its end.
class Mount {
public:
    Mount(const std::string& source, const std::string& target, const char* type, unsigned long flags,
          const char* options)
        : target_(target) {
        ok_ = mount(source.c_str(), target.c_str(), type, flags, options) == 0;
        if (!ok_) why_ = std::strerror(errno);
    }
    ~Mount() {
        if (ok_) umount2(target_.c_str(), MNT_DETACH);
    }
    Mount(const Mount&) = delete;
    Mount& operator=(const Mount&) = delete;
    bool ok() const { return ok_; }
    const std::string& why() const { return why_; }

    // target made a read-only view of itself: refused writes even for root.
    bool makeReadOnly() {
        if (mount(nullptr, target_.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0) return true;
        why_ = std::strerror(errno);
        return false;
    }

private:
    std::string target_;
    bool ok_ = false;
    std::string why_;
};

#define SKIP_UNLESS_MOUNTED(m)                                       \
    if (!(m).ok())                                                   \
    GTEST_SKIP() << "cannot mount a file system here (" << (m).why() \
                 << "); a refused write cannot be shown otherwise when running as root"

// ---- a folder that cannot be written -----------------------------------------

TEST(FaultFolder, ACurrentFolderThatIsReadOnly) {
    SKIP_FOR_WINDOWS_BINARIES("mounts");
    for (const Tool* t : {&kBoot, &kData}) {
        TempDir dir;
        writeInputs(dir, *t, t->data, image(2));
        dir.write("out.mcs", kEarlier);
        Mount ro(dir.path(), dir.path(), nullptr, MS_BIND, nullptr);
        SKIP_UNLESS_MOUNTED(ro);
        ASSERT_TRUE(ro.makeReadOnly()) << ro.why();
        const Names args{t->dataName, "in.mcs", "out.mcs"};
        const char* first = t->binary == kBoot.binary ? mcsboot::kCheckMcs : mcsboot::kProgram;
        expectCommandRefused(
            dir.path(), dir.path(), binaryCommand(*t, args), runReport(*t, args),
            {std::string("cannot create the working file ") + first +
             " in the current folder: Read-only file system; run the tool in a folder that it may write to"},
            t->name);
    }
}

TEST(FaultFolder, ANewMcsFileInAReadOnlyFolder) {
    // The working files can be written; the new MCS file cannot: the working
    // files are removed all the same.
    SKIP_FOR_WINDOWS_BINARIES("mounts");
    for (const Tool* t : {&kBoot, &kData}) {
        TempDir dir;
        writeInputs(dir, *t, t->data, image(2));
        fs::create_directory(dir.file("ro"));
        dir.write("ro/out.mcs", kEarlier);
        Mount ro(dir.file("ro"), dir.file("ro"), nullptr, MS_BIND, nullptr);
        SKIP_UNLESS_MOUNTED(ro);
        ASSERT_TRUE(ro.makeReadOnly()) << ro.why();
        const Names args{t->dataName, "in.mcs", "ro/out.mcs"};
        expectCommandRefused(dir.path(), dir.path(), binaryCommand(*t, args), runReport(*t, args),
                             {"cannot create ro/out.mcs", "Read-only file system"}, t->name);
    }
}

// ---- the disk fills up -------------------------------------------------------

struct DiskFull {
    const char* what;
    const Tool* tool;
    std::string data;  // the memory file or user data file
    unsigned records;  // data records of the input image
    std::string file;  // the file being written when the disk is full
    unsigned limit;    // bytes a file may have, for the file size limit
};

// A memory file of n empty blocks on one line: mcsboot::kProgram holds 9
// characters a block, the boot image stream 16 (address and length). Not at
// address 0, where an empty block that blocks follow is refused.
std::string emptyBlocks(unsigned n) {
    std::string s;
    for (unsigned i = 0; i < n; ++i) s += "@00001000";
    return s;
}

// Sizes: image(n) is 45 n bytes with 32 n data digits (check_mcs.txt);
// bigMem(n) makes working files of n bytes; the others stay below 1 KB. The
// files are written through a buffer of 256 KiB: a limit below that fails when
// the file is closed, or at a seek, a larger one in the middle of the writing.
const DiskFull kDiskFull[] = {
    {"mcsboot, the new MCS file", &kBoot, kMem, 600, "out.mcs", 24000},
    {"mcsboot, check_mcs.txt", &kBoot, kMem, 1200, mcsboot::kCheckMcs, 8000},
    {"mcsboot, program.txt", &kBoot, bigMem(40000), 2, mcsboot::kProgram, 8000},
    {"mcsboot, program2.txt, while block lengths are filled in", &kBoot, emptyBlocks(10000), 2, mcsboot::kProgram2,
     120000},
    {"mcsboot, program.txt, past the write buffer", &kBoot, bigMem(800000), 2, mcsboot::kProgram, 300000},
    {"mcsdata, the new MCS file", &kData, kUser, 600, "out.mcs", 4096},
    {"mcsdata, the new MCS file, past the write buffer", &kData, kUser, 16000, "out.mcs", 300000},
    {"mcsdata, program.txt", &kData, bigUser(40000), 2, mcsdata::kProgram, 8000},
};

TEST(FaultDiskFull, AFileSizeLimitStopsAWrite) {
    // Under RLIMIT_FSIZE with SIGXFSZ ignored a write past the limit fails
    // with EFBIG, as a full disk would with ENOSPC.
    SKIP_FOR_WINDOWS_BINARIES("resource limits");
    if (runCommand("/", "command -v prlimit").status != 0) GTEST_SKIP() << "prlimit (util-linux) is not installed";
    for (const DiskFull& c : kDiskFull) {
        TempDir dir;
        writeInputs(dir, *c.tool, c.data, image(c.records));
        dir.write("out.mcs", kEarlier);
        const Names args{c.tool->dataName, "in.mcs", "out.mcs"};
        expectCommandRefused(dir.path(), dir.path(),
                             "(trap '' XFSZ; exec prlimit --fsize=" + std::to_string(c.limit) + " " +
                                 binaryCommand(*c.tool, args) + ")",
                             runReport(*c.tool, args), {"cannot write " + c.file, "File too large"}, c.what);
    }
}

TEST(FaultDiskFull, ASmallFileSystemFillsUp) {
    // The current folder is a file system of 64 KiB holding an earlier new MCS
    // file; the inputs lie outside it. Sizes as above, but image(1270): its
    // 40 KB of data digits still fit in check_mcs.txt, its copy does not.
    SKIP_FOR_WINDOWS_BINARIES("mounts");
    const DiskFull cases[] = {
        {"mcsboot, the new MCS file", &kBoot, kMem, 1270, "out.mcs", 0},
        {"mcsboot, program.txt", &kBoot, bigMem(100000), 2, mcsboot::kProgram, 0},
        {"mcsboot, program.txt, past the write buffer", &kBoot, bigMem(400000), 2, mcsboot::kProgram, 0},
        {"mcsdata, the new MCS file", &kData, kUser, 1270, "out.mcs", 0},
        {"mcsdata, program.txt", &kData, bigUser(100000), 2, mcsdata::kProgram, 0},
    };
    for (const DiskFull& c : cases) {
        TempDir dir;
        writeInputs(dir, *c.tool, c.data, image(c.records));
        fs::create_directory(dir.file("small"));
        Mount small("tmpfs", dir.file("small"), "tmpfs", 0, "size=64k");
        SKIP_UNLESS_MOUNTED(small);
        dir.write("small/out.mcs", kEarlier);
        const Names args{"../" + c.tool->dataName, "../in.mcs", "out.mcs"};
        expectCommandRefused(dir.path(), dir.file("small"), binaryCommand(*c.tool, args), runReport(*c.tool, args),
                             {"cannot write " + c.file, "No space left on device"}, c.what);
    }
}

// ---- inputs that cannot be read ----------------------------------------------

TEST(FaultRead, AReadErrorInAnInput) {
    // /proc/self/mem opens, but reading it at offset 0 fails with EIO: an input
    // that breaks while it is read.
    SKIP_FOR_WINDOWS_BINARIES("/proc");
    if (!fs::exists("/proc/self/mem")) GTEST_SKIP() << "no /proc/self/mem here";
    for (const Tool* t : {&kBoot, &kData}) {
        for (int which = 0; which < 2; ++which) {
            TempDir dir;
            writeInputs(dir, *t, t->data, image(2));
            dir.write("out.mcs", kEarlier);
            Names args{t->dataName, "in.mcs", "out.mcs"};
            args[which] = "/proc/self/mem";
            expectCommandRefused(dir.path(), dir.path(), binaryCommand(*t, args), runReport(*t, args),
                                 {"cannot read /proc/self/mem", "Input/output error"},
                                 std::string(t->name) + " argument " + std::to_string(which + 1));
        }
    }
}

// An input that cannot be opened is named before anything is written.
void expectCannotOpen(const Tool& t, const TempDir& dir, const Names& args, const std::string& named,
                      const std::string& prefix, const std::string& what) {
    SCOPED_TRACE(what);
    Snapshot before = snapshot(dir.path());
    Result r = runCommand(dir.path(), prefix + binaryCommand(t, args));
    EXPECT_EQ(r.status, 1);
    const std::string banner = t.binary == kBoot.binary ? mcsbootBanner() : mcsdataBanner();
    EXPECT_EQ(r.output, banner + "File output error - cannot open " + named);
    EXPECT_TRUE(snapshot(dir.path()) == before);
}

// As root, permissions stop nobody: the command prefix that runs a tool as
// the unprivileged user nobody instead, "" when the tests do not run as
// root, kNoUser when no such prefix can be had.
const std::string kNoUser = "(no unprivileged user)";
std::string unprivileged() {
    if (geteuid() != 0) return "";
    if (runCommand("/", "command -v setpriv").status != 0) return kNoUser;
    return "setpriv --reuid=65534 --regid=65534 --clear-groups ";
}

TEST(FaultRead, AnInputWithoutReadPermission) {
    SKIP_FOR_WINDOWS_BINARIES("POSIX permissions");
    // As root, permissions do not stop reading: the tool then runs as the
    // unprivileged user nobody.
    const std::string prefix = unprivileged();
    if (prefix == kNoUser) GTEST_SKIP() << "running as root without setpriv: an unreadable file cannot be made";
    for (const Tool* t : {&kBoot, &kData}) {
        for (int which = 0; which < 2; ++which) {
            TempDir dir;
            writeInputs(dir, *t, t->data, image(2));
            dir.write("out.mcs", kEarlier);
            const Names args{t->dataName, "in.mcs", "out.mcs"};
            fs::permissions(dir.file(args[which]), fs::perms::none);
            expectCannotOpen(*t, dir, args, args[which], prefix,
                             std::string(t->name) + " argument " + std::to_string(which + 1));
        }
    }
}

TEST(FaultRead, InputsThatAreFolders) {
    for (const Tool* t : {&kBoot, &kData}) {
        for (int which = 0; which < 2; ++which) {
            TempDir dir;
            writeInputs(dir, *t, t->data, image(2));
            dir.write("out.mcs", kEarlier);
            fs::create_directory(dir.file("folder"));
            Names args{t->dataName, "in.mcs", "out.mcs"};
            args[which] = "folder";
            expectCannotOpen(*t, dir, args, "folder", "",
                             std::string(t->name) + " argument " + std::to_string(which + 1));
        }
    }
}

// ---- arguments that would lose data --------------------------------------------

struct Arguments {
    const char* what;
    std::string prepare;  // shell commands run in the folder first
    Names args;           // {data file, input MCS file, new MCS file}; "D" stands for the tool's data file
    Names words;          // in the message
};

const Arguments kArguments[] = {
    {"the input MCS file through a chain of two symbolic links",
     "ln -s in.mcs a.mcs && ln -s a.mcs b.mcs",
     {"D", "in.mcs", "b.mcs"},
     {"b.mcs", "is the input file in.mcs"}},
    {"the input MCS file through a linked folder",
     "mkdir sub && mv in.mcs sub/ && ln -s sub link",
     {"D", "sub/in.mcs", "link/in.mcs"},
     {"link/in.mcs", "is the input file sub/in.mcs"}},
    {"the input MCS file as a hard link in another folder",
     "mkdir sub && ln in.mcs sub/hard.mcs",
     {"D", "in.mcs", "sub/hard.mcs"},
     {"sub/hard.mcs", "is the input file in.mcs"}},
    {"a symbolic link to a working file that the run creates",
     std::string("ln -s ") + mcsboot::kProgram2 + " out.lnk",
     {"D", "in.mcs", "out.lnk"},
     {"out.lnk", "is the working file program2.txt"}},
    {"a symbolic link to a working file, by its absolute name",
     std::string("ln -s \"$PWD/") + mcsboot::kProgram + "\" out.lnk",
     {"D", "in.mcs", "out.lnk"},
     {"out.lnk", "is the working file program.txt"}},
};

TEST(FaultArguments, NothingIsWrittenThroughAnotherName) {
    SKIP_FOR_WINDOWS_BINARIES("symbolic and hard links");
    for (const Tool* t : {&kBoot, &kData}) {
        for (const Arguments& c : kArguments) {
            TempDir dir;
            writeInputs(dir, *t, t->data, image(2));
            dir.write("out.mcs", kEarlier);
            std::string prepare = c.prepare;
            for (std::size_t at; (at = prepare.find(" D ")) != std::string::npos;)
                prepare.replace(at, 3, " " + t->dataName + " ");
            ASSERT_EQ(runCommand(dir.path(), prepare).status, 0) << prepare;
            Names args = c.args;
            for (std::string& a : args)
                if (a == "D") a = t->dataName;
            expectCommandRefused(dir.path(), dir.path(), binaryCommand(*t, args), runReport(*t, args), c.words,
                                 std::string(t->name) + ": " + c.what);
        }
    }
}

TEST(FaultArguments, ADeviceAsTheNewMcsFileStaysADevice) {
    // A dry run into a null device: written through, never replaced by a file
    // (as root, a new file renamed onto /dev/null would replace the system's).
    SKIP_FOR_WINDOWS_BINARIES("device nodes");
    for (const Tool* t : {&kBoot, &kData}) {
        TempDir dir;
        writeInputs(dir, *t, t->data, image(2));
        if (mknod(dir.file("null").c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0)
            GTEST_SKIP() << "cannot make a device node here (not root)";
        Snapshot before = snapshot(dir.path());
        Result r = runCommand(dir.path(), binaryCommand(*t, {t->dataName, "in.mcs", "null"}));
        EXPECT_EQ(r.status, 0) << r.output;
        EXPECT_NE(r.output.find("Completed MCS update"), std::string::npos) << r.output;
        EXPECT_TRUE(fs::is_character_file(fs::symlink_status(dir.file("null")))) << t->name;
        EXPECT_EQ(names(snapshot(dir.path())), names(before)) << t->name;
    }
}

TEST(FaultArguments, AWriteProtectedNewMcsFileIsNotReplaced) {
    // The user took the write permission away to keep the file: renaming a
    // new file onto its name would go round that. Run as the user nobody, in
    // a folder that user may write, when the tests run as root.
    SKIP_FOR_WINDOWS_BINARIES("POSIX permissions");
    const std::string prefix = unprivileged();
    if (prefix == kNoUser) GTEST_SKIP() << "running as root without setpriv: a write-protected file cannot be shown";
    for (const Tool* t : {&kBoot, &kData}) {
        TempDir dir;
        writeInputs(dir, *t, t->data, image(2));
        dir.write("out.mcs", kEarlier);
        fs::permissions(dir.file("out.mcs"), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
        fs::permissions(dir.path(), fs::perms::all);
        const Names args{t->dataName, "in.mcs", "out.mcs"};
        expectCommandRefused(dir.path(), dir.path(), prefix + binaryCommand(*t, args), runReport(*t, args),
                             {"cannot create out.mcs", "Permission denied"}, t->name);
    }
}

}  // namespace
