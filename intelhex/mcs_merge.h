// The merge: copies an input MCS file into a new one and, where the input's
// end-of-file record stands, first appends the digits of a data stream file
// as 16-byte data records behind the highest address of the input's data.
#pragma once
#include <string>

// Which records the tool takes for extended address records. Where the data
// go does not depend on it (types 04 and 02 set the base in both tools); it
// decides whether a record of count 02 and type 01 ends the input (Type04)
// or is copied as an address record (Count02).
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
