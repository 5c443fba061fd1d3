// The stages of mcsdata, in the order main runs them. Each opens by name the
// file it reads and the file it writes, and closes both before it returns.
#pragma once
#include <string>

namespace mcsdata {

// The user data file without its comment lines, into "program.txt".
int erase_comments(const std::string& userData);

// The hex digits of "program.txt", as found, into "program2.txt" on one
// line. userData names the user data file in messages.
void clean(const std::string& userData = "program.txt");

// "program2.txt" with the bit order of every byte reversed, into "program3.txt".
void swapprog();

// The input MCS file with the user data of stream appended, into newMcs.
void populateMCS(const std::string& inputMcs, const std::string& stream, const std::string& newMcs);

}  // namespace mcsdata
