// The user data file, read as mcsdata reads it and mcsinfo checks against
// it: a line with "#" as its very first character is a comment line (a line
// longer than a piece is judged by its start); every hex digit of the other
// lines is data, two digits a byte, grouped and spread over lines freely;
// the separators people write between digits (blanks, tabs, ",", "_", ":",
// "-", ".", so 00:0a:35:01:fe:c2 is six bytes) and other punctuation are
// skipped.
//
// Refused, with the line, the first offending character of a data line
// deciding: a letter that is no hex digit ("0x" before a hex digit, or a
// word); a "#" anywhere but in the first column; "//", "/*" and ";", which
// start comments elsewhere but not here; a line that is an Intel HEX record
// (the MCS file given in the user data file's place). Then, at the end, an
// odd number of data digits.
#pragma once
#include <cstdint>
#include <string>

#include "appended/memory_file.h"

namespace appended {

// Reads the user data file at path, refusing what the head of this file
// says with a Failure; hands its data lines, unchanged and with their line
// ends as "\n", to lines, and its data digits, in runs, to digits (either may
// be empty). Messages name the file as name, or when it is empty as the
// text layer does (the user's name for a user's input). Returns the number of digits.
std::uint64_t readUserData(const std::string& path, const std::string& name, const TextSink& lines,
                           const TextSink& digits);

}  // namespace appended
