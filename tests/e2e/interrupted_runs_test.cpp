// Runs ended from outside, and the new MCS file's place in the folder: a
// run interrupted by SIGINT, SIGTERM or SIGHUP leaves no temporary new MCS
// file, keeps an earlier new MCS file byte for byte, leaves the working files
// written so far and ends with that signal; a closed pipe on standard output
// lets the run complete with status 1; a replaced new MCS file keeps its
// permission bits and, for a run as root, its owner and group.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "harness.h"
#include "mcsboot/working_files.h"
#include "mcsdata/working_files.h"
#include "support/images.h"
#include "support/runs.h"

using namespace e2e;

namespace {

using Names = std::vector<std::string>;

const std::string kEarlier = crlf(":00000001FF\nthe new MCS file of an earlier run\n");

std::string bigData(const std::string& first, std::size_t bytes) {
    std::string s = crlf(first);
    const std::string line = crlf("0123456789ABCDEF0123456789ABCDEF0123456789ABCDEF0123456789ABCDEF\n");
    s.reserve(bytes + line.size());
    while (s.size() < bytes) s += line;
    return s;
}

// Starts the tool in dir with the signals at their defaults, its output thrown away.
pid_t start(const TempDir& dir, bool boot, const Names& args) {
    const std::string command = "exec " + toolCommand(boot, args);
    pid_t pid = fork();
    if (pid == 0) {
        for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) signal(sig, SIG_DFL);
        if (chdir(dir.path().c_str()) != 0) _exit(127);
        int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(null, 2);
        execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    return pid;
}

bool hasPart(const TempDir& dir) {
    for (const std::string& n : dir.list())
        if (n.size() > 5 && n.compare(n.size() - 5, 5, ".part") == 0) return true;
    return false;
}

bool waitFor(const std::function<bool()>& seen) {
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!seen()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
}

}  // namespace

TEST(InterruptedRuns, ASignalRemovesTheTemporaryFileKeepsTheEarlierOneAndEndsTheRunWithIt) {
    // Under wine, SIGINT reaches a Windows program as Ctrl-C, which ends it
    // with the status 0xC000013A (of which a shell sees the low byte, 58);
    // SIGTERM and SIGHUP end wine itself.
    const bool windows = windowsBinaries();
    // The working files in the order the stages create them (check_mcs.txt
    // is removed by its own stage before the next one starts).
    const Names bootOrder{mcsboot::kProgram, mcsboot::kProgram2, mcsboot::kProgramSwapped, mcsboot::kProgramMcsFormat};
    const Names dataOrder{mcsboot::kProgram, mcsboot::kProgram2, mcsdata::kProgram3};
    const struct {
        bool boot;
        int sig;
        const char* at;  // the file whose appearance shows the point reached; "" for the temporary new MCS file
    } cases[] = {
        {true, SIGINT, mcsboot::kProgram2},  {true, SIGTERM, ""}, {true, SIGHUP, ""},
        {false, SIGINT, mcsdata::kProgram3}, {false, SIGHUP, ""}, {false, SIGTERM, ""},
    };
    const std::string mcs = image(1u << 20);  // 45 MiB to copy
    const std::string mem = bigData("// boot\n@00000000\n", 8u << 20);
    const std::string user = bigData("# user data\n", 8u << 20);
    for (const auto& c : cases) {
        if (windows && c.sig != SIGINT) continue;
        SCOPED_TRACE(std::string(c.boot ? "mcsboot" : "mcsdata") + " signal " + std::to_string(c.sig) + " at " +
                     (*c.at ? c.at : "the temporary new MCS file"));
        TempDir dir;
        dir.write("in.mcs", mcs);
        dir.write("data", c.boot ? mem : user);
        dir.write("out.mcs", kEarlier);
        pid_t pid = start(dir, c.boot, {"data", "in.mcs", "out.mcs"});
        ASSERT_GT(pid, 0);
        const std::string at = c.at;
        ASSERT_TRUE(waitFor([&] { return at.empty() ? hasPart(dir) : dir.exists(at); })) << "never reached";
        ASSERT_EQ(kill(pid, c.sig), 0);
        int raw = 0;
        ASSERT_EQ(waitpid(pid, &raw, 0), pid);
        if (windows) {
            EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0x3A) << "status " << raw;
        } else {
            ASSERT_TRUE(WIFSIGNALED(raw)) << "the run ended with status " << WEXITSTATUS(raw);
            EXPECT_EQ(WTERMSIG(raw), c.sig);
        }
        EXPECT_FALSE(hasPart(dir));
        EXPECT_EQ(dir.read("out.mcs"), kEarlier);
        // The working files written so far stay: those up to the point
        // reached at least (the run may have gone on a little before the
        // signal came), all of them once the new MCS file was being written.
        const Names& order = c.boot ? bootOrder : dataOrder;
        std::size_t reached = at.empty() ? order.size()
                                         : static_cast<std::size_t>(std::find(order.begin(), order.end(), at) -
                                                                    order.begin()) +
                                               1;
        Names left = dir.list();
        for (const char* input : {"data", "in.mcs", "out.mcs"}) {
            auto it = std::find(left.begin(), left.end(), input);
            ASSERT_NE(it, left.end()) << input;
            left.erase(it);
        }
        const std::size_t n = std::max(reached, std::min(left.size(), order.size()));
        Names written(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(n));
        std::sort(written.begin(), written.end());
        EXPECT_EQ(left, written) << "the working files written so far, and nothing else";
    }
}

TEST(InterruptedRuns, AClosedPipeOnStandardOutputLetsTheRunCompleteWithStatusOne) {
    // Every record holds the bit-reversed sync word, so the warnings fill the
    // pipe long before the run ends.
    TempDir alone, piped;
    for (const TempDir* d : {&alone, &piped}) {
        d->write("in.mcs", image(20000, "F9F1F5FD00112233445566778899AABB"));
        d->write("p.mem", crlf("@00000000\n01020304\n"));
    }
    const std::string run = toolCommand(true, {"p.mem", "in.mcs", "out.mcs"});
    Result r = runCommand(alone.path(), run);
    ASSERT_EQ(r.status, 0);
    ASSERT_GT(r.output.size(), std::size_t{1} << 20);
    Result p = runCommand(piped.path(), "{ " + run + "; echo $? > status; } | true");
    EXPECT_EQ(piped.read("status"), "1\n");
    EXPECT_TRUE(piped.read("out.mcs") == alone.read("out.mcs")) << "the new MCS file is complete";
    EXPECT_EQ(piped.list(), (Names{"in.mcs", "out.mcs", "p.mem", "status"}));
}

TEST(NewMcsFileMode, AReplacedNewMcsFileKeepsItsPermissionBits) {
    SKIP_FOR_WINDOWS_BINARIES("POSIX permission bits");
    for (mode_t mode : {0640, 0600, 0664, 0755}) {
        SCOPED_TRACE(mode);
        TempDir dir;
        dir.write("in.mcs", image(2));
        dir.write("u.txt", crlf("# data\n0123\n"));
        dir.write("out.mcs", kEarlier);
        ASSERT_EQ(chmod(dir.file("out.mcs").c_str(), mode), 0);
        Result r = runCommand(dir.path(), "umask 022 && " + toolCommand(false, {"u.txt", "in.mcs", "out.mcs"}));
        ASSERT_EQ(r.status, 0) << r.output;
        struct stat st;
        ASSERT_EQ(stat(dir.file("out.mcs").c_str(), &st), 0);
        EXPECT_NE(dir.read("out.mcs"), kEarlier);
        EXPECT_EQ(st.st_mode & 07777, mode);
    }
    // A new name gets the mode that the umask leaves, as before.
    TempDir dir;
    dir.write("in.mcs", image(2));
    dir.write("u.txt", crlf("# data\n0123\n"));
    ASSERT_EQ(runCommand(dir.path(), "umask 027 && " + toolCommand(false, {"u.txt", "in.mcs", "new.mcs"})).status, 0);
    struct stat st;
    ASSERT_EQ(stat(dir.file("new.mcs").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST(NewMcsFileMode, AsRootAReplacedNewMcsFileKeepsItsOwnerAndGroup) {
    SKIP_FOR_WINDOWS_BINARIES("POSIX owners");
    if (geteuid() != 0) GTEST_SKIP() << "only root can give a file to another owner";
    for (bool boot : {true, false}) {
        TempDir dir;
        dir.write("in.mcs", image(2));
        dir.write("data", boot ? crlf("@00000000\n0102\n") : crlf("# data\n0123\n"));
        dir.write("out.mcs", kEarlier);
        ASSERT_EQ(chown(dir.file("out.mcs").c_str(), 4321, 8765), 0);
        ASSERT_EQ(chmod(dir.file("out.mcs").c_str(), 0640), 0);
        Result r = runCommand(dir.path(), toolCommand(boot, {"data", "in.mcs", "out.mcs"}));
        ASSERT_EQ(r.status, 0) << r.output;
        struct stat st;
        ASSERT_EQ(stat(dir.file("out.mcs").c_str(), &st), 0);
        EXPECT_NE(dir.read("out.mcs"), kEarlier);
        EXPECT_EQ(st.st_uid, 4321u);
        EXPECT_EQ(st.st_gid, 8765u);
        EXPECT_EQ(st.st_mode & 07777, 0640u);
    }
}
