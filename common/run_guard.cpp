#include "run_guard.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "console.h"
#include "failure.h"
#include "files.h"
#include "paths.h"

bool inputsOpen(const std::vector<std::string>& inputs) {
    bool all = true;
    for (const std::string& in : inputs)
        if (!canOpenForReading(in)) {
            say("File output error - cannot open %s", escapedText(in).c_str());
            all = false;
        }
    return all;
}

int consoleDone(int status) {
    // Buffered output may fail only when flushed; ferror also catches a write that failed earlier.
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) return 1;
    return status;
}

void guardFiles(const std::vector<std::string>& inputs, const std::string& output,
                const std::vector<std::string>& workingFiles) {
    // The third argument forgotten: an option stands where the name belongs.
    for (const char* o : {"-noswap", "-debug"})
        if (output == o)
            fail("the new MCS file " + output + " is the name of an option: name the new MCS file before the options" +
                 " (a file named " + output + " is given as ./" + output + ")");
    std::vector<std::string> args = inputs;
    args.push_back(output);
    refuseDeviceNames(args);
    for (const std::string& in : inputs)
        if (sameFile(in, output))
            fail("the new MCS file " + output + " is the input file " + in + "; name another new MCS file");
    const std::string overwritten = " of this run, which it overwrites and removes; rename it or run in another folder";
    for (const std::string& arg : args)
        for (const std::string& w : workingFiles) {
            if (sameFile(arg, w)) fail(arg + " is the working file " + w + overwritten);
            // Refused on every file system: whether a folder ignores case
            // cannot be told from names that are not there yet.
            if (sameButForCase(arg, w))
                fail(arg + ": on a file system that ignores letter case it is the working file " + w + overwritten);
        }
    refuseUncreatable(output);
    refuseOtherKind(output, FileKind::Mcs);
}

namespace {

namespace fs = std::filesystem;

// A byte that a run writes into a working file. Hex text streams: hex digits,
// the blanks of a block length not yet filled in, line ends. The copy of an
// input also what the memory file and user data file readers let stand on a
// line that is no comment: blanks, tabs, punctuation, other UTF-8 text; no
// letter but the hex digits and no other control character.
bool leftoverByte(unsigned char c, bool copy) {
    const bool hex = (c >= '0' && c <= '9') || ((c | 0x20) >= 'a' && (c | 0x20) <= 'f');
    if (hex || c == ' ' || c == '\r' || c == '\n') return true;
    if (!copy) return false;
    const bool letter = (c | 0x20) >= 'a' && (c | 0x20) <= 'z';
    return c == '\t' || (c >= 0x20 && c != 0x7F && !letter);
}

constexpr std::size_t kShown = 60;  // characters of a line in the message

// "line N: \"TEXT\"" for the first line of the file at name with a byte that
// no run writes there; "" when there is none.
std::string foreignLine(const std::string& name, bool copy) {
    std::FILE* f = openFile(name, "rb");
    if (!f) fail(systemError("cannot read", name));
    char buf[1 << 16];
    std::uint64_t line = 1;
    std::string text;  // the current line, without its line end, as far as it is shown
    bool found = false, done = false;
    for (std::size_t n; !done && (n = std::fread(buf, 1, sizeof buf, f)) > 0;) {
        for (std::size_t i = 0; i < n && !done; ++i) {
            const unsigned char c = static_cast<unsigned char>(buf[i]);
            if (c == '\n' && found) {
                done = true;
            } else if (c == '\n') {
                ++line;
                text.clear();
            } else {
                found = found || !leftoverByte(c, copy);
                if (c != '\r' && text.size() <= kShown) text += static_cast<char>(c);
                done = found && text.size() > kShown;
            }
        }
    }
    const bool failed = std::ferror(f) != 0;
    std::fclose(f);
    if (failed) fail(systemError("cannot read", name));
    if (!found) return std::string();
    if (text.size() > kShown) text = text.substr(0, kShown) + "...";
    return "line " + std::to_string(line) + ": \"" + escapedText(text) + "\"";
}

// What stands under name when it is no leftover: "line 1: \"notes\"", "a
// folder"; "" for nothing there or a leftover. A symbolic link is judged by
// the file it leads to; one that leads to no file (nowhere, a device) is
// replaced, as the run removes the link and writes nothing through it.
std::string foreignKind(const std::string& name, bool copy) {
    std::error_code ec;
    const fs::path p = pathOf(name);
    const bool link = fs::is_symlink(fs::symlink_status(p, ec));
    const fs::file_status s = fs::status(p, ec);
    if (!fs::exists(s)) return std::string();
    if (fs::is_regular_file(s)) return foreignLine(name, copy);
    if (link) return std::string();
    if (fs::is_directory(s)) return "a folder";
    return fs::is_fifo(s) ? "a named pipe" : "a device";
}

}  // namespace

void refuseForeignFiles(const std::vector<std::string>& workingFiles, const std::string& copy, const char* tool) {
    for (const std::string& w : workingFiles) {
        const std::string kind = foreignKind(w, w == copy);
        if (!kind.empty())
            fail(w + " in this folder is not a working file of " + tool + " (" + kind + "); a run writes and removes " +
                 w + ": rename it or run in another folder");
    }
}

void refuseDeviceNames(const std::vector<std::string>& names) {
#ifdef _WIN32
    for (const std::string& n : names) {
        const std::string device = windowsDevice(n);
        if (!device.empty())
            fail(n + " names the Windows device " + device +
                 " (in every folder, with any extension), not a file: name another file");
    }
#else
    static_cast<void>(names);
#endif
}

void removeAll(const std::vector<std::string>& files) {
    for (const std::string& f : files) removeQuietly(f);
}

int reportFailure(const std::string& what) {
    say("ERROR: %s\n", escapedText(what).c_str());
    return 1;
}
