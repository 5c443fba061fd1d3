// The user data file: lines that begin with "#" are comments; every hex digit
// on the other lines is data, two digits a byte.
#include <cstdint>
#include <string>

#include "failure.h"
#include "hex.h"
#include "intelhex/mcs_merge.h"
#include "lines.h"
#include "mcsdata/stages.h"
#include "mcsdata/working_files.h"
#include "swap_stream.h"
#include "text_in.h"
#include "text_out.h"

namespace mcsdata {

namespace {

bool isUserComment(const char* start, std::size_t) { return start[0] == '#'; }

}  // namespace

int erase_comments(const std::string& userData) {
    copyUncommented(userData, kProgram, isUserComment);
    return 1;
}

void clean(const std::string& userData) {
    TextOut out(kProgram2);
    TextIn in(kProgram);
    std::uint64_t digits = 0;
    for (;;) {
        int c = in.get();
        if (in.eof()) break;
        if (isHEX(c)) {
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

void swapprog() { swapPairs(kProgram2, kProgram3); }

void populateMCS(const std::string& inputMcs, const std::string& stream, const std::string& newMcs) {
    ::populateMCS(inputMcs, stream, newMcs, kMcsdataMerge);
}

}  // namespace mcsdata
