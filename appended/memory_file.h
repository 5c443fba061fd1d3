// The memory file, read as mcsboot reads it and mcsinfo checks against it:
// "@" and eight hex digits open a block (its load address), the hex digits
// that follow are its bytes, two digits a byte; blanks, tabs, "_", commas and
// other punctuation between them are skipped.
//
// Comments: a line whose first or second character is "/" is dropped whole
// (a line longer than a piece is judged by its start), and "//" anywhere
// else starts a comment that runs to the end of its line.
//
// Refused, with the line, the first offending character of a line deciding
// (comments and the eight address characters aside): a hex digit before the
// first "@", which belongs to no block; "0x" before a hex digit; a letter
// that is no hex digit; an address that is not eight hex digits.
#pragma once
#include <cstddef>
#include <functional>
#include <string>

namespace appended {

using TextSink = std::function<void(const char*, std::size_t)>;

// Reads the memory file at path, refusing what the head of this file says
// with a Failure, and hands its text without comments to keep, in runs:
// each line that is no comment line, cut before its "//", with its line end
// as "\n" (a last line without one stays without one). Messages name the
// file as the text layer does (the user's name for a user's input).
void readMemoryFile(const std::string& path, const TextSink& keep);

}  // namespace appended
