// The sync word check: checkMCS on a fuzzed input MCS file with a fuzzed sync
// word (the part before "~~~~"; the default one without it). The warnings it
// prints are counted against a model of the search.
#include <cstdint>
#include <string>

#include "appended/sync_word.h"
#include "failure.h"
#include "mcsboot/stages.h"
#include "merge_model.h"
#include "support.h"
#include "text_in.h"

using namespace fuzz;

namespace {

std::size_t expectedWarnings(const std::string& mcs, const std::string& sync) {
    std::string digits;
    // The data of the sound data records, those behind the end-of-file record included.
    for (const std::string& line : splitLines(inputRead(mcs))) {
        const std::string body = line.back() == '\n' ? line.substr(0, line.size() - 1) : line;
        if (validRecord(body) && body[7] == '0' && body[8] == '0') digits += body.substr(9, body.size() - 11);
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
        // It refuses the input that the merge refuses (nothing to append).
        if (!modelMerge(mcs, "", Tool::Mcsboot).refused) broken(std::string("the sync word check failed: ") + f.what());
        require(readFile("in.mcs") == mcs, "the input MCS file was changed");
        return 0;
    }
    require(!modelMerge(mcs, "", Tool::Mcsboot).refused, "an input MCS file that the merge refuses was taken");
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
