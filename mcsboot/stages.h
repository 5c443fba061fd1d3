// The stages of mcsboot, in the order main runs them. Each opens by name the
// file it reads and the file it writes (working_files.h), and closes both
// before it returns.
#pragma once
#include <cstdint>
#include <string>

namespace mcsboot {

// Warns for every instance of the bit-reversed sync word in the data of the
// input MCS file's data records, collected in kCheckMcs. Returns the result
// of removing kCheckMcs.
int checkMCS(const std::string& inputMcs, const std::string& sync);

// The memory file without its comment lines, into kProgram.
int erase_comments_mem(const std::string& memFile);

// The most data digits that one block may hold: its length in bytes is
// counted from its digits in 32 bits, so a block of 2^31 bytes (2^32 digits)
// or more is refused rather than given a wrong length. A test passes a
// smaller limit to show the refusal without gigabytes of data.
constexpr std::uint64_t kBlockDigitsMax = 0xFFFFFFFFu;

// kProgram as the boot image stream, into kProgram2. kProgram holds the
// memory file's lines, so a refusal names the memory file: memFile, as the
// user gave it.
int reading_mem(const std::string& sync, const std::string& memFile, std::uint64_t blockDigitsMax = kBlockDigitsMax);

// kProgram2 with the bit order of every byte reversed, into kProgramSwapped.
void swapprog();

// kProgramSwapped cut into lines of 32 digits, into kProgramMcsFormat.
void format4MCS();

// The input MCS file with the lines of kProgramMcsFormat appended, into newMcs.
void populateMCS(const std::string& inputMcs, const std::string& newMcs);

}  // namespace mcsboot
