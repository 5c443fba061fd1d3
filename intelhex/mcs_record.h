// The MCS record format (Intel HEX, one record a line) as the tools write
// it, and the checksum that the reader (hex_records.h) tests. Positions count
// from 0 at the ":" of a record.
#pragma once
#include <cstddef>
#include <cstdint>

#include "hex.h"
#include "text_out.h"

// Checksum of a record: two's complement of the low byte of sum, the sum of
// its bytes from the count to the last data byte. Every checksum, read or
// written, is this one.
inline unsigned checksumOf(unsigned sum) { return (256u - (sum & 0xFFu)) & 0xFFu; }

// ":" count offset "00" data checksum, line end. data holds 2 * bytes hex
// digits, written as they stand (either case).
void writeDataRecord(TextOut& out, unsigned offset, const char* data, unsigned bytes);

// ":02000004", the upper address, checksum, line end.
void writeExtendedLinearAddress(TextOut& out, unsigned upper);
