#include "console.h"

#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include "paths.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

void consoleStart() {
#ifdef _WIN32
    _setmode(_fileno(stdout), _O_BINARY);
#endif
}
std::string consoleText(const char* p, std::size_t n) {
    std::string out;
    out.reserve(n + 8);
    for (std::size_t i = 0; i < n; ++i) {
        if (p[i] == '\n') out += '\r';
        out += p[i];
    }
    return out;
}

void say(const char* format, ...) {
    std::va_list args;
    va_start(args, format);
    std::va_list again;
    va_copy(again, args);
    int n = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    if (n > 0) {
        std::vector<char> text(static_cast<std::size_t>(n) + 1);
        std::vsnprintf(text.data(), text.size(), format, again);
        writeConsole(consoleText(text.data(), static_cast<std::size_t>(n)));
    }
    va_end(again);
}
