// The merge: copies an input MCS file into a new one and, where the input's
// end-of-file record stands, first appends the digits of a data stream file
// as 16-byte data records behind the highest address of the input's data.
#pragma once
#include <cstdint>
#include <string>

#include "intelhex/placement.h"
#include "writers/append_at.h"
#include "writers/mcs_lines.h"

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
    // The merge prints "Appended at" when it knows the start (mcsdata);
    // false where an earlier pass over the input has printed it (mcsboot's
    // sync check).
    bool saysAppendedAt;
    ArgumentOrder order;
};

extern const MergeSettings kMcsbootMerge;
extern const MergeSettings kMcsdataMerge;

// The input's data as the one placement rule (intelhex/placement.h) puts
// them, line by line as the merge reads the input: where the highest one
// ends, and the base the input leaves.
class InputPlace {
public:
    // Takes the line that in holds, which it refuses unless sound (McsLines::
    // require); true when it is the end-of-file record.
    bool take(McsLines& in, const MergeSettings& settings);
    // Takes the data records that follow at once (McsLines::takeDataRun),
    // copied to out when given; none where readers would put their data
    // apart, which take() refuses line by line.
    McsLines::DataRun takeRun(McsLines& in, TextOut* out);
    // Where the appended data start: as at asks, behind the highest input
    // data at a multiple of 16 without it. A start under the input's data,
    // and one from which bytes would pass FFFFFFFF, end it with a Failure.
    std::uint64_t start(const AppendAt& at, std::uint64_t bytes) const;
    const hexplace::Place& place() const { return place_; }

private:
    void dataRecord(const McsLines& in);
    void addressRecord(const McsLines& in, hexplace::Kind kind);
    std::uint64_t behind() const;

    hexplace::Place place_;
    std::uint64_t end_ = 0;  // end of the highest data record so far
    bool data_ = false;      // a data record with at least one byte was met
};

// Refuses an input MCS file without an end-of-file record.
[[noreturn]] void noEndOfFile(const std::string& inputMcs);

// Writes newMcs (replacing it only when complete) and prints
// "Completed MCS update". The appended data start where at asks
// (InputPlace::start), decided when the copy reaches the input's
// end-of-file record; bytes, the data that will be appended, are refused
// there when they would pass FFFFFFFF. Bad input, a start that at cannot
// have, or a failing file ends it with a Failure.
void populateMCS(const std::string& inputMcs, const std::string& stream, const std::string& newMcs,
                 const MergeSettings& settings, const AppendAt& at = AppendAt{}, std::uint64_t bytes = 0);
