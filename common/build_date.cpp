#include "build_date.h"

#include <cstring>

const char* buildDate() {
    static char date[16];
    if (date[0] == '\0') {
        // __DATE__ is "Mmm dd yyyy" with a blank in front of a one-digit day.
        const char* raw = __DATE__;
        char* p = date;
        for (const char* s = raw; *s; ++s)
            if (!(*s == ' ' && s[1] == ' ')) *p++ = *s;
        *p = '\0';
    }
    return date;
}
