// Console output: printf-style, through the same text convention as files
// (a "\n" goes out as CR LF, a "\r" as a lone CR).
#pragma once

void say(const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;
void consoleStart();  // puts standard output in binary mode where that matters
