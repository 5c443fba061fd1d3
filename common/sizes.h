// Sizes as the command lines take them ("4096", "0x1000", "4K", "16M", "1G")
// and as messages show them ("700 bytes", "512 KiB", "1.9 GiB").
#pragma once
#include <cstdint>
#include <string>

// A size in bytes: decimal, 0x hex, either with a K, M or G suffix (binary
// multiples). False for anything else, or a value past 2^64 - 1.
bool parseSize(const std::string& text, std::uint64_t& value);

// bytes in the largest unit of bytes, KiB, MiB and GiB that it reaches: a
// whole number where it is one, else one decimal, rounded down (so that
// "more than" the text stays true of the value).
std::string sizeText(std::uint64_t bytes);
