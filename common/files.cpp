#include "files.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <random>
#include <system_error>

#include "failure.h"
#include "interrupts.h"
#include "paths.h"

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

// A FIFO is not opened here: an open waits for its writer, and a second
// reader would take its bytes. A device is opened by nothing: the run refuses
// it, saying why.
bool canOpenForReading(const std::string& path) {
    switch (inputKind(path)) {
    case InputKind::Device:
        return true;
#ifndef _WIN32
    case InputKind::Pipe:
        return ::access(path.c_str(), R_OK) == 0;
#endif
    default:
        break;
    }
    std::error_code ec;
    if (fs::is_directory(pathOf(path), ec)) return false;
    std::FILE* f = openFile(path, "rb");
    if (!f) return false;
    std::fclose(f);
    return true;
}

namespace {

constexpr int kMostLinks = 40;  // as the system follows them

// The name that a chain of symbolic links ends in, followed also where it
// leads to no file yet (path itself when it is no link); loop is set for a
// chain without end. A relative link is taken from its own folder.
fs::path linkEnd(fs::path p, bool& loop) {
    loop = false;
    for (int hops = 0; hops <= kMostLinks; ++hops) {
        std::error_code ec;
        if (!fs::is_symlink(fs::symlink_status(p, ec))) return p;
        fs::path target = fs::read_symlink(p, ec);
        if (ec) return p;
        p = target.is_absolute() ? target : p.parent_path() / target;
    }
    loop = true;
    return p;
}

char flippedCase(char c) {
    if (c >= 'a' && c <= 'z') return static_cast<char>(c - 'a' + 'A');
    if (c >= 'A' && c <= 'Z') return static_cast<char>(c - 'A' + 'a');
    return c;
}

bool equalButForCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i] && flippedCase(a[i]) != b[i]) return false;
    return true;
}

#ifndef _WIN32

// The name under which folder holds the entry that name finds. A folder that
// ignores letter case (FAT, also through FUSE, where each spelling may even
// get an inode number of its own) finds an entry under any spelling; its
// listing gives the one that it holds. Where no other spelling finds
// anything, the folder keeps to letter case and the name stands as given.
fs::path listedSpelling(const fs::path& folder, const fs::path& name) {
    const std::string n = nameOf(name);
    std::string other = n;
    for (char& c : other) c = flippedCase(c);
    std::error_code ec;
    if (other == n || !fs::exists(fs::symlink_status(folder / name, ec)) ||
        !fs::exists(fs::symlink_status(folder / pathOf(other), ec)))
        return name;
    std::string listed;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string entry = nameOf(it->path().filename());
        if (entry == n) return name;  // both spellings are entries of their own
        if (listed.empty() && equalButForCase(entry, n)) listed = entry;
    }
    return listed.empty() ? name : pathOf(listed);
}

// An absolute, normalised path in the spelling of its folders' listings.
fs::path spelledAsListed(const fs::path& p) {
    fs::path out = p.root_path();
    for (const fs::path& part : p.relative_path()) out /= listedSpelling(out, part);
    return out;
}

#else

// Windows compares names in any case (sameName).
fs::path spelledAsListed(const fs::path& p) { return p; }

#endif

// The file that a path names, with symbolic links followed also where they
// lead to a file that does not exist yet, such as a working file of the run,
// and each name in the spelling under which its folder holds it.
fs::path resolved(const std::string& path) {
    std::error_code ec;
    bool loop = false;
    fs::path p = linkEnd(fs::absolute(pathOf(path), ec), loop);
    fs::path c = fs::weakly_canonical(p, ec);
    return spelledAsListed(ec ? p.lexically_normal() : c);
}

// Where a new file named path is created: path, or for a symbolic link the
// name the link leads to, which may not exist yet (a shell's > creates it
// there too). Fails on a chain of links without end.
std::string destination(const std::string& path) {
    bool loop = false;
    const fs::path end = linkEnd(pathOf(path), loop);
    if (loop) {
        errno = ELOOP;
        fail(systemError("cannot create", path));
    }
    return nameOf(end);
}

}  // namespace

// Two files that exist are compared as the system identifies them, and then
// by name, since a file system that ignores letter case may give each
// spelling of one file a number of its own; a name without a file yet is
// compared by name as the file system would take it (on Windows, in any case).
bool sameFile(const std::string& a, const std::string& b) {
    std::error_code ec;
    const fs::path pa = pathOf(a), pb = pathOf(b);
    if (fs::exists(pa, ec) && fs::exists(pb, ec)) {
        bool same = fs::equivalent(pa, pb, ec);
#ifdef _WIN32
        if (!ec) return same;  // the system's file identity holds there
#else
        if (!ec && same) return true;
#endif
    }
    return sameName(resolved(a), resolved(b));
}

bool sameButForCase(const std::string& a, const std::string& b) {
    const fs::path ra = resolved(a), rb = resolved(b);
    return sameName(ra.parent_path(), rb.parent_path()) &&
           equalButForCase(nameOf(ra.filename()), nameOf(rb.filename()));
}

void removeQuietly(const std::string& path) { removeFile(path); }

// A symbolic link is judged by the name it leads to, and the message says
// where that is.
void refuseUncreatable(const std::string& path) {
    std::error_code ec;
    const std::string end = destination(path);
    const fs::path p = pathOf(end);
    const fs::path folder = p.parent_path().empty() ? fs::path(".") : p.parent_path();
    int err = 0;
    if (!p.has_filename() || fs::is_directory(p, ec)) err = EISDIR;
    else if (!fs::exists(folder, ec))
        err = ENOENT;
    else if (!fs::is_directory(folder, ec))
        err = ENOTDIR;
    errno = err;
    if (err != 0) fail(systemError("cannot create", end == path ? path : path + " (a symbolic link to " + end + ")"));
}

namespace {

// The temporary name is the file's name and a suffix; a long name is cut
// short in it, so that the suffix cannot take it past the longest name a
// folder entry may have (255 characters on most file systems).
constexpr std::size_t kNameKept = 200;

std::string temporaryBeside(const std::string& path) {
    std::random_device rd;
    std::error_code ec;
    const fs::path p = pathOf(path);
    const std::string file = nameOf(p.filename());
    const std::string base = file.size() > kNameKept ? nameOf(p.parent_path() / pathOf(file.substr(0, kNameKept)))
                                                     : path;
    for (int attempt = 0; attempt < 100; ++attempt) {
        char suffix[32];
        std::snprintf(suffix, sizeof suffix, ".%08x.part", static_cast<unsigned>(rd()));
        std::string name = base + suffix;
        if (!fs::exists(fs::symlink_status(pathOf(name), ec))) return name;
    }
    errno = EEXIST;
    fail(systemError("cannot create", path));
}

}  // namespace

namespace {

// A name that leads to a device or a named pipe (/dev/null, /dev/stdout, a
// FIFO; NUL or CON on Windows) is written through: a file renamed onto it
// would replace the device.
bool writtenThrough(const std::string& path) {
#ifdef _WIN32
    if (windowsDeviceName(path)) return true;
#endif
    std::error_code ec;
    fs::file_status s = fs::status(pathOf(path), ec);
    return !ec && fs::exists(s) && !fs::is_regular_file(s) && !fs::is_directory(s);
}

// A file that may not be written is not replaced either: renaming a new file
// onto its name would go round the protection. Opening it for appending tests
// that and changes nothing.
void refuseWriteProtected(const std::string& target, const std::string& shown) {
    std::error_code ec;
    if (!fs::is_regular_file(pathOf(target), ec)) return;
    errno = 0;
    std::FILE* f = openFile(target, "ab");
    if (!f) fail(systemError("cannot create", shown));
    std::fclose(f);
}

}  // namespace

namespace {

// The new file takes the permission bits of the file it replaces and, for a
// run as root, its owner and group, as the file would keep them if it were
// rewritten in place. A file system that keeps no modes or owners (FAT)
// refuses these for every file alike, so a refusal is no reason to fail.
void takeModeOf(const std::string& target, const std::string& temp) {
#ifndef _WIN32
    struct stat st;
    if (stat(target.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return;
    if (geteuid() == 0) static_cast<void>(chown(temp.c_str(), st.st_uid, st.st_gid));
    static_cast<void>(chmod(temp.c_str(), st.st_mode & 07777));  // after chown, which clears set-id bits
#else
    static_cast<void>(target);
    static_cast<void>(temp);
#endif
}

// The file that a new file named path replaces or creates: path itself for a
// device or a FIFO, which is written through; for a symbolic link the name it
// leads to, so that the link stays. Refused where it can be no file.
std::string replacedFile(const std::string& path) {
    refuseUncreatable(path);
    return writtenThrough(path) ? path : destination(path);
}

}  // namespace

namespace {

const char* kindName(FileKind kind) {
    switch (kind) {
    case FileKind::Mcs:
        return "an MCS file";
    case FileKind::Svg:
        return "an SVG file";
    case FileKind::Html:
        return "an HTML page";
    case FileKind::Memory:
        break;
    }
    return "a memory file";
}

bool startsWithNoCase(const std::string& s, const char* prefix) {
    std::size_t i = 0;
    for (; prefix[i]; ++i)
        if (i >= s.size() || std::tolower(static_cast<unsigned char>(s[i])) != prefix[i]) return false;
    return true;
}

// True when a line of head begins as a record does: ":" and two hex digits.
bool holdsRecord(const std::string& head) {
    for (std::size_t at = 0; at < head.size(); at = head.find('\n', at) + 1) {
        if (head[at] == ':' && at + 2 < head.size() && std::isxdigit(static_cast<unsigned char>(head[at + 1])) &&
            std::isxdigit(static_cast<unsigned char>(head[at + 2])))
            return true;
        if (head.find('\n', at) == std::string::npos) break;
    }
    return false;
}

// The kind of a file whose first bytes are head (a UTF-8 byte-order mark
// skipped), or "" when head is empty; else what it is: "binary data" for
// NUL bytes, or "text (line 1: \"...\")".
std::string kindOf(std::string head, FileKind& kind, bool& known) {
    known = false;
    if (head.compare(0, 3, "\xEF\xBB\xBF") == 0) head.erase(0, 3);
    if (head.empty()) return std::string();
    known = true;
    const std::size_t lead = head.find_first_not_of(" \t\r\n");
    const std::string text = lead == std::string::npos ? std::string() : head.substr(lead);
    if (startsWithNoCase(text, "<svg") || (startsWithNoCase(text, "<?xml") && text.find("<svg") != std::string::npos))
        kind = FileKind::Svg;
    else if (startsWithNoCase(text, "<!doctype html") || startsWithNoCase(text, "<html"))
        kind = FileKind::Html;
    else if (holdsRecord(head))
        kind = FileKind::Mcs;
    else if (!text.empty() && (text[0] == '@' || text[0] == '/'))
        kind = FileKind::Memory;
    else
        known = false;
    if (known) return kindName(kind);
    if (head.find('\0') != std::string::npos) return "binary data";
    std::string line = head.substr(0, head.find_first_of("\r\n"));
    if (line.size() > 60) line = line.substr(0, 60) + "...";
    return "text (line 1: \"" + escapedText(line) + "\")";
}

}  // namespace

void refuseOtherKind(const std::string& path, FileKind kind) {
    const std::string target = destination(path);
    std::error_code ec;
    if (!fs::is_regular_file(pathOf(target), ec)) return;
    std::FILE* f = openFile(target, "rb");
    if (!f) return;  // the write that follows says why it cannot
    char buf[4096];
    const std::size_t n = std::fread(buf, 1, sizeof buf, f);
    std::fclose(f);
    FileKind found = kind;
    bool known = false;
    const std::string what = kindOf(std::string(buf, n), found, known);
    if (what.empty() || (known && found == kind)) return;
    fail(path + " is " + what + ", not " + kindName(kind) +
         ", and is not replaced: name another file or remove it first");
}

// Written through, the file is its own temporary file: temp_ == target_.
NewFile::NewFile(const std::string& path, FileKind kind)
    : path_(path),
      target_((refuseOtherKind(path, kind), replacedFile(path))),
      temp_(target_ == path && writtenThrough(path) ? path : temporaryBeside(target_)) {
    if (temp_ != target_) {
        refuseWriteProtected(target_, path_);
        removedIfInterrupted(temp_);  // before it exists, so that no moment leaves it behind
    }
    out_ = std::make_unique<TextOut>(temp_, path_,
                                     temp_ == target_ ? TextOut::Creation::Through : TextOut::Creation::Fresh);
    if (temp_ != target_) {
        removedIfInterrupted(temp_, out_->stream());
        takeModeOf(target_, temp_);
    }
}

NewFile::~NewFile() {
    if (!done_) {
        if (temp_ != target_) removedIfInterrupted(temp_);  // closed here, not by an interruption
        out_.reset();
        if (temp_ != target_) removeQuietly(temp_);
        removedIfInterrupted("");
    }
}

void NewFile::commit() {
    if (temp_ != target_) removedIfInterrupted(temp_);  // closed here, not by an interruption
    out_->close();
    if (temp_ != target_) {
        std::error_code ec;
        fs::rename(pathOf(temp_), pathOf(target_), ec);
        if (ec) fail("cannot create " + path_ + ": " + ec.message());
    }
    removedIfInterrupted("");
    done_ = true;
}
