/*
 * Gives the fuzz targets a scratch folder and a second, independent reading of the text and Intel
 * HEX rules, against which the output of the stages is compared. freshWorkspace() has to run
 * first: it changes the current folder, to which the relative names given to the file helpers
 * refer, and sets the path that consoleStart() opens. The text functions work on whole strings in
 * memory: textRefused() joins the three grounds for refusal, and inputRead() gives what is left to
 * read. Failed checks end in broken(), which does not return.
 */
#include "support.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace fuzz {

namespace {

// Empty until the first freshWorkspace() has made the folder, which is how later calls know to
// empty it only.
std::string base;     // private folder of this process
std::string console;  // where standard output goes

// Runs at exit, where an exception would terminate the process, hence the error_code form.
void removeBase() {
    std::error_code ec;
    if (!base.empty()) fs::remove_all(base, ec);
}

}  // namespace

void freshWorkspace() {
    if (base.empty()) {
        // A memory file system where there is one: the targets make and remove
        // several files for every input.
        std::error_code ec;
        std::string root = fs::is_directory("/dev/shm", ec) ? "/dev/shm" : fs::temp_directory_path().string();
        std::string templ = root + "/mcs-fuzz-XXXXXX";
        // mkdtemp() replaces the X's in place, so it needs the string's own writable buffer.
        if (!mkdtemp(templ.data())) broken("cannot make the private folder in " + root);
        base = templ;
        fs::create_directory(base + "/work");
        // Beside the work folder, not in it, so that emptying the workspace and requireOnly()
        // leave the capture alone.
        console = base + "/console.txt";
        fs::current_path(base + "/work");
        std::atexit(removeBase);
    }
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(".")) fs::remove_all(e.path(), ec);
    if (ec) broken("cannot empty the private folder: " + ec.message());
}

void writeFile(const std::string& name, const std::string& bytes) {
    std::ofstream out(name, std::ios::binary | std::ios::trunc);
    out << bytes;
    // Closing flushes the buffer, so a write that fails only then still shows in the check below.
    out.close();
    if (!out) broken("cannot write the fixture " + name);
}

std::string readFile(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

bool exists(const std::string& name) {
    std::error_code ec;
    // symlink_status() does not follow links: a link whose target is gone counts as existing.
    return fs::exists(fs::symlink_status(name, ec));
}

void consoleStart() {
    std::fflush(stdout);
    // Opening with "wb" truncates the file, so each start drops the earlier output, and CR and LF
    // arrive unchanged.
    if (!std::freopen(console.c_str(), "wb", stdout)) broken("cannot capture the console");
}

std::string consoleText() {
    // The file is read through a second handle, which sees only what has left stdio's buffer.
    std::fflush(stdout);
    return readFile(console);
}

void broken(const std::string& what) {
    std::fprintf(stderr, "\n*** broken invariant: %s\n", what.c_str());
    std::fflush(stderr);
    // abort() skips the atexit handlers, so the private folder stays behind after a broken
    // invariant.
    std::abort();
}

void requireOnly(const std::vector<std::string>& allowed, const std::string& when) {
    for (const auto& e : fs::directory_iterator(".")) {
        std::string name = e.path().filename().string();
        bool ok = false;
        for (const std::string& a : allowed) ok = ok || a == name;
        require(ok, when + ": unexpected file left in the folder: " + name);
    }
}

std::string textRead(const std::string& raw) {
    std::string text;
    for (char c : raw) {
        if (c == 26) break;
        if (c != '\r') text += c;
    }
    return text;
}

std::string inputRead(const std::string& raw) {
    return textRead(raw.compare(0, 3, "\xEF\xBB\xBF") == 0 ? raw.substr(3) : raw);
}

bool loneCrIn(const std::string& raw) {
    const std::string text = raw.substr(0, raw.find('\x1a'));
    // Stops one short of the end, so a CR as the last byte, or right before the Ctrl-Z, is not
    // lone: "a\rb" gives true, "a\r" false.
    for (std::size_t i = 0; i + 1 < text.size(); ++i)
        if (text[i] == '\r' && text[i + 1] != '\n') return true;
    return false;
}

bool recordShaped(const std::string& body) {
    if (body.size() < 11 || body[0] != ':') return false;
    for (std::size_t i = 1; i < body.size(); ++i)
        if (hexValue(body[i]) < 0) return false;
    // The 11 are the colon and the digits of count, offset, type and checksum; a count of 10 hex
    // asks for 11 + 32 = 43 characters. Type and checksum are not looked at, unlike in
    // validRecord().
    return body.size() == 11 + 2 * static_cast<std::size_t>(hexValue(body[1]) * 16 + hexValue(body[2]));
}

bool ctrlZRefused(const std::string& raw) {
    const std::size_t z = raw.find('\x1a');
    if (z == std::string::npos) return false;
    return raw.find_first_not_of(std::string(" \t\r\n\x1a"), z) != std::string::npos;
}

bool textRefused(const std::string& raw) { return startRefused(raw) || loneCrIn(raw) || ctrlZRefused(raw); }

bool startRefused(const std::string& raw) {
    const std::size_t load = 1 << 18;
    std::string first = raw.substr(0, load);
    bool whole = raw.size() < load;
    std::size_t z = first.find('\x1a');
    if (z != std::string::npos) {
        first.resize(z);
        whole = true;
    }
    if (first.compare(0, 2, "\xFF\xFE") == 0 || first.compare(0, 2, "\xFE\xFF") == 0) return true;
    if (first.find('\0') != std::string::npos) return true;
    // The last byte is left out when it is a CR that ends the text, or when the load was full, as
    // its LF may come next. "a\rb" is refused (CR at 1, looked 3), "ab\r" is not (CR at 2, looked
    // 2).
    const std::size_t looked = first.empty() ? 0 : whole && first.back() != '\r' ? first.size() : first.size() - 1;
    return first.find('\r') < looked && first.find('\n') == std::string::npos;
}

std::string textWrite(const std::string& text) {
    std::string raw;
    for (char c : text) {
        if (c == '\n') raw += '\r';
        raw += c;
    }
    return raw;
}

// No line is ever empty, so callers may use back() and line[0] unchecked; a final "\n" starts no
// further line.
std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t nl = text.find('\n', start);
        std::size_t end = nl == std::string::npos ? text.size() : nl + 1;
        lines.push_back(text.substr(start, end - start));
        start = end;
    }
    return lines;
}

void splitInput(const std::uint8_t* data, std::size_t size, std::string& first, std::string& second) {
    std::string all(reinterpret_cast<const char*>(data), size);
    std::size_t at = all.find("~~~~");
    if (at == std::string::npos) {
        first = all;
        second.clear();
    } else {
        first = all.substr(0, at);
        second = all.substr(at + 4);
    }
}

std::string expandRepeats(const std::string& text, std::size_t limit) {
    std::string out;
    std::string previous;
    for (const std::string& line : splitLines(text)) {
        std::string body = line.back() == '\n' ? line.substr(0, line.size() - 1) : line;
        if (!body.empty() && body.back() == '\r') body.pop_back();
        // At most five digits, so the count stays within 99999.
        bool repeat = body.size() >= 2 && body.size() <= 6 && body[0] == '*' &&
                      body.find_first_not_of("0123456789", 1) == std::string::npos;
        // previous remains the line itself after a repeat, so "X", "*2", "*3" give six X lines. A
        // repeat line with nothing before it is kept as ordinary text.
        if (repeat && !previous.empty()) {
            std::string copy = previous.back() == '\n' ? previous : previous + "\n";
            for (long n = std::atol(body.c_str() + 1); n > 0 && out.size() < limit; --n) out += copy;
        } else {
            out += line;
            previous = line;
        }
        if (out.size() >= limit) break;
    }
    // The last copy may overshoot the limit; the cut can fall inside a line.
    if (out.size() > limit) out.resize(limit);
    return out;
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

char bitswapChar(char c) {
    int v = hexValue(c);
    if (v < 0) return '!';
    // Bits 0 and 3 change places, as do 1 and 2: B (1011) becomes D (1101).
    int r = ((v & 1) << 3) | ((v & 2) << 1) | ((v & 4) >> 1) | ((v & 8) >> 3);
    return "0123456789ABCDEF"[r];
}

std::string hex2(unsigned v) {
    char s[8];
    std::snprintf(s, sizeof s, "%02X", v & 0xFFu);
    return s;
}

std::string hex4(unsigned v) {
    char s[8];
    std::snprintf(s, sizeof s, "%04X", v & 0xFFFFu);
    return s;
}

bool validRecord(const std::string& line) {
    if (line.size() < 11 || line[0] != ':' || (line.size() - 1) % 2 != 0) return false;
    std::vector<unsigned> bytes;
    for (std::size_t i = 1; i + 1 < line.size(); i += 2) {
        int h = hexValue(line[i]), l = hexValue(line[i + 1]);
        if (h < 0 || l < 0) return false;
        bytes.push_back(static_cast<unsigned>(16 * h + l));
    }
    // Five bytes surround the data: count, two of offset, type and checksum.
    if (bytes.size() != bytes[0] + 5u) return false;
    if (bytes[3] > 5) return false;
    unsigned sum = 0;
    for (unsigned b : bytes) sum += b;
    // The checksum brings the sum of all bytes to a multiple of 256: in ":00000001FF", 01 + FF =
    // 256.
    return sum % 256 == 0;
}

}  // namespace fuzz
