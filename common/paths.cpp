/*
 * Names stay UTF-8 strings until a system call needs them. On Windows they are converted to wide
 * characters right at that call, elsewhere their bytes go through unchanged. One of two sets of
 * the same functions is compiled in, and the code after them is shared and reaches the file system
 * through pathOf. The later functions sort names by kind, spot Windows device names and make text
 * fit to print. No state is kept between calls.
 */
#include "paths.h"

#include <cctype>
#include <system_error>

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#define NOGDI
#include <windows.h>

#include <shellapi.h>  // after windows.h, which it needs
#endif

namespace fs = std::filesystem;

#ifdef _WIN32

// Converts in two passes, the first only to learn the size. The explicit length keeps a terminator
// out of the count; the system call rejects a length of 0, hence the early return.
std::wstring wideOf(const std::string& utf8) {
    if (utf8.empty()) return std::wstring();
    int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring w(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), &w[0], n);
    return w;
}

// The inverse of wideOf, with the same two passes. For CP_UTF8 the last two arguments must be
// null, or the call fails.
std::string utf8Of(const std::wstring& wide) {
    if (wide.empty()) return std::string();
    int n = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
    std::string s(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), &s[0], n, nullptr, nullptr);
    return s;
}

fs::path pathOf(const std::string& name) { return fs::path(wideOf(name)); }
std::string nameOf(const fs::path& path) { return utf8Of(path.wstring()); }

std::FILE* openFile(const std::string& name, const char* mode) {
    return _wfopen(wideOf(name).c_str(), wideOf(mode).c_str());
}

int removeFile(const std::string& name) { return _wremove(wideOf(name).c_str()); }

std::vector<std::string> commandLine(int argc, char** argv) {
    int n = 0;
    // Parses the wide command line afresh, since argv has passed through the ANSI code page and
    // may have lost characters. argv serves only when this fails.
    LPWSTR* w = CommandLineToArgvW(GetCommandLineW(), &n);
    std::vector<std::string> args;
    if (!w) {
        for (int i = 0; i < argc; ++i) args.emplace_back(argv[i]);
        return args;
    }
    for (int i = 0; i < n; ++i) args.push_back(utf8Of(w[i]));
    // The array and its strings are one block, so a single call frees them, after the copies are
    // made.
    LocalFree(w);
    return args;
}

// Compares spelling only, without asking the file system: "a/B" equals "A\b", but a relative and
// an absolute name of one file differ.
bool sameName(const fs::path& a, const fs::path& b) {
    std::wstring x = a.wstring(), y = b.wstring();
    if (x.size() != y.size()) return false;
    // Upper case as the file system folds names, whole strings at once.
    CharUpperBuffW(&x[0], static_cast<DWORD>(x.size()));
    CharUpperBuffW(&y[0], static_cast<DWORD>(y.size()));
    for (auto& c : x)
        if (c == L'/') c = L'\\';
    for (auto& c : y)
        if (c == L'/') c = L'\\';
    return x == y;
}

#else

fs::path pathOf(const std::string& name) { return fs::path(name); }
std::string nameOf(const fs::path& path) { return path.string(); }

std::FILE* openFile(const std::string& name, const char* mode) { return std::fopen(name.c_str(), mode); }

int removeFile(const std::string& name) { return std::remove(name.c_str()); }

std::vector<std::string> commandLine(int argc, char** argv) { return std::vector<std::string>(argv, argv + argc); }

bool sameName(const fs::path& a, const fs::path& b) { return a == b; }

#endif

// Follows symbolic links, so a link to a FIFO counts as a pipe. Missing names and directories come
// out as Other, which Inputs neither refuses nor copies.
InputKind inputKind(const std::string& name) {
    std::error_code ec;
    fs::file_status s = fs::status(pathOf(name), ec);
    if (ec) return InputKind::Other;
    switch (s.type()) {
    case fs::file_type::regular:
        return InputKind::File;
    case fs::file_type::fifo:
        return InputKind::Pipe;
    case fs::file_type::character:
    case fs::file_type::block:
    case fs::file_type::socket:
        return InputKind::Device;
    default:
        return InputKind::Other;
    }
}

// Looks at the name itself, not through a link: a symbolic link is removed and its target stays.
// Directories are left alone, since remove would delete an empty one. Failure is not reported.
void detachName(const std::string& name) {
    std::error_code ec;
    fs::file_status s = fs::symlink_status(pathOf(name), ec);
    if (ec || !fs::exists(s) || fs::is_directory(s)) return;
    fs::remove(pathOf(name), ec);
}

void writeConsole(const std::string& text, std::FILE* stream) {
#ifdef _WIN32
    HANDLE h = GetStdHandle(stream == stderr ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE);
    DWORD mode = 0;
    // GetConsoleMode succeeds only for a real console; redirected output gets the UTF-8 bytes
    // below.
    if (h != INVALID_HANDLE_VALUE && GetConsoleMode(h, &mode)) {
        // WriteConsoleW bypasses the stream's buffer, so text printed earlier must go out first to
        // keep its order.
        std::fflush(stream);
        std::wstring w = wideOf(text);
        DWORD done = 0;
        if (WriteConsoleW(h, w.data(), static_cast<DWORD>(w.size()), &done, nullptr)) return;
    }
#endif
    std::fwrite(text.data(), 1, text.size(), stream);
}

// Judges the text alone, on every platform: "dir/nul.tar.gz" gives "NUL".
std::string windowsDevice(const std::string& name) {
    std::string base = nameOf(pathOf(name).filename());
    std::size_t dot = base.find('.');
    if (dot != std::string::npos) base.resize(dot);
    while (!base.empty() && (base.back() == ' ' || base.back() == ':')) base.pop_back();
    for (char& c : base) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    static const char* const kNames[] = {"NUL", "CON", "PRN", "AUX", "CONIN$", "CONOUT$"};
    for (const char* n : kNames)
        if (base == n) return base;
    // The size test comes first so that base[3] exists; "COM10" is no device here.
    const bool numbered = base.size() == 4 && (base.compare(0, 3, "COM") == 0 || base.compare(0, 3, "LPT") == 0) &&
                          base[3] >= '1' && base[3] <= '9';
    return numbered ? base : std::string();
}

bool windowsDeviceName(const std::string& name) { return !windowsDevice(name).empty(); }

// The length of the UTF-8 sequence that starts at s[i], or 0 when the bytes
// there are no valid UTF-8 (a stray continuation byte, a sequence cut short,
// an overlong form, a surrogate, a code point past 10FFFF).
std::size_t utf8Length(const std::string& s, std::size_t i) {
    const auto at = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char c = at(i);
    std::size_t n = 0;
    unsigned char lo = 0x80, hi = 0xBF;  // the allowed range of the second byte
    // 80 to C1 leave n at 0: continuation bytes, and leads that could only start overlong forms.
    if (c >= 0xC2 && c <= 0xDF) n = 2;
    else if (c >= 0xE0 && c <= 0xEF) {
        n = 3;
        if (c == 0xE0) lo = 0xA0;
        if (c == 0xED) hi = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        n = 4;
        if (c == 0xF0) lo = 0x90;
        if (c == 0xF4) hi = 0x8F;
    }
    // Must precede the reads of the following bytes, which could otherwise pass the end.
    if (n == 0 || i + n > s.size()) return 0;
    if (at(i + 1) < lo || at(i + 1) > hi) return 0;
    for (std::size_t k = 2; k < n; ++k)
        if (at(i + k) < 0x80 || at(i + k) > 0xBF) return 0;
    return n;
}

namespace {

// U+0080 to U+009F at s[i]: C1 controls, of which a terminal takes U+009B as
// the start of a command.
bool c1Control(const std::string& s, std::size_t i) {
    // A second byte below 80 passes too, with the same outcome: utf8Length would reject it, and C2
    // is escaped either way.
    return static_cast<unsigned char>(s[i]) == 0xC2 && i + 1 < s.size() && static_cast<unsigned char>(s[i + 1]) < 0xA0;
}

}  // namespace

// Escapes byte by byte what is not printable: C3 A9 is kept, 1B becomes \x1B, and C2 9B becomes
// \xC2\x9B. Backslashes stay single, so the result cannot be reliably turned back.
std::string escapedText(const std::string& s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        if (c == '\n' || c == '\r' || c == '\t') {
            out += c == '\n' ? "\\n" : c == '\r' ? "\\r" : "\\t";
        } else if (c >= 0x20 && c < 0x7F) {
            out += static_cast<char>(c);
        } else if (std::size_t n = c >= 0x80 && !c1Control(s, i) ? utf8Length(s, i) : 0) {
            out.append(s, i, n);
            // The loop's own ++i adds the last step.
            i += n - 1;
        } else {
            char esc[8];
            std::snprintf(esc, sizeof esc, "\\x%02X", c);
            out += esc;
        }
    }
    return out;
}
