// Builders of MCS images for the tests: address records, runs of data
// records, whole images, and the byte patterns that tests put in them.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

#include "common/hex.h"            // hex8
#include "support/test_support.h"  // intelRecord, hexOf

// v as four upper-case hex digits (at least).
inline std::string hex4(unsigned v) {
    char s[8];
    std::snprintf(s, sizeof s, "%04X", v);
    return s;
}

// An extended linear address record for upper address `upper`, and an
// extended segment address record for segment `segment`.
inline std::string ela(unsigned upper) { return intelRecord(4, 0, hex4(upper)); }
inline std::string esa(unsigned segment) { return intelRecord(2, 0, hex4(segment)); }

// n data records of size bytes each, all digits `digit`, contiguous from
// offset on.
inline std::string dataRun(unsigned offset, unsigned n, unsigned size, char digit = 'C') {
    std::string s;
    for (unsigned i = 0; i < n; ++i) s += intelRecord(0, offset + size * i, std::string(2 * size, digit));
    return s;
}

// n data records of sixteen bytes, all digits `digit`, from offset 0 on.
inline std::string fill(unsigned n, char digit = 'C') { return dataRun(0, n, 16, digit); }

// The 32 digits that the data records of image() hold by default.
inline const std::string& sampleData() {
    static const std::string digits = "00112233445566778899AABBCCDDEEFF";
    return digits;
}

// n data records that each hold the digits `data`, from offset 0 on in steps
// of sixteen, the offset taken modulo 64 KiB.
inline std::string sameRecords(unsigned n, const std::string& data = sampleData()) {
    std::string s;
    s.reserve(n * (data.size() + 13));
    for (unsigned i = 0; i < n; ++i) s += intelRecord(0, (16 * i) & 0xFFFF, data);
    return s;
}

// An image of n data records that each hold `data`, under an extended linear
// address record for upper address 0000, then the end-of-file record.
inline std::string image(unsigned n, const std::string& data = sampleData()) {
    return ela(0) + sameRecords(n, data) + intelRecord(1, 0, "");
}

// The data records that carry bytes from offset on, 16 a record, the last
// shorter.
inline std::string recordsOf(unsigned offset, const std::string& bytes) {
    std::string s;
    for (std::size_t i = 0; i < bytes.size(); i += 16)
        s += intelRecord(0, offset + static_cast<unsigned>(i), hexOf(bytes.substr(i, 16)));
    return s;
}

// n bytes that differ from their neighbours and from their bit-reversed form,
// another run of them for each seed.
inline std::string pattern(std::size_t n, unsigned seed = 0) {
    std::string s;
    s.reserve(n);
    for (std::size_t i = 0; i < n; ++i) s += static_cast<char>((i * 37 + 11 + seed * 101) & 0xFF);
    return s;
}

// A byte with its bits in reverse order, and bytes each so reversed.
inline unsigned char reversedByte(unsigned char b) {
    unsigned char r = 0;
    for (int i = 0; i < 8; ++i)
        if (b & (1u << i)) r = static_cast<unsigned char>(r | (0x80u >> i));
    return r;
}
inline std::string reversed(const std::string& bytes) {
    std::string out;
    for (unsigned char b : bytes) out += static_cast<char>(reversedByte(b));
    return out;
}
