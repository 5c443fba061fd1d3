// Sizes as the command lines take them: "4096", "0x1000", "4K", "16M", "1G"
// in bytes, and "128Mbit" or "128Mb" (also Kbit, Gbit, Kb, Gb) in bits, the
// way flash parts are sold; and as messages show them ("700 bytes",
// "512 KiB", "1.9 GiB", "128 Mbit").
#pragma once
#include <cstdint>
#include <string>

// A size in bytes: decimal or 0x hex digits, with no suffix (bytes), a K, M
// or G suffix in either case (binary multiples of bytes), or one of these
// followed by "bit" or "b" (binary multiples of bits: 128Mbit is 16 MiB).
// False for anything else ("16MB" too, which reads either way), or a value
// past 2^64 - 1 bytes.
bool parseSize(const std::string& text, std::uint64_t& value);

// The same, and bits is set to whether the text counts bits (128Mbit, 64Kb).
bool parseSize(const std::string& text, std::uint64_t& value, bool& bits);

// bytes in the largest unit of bytes, KiB, MiB and GiB that it reaches: a
// whole number where it is one, else one decimal, rounded down (so that
// "more than" the text stays true of the value, and 4095 bytes are
// "3.9 KiB"; a size just above a whole number is "1.0 MiB", not quite
// "1 MiB"). Every tool writes sizes with it: "1 byte", "640 bytes".
std::string sizeText(std::uint64_t bytes);

// The forms that parseSize takes, for a message that refuses a size.
extern const char* const kSizeForms;

// A size in bytes given back in bits: "8 Kbit", "128 Mbit", "4 Gbit" when
// it is a whole number of one of these, else "8000 bits".
std::string bitsText(std::uint64_t bytes);
