// Bit-order reversal of a hex text stream, byte by byte.
#pragma once
#include <string>

// Reads from in pairs of characters H L and writes them reversed (putReversedPair)
// for each, which reverses the bit order of the byte HL. Stops at the first
// pair that meets the end of the file (a last character without a partner
// is dropped), then writes one line end.
void swapPairs(const std::string& from, const std::string& to);
