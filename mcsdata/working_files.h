// The working files of mcsdata: fixed names in the current folder, each
// written by one stage and read by the next. Every stage, main, the tests and
// the fuzz targets name them through these constants.
#pragma once
#include <string>
#include <vector>

namespace mcsdata {

inline constexpr char kProgram[] = "program.txt";    // erase_comments: the user data file without comments
inline constexpr char kProgram2[] = "program2.txt";  // clean: the data digits on one line
inline constexpr char kProgram3[] = "program3.txt";  // swapprog (swap mode only): every byte bit-reversed

// The working files of a run, in the order main removes them (the reverse of
// their creation); with -debug none is removed. In no-swap mode kProgram3 is
// neither written nor removed.
inline const std::vector<std::string> kRemovedSwap = {kProgram3, kProgram2, kProgram};
inline const std::vector<std::string> kRemovedNoswap = {kProgram2, kProgram};

}  // namespace mcsdata
