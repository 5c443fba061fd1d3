// The user data file: lines that begin with "#" are comments; every hex digit
// on the other lines is data, two digits a byte.
#include <cstdint>
#include <string>

#include "failure.h"
#include "hex.h"
#include "lines.h"
#include "mcs_merge.h"
#include "stages.h"
#include "swap_stream.h"
#include "textfile.h"

namespace mcsdata {

namespace {

bool isUserComment(const char* start, std::size_t) { return start[0] == '#'; }

}  // namespace

int erase_comments(const std::string& userData) {
    copyUncommented(userData, "program.txt", isUserComment);
    return 1;
}

void clean(const std::string& userData) {
    TextOut out("program2.txt");
    TextIn in("program.txt");
    std::uint64_t digits = 0;
    for (;;) {
        int c = in.get();
        if (in.eof()) break;
        if (isHexDigit(static_cast<unsigned char>(c))) {
            out.put(c);
            ++digits;
        }
    }
    if (digits % 2 != 0)
        fail(userData + ": the user data hold an odd number of hex digits (" + std::to_string(digits) +
             "): the last byte is incomplete");
    out.put('\n');
    out.close();
}

void swapprog() { swapPairs("program2.txt", "program3.txt"); }

void populateMCS(const std::string& inputMcs, const std::string& stream, const std::string& newMcs) {
    ::populateMCS(inputMcs, stream, newMcs, kMcsdataMerge);
}

}  // namespace mcsdata
