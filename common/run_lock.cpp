#include "run_lock.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "console.h"

#ifdef _WIN32
#include <windows.h>

#include <cwchar>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <cerrno>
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

// Windows locks no folder without keeping others from opening it, and a lock
// file would put one more name into the folder while a run works. So the
// lock is a named mutex, named after the folder's identity on its volume (the
// same folder by any path, link or drive letter gives the same name). The
// system hands a mutex whose holder has died to the next waiter, and nothing
// is written to the folder.
namespace {

std::string windowsError(DWORD err) {
    char text[64];
    std::snprintf(text, sizeof text, "Windows error %lu", static_cast<unsigned long>(err));
    return text;
}

// "Global\mcs-run-VOLUME-INDEX" for the current folder; "" when the
// folder's identity cannot be read, with why.
std::wstring mutexName(std::string& why) {
    HANDLE dir = CreateFileW(L".", FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                             nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    BY_HANDLE_FILE_INFORMATION info;
    bool ok = dir != INVALID_HANDLE_VALUE && GetFileInformationByHandle(dir, &info);
    DWORD err = GetLastError();
    if (dir != INVALID_HANDLE_VALUE) CloseHandle(dir);
    if (!ok) {
        why = windowsError(err);
        return std::wstring();
    }
    wchar_t name[96];
    std::swprintf(name, sizeof name / sizeof name[0], L"Global\\mcs-run-%08lx-%08lx%08lx",
                  static_cast<unsigned long>(info.dwVolumeSerialNumber),
                  static_cast<unsigned long>(info.nFileIndexHigh), static_cast<unsigned long>(info.nFileIndexLow));
    return name;
}

}  // namespace

RunLock::RunLock() {
    std::string why;
    std::wstring name = mutexName(why);
    HANDLE m = nullptr;
    if (!name.empty()) {
        m = CreateMutexW(nullptr, FALSE, name.c_str());
        if (!m) m = CreateMutexW(nullptr, FALSE, name.c_str() + 7);  // "Local" namespace only: without "Global\"
        if (!m) why = windowsError(GetLastError());
    }
    if (!m) {
        sayUnlocked(why.c_str());
        return;
    }
    DWORD got = WaitForSingleObject(m, 0);
    if (got == WAIT_TIMEOUT) {
        sayWaiting();
        got = WaitForSingleObject(m, INFINITE);
    }
    if (got != WAIT_OBJECT_0 && got != WAIT_ABANDONED) {  // abandoned: its holder died, and it is ours
        sayUnlocked(windowsError(GetLastError()).c_str());
        CloseHandle(m);
        return;
    }
    handle_ = m;
}

RunLock::~RunLock() {
    if (handle_) {
        ReleaseMutex(static_cast<HANDLE>(handle_));
        CloseHandle(static_cast<HANDLE>(handle_));
    }
}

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

#endif
