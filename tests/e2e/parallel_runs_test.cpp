// Runs of both tools started at once in one folder, as `make -j` starts them
// in a build folder: they share the fixed-name working files, so they must
// take turns. Each run must write the new MCS file and print the console
// output that the same run writes and prints alone; a run that had to wait
// says so in one line after its report.
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "harness.h"
#include "mcsboot/working_files.h"
#include "support/images.h"
#include "support/runs.h"

namespace fs = std::filesystem;
using namespace e2e;

namespace {

const std::string kWaitLine = crlf("Another run is working in this folder; waiting for it to end.\n");

// Data of `lines` lines of 32 digits, each line different for each seed.
std::string digits(unsigned seed, unsigned lines) {
    std::string s;
    const char* hex = "0123456789ABCDEF";
    for (unsigned l = 0; l < lines; ++l) {
        for (unsigned i = 0; i < 32; ++i) s += hex[(seed * 7 + l * 3 + i * (seed + 1)) % 16];
        s += "\n";
    }
    return s;
}

struct ToolRun {
    bool boot;
    std::string input;  // the memory file or user data file
    std::string bytes;  // its content
    std::vector<std::string> args;
    std::string report;  // what it prints before its stages
};

// Twelve runs, half of each tool, mcsdata in both modes, all on one input
// MCS file and each with an input of its own.
std::vector<ToolRun> runs() {
    std::vector<ToolRun> all;
    for (unsigned i = 0; i < 12; ++i) {
        ToolRun r;
        r.boot = i % 2 == 0;
        std::string out = "out" + std::to_string(i) + ".mcs";
        if (r.boot) {
            r.input = "boot" + std::to_string(i) + ".mem";
            r.bytes = crlf("// block " + std::to_string(i) + "\n@0000" + std::to_string(1000 + i) + "\n" +
                           digits(i, 200 + 40 * i));
            r.args = {r.input, "in.mcs", out};
            r.report = mcsbootReport(r.input, "in.mcs", out);
        } else {
            r.input = "user" + std::to_string(i) + ".txt";
            r.bytes = crlf("# user data " + std::to_string(i) + "\n" + digits(i, 200 + 40 * i));
            bool noswap = i % 4 == 1;
            r.args = {r.input, "in.mcs", out};
            if (noswap) r.args.push_back("-noswap");
            r.report = mcsdataReport(r.input, "in.mcs", out, !noswap);
        }
        all.push_back(r);
    }
    return all;
}

std::string commandOf(const ToolRun& r) { return toolCommand(r.boot, r.args); }

void writeInputs(const TempDir& dir, const std::vector<ToolRun>& all) {
    dir.write("in.mcs", image(3000));
    for (const ToolRun& r : all) dir.write(r.input, r.bytes);
}

// The console output of a run that waited for the lock: its own output with
// the wait line right after the report.
std::string waited(const ToolRun& r, const std::string& alone) {
    return alone.substr(0, r.report.size()) + kWaitLine + alone.substr(r.report.size());
}

}  // namespace

TEST(ParallelRuns, RunsStartedAtOnceInOneFolderEachWriteWhatTheyWriteAlone) {
    const std::vector<ToolRun> all = runs();
    // Each run alone, in a folder of its own.
    std::vector<Result> alone;
    std::vector<std::string> aloneMcs;
    for (const ToolRun& r : all) {
        TempDir dir;
        writeInputs(dir, all);
        alone.push_back(runCommand(dir.path(), commandOf(r)));
        ASSERT_EQ(alone.back().status, 0) << alone.back().output;
        ASSERT_EQ(alone.back().output.substr(0, r.report.size()), r.report);
        ASSERT_EQ(alone.back().output.find(kWaitLine), std::string::npos) << "a run alone does not wait";
        aloneMcs.push_back(dir.read(r.args[2]));
    }

    const int rounds = 3;
    int differed = 0, waits = 0, total = 0;
    std::string first;
    for (int round = 0; round < rounds; ++round) {
        TempDir dir;
        writeInputs(dir, all);
        std::string script;
        for (std::size_t i = 0; i < all.size(); ++i)
            script += "( " + commandOf(all[i]) + " > console" + std::to_string(i) + " 2>&1; echo $? > status" +
                      std::to_string(i) + " ) & ";
        script += "wait";
        Result r = runCommand(dir.path(), "sh -c " + shellQuote(script));
        ASSERT_EQ(r.status, 0) << r.output;
        for (std::size_t i = 0; i < all.size(); ++i) {
            ++total;
            const std::string console = dir.read("console" + std::to_string(i));
            const bool wait = console == waited(all[i], alone[i].output);
            waits += wait;
            const bool same = dir.read("status" + std::to_string(i)) == "0\n" &&
                              dir.read(all[i].args[2]) == aloneMcs[i] && (console == alone[i].output || wait);
            if (!same) {
                ++differed;
                if (first.empty())
                    first = "round " + std::to_string(round) + ", run " + std::to_string(i) + " (" + commandOf(all[i]) +
                            "):\n" + console;
            }
        }
        // Nothing is left but the inputs, the new MCS files and the test's own files.
        std::vector<std::string> expected{"in.mcs"};
        for (std::size_t i = 0; i < all.size(); ++i) {
            expected.push_back(all[i].input);
            expected.push_back(all[i].args[2]);
            expected.push_back("console" + std::to_string(i));
            expected.push_back("status" + std::to_string(i));
        }
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(dir.list(), expected);
    }
    std::cout << "[ figures  ] " << differed << " of " << total << " runs differed from the run alone; " << waits
              << " waited\n";
    EXPECT_EQ(differed, 0) << differed << " of " << total << " runs differed from the same run alone; first: " << first;
}

namespace {

pid_t start(const std::string& dir, const std::string& command) {
    pid_t pid = fork();
    if (pid == 0) {
        if (chdir(dir.c_str()) != 0) _exit(127);
        int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(null, 2);
        execl("/bin/sh", "sh", "-c", ("exec " + command).c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    return pid;
}

// Runs command in dir through the harness; killed (status 137) when it has
// not ended within `seconds`, so that a hang fails the test.
Result runWithin(const std::string& dir, const std::string& command, int seconds) {
    return runCommand(dir, "timeout -s KILL " + std::to_string(seconds) + " " + command);
}

}  // namespace

TEST(ParallelRuns, ARunKilledWhileItHoldsTheLockDoesNotBlockTheNextRun) {
    TempDir dir;
    std::string big = crlf("@00000000\n");
    const std::string line = crlf("0123456789ABCDEF0123456789ABCDEF0123456789ABCDEF0123456789ABCDEF\n");
    while (big.size() < (std::size_t{64} << 20)) big += line;
    dir.write("big.mem", big);
    dir.write("in.mcs", image(10));
    dir.write("small.mem", crlf("@00000000\n01020304\n"));

    pid_t pid = start(dir.path(), toolProgram(true) + " big.mem in.mcs big.mcs");
    ASSERT_GT(pid, 0);
    // Killed once it works on its working files, so while it holds the lock.
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!dir.exists(mcsboot::kProgram2) && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_TRUE(dir.exists(mcsboot::kProgram2)) << "the big run never reached its second working file";
    ASSERT_EQ(kill(pid, SIGKILL), 0);
    int raw = 0;
    ASSERT_EQ(waitpid(pid, &raw, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(raw) && WTERMSIG(raw) == SIGKILL) << "the big run ended before it was killed";

    const std::vector<std::string> args{"small.mem", "in.mcs", "small.mcs"};
    Result r = runWithin(dir.path(), toolCommand(true, args), 60);
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(r.output.find(kWaitLine), std::string::npos) << r.output;
    EXPECT_EQ(r.output, mcsbootReport("small.mem", "in.mcs", "small.mcs") + crlf("Completed MCS update\n\r"));
    EXPECT_TRUE(dir.exists("small.mcs"));
}

TEST(ParallelRuns, ARunWaitsWhileTheFolderIsLockedAndSaysSoOnce) {
    SKIP_FOR_WINDOWS_BINARIES("the Windows build locks the folder by a named mutex, not by flock");
    TempDir dir;
    dir.write("in.mcs", image(10));
    dir.write("u.txt", crlf("# data\n0123456789ABCDEF\n"));
    // The test holds the lock as a run of the tools would.
    int fd = open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(flock(fd, LOCK_EX), 0);
    pid_t pid = fork();
    if (pid == 0) {
        if (chdir(dir.path().c_str()) != 0) _exit(127);
        int out = open("console", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(out, 1);
        execl("/bin/sh", "sh", "-c", ("exec " + toolProgram(false) + " u.txt in.mcs out.mcs").c_str(),
              static_cast<char*>(nullptr));
        _exit(127);
    }
    ASSERT_GT(pid, 0);
    const std::string report = mcsdataReport("u.txt", "in.mcs", "out.mcs", true);
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    int raw = 0;
    while (dir.read("console").size() < report.size() + kWaitLine.size() && waitpid(pid, &raw, WNOHANG) == 0 &&
           std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(dir.read("console"), report + kWaitLine) << "the wait is told at once, and nothing else is done";
    EXPECT_FALSE(dir.exists(mcsboot::kProgram));
    EXPECT_FALSE(dir.exists("out.mcs"));
    ASSERT_EQ(waitpid(pid, &raw, WNOHANG), 0) << "the run did not wait";

    close(fd);  // frees the lock
    ASSERT_EQ(waitpid(pid, &raw, 0), pid);
    EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0);
    EXPECT_EQ(dir.read("console"), report + kWaitLine + crlf("Completed MCS update\n\r"));
    EXPECT_EQ(dir.list(), (std::vector<std::string>{"console", "in.mcs", "out.mcs", "u.txt"}));
}

TEST(ParallelRuns, AFolderThatCannotBeLockedIsSaidOnceAndTheRunGoesOn) {
    SKIP_FOR_WINDOWS_BINARIES("POSIX permissions");
    // A folder that may be written and entered but not read cannot be opened
    // to be locked. As root, permissions stop nobody: the run is then made as
    // the user nobody.
    std::string prefix;
    if (geteuid() == 0) {
        if (runCommand("/", "command -v setpriv").status != 0) GTEST_SKIP() << "running as root without setpriv";
        prefix = "setpriv --reuid=65534 --regid=65534 --clear-groups ";
    }
    TempDir dir;
    dir.write("in.mcs", image(2));
    dir.write("u.txt", crlf("# data\n0123\n"));
    fs::permissions(dir.path(), fs::perms::owner_write | fs::perms::owner_exec | fs::perms::group_write |
                                    fs::perms::group_exec | fs::perms::others_write | fs::perms::others_exec);
    Result r = runCommand(dir.path(), prefix + toolProgram(false) + " u.txt in.mcs out.mcs");
    fs::permissions(dir.path(), fs::perms::owner_all);
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(r.output, mcsdataReport("u.txt", "in.mcs", "out.mcs", true) +
                            crlf("This folder cannot be locked (Permission denied); runs in it must "
                                 "not overlap.\nCompleted MCS update\n\r"));
    EXPECT_EQ(dir.list(), (std::vector<std::string>{"in.mcs", "out.mcs", "u.txt"}));
}
