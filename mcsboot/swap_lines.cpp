// The boot image stream with the bit order of every byte reversed, and cut
// into the 32-digit lines that become the appended records.
#include <cstring>

#include "mcs_merge.h"
#include "stages.h"
#include "swap_stream.h"
#include "textfile.h"

namespace mcsboot {

void swapprog() { swapPairs("program2.txt", "program_swapped.txt"); }

void format4MCS() {
    TextIn in("program_swapped.txt");
    TextOut out("program_mcs_format.txt");
    char line[33];
    for (;;) {
        std::size_t k = 0;
        bool last = false;
        while (k < 32) {
            int c = in.get();
            if (in.eof() || c == '\n') {
                last = true;
                break;
            }
            line[k++] = static_cast<char>(c);
        }
        if (last) std::memset(line + k, '0', 32 - k);
        line[32] = '\n';
        out.write(line, 33);
        if (last) break;
    }
    out.close();
}

void populateMCS(const std::string& inputMcs, const std::string& newMcs) {
    ::populateMCS(inputMcs, "program_mcs_format.txt", newMcs, kMcsbootMerge);
}

}  // namespace mcsboot
