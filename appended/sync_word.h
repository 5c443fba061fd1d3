// The sync word that opens a boot image stream: hex digits, an even number
// of them (8 as a rule; other even lengths and lower case are taken as they
// are). An odd number would shift every later byte of the stream by half a
// byte. mcsboot's SYNCWORD and mcsinfo's --sync follow this one rule, and
// every tool takes the word's bytes, its default and the form in which it
// stands in the PROM (each byte bit-reversed) from here.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace appended {

// The sync word when none is given.
inline constexpr char kDefaultSync[] = "9F8FAFBF";

// "" for a sync word that can open a stream; else why not, to follow the
// word and its name in a message ("the SYNCWORD 9F8FAFB has an odd ...").
std::string syncWordFault(const std::string& sync);

// The bytes of the sync word, two digits a byte (a last lone digit left out).
std::vector<std::uint8_t> syncBytes(const std::string& sync);

// The bytes of the sync word as they stand in the PROM: each bit-reversed.
std::vector<std::uint8_t> syncInProm(const std::string& sync);

// The same as text, two upper-case digits a byte ("9F8FAFBF" stands in the
// PROM as "F9F1F5FD"), made digit by digit with bitswap: a character that is
// no hex digit gives "!", which no hex digit matches.
std::string syncInPromText(const std::string& sync);

}  // namespace appended
