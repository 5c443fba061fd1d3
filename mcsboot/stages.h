// The stages of mcsboot, in the order main runs them. Each opens by name the
// file it reads and the file it writes (working_files.h), and closes both
// before it returns.
#pragma once
#include <cstdint>
#include <string>

#include "appended/boot_stream.h"
#include "writers/append_at.h"

namespace mcsboot {

// Warns for every instance of the bit-reversed sync word in the data of the
// input MCS file's data records, collected in kCheckMcs. Returns the result
// of removing kCheckMcs. This first reading of the input refuses a line that
// is no sound record, and a start that at cannot have for bytes bytes of
// boot image; it says where they go ("Appended at") before any warning.
int checkMCS(const std::string& inputMcs, const std::string& sync, const AppendAt& at = AppendAt{},
             std::uint64_t bytes = 0);

// The memory file without its comments, into kProgram; a memory file that
// breaks a rule of appended/memory_file.h is refused here, before kProgram2.
int erase_comments_mem(const std::string& memFile);

// kProgram as the boot image stream, into kProgram2; the block refusals of
// appended/boot_stream.h come here. kProgram holds the memory file's lines,
// so a refusal names the memory file: memFile, as the user gave it.
int reading_mem(const std::string& sync, const std::string& memFile,
                std::uint64_t blockDigitsMax = appended::kBlockDigitsMax);

// kProgram2 with the bit order of every byte reversed, into kProgramSwapped.
void swapprog();

// kProgramSwapped cut into lines of 32 digits, into kProgramMcsFormat.
void format4MCS();

// The input MCS file with the lines of kProgramMcsFormat (bytes bytes)
// appended where at asks, into newMcs.
void populateMCS(const std::string& inputMcs, const std::string& newMcs, const AppendAt& at = AppendAt{},
                 std::uint64_t bytes = 0);

}  // namespace mcsboot
