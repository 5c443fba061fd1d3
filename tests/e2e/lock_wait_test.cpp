// A folder whose lock does not come free: a run stopped with SIGSTOP, or any
// process that holds the lock, keeps later runs waiting only as long as
// MCSTOOLS_LOCK_WAIT allows (10 minutes by default); they say once a minute
// (MCSTOOLS_LOCK_REPORT sets how often)
// how long they have waited and then refuse, naming the folder and the
// process that holds it.
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "harness.h"
#include "support/images.h"
#include "support/runs.h"

using namespace e2e;

namespace {

// Tests compare a run's whole output, so this line is expected just where a run really waits: it
// is absent with a wait of 0 and after a refused setting.
const std::string kWaitLine = crlf("Another run is working in this folder; waiting for it to end.\n");
// Has no line end, because the tests put it in the middle of a message and add the newline
// themselves.
const std::string kTail = "end it or run in another folder (MCSTOOLS_LOCK_WAIT=SECONDS sets how long a run waits)";

// A process that holds the lock on a folder as a run of the tools does, until
// it is killed: a child of the test, so that it can be stopped on its own.
class LockHolder {
public:
    // Returns once the child has reported over the pipe or has ended, so a test that sees locked()
    // true can start its run without racing for the lock.
    explicit LockHolder(const std::string& folder) {
        int ready[2];
        EXPECT_EQ(pipe(ready), 0);
        pid_ = fork();
        if (pid_ == 0) {
            close(ready[0]);
            int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY);
            // Leaving without writing closes the child's end of the pipe; the parent then reads 0
            // bytes and locked_ stays false.
            if (fd < 0 || flock(fd, LOCK_EX) != 0) _exit(1);
            if (write(ready[1], "x", 1) != 1) _exit(1);
            // The lock belongs to the descriptor opened above, so the child must stay alive with
            // it open; a signal that merely wakes pause() does not end the loop.
            for (;;) pause();
        }
        // The parent gives up its own write end before reading. Otherwise a child that failed
        // would leave the read blocked for good, since the pipe would still have a writer.
        close(ready[1]);
        char c = 0;
        locked_ = read(ready[0], &c, 1) == 1;
        close(ready[0]);
    }
    ~LockHolder() {
        // After a failed fork pid_ is -1, and kill(-1, SIGKILL) would go to every process the test
        // may signal.
        if (pid_ <= 0) return;
        // SIGKILL also ends a holder stopped by SIGSTOP, so no SIGCONT is needed. Waiting for the
        // child means that the lock is free once the destructor returns.
        kill(pid_, SIGKILL);
        int raw = 0;
        waitpid(pid_, &raw, 0);
    }
    // A copy would kill and wait for the same process id a second time.
    LockHolder(const LockHolder&) = delete;
    LockHolder& operator=(const LockHolder&) = delete;

    bool locked() const { return locked_; }
    pid_t pid() const { return pid_; }

private:
    pid_t pid_ = -1;
    bool locked_ = false;
};

// Tests pick a tool by its index here: 0 is mcsboot, 1 is mcsdata.
const Tool kTools[] = {mcsbootTool(crlf("@00000000\n01020304\n")), mcsdataTool(crlf("# data\n0123456789ABCDEF\n"))};

struct Timed {
    Result result;
    double seconds;
};

// The shell reads wait unquoted in front of the command, so it can carry a further assignment: "3
// MCSTOOLS_LOCK_REPORT=1" sets both variables. timeout kills a run that hangs for 120 seconds, so
// that the test fails instead of blocking.
Timed runWithWait(const TempDir& dir, const Tool& t, const std::string& wait) {
    const auto start = std::chrono::steady_clock::now();
    Result r = runCommand(dir.path(), "MCSTOOLS_LOCK_WAIT=" + wait + " timeout -s KILL 120 " +
                                          toolCommand(t, {t.dataName, "in.mcs", "out.mcs"}));
    return {r, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count()};
}

// The arguments must stay the same as those in runWithWait, because the report is compared with
// that run's output.
std::string reportOf(const Tool& t) { return runReport(t, {t.dataName, "in.mcs", "out.mcs"}); }

}  // namespace

TEST(LockWait, ALockThatStaysTakenIsRefusedAfterTheLimitNamingItsHolder) {
    SKIP_FOR_WINDOWS_BINARIES("the Windows build locks the folder by a named mutex, not by flock");
    for (const Tool& t : kTools) {
        for (const bool stopped : {false, true}) {
            SCOPED_TRACE(std::string(t.name) + (stopped ? ", holder stopped" : ", holder running"));
            TempDir dir;
            writeInputs(dir, t, t.data, image(2));
            LockHolder holder(dir.path());
            ASSERT_TRUE(holder.locked());
            if (stopped) {
                // A stopped process keeps its flock, so the run has to wait just as for a running
                // holder; only the message differs.
                ASSERT_EQ(kill(holder.pid(), SIGSTOP), 0);
            }
            const Snapshot before = snapshot(dir);
            const Timed run = runWithWait(dir, t, "1");
            EXPECT_EQ(run.result.status, 1);
            // The holder is forked without an exec, so it carries the name of the test program;
            // renaming that program changes the expected text.
            const std::string who = "process " + std::to_string(holder.pid()) +
                                    (stopped ? " (e2e_tests, stopped)" : " (e2e_tests)");
            EXPECT_EQ(run.result.output,
                      reportOf(t) + kWaitLine +
                          crlf("ERROR: the folder " + dir.path() + " stayed locked for 1 second by another process; " +
                               who + " holds the lock: " + kTail + "\n"));
            // The lower bound shows that the run did wait for its limit. The upper one is loose,
            // as the time includes starting the shell and the tool.
            EXPECT_GE(run.seconds, 1.0);
            EXPECT_LT(run.seconds, 30.0);
            expectUnchanged(before, snapshot(dir));
        }
    }
}

TEST(LockWait, NoWaitAtAllWithZero) {
    SKIP_FOR_WINDOWS_BINARIES("the Windows build locks the folder by a named mutex, not by flock");
    const Tool& t = kTools[1];
    TempDir dir;
    writeInputs(dir, t, t.data, image(2));
    LockHolder holder(dir.path());
    ASSERT_TRUE(holder.locked());
    const Timed run = runWithWait(dir, t, "0");
    EXPECT_EQ(run.result.status, 1);
    EXPECT_EQ(run.result.output,
              reportOf(t) + crlf("ERROR: the folder " + dir.path() +
                                 " is locked by another process, and MCSTOOLS_LOCK_WAIT=0 waits for none; process " +
                                 std::to_string(holder.pid()) + " (e2e_tests) holds the lock: " + kTail + "\n"));
    EXPECT_LT(run.seconds, 30.0);
}

TEST(LockWait, AValueThatIsNoNumberOfSecondsIsRefusedWhetherOrNotTheFolderIsLocked) {
    // No holder is created here, so the refusal comes from the value alone. 4294967296 is 2^32,
    // one more than the largest wait accepted, and gets its own message.
    for (const char* wait : {"ten", "-1", "1.5", "5s", "4294967296"}) {
        for (const Tool& t : kTools) {
            SCOPED_TRACE(std::string(t.name) + " MCSTOOLS_LOCK_WAIT=" + wait);
            TempDir dir;
            writeInputs(dir, t, t.data, image(2));
            const Snapshot before = snapshot(dir);
            const Timed run = runWithWait(dir, t, wait);
            EXPECT_EQ(run.result.status, 1);
            const std::string message = std::string(wait) == "4294967296"
                                            ? " is too long a wait; give at most 4294967295"
                                            : " is no number of seconds; set it to the seconds that a run may wait "
                                              "for the folder's lock (0: do not wait)";
            EXPECT_EQ(run.result.output,
                      reportOf(t) + crlf("ERROR: MCSTOOLS_LOCK_WAIT=" + std::string(wait) + message + "\n"));
            expectUnchanged(before, snapshot(dir));
        }
    }
}

TEST(LockWait, AFreedLockWithinTheLimitLetsTheRunGoOn) {
    SKIP_FOR_WINDOWS_BINARIES("the Windows build locks the folder by a named mutex, not by flock");
    const Tool& t = kTools[0];
    TempDir dir;
    writeInputs(dir, t, t.data, image(2));
    // Held by pointer so that the lock can be freed in the middle of the test.
    auto holder = std::make_unique<LockHolder>(dir.path());
    ASSERT_TRUE(holder->locked());
    const std::string command = "MCSTOOLS_LOCK_WAIT=60 " + toolCommand(t, {t.dataName, "in.mcs", "out.mcs"});
    // runCommand returns only when its command has ended, so the run is started in a child and the
    // test stays free to release the lock meanwhile.
    pid_t pid = fork();
    if (pid == 0) {
        if (chdir(dir.path().c_str()) != 0) _exit(127);
        execl("/bin/sh", "sh", "-c", (command + " > console 2>&1").c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    ASSERT_GT(pid, 0);
    // Gives the run time to find the folder locked; if the lock were freed earlier, kWaitLine
    // would be missing from the console. Two seconds are far below the limit of 60.
    sleep(2);
    holder.reset();  // the holder ends, and the lock with it
    int raw = 0;
    ASSERT_EQ(waitpid(pid, &raw, 0), pid);
    EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0);
    EXPECT_EQ(dir.read("console"), reportOf(t) + kWaitLine + crlf("Completed MCS update\n\r"));
}

TEST(LockWait, EachIntervalOfWaitingIsSaidOnce) {
    // MCSTOOLS_LOCK_REPORT sets the interval (a minute by default): one line
    // after each second, then the refusal at the limit.
    SKIP_FOR_WINDOWS_BINARIES("the Windows build locks the folder by a named mutex, not by flock");
    const Tool& t = kTools[1];
    TempDir dir;
    writeInputs(dir, t, t.data, image(2));
    LockHolder holder(dir.path());
    ASSERT_TRUE(holder.locked());
    const Timed run = runWithWait(dir, t, "3 MCSTOOLS_LOCK_REPORT=1");
    const std::string who = "process " + std::to_string(holder.pid()) + " (e2e_tests)";
    const std::string still = "Still waiting for the lock on this folder after ";
    EXPECT_EQ(run.result.status, 1);
    // With a limit of 3 and an interval of 1, reports come after 1 and 2 seconds; at 3 the refusal
    // takes the place of a third report.
    EXPECT_EQ(run.result.output,
              reportOf(t) + kWaitLine +
                  crlf(still + "1 second, held by " + who + "; the run gives up after 3 seconds.\n") +
                  crlf(still + "2 seconds, held by " + who + "; the run gives up after 3 seconds.\n") +
                  crlf("ERROR: the folder " + dir.path() + " stayed locked for 3 seconds by another process; " + who +
                       " holds the lock: " + kTail + "\n"));
    EXPECT_GE(run.seconds, 3.0);
}

TEST(LockWait, AReportIntervalThatIsNoNumberOfSecondsIsRefused) {
    const Tool& t = kTools[0];
    // 0 is a number but is refused as well, since the interval must be at least 1, unlike the
    // wait, where 0 is allowed.
    for (const char* every : {"0", "x"}) {
        SCOPED_TRACE(every);
        TempDir dir;
        writeInputs(dir, t, t.data, image(2));
        const Snapshot before = snapshot(dir);
        const Timed run = runWithWait(dir, t, "1 MCSTOOLS_LOCK_REPORT=" + std::string(every));
        EXPECT_EQ(run.result.status, 1);
        EXPECT_EQ(run.result.output,
                  reportOf(t) + crlf("ERROR: MCSTOOLS_LOCK_REPORT=" + std::string(every) +
                                     " is no number of seconds; set it to the seconds between two reports of a run "
                                     "that waits for the folder's lock (at least 1)\n"));
        expectUnchanged(before, snapshot(dir));
    }
}
