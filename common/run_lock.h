// Runs in one folder take turns: the working files have fixed names in the
// current folder, so a run holds a lock on that folder while it works on
// them, and a second run waits for it. Both tools take the same lock.
#pragma once

#include <string>

// Held from construction to destruction. Construction waits while another run
// holds the lock, says so once ("Another run is working in this folder;
// waiting for it to end."), then every lockReportEvery() seconds how long it has waited and,
// where the system tells, who holds the lock. It waits at most
// lockWaitLimit() seconds, and then fails (a Failure naming the folder and
// the holder). Where the folder cannot be locked the run goes on without the
// lock and says that in one line. The system frees the lock when the process
// ends, however it ends, and no file stays behind.
class RunLock {
public:
    RunLock();
    ~RunLock();
    RunLock(const RunLock&) = delete;
    RunLock& operator=(const RunLock&) = delete;

private:
#ifdef _WIN32
    void* handle_ = nullptr;
#else
    int fd_ = -1;
#endif
};

// How long a run waits for the lock, in seconds: $MCSTOOLS_LOCK_WAIT, 600
// when it is unset or empty, 0 for no wait. Fails on a value that is no
// whole number of seconds.
unsigned lockWaitLimit();

// How often a waiting run says how long it has waited, in seconds:
// $MCSTOOLS_LOCK_REPORT, 60 when it is unset or empty. Fails on a value
// that is no whole number of seconds or is 0.
unsigned lockReportEvery();

// "1 second", "90 seconds", "10 minutes": whole minutes as minutes.
std::string durationText(unsigned seconds);
