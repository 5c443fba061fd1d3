#include "interrupts.h"

#include <csignal>
#include <cstring>
#include <cwchar>

#ifdef _WIN32
#include <io.h>
#include <windows.h>

#include <string>

#include "paths.h"
#else
#include <unistd.h>
#endif

namespace {

// Set before the file is created and cleared once it has its own name, so
// that no moment leaves it behind. The handler reads only these.
#ifdef _WIN32
wchar_t pending[4096];
#else
char pending[4096];
#endif
volatile std::sig_atomic_t armed = 0;

}  // namespace

#ifdef _WIN32

// The handler runs in a thread of its own while the run goes on: the lock
// keeps it from racing the rename into place. Windows deletes no file that is
// open, so it closes the file's handle first, and ends the process at once,
// with the status that Ctrl-C gives, before the run can touch the file again.
namespace {

SRWLOCK guard = SRWLOCK_INIT;  // ready before interruptsStart: NewFile arms it in every program
HANDLE pendingHandle = INVALID_HANDLE_VALUE;

BOOL WINAPI onConsoleEvent(DWORD event) {
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT) return FALSE;
    AcquireSRWLockExclusive(&guard);
    if (armed) {
        if (pendingHandle != INVALID_HANDLE_VALUE) CloseHandle(pendingHandle);
        for (int i = 0; i < 50 && !DeleteFileW(pending) && GetLastError() != ERROR_FILE_NOT_FOUND; ++i) Sleep(10);
    }
    TerminateProcess(GetCurrentProcess(), STATUS_CONTROL_C_EXIT);
    return TRUE;
}

}  // namespace

void interruptsStart() { SetConsoleCtrlHandler(onConsoleEvent, TRUE); }

void removedIfInterrupted(const std::string& path, std::FILE* stream) {
    AcquireSRWLockExclusive(&guard);
    armed = 0;
    pendingHandle = INVALID_HANDLE_VALUE;
    const std::wstring wide = path.empty() ? std::wstring() : wideOf(path);
    if (!wide.empty() && wide.size() < sizeof pending / sizeof pending[0]) {
        std::wmemcpy(pending, wide.c_str(), wide.size() + 1);
        if (stream) pendingHandle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
        armed = 1;
    }
    ReleaseSRWLockExclusive(&guard);
}

#else

namespace {

// Only async-signal-safe calls: unlink, signal, raise.
void onSignal(int sig) {
    if (armed) unlink(pending);
    std::signal(sig, SIG_DFL);
    std::raise(sig);  // delivered with its default action once this returns
}

}  // namespace

void interruptsStart() {
    struct sigaction sa;
    std::memset(&sa, 0, sizeof sa);
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&sa.sa_mask, sig);
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
        // A run started with a signal ignored (nohup, a background job of a
        // shell without job control) keeps ignoring it.
        struct sigaction old;
        if (sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
        sigaction(sig, &sa, nullptr);
    }
    std::signal(SIGPIPE, SIG_IGN);
}

void removedIfInterrupted(const std::string& path, std::FILE*) {
    armed = 0;
    if (!path.empty() && path.size() < sizeof pending) {
        std::memcpy(pending, path.c_str(), path.size() + 1);
        armed = 1;
    }
}

#endif
