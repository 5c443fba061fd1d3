/*
 * Builds each record whole in a stack buffer, adds up its byte values for the checksum, and passes
 * it to the output in a single write.
 */
#include "intelhex/mcs_record.h"

#include "hex.h"

namespace {

char* putByte(char* p, unsigned byte) {
    *p++ = static_cast<char>(hex2char(static_cast<int>((byte >> 4) & 0xF)));
    *p++ = static_cast<char>(hex2char(static_cast<int>(byte & 0xF)));
    return p;
}

}  // namespace

void writeDataRecord(TextOut& out, unsigned offset, const char* data, unsigned bytes) {
    // Room for the colon and eight header digits, up to 255 data bytes as digit pairs, then
    // checksum and LF; bytes must not exceed 255.
    char rec[9 + 2 * 255 + 3];
    unsigned hi = (offset >> 8) & 0xFF, lo = offset & 0xFF;
    unsigned sum = bytes + hi + lo;
    char* p = rec;
    *p++ = ':';
    p = putByte(p, bytes);
    p = putByte(p, hi);
    p = putByte(p, lo);
    p = putByte(p, 0);
    for (unsigned i = 0; i < bytes; ++i) {
        char h = data[2 * i], l = data[2 * i + 1];
        // The digits must be valid hex by now, as nothing here checks them.
        sum += static_cast<unsigned>(16 * char2int(h) + char2int(l));
        *p++ = h;
        *p++ = l;
    }
    p = putByte(p, checksumOf(sum));
    *p++ = '\n';
    out.write(rec, static_cast<std::size_t>(p - rec));
}

void writeExtendedLinearAddress(TextOut& out, unsigned upper) {
    char rec[16];
    unsigned hi = (upper >> 8) & 0xFF, lo = upper & 0xFF;
    char* p = rec;
    for (const char* s = ":02000004"; *s; ++s) *p++ = *s;
    p = putByte(p, hi);
    p = putByte(p, lo);
    // 6 is count 02 plus type 04; upper 0x0040 sums to 0x46, giving checksum 0xBA.
    p = putByte(p, checksumOf(6 + hi + lo));
    *p++ = '\n';
    out.write(rec, static_cast<std::size_t>(p - rec));
}
