// The sync word check: the bit-reversed sync word must not already stand in
// the data of the input image, where the boot loader would take it for the
// start of the boot image.
#include <cstdio>
#include <string>

#include "hex.h"
#include "mcs_record.h"
#include "stages.h"
#include "textfile.h"

namespace mcsboot {

namespace {

// The longest data field a count field can announce: its two characters are
// valued by char2int, which gives up to 33 for a character that is no digit.
constexpr std::size_t kLongestField = 2 * (33 * 16 + 33);
constexpr std::size_t kHead = 9 + kLongestField + 1;

void collectData(const std::string& inputMcs) {
    TextIn in(inputMcs);
    TextOut out("check_mcs.txt");
    char line[kHead + 1];
    while (std::size_t n = in.piece(line, kHead)) {
        bool whole = line[n - 1] == '\n';
        if (typeIs(line, n, '0', '0')) {
            std::size_t want = 2 * static_cast<std::size_t>(char2int(line[1]) * 16 + char2int(line[2]));
            std::size_t end = whole ? n - 1 : n;  // never the line end
            std::size_t have = end > 9 ? end - 9 : 0;
            out.write(line + 9, want < have ? want : have);
        }
        if (!whole) in.restOfLine([](const char*, std::size_t) {});
    }
    out.close();
}

// The sync word with the bit order of each byte reversed; only its complete
// byte pairs, and at most four bytes.
std::string swappedPattern(const std::string& sync) {
    std::string pattern;
    for (std::size_t k = 0; k < 4 && 2 * k + 1 < sync.size(); ++k) {
        pattern += static_cast<char>(bitswap(sync[2 * k + 1]));
        pattern += static_cast<char>(bitswap(sync[2 * k]));
    }
    return pattern;
}

}  // namespace

int checkMCS(const std::string& inputMcs, const std::string& sync) {
    collectData(inputMcs);
    const std::string pattern = swappedPattern(sync);
    {
        TextIn in("check_mcs.txt");
        std::size_t matched = 0;
        for (;;) {
            int c = in.get();
            if (in.eof()) break;
            if (pattern.empty()) continue;
            matched = (c == static_cast<unsigned char>(pattern[matched])) ? matched + 1 : 0;
            if (matched == pattern.size()) {
                say("Error: Instance of syncword found in input MCS file\n\r");
                matched = 0;
            }
        }
    }
    return std::remove("check_mcs.txt");
}

}  // namespace mcsboot
