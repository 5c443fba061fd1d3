// The MCS record format (Intel HEX, one record a line) as the tools read and
// write it. Positions count from 0 at the ":" of a record.
#pragma once
#include <cstddef>
#include <cstdint>

#include "hex.h"
#include "text_out.h"

// True when the line has the two characters a, b at positions pos, pos + 1.
inline bool hasAt(const char* line, std::size_t n, std::size_t pos, char a, char b) {
    return n > pos + 1 && line[pos] == a && line[pos + 1] == b;
}

// The record type field (positions 7 and 8) holds the digits a, b.
inline bool typeIs(const char* line, std::size_t n, char a, char b) { return hasAt(line, n, 7, a, b); }

// Value of the digits line[pos .. pos + digits); false when one of them is
// missing or no hex digit. Inline: the merge reads the fields of every input
// record.
inline bool hexField(const char* line, std::size_t n, std::size_t pos, std::size_t digits, std::uint32_t& value) {
    if (n < pos + digits) return false;
    std::uint32_t v = 0;
    unsigned all = 0;
    for (std::size_t i = 0; i < digits; ++i) {
        unsigned d = static_cast<unsigned>(char2int(line[pos + i]));
        all |= d;
        v = v * 16 + d;
    }
    if (all > 15) return false;  // a character that is no hex digit
    value = v;
    return true;
}

// Checksum of a record: two's complement of the low byte of sum.
inline unsigned checksumOf(unsigned sum) { return (256u - (sum & 0xFFu)) & 0xFFu; }

// ":" count offset "00" data checksum, line end. data holds 2 * bytes hex
// digits, written as they stand (either case).
void writeDataRecord(TextOut& out, unsigned offset, const char* data, unsigned bytes);

// ":02000004", the upper address, checksum, line end.
void writeExtendedLinearAddress(TextOut& out, unsigned upper);
