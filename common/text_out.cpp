/*
 * Collects output in a buffer of kSize bytes and hands it to the file when it is full, at a seek
 * or at close(). write() splits text at each LF and sends the line ends through put(), while
 * writeRaw() copies bytes as they stand; both advance pos_ by what they take, ahead of what the
 * file has received. A finished file needs close(), which writes the last bytes and reports late
 * errors; the destructor does neither.
 */
#include "text_out.h"

#include <cerrno>
#include <cstring>

#include "failure.h"
#include "paths.h"

#include <fcntl.h>
#ifdef _WIN32
#include <io.h>
#include <sys/stat.h>
#else
#include <unistd.h>
#endif

namespace {

int seekTo(std::FILE* f, std::uint64_t pos) {
#ifdef _WIN32
    return _fseeki64(f, static_cast<__int64>(pos), SEEK_SET);
#else
    return std::fseek(f, static_cast<long>(pos), SEEK_SET);
#endif
}

// Creates path as a new file; fails if a name is in the way.
std::FILE* createExclusively(const std::string& path) {
#ifdef _WIN32
    int fd = _wopen(wideOf(path).c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
    if (fd < 0) return nullptr;
    std::FILE* f = _fdopen(fd, "wb");
    if (!f) _close(fd);
#else
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) return nullptr;
    std::FILE* f = ::fdopen(fd, "wb");
    // Without a stream nothing else would close fd.
    if (!f) ::close(fd);
#endif
    return f;
}

bool quotaFull(int err) {
#ifdef EDQUOT
    return err == EDQUOT;
#else
    return static_cast<void>(err), false;
#endif
}

// Why a working file cannot be created, and where the tool may run instead.
std::string workingFileError(const std::string& path) {
    // Saved first, since building the text may change errno.
    int err = errno;
    std::string text = "cannot create the working file " + path + " in the current folder";
    if (err != 0) text += std::string(": ") + std::strerror(err);
    if (err == EACCES || err == EROFS || err == EPERM || err == ENOSPC || quotaFull(err))
        text += "; run the tool in a folder that it may write to";
    return text;
}

}  // namespace

TextOut::TextOut(const std::string& path, const std::string& shownName, Creation how)
    : name_(shownName.empty() ? path : shownName), buf_(newFileBuffer(kSize)) {
    errno = 0;
    if (how == Creation::Through) {
        file_ = openFile(path, "wb");
    } else {
        detachName(path);
        // detachName() may leave an errno of its own, which the message would then report.
        errno = 0;
        file_ = createExclusively(path);
    }
    if (!file_) fail(shownName.empty() ? workingFileError(path) : systemError("cannot create", name_));
    unbuffered(file_);
}

TextOut::~TextOut() {
    if (file_) std::fclose(file_);
}

void TextOut::write(const char* s, std::size_t n) {
    const char* end = s + n;
    while (s < end) {
        const char* nl = static_cast<const char*>(std::memchr(s, '\n', static_cast<std::size_t>(end - s)));
        const char* stop = nl ? nl : end;
        // With 3 bytes free and 10 to copy, the first turn takes 3, the next flushes and takes 7.
        while (s < stop) {
            if (used_ == kSize) flush();
            std::size_t run = static_cast<std::size_t>(stop - s);
            if (run > kSize - used_) run = kSize - used_;
            std::memcpy(buf_.get() + used_, s, run);
            used_ += run;
            pos_ += run;
            s += run;
        }
        if (nl) {
            put('\n');
            ++s;
        }
    }
}

void TextOut::writeRaw(const char* s, std::size_t n) {
    pos_ += n;
    while (n > 0) {
        if (used_ == kSize) flush();
        std::size_t run = n < kSize - used_ ? n : kSize - used_;
        std::memcpy(buf_.get() + used_, s, run);
        used_ += run;
        s += run;
        n -= run;
    }
}

void TextOut::flush() {
    if (used_ == 0) return;
    errno = 0;
    if (std::fwrite(buf_.get(), 1, used_, file_) != used_) fail(systemError("cannot write", name_));
    used_ = 0;
}

void TextOut::seek(std::uint64_t pos) {
    // Buffered bytes belong to the old position, so they go out before the file moves.
    flush();
    errno = 0;
    if (seekTo(file_, pos) != 0) fail(systemError("cannot write", name_));
    pos_ = pos;
}

void TextOut::close() {
    flush();
    std::FILE* f = file_;
    // Cleared before the failure below can be raised, so that the destructor does not close the
    // file a second time.
    file_ = nullptr;
    errno = 0;
    bool ok = std::fflush(f) == 0;
    // fclose() stands first in the test so that it runs even after a failed fflush().
    ok = std::fclose(f) == 0 && ok;
    if (!ok) fail(systemError("cannot write", name_));
}
