// Sizes as the command lines take them: "4096", "0x1000", "4K", "16M", "1G".
#pragma once
#include <cstdint>
#include <string>

// A size in bytes: decimal, 0x hex, either with a K, M or G suffix (binary
// multiples). False for anything else, or a value past 2^64 - 1.
bool parseSize(const std::string& text, std::uint64_t& value);
