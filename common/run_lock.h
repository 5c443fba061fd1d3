// Runs in one folder take turns: the working files have fixed names in the
// current folder, so a run holds a lock on that folder while it works on
// them, and a second run waits for it. Both tools take the same lock.
#pragma once

// Held from construction to destruction. Construction waits while another run
// holds the lock, and then says so once ("Another run is working in this
// folder; waiting for it to end."). Where the folder cannot be locked the run
// goes on without the lock and says that in one line. The system frees the
// lock when the process ends, however it ends, and no file stays behind.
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
