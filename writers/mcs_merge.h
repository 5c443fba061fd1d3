// The merge: copies an input MCS file into a new one and, where the input's
// end-of-file record stands, first appends the digits of a data stream file
// as 16-byte data records behind the highest address of the input's data.
#pragma once
#include <cstdint>
#include <string>

#include "writers/append_at.h"

struct MergeSettings {
    // A type 01 line of byte count 02 is refused instead of ending the
    // input (mcsboot, whose reading took it for an address record: every
    // reader ends the file there, so nothing appended behind it is read).
    bool refuseEndOfFileCount02;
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
// "Completed MCS update". The appended data start where at asks
// (writers/append_at.h, appendStart). Bad input, a start that at cannot
// have, or a failing file ends it with a Failure.
void populateMCS(const std::string& inputMcs, const std::string& stream, const std::string& newMcs,
                 const MergeSettings& settings, const AppendAt& at = AppendAt{});

// Where populateMCS would start appending bytes bytes behind inputMcs, which
// is read as populateMCS reads it, up to its end-of-file record: so that a
// run refuses what at asks, or an input without an end-of-file record, before
// it writes anything.
std::uint64_t appendedStart(const std::string& inputMcs, const MergeSettings& settings, const AppendAt& at,
                            std::uint64_t bytes);
