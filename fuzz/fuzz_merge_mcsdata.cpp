// The merge with the mcsdata settings: a fuzzed input MCS file and a fuzzed
// data stream, parted by "~~~~" (see support.h for the repeat lines).
#include <cstdint>
#include <string>

#include "merge_model.h"
#include "support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string mcs, stream;
    fuzz::splitInput(data, size, mcs, stream);
    fuzz::runMergeCase(fuzz::expandRepeats(mcs, 1 << 19), fuzz::expandRepeats(stream, 1 << 19), fuzz::Tool::Mcsdata);
    return 0;
}
