// The stages of mcsboot, in the order main runs them. Each opens by name the
// file it reads and the file it writes, and closes both before it returns.
#pragma once
#include <cstdint>
#include <string>

namespace mcsboot {

// Warns for every instance of the bit-reversed sync word in the data of the
// input MCS file's data records. Returns the result of removing its working file.
int checkMCS(const std::string& inputMcs, const std::string& sync);

// The memory file without its comment lines, into "program.txt".
int erase_comments_mem(const std::string& memFile);

// "program.txt" as the boot image stream, into "program2.txt". memFile names
// the memory file in messages.
int reading_mem(const std::string& sync, const std::string& memFile = "program.txt");

// The most data digits that one block may hold: its length in bytes is
// counted from its digits in 32 bits, so a block of 2^31 bytes (2^32 digits)
// or more is refused rather than given a wrong length. reading_mem with a
// smaller limit lets a test show the refusal without gigabytes of data.
constexpr std::uint64_t kBlockDigitsMax = 0xFFFFFFFFu;
int reading_mem(const std::string& sync, const std::string& memFile, std::uint64_t blockDigitsMax);

// "program2.txt" with the bit order of every byte reversed, into "program_swapped.txt".
void swapprog();

// "program_swapped.txt" cut into lines of 32 digits, into "program_mcs_format.txt".
void format4MCS();

// The input MCS file with the lines of "program_mcs_format.txt" appended, into newMcs.
void populateMCS(const std::string& inputMcs, const std::string& newMcs);

}  // namespace mcsboot
