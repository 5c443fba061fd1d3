#include "run_lock.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "console.h"
#include "failure.h"
#include "paths.h"

#ifdef _WIN32
#include <windows.h>

#include <cwchar>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <fstream>
#include <sstream>
#endif

namespace {

constexpr unsigned kDefaultWait = 600;   // seconds
constexpr unsigned kDefaultReport = 60;  // seconds

void sayWaiting() {
    say("Another run is working in this folder; waiting for it to end.\n");
    std::fflush(stdout);
}

void sayUnlocked(const char* why) {
    say("This folder cannot be locked (%s); runs in it must not overlap.\n", why);
    std::fflush(stdout);
}

std::string currentFolder() {
    std::error_code ec;
    std::filesystem::path p = std::filesystem::current_path(ec);
    return ec ? std::string(".") : nameOf(p);
}

// holder: "process 1234 (flock)" where the system tells, else "".
void sayStillWaiting(unsigned waited, unsigned limit, const std::string& holder) {
    std::string text = "Still waiting for the lock on this folder after " + durationText(waited);
    if (!holder.empty()) text += ", held by " + holder;
    text += "; the run gives up after " + durationText(limit) + ".\n";
    say("%s", text.c_str());
    std::fflush(stdout);
}

[[noreturn]] void failLocked(unsigned limit, const std::string& holder) {
    std::string text = "the folder " + currentFolder();
    text += limit == 0 ? " is locked by another process, and MCSTOOLS_LOCK_WAIT=0 waits for none; "
                       : " stayed locked for " + durationText(limit) + " by another process; ";
    if (!holder.empty()) text += holder + " holds the lock: ";
    text += "end it or run in another folder (MCSTOOLS_LOCK_WAIT=SECONDS sets how long a run waits)";
    fail(text);
}

}  // namespace

std::string durationText(unsigned seconds) {
    if (seconds >= 60 && seconds % 60 == 0) {
        unsigned m = seconds / 60;
        return std::to_string(m) + (m == 1 ? " minute" : " minutes");
    }
    return std::to_string(seconds) + (seconds == 1 ? " second" : " seconds");
}

namespace {

// The whole number of seconds in $name, fallback when it is unset or empty.
unsigned secondsFrom(const char* name, unsigned fallback, const char* meaning) {
    const char* v = std::getenv(name);
    if (!v || !*v) return fallback;
    std::uint64_t n = 0;
    for (const char* p = v; *p; ++p) {
        if (*p < '0' || *p > '9' || n > UINT32_MAX / 10)
            fail(std::string(name) + "=" + v + " is no number of seconds; set it to " + meaning);
        n = n * 10 + static_cast<unsigned>(*p - '0');
    }
    if (n > UINT32_MAX) fail(std::string(name) + "=" + v + " is too long a wait; give at most 4294967295");
    return static_cast<unsigned>(n);
}

}  // namespace

unsigned lockWaitLimit() {
    return secondsFrom("MCSTOOLS_LOCK_WAIT", kDefaultWait,
                       "the seconds that a run may wait for the folder's lock (0: do not wait)");
}

unsigned lockReportEvery() {
    const char* meaning = "the seconds between two reports of a run that waits for the folder's lock (at least 1)";
    const unsigned n = secondsFrom("MCSTOOLS_LOCK_REPORT", kDefaultReport, meaning);
    if (n == 0)
        fail(std::string("MCSTOOLS_LOCK_REPORT=") + std::getenv("MCSTOOLS_LOCK_REPORT") +
             " is no number of seconds; set it to " + meaning);
    return n;
}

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

namespace {

// Waits for the mutex at most limit seconds, saying so every `every` seconds; fails
// when it stays taken. Windows does not tell who holds a mutex.
DWORD waitFor(HANDLE m, unsigned limit, unsigned every) {
    if (limit == 0) {
        CloseHandle(m);
        failLocked(0, std::string());
    }
    sayWaiting();
    unsigned waited = 0;
    for (;;) {
        const unsigned toReport = every - waited % every;
        const unsigned step = limit - waited < toReport ? limit - waited : toReport;
        DWORD got = WaitForSingleObject(m, static_cast<DWORD>(step) * 1000);
        if (got != WAIT_TIMEOUT) return got;
        waited += step;
        if (waited >= limit) {
            CloseHandle(m);
            failLocked(limit, std::string());
        }
        if (waited % every == 0) sayStillWaiting(waited, limit, std::string());
    }
}

}  // namespace

RunLock::RunLock() {
    const unsigned limit = lockWaitLimit();
    const unsigned every = lockReportEvery();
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
    if (got == WAIT_TIMEOUT) got = waitFor(m, limit, every);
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

namespace {

// The process that holds a flock() lock on the file of fd, as the system
// lists it in /proc/locks: "process 1234 (flock)", "process 1234 (mcsdata,
// stopped)"; "" where it cannot be told.
std::string lockHolder(int fd) {
    struct stat st;
    if (fstat(fd, &st) != 0) return std::string();
    std::ifstream locks("/proc/locks");
    for (std::string line; std::getline(locks, line);) {
        std::istringstream in(line);
        std::string number, kind, mode, access, where;
        long pid = 0;
        if (!(in >> number >> kind) || kind != "FLOCK") continue;  // a waiter's line has "->" here
        if (!(in >> mode >> access >> pid >> where)) continue;
        unsigned maj = 0, min = 0;
        unsigned long long ino = 0;
        if (std::sscanf(where.c_str(), "%x:%x:%llu", &maj, &min, &ino) != 3) continue;
        if (maj != major(st.st_dev) || min != minor(st.st_dev) || ino != st.st_ino || pid <= 0) continue;
        std::string holder = "process " + std::to_string(pid);
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string text;
        std::getline(stat, text);
        // "1234 (name) S ...": the name in parentheses, then the state.
        const std::size_t from = text.find('('), to = text.rfind(')');
        if (from == std::string::npos || to == std::string::npos || to < from) return holder;
        holder += " (" + text.substr(from + 1, to - from - 1);
        if (to + 2 < text.size() && text[to + 2] == 'T') holder += ", stopped";
        return holder + ")";
    }
    return std::string();
}

// Takes the lock on fd, waiting for it at most limit seconds and saying so
// every `every` seconds; fails when it stays taken. A process that waits in flock()
// cannot also count the time, so the lock is tried every 50 ms.
int waitFor(int& fd, unsigned limit, unsigned every) {
    using Clock = std::chrono::steady_clock;
    if (limit == 0) {
        const std::string holder = lockHolder(fd);
        close(fd);
        fd = -1;
        failLocked(0, holder);
    }
    sayWaiting();
    const Clock::time_point start = Clock::now();
    unsigned reported = 0;
    for (;;) {
        const struct timespec pause = {0, 50 * 1000 * 1000};
        nanosleep(&pause, nullptr);
        if (flock(fd, LOCK_EX | LOCK_NB) == 0) return 0;
        if (errno != EWOULDBLOCK && errno != EINTR) return -1;
        const auto waited = std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - start).count();
        if (waited >= static_cast<long long>(limit)) {
            const std::string holder = lockHolder(fd);
            close(fd);
            fd = -1;
            failLocked(limit, holder);
        }
        if (waited >= static_cast<long long>(reported + every)) {
            reported += every;
            sayStillWaiting(reported, limit, lockHolder(fd));
        }
    }
}

}  // namespace

// The folder itself is locked: flock() on a descriptor of ".", which adds no
// file, blocks no other program that opens the folder, and is dropped by the
// system with the descriptor when the process ends.
RunLock::RunLock() {
    const unsigned limit = lockWaitLimit();
    const unsigned every = lockReportEvery();
    fd_ = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd_ < 0) {
        sayUnlocked(std::strerror(errno));
        return;
    }
    int got = flock(fd_, LOCK_EX | LOCK_NB);
    if (got != 0 && errno == EWOULDBLOCK) got = waitFor(fd_, limit, every);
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
