// A model of the merge, written from what the new MCS file must hold, and
// the checks that every merge fuzz target makes on what the merge left.
#pragma once
#include <string>
#include <vector>

namespace fuzz {

enum class Tool { Mcsboot, Mcsdata };

struct MergeExpected {
    bool refused = false;
    std::vector<std::string> copied;    // input lines before the end-of-file record
    std::vector<std::string> appended;  // records the merge writes, with "\n"
    std::string endRecord;              // the input's end-of-file record line
    std::string text() const;           // the new MCS file as text
};

MergeExpected modelMerge(const std::string& mcsRaw, const std::string& streamRaw, Tool tool);

// Runs the merge of the tool on the fixture files in the workspace and checks
// every invariant: refused or not as the model says, a refused run leaves the
// earlier new MCS file as it was and prints nothing; a completed one wrote
// exactly the modelled file, whose lines are copied input lines or valid
// records, whose appended bytes a reader finds contiguous from the first
// multiple of 16 behind the input's highest data byte, and printed the
// completion line once; no other file is left.
void runMergeCase(const std::string& mcs, const std::string& stream, Tool tool);

}  // namespace fuzz
