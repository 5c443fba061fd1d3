// The memory file, read as mcsboot reads it and mcsinfo checks against it:
// "@" and the hex digits right after it open a block: its load address, 1
// to 8 digits, zero-extended (@2000 is 00002000). The hex digits that follow
// are the block's bytes, two digits a byte; blanks, tabs, "_", commas and
// other punctuation between them are skipped.
//
// Comments: a line whose first or second character is "/" is dropped whole
// (a line longer than a piece is judged by its start); "//" anywhere else
// starts a comment that runs to the end of its line; "/*" starts one that
// runs to the next "*/", over lines too, as Verilog's $readmemh reads them.
//
// Refused, with the line, the first offending character of a line deciding
// (comments and addresses aside): a hex digit before the first "@", which
// belongs to no block; "0x" before a hex digit; a letter that is no hex
// digit; "#" and ";", which start no comment here; an "@" without hex digits
// after it, or with more than 8; a "/*" that no "*/" closes; a line that is
// an Intel HEX record, also with a // comment behind it (the MCS file given
// in the memory file's place).
#pragma once
#include <cstddef>
#include <functional>
#include <string>

namespace appended {

using TextSink = std::function<void(const char*, std::size_t)>;

// Reads the memory file at path, refusing what the head of this file says
// with a Failure, and hands its text without comments to keep, in runs:
// each line that is no comment line, without its comments (a block comment
// within a line as one blank), every address as "@" and eight digits, with
// its line end as "\n" (a last line without one stays without one). Read
// again, that text gives the same blocks. Messages name the file as the text
// layer does (the user's name for a user's input).
void readMemoryFile(const std::string& path, const TextSink& keep);

}  // namespace appended
