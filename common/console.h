// Console output: printf-style, through the same text convention as files
// (a "\n" goes out as CR LF, a "\r" as a lone CR).
#pragma once
#include <cstddef>
#include <string>

// p[0..n) as it goes to the console: every "\n" as CR LF.
std::string consoleText(const char* p, std::size_t n);

void say(const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;
void consoleStart();  // puts standard output in binary mode where that matters
