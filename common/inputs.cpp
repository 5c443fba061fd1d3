#include "inputs.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "failure.h"
#include "paths.h"
#include "sizes.h"
#include "text_in.h"

#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

Inputs::Inputs(const std::vector<std::string>& names, std::uint64_t pipeMax) : names_(names), paths_(names) {
    for (const std::string& n : names)
        if (inputKind(n) == InputKind::Device)
            fail(n + " is a device or a socket, not a file: the tools read their inputs from files or pipes");
    for (std::size_t i = 0; i < names.size(); ++i)
        if (inputKind(names[i]) == InputKind::Pipe) copyPipe(i, pipeMax);
    for (std::size_t i = 0; i < names.size(); ++i) readAsInput(paths_[i], names[i]);
}

Inputs::~Inputs() {
    for (const std::string& p : paths_) readAsInput(p, std::string());
}

Inputs::Copy::~Copy() {
    readAsInput(path, std::string());
#ifndef _WIN32
    if (fd >= 0) ::close(fd);
#endif
    if (named && !path.empty()) removeFile(path);
}

#ifdef _WIN32

// Windows has no FIFOs in its file system: a name that leads to a pipe is
// not met there.
void Inputs::copyPipe(std::size_t i, std::uint64_t) { fail(names_[i] + " is a pipe: name a file as input"); }

#else

namespace {

std::string temporaryFolder() {
    const char* t = std::getenv("TMPDIR");
    return t && *t ? t : "/tmp";
}

// Writes all of p[0..n) to fd.
bool writeAll(int fd, const char* p, std::size_t n) {
    while (n > 0) {
        ssize_t w = ::write(fd, p, n);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        p += w;
        n -= static_cast<std::size_t>(w);
    }
    return true;
}

}  // namespace

void Inputs::copyPipe(std::size_t i, std::uint64_t limit) {
    const std::string& name = names_[i];
    const std::string folder = temporaryFolder();
    std::error_code ec;
    fs::space_info room = fs::space(folder, ec);
    if (!ec && room.available / 2 < limit) limit = room.available / 2;

    copies_.push_back(std::make_unique<Copy>());
    Copy& copy = *copies_.back();
    std::string templ = folder + "/mcs-input-XXXXXX";
    errno = 0;
    int fd = ::mkstemp(&templ[0]);
    if (fd < 0) fail(systemError("cannot create a copy of the pipe " + name + " in", folder));
    copy.fd = fd;
    copy.path = templ;
    // On Linux the copy can be read through its descriptor once it has lost
    // its name: it loses it at once, so that no run, however it ends (also
    // while the pipe is still being read), leaves it behind.
    const std::string viaFd = "/proc/self/fd/" + std::to_string(fd);
    if (std::FILE* f = std::fopen(viaFd.c_str(), "rb")) {
        std::fclose(f);
        if (::unlink(copy.path.c_str()) == 0) {
            copy.named = false;
            copy.path = viaFd;
        }
    }

    errno = 0;
    int in = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);  // a FIFO waits here for its writer
    if (in < 0) fail(systemError("cannot open", name));
    FileBuffer buf = newFileBuffer(1 << 18);
    std::uint64_t total = 0;
    for (;;) {
        ssize_t n = ::read(in, buf.get(), 1 << 18);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            int err = errno;
            ::close(in);
            errno = err;
            fail(systemError("cannot read", name));
        }
        if (n == 0) break;
        total += static_cast<std::uint64_t>(n);
        if (total > limit) {
            ::close(in);
            fail(name + " gives more than " + sizeText(limit) +
                 " through a pipe, more than a copy of it may take; save it to a file first");
        }
        errno = 0;
        if (!writeAll(copy.fd, buf.get(), static_cast<std::size_t>(n))) {
            ::close(in);
            fail(systemError("cannot write the copy of the pipe " + name + " in", folder));
        }
    }
    ::close(in);
    paths_[i] = copy.path;
}

#endif
