// Small text helpers of the SVG map and the HTML page: escaping for XML and
// HTML, and counts and sizes written the way both show them (counts and
// byte counts the summary writes alike).
#pragma once
#include <cstdint>
#include <string>

namespace mcsinfo {

// Text made safe for XML and HTML, in text and in quoted attributes: the
// five markup characters as entities, control characters (which XML 1.0
// forbids even as entities) and bytes that are no valid UTF-8 as U+FFFD.
// A file name may hold any of them.
std::string escapeText(const std::string& s);

std::string byteCount(std::uint64_t n);                                   // "1 byte", "640 bytes"
std::string counted(std::uint64_t n, const char* one, const char* many);  // "1 range", "3 ranges"
std::string bytesAndSize(std::uint64_t n);                                // "640 bytes", "2646112 bytes (2.5 MiB)"
std::string percentText(std::uint64_t part, std::uint64_t whole);         // "67.2 %"

}  // namespace mcsinfo
