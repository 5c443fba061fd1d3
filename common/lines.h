// Line-wise copy of a text file without its comment lines.
#pragma once
#include <cstddef>
#include <string>

// Judges a line by its start: the first piece of it (at most kPieceMax
// characters, its line end included when it fits).
using CommentTest = bool (*)(const char* start, std::size_t n);

// Copies from to to, line by line, leaving out the lines that isComment
// picks. A line longer than a piece is judged once, by its start, and kept
// or dropped whole. A last line without a line end stays without one.
void copyUncommented(const std::string& from, const std::string& to, CommentTest isComment);
