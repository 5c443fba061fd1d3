// The stages of mcsdata, in the order main runs them. Each opens by name the
// file it reads and the file it writes (working_files.h), and closes both
// before it returns.
#pragma once
#include <string>

#include "writers/append_at.h"

namespace mcsdata {

// The user data file without its comment lines, into kProgram; a user data
// file that breaks a rule of appended/user_data_file.h is refused here.
int erase_comments(const std::string& userData);

// The hex digits of kProgram, as found, into kProgram2 on one line.
// kProgram holds the user data file's lines, so a refusal names the user data
// file: userData, as the user gave it.
void clean(const std::string& userData);

// kProgram2 with the bit order of every byte reversed, into kProgram3.
void swapprog();

// The input MCS file with the user data of stream (kProgram3, or kProgram2
// in no-swap mode; bytes bytes) appended where at asks, into newMcs, which
// says where ("Appended at") when at is given.
void populateMCS(const std::string& inputMcs, const std::string& stream, const std::string& newMcs,
                 const AppendAt& at = AppendAt{}, std::uint64_t bytes = 0);

}  // namespace mcsdata
