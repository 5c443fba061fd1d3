// The boot image stream with the bit order of every byte reversed, and cut
// into the 32-digit lines that become the appended records.
#include <cstring>

#include "appended/boot_stream.h"
#include "mcsboot/stages.h"
#include "mcsboot/working_files.h"
#include "text_in.h"
#include "text_out.h"
#include "writers/mcs_merge.h"
#include "writers/swap_stream.h"

namespace mcsboot {

void swapprog() { swapPairs(kProgram2, kProgramSwapped); }

void format4MCS() {
    TextIn in(kProgramSwapped);
    TextOut out(kProgramMcsFormat);
    constexpr std::size_t kDigits = 2 * appended::kRecordBytes;  // of one record
    char line[kDigits + 1];
    for (;;) {
        std::size_t k = 0;
        bool last = false;
        while (k < kDigits) {
            int c = in.get();
            if (in.eof() || c == '\n') {
                last = true;
                break;
            }
            line[k++] = static_cast<char>(c);
        }
        // The stream's digits end k digits into this record: the padding fills it up.
        if (last) std::memset(line + k, '0', static_cast<std::size_t>(appended::paddingDigits(k)));
        line[kDigits] = '\n';
        out.write(line, kDigits + 1);
        if (last) break;
    }
    out.close();
}

void populateMCS(const std::string& inputMcs, const std::string& newMcs, const AppendAt& at, std::uint64_t bytes) {
    ::populateMCS(inputMcs, kProgramMcsFormat, newMcs, kMcsbootMerge, at, bytes);
}

}  // namespace mcsboot
