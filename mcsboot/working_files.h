// The working files of mcsboot: fixed names in the current folder, each
// written by one stage and read by the next. Every stage, main, the tests and
// the fuzz targets name them through these constants.
#pragma once
#include <string>
#include <vector>

namespace mcsboot {

inline constexpr char kCheckMcs[] = "check_mcs.txt";  // checkMCS: the input's data digits
inline constexpr char kProgram[] = "program.txt";     // erase_comments_mem: the memory file without comments
inline constexpr char kProgram2[] = "program2.txt";   // reading_mem: the boot image stream
inline constexpr char kProgramSwapped[] = "program_swapped.txt";       // swapprog: the stream, every byte bit-reversed
inline constexpr char kProgramMcsFormat[] = "program_mcs_format.txt";  // format4MCS: the 32-digit lines

// Removed by main at the end of a run, in this order. checkMCS removes
// kCheckMcs itself before it returns.
inline const std::vector<std::string> kRemovedByMain = {kProgram, kProgram2, kProgramMcsFormat, kProgramSwapped};

// Every working file of a run: none may be named on the command line, and a
// run that fails removes them all.
inline const std::vector<std::string> kWorkingFiles = {kProgram, kProgram2, kProgramMcsFormat, kProgramSwapped,
                                                       kCheckMcs};

}  // namespace mcsboot
