#include "intelhex/mcs_record.h"

#include "hex.h"

void writeDataRecord(TextOut& out, unsigned offset, const char* data, unsigned bytes) {
    char rec[9 + 2 * 255 + 3];
    unsigned hi = (offset >> 8) & 0xFF, lo = offset & 0xFF;
    unsigned sum = bytes + hi + lo;
    char* p = rec;
    *p++ = ':';
    p = putHexPair(p, bytes);
    p = putHexPair(p, hi);
    p = putHexPair(p, lo);
    p = putHexPair(p, 0);
    for (unsigned i = 0; i < bytes; ++i) {
        char h = data[2 * i], l = data[2 * i + 1];
        sum += pairValue(h, l);  // only the sum's low byte counts
        *p++ = h;
        *p++ = l;
    }
    p = putHexPair(p, checksumOf(sum));
    *p++ = '\n';
    out.write(rec, static_cast<std::size_t>(p - rec));
}

void writeExtendedLinearAddress(TextOut& out, unsigned upper) {
    char rec[16];
    unsigned hi = (upper >> 8) & 0xFF, lo = upper & 0xFF;
    char* p = rec;
    for (const char* s = ":02000004"; *s; ++s) *p++ = *s;
    p = putHexPair(p, hi);
    p = putHexPair(p, lo);
    p = putHexPair(p, checksumOf(6 + hi + lo));
    *p++ = '\n';
    out.write(rec, static_cast<std::size_t>(p - rec));
}
