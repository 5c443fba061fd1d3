#include "run_lock.h"

#include <cstdio>
#include <cstring>

#include "textfile.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

namespace {

void sayWaiting() {
    say("Another run is working in this folder; waiting for it to end.\n");
    std::fflush(stdout);
}

void sayUnlocked(const char* why) {
    say("This folder cannot be locked (%s); runs in it must not overlap.\n", why);
    std::fflush(stdout);
}

}  // namespace

#ifdef _WIN32

// Windows locks no folder that others may still open, so the lock is a file
// of its own in the folder: opened with no sharing, so that a second open
// fails while the first is held, and deleted by the system when its handle
// closes, which it also does for a process that is killed.
namespace {

const wchar_t* const kLockName = L"mcs_run.lock";

HANDLE openLock() {
    return CreateFileW(kLockName, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                       FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
}

}  // namespace

RunLock::RunLock() {
    bool told = false;
    int denied = 0;  // a lock file that is being deleted refuses access for a moment
    for (;;) {
        HANDLE h = openLock();
        if (h != INVALID_HANDLE_VALUE) {
            handle_ = h;
            return;
        }
        DWORD err = GetLastError();
        if (err == ERROR_ACCESS_DENIED && GetFileAttributesW(kLockName) == INVALID_FILE_ATTRIBUTES)
            return;  // a folder that cannot be written: the first working file reports it
        if (err == ERROR_ACCESS_DENIED && ++denied > 100) {
            sayUnlocked("mcs_run.lock cannot be opened");
            return;
        }
        if (err != ERROR_SHARING_VIOLATION && err != ERROR_ACCESS_DENIED && err != ERROR_LOCK_VIOLATION) {
            char why[64];
            std::snprintf(why, sizeof why, "error %lu", static_cast<unsigned long>(err));
            sayUnlocked(why);
            return;
        }
        if (err == ERROR_SHARING_VIOLATION && !told) {
            sayWaiting();
            told = true;
        }
        Sleep(20);
    }
}

RunLock::~RunLock() {
    if (handle_) CloseHandle(static_cast<HANDLE>(handle_));
}

std::vector<std::string> lockFiles() { return {"mcs_run.lock"}; }

#else

// The folder itself is locked: flock() on a descriptor of ".", which adds no
// file, blocks no other program that opens the folder, and is dropped by the
// system with the descriptor when the process ends.
RunLock::RunLock() {
    fd_ = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd_ < 0) {
        sayUnlocked(std::strerror(errno));
        return;
    }
    int got = flock(fd_, LOCK_EX | LOCK_NB);
    if (got != 0 && errno == EWOULDBLOCK) {
        sayWaiting();
        do got = flock(fd_, LOCK_EX);
        while (got != 0 && errno == EINTR);
    }
    if (got != 0) {
        sayUnlocked(std::strerror(errno));
        close(fd_);
        fd_ = -1;
    }
}

RunLock::~RunLock() {
    if (fd_ >= 0) close(fd_);
}

std::vector<std::string> lockFiles() { return {}; }

#endif
