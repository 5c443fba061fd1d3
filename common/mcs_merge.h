// The merge: copies an input MCS file into a new one and, where the input's
// end-of-file record stands, first appends the digits of a data stream file
// as 16-byte data records at the next free PROM addresses.
#pragma once
#include <string>

enum class ExtendedAddressTest {
    Count02,  // count field "02": extended linear and extended segment records
    Type04,   // type field "04": extended linear address records only
};

struct MergeSettings {
    ExtendedAddressTest extendedTest;
    // true: every line of the stream is one group of 32 digits and its line
    // end. false: the stream is one line cut into groups of 32 digits, and
    // its line end ends the data.
    bool oneGroupPerLine;
    // The digits after the last full group go into one shorter record
    // instead of being left out.
    bool shortLastRecord;
};

extern const MergeSettings kMcsbootMerge;
extern const MergeSettings kMcsdataMerge;

// Writes newMcs (replacing it only when complete) and prints
// "Completed MCS update". Bad input or a failing file ends it with a Failure.
void populateMCS(const std::string& inputMcs, const std::string& stream, const std::string& newMcs,
                 const MergeSettings& settings);
