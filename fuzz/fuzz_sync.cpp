// The sync word check: checkMCS on a fuzzed input MCS file with a fuzzed sync
// word (the part before "~~~~"; the default one without it). The warnings it
// prints are counted against a model of the search.
#include <cstdint>
#include <string>

#include "appended/sync_word.h"
#include "failure.h"
#include "mcsboot/stages.h"
#include "support.h"
#include "text_in.h"

using namespace fuzz;

namespace {

int charValue(char c) {
    int v = hexValue(c);
    return v < 0 ? 33 : v;
}

std::size_t expectedWarnings(const std::string& mcs, const std::string& sync) {
    std::string digits;
    for (const std::string& line : splitLines(inputRead(mcs))) {
        if (!(line.size() > 8 && line[7] == '0' && line[8] == '0')) continue;
        std::size_t want = 2 * static_cast<std::size_t>(charValue(line[1]) * 16 + charValue(line[2]));
        std::size_t end = line.back() == '\n' ? line.size() - 1 : line.size();
        std::size_t have = end > 9 ? end - 9 : 0;
        digits += line.substr(9, want < have ? want : have);
    }
    std::string pattern;
    for (std::size_t k = 0; k < 4 && 2 * k + 1 < sync.size(); ++k) {
        pattern += bitswapChar(sync[2 * k + 1]);
        pattern += bitswapChar(sync[2 * k]);
    }
    std::size_t warnings = 0, matched = 0;
    if (pattern.empty()) return 0;
    for (char c : digits) {
        matched = c == pattern[matched] ? matched + 1 : 0;
        if (matched == pattern.size()) {
            ++warnings;
            matched = 0;
        }
    }
    return warnings;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string first, second;
    splitInput(data, size, first, second);
    const bool ownSync = second.size() + 4 + first.size() == size;
    const std::string sync = ownSync ? first.substr(0, 64) : appended::kDefaultSync;
    const std::string mcs = expandRepeats(ownSync ? second : first, 1 << 19);

    freshWorkspace();
    writeFile("in.mcs", mcs);
    readAsInput("in.mcs", "in.mcs");
    fuzz::consoleStart();
    int removed = -1;
    try {
        removed = mcsboot::checkMCS("in.mcs", sync);
    } catch (const Failure& f) {
        if (!textRefused(mcs)) broken(std::string("the sync word check failed: ") + f.what());
        require(readFile("in.mcs") == mcs, "the input MCS file was changed");
        return 0;
    }
    require(!textRefused(mcs), "an input MCS file that is no text was read");
    const std::string console = consoleText();
    const std::string warning = "Error: Instance of syncword found in input MCS file\r\n\r";
    std::size_t count = 0;
    for (std::size_t at = console.find(warning); at != std::string::npos; at = console.find(warning, at + 1)) ++count;
    require(console.size() == count * warning.size(), "the sync word check printed something else: " + console);
    require(count == expectedWarnings(mcs, sync),
            "warnings: " + std::to_string(count) + ", expected " + std::to_string(expectedWarnings(mcs, sync)));
    require(removed == 0, "checkMCS did not report its working file removed");
    require(readFile("in.mcs") == mcs, "the input MCS file was changed");
    requireOnly({"in.mcs"}, "sync word check");
    return 0;
}
