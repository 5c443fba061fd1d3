// Benchmark inputs, the same bytes on every run:
//   gen image MIB FILE        a PROM image of MIB MiB of pseudo-random data in
//                             the standard layout: an extended linear address
//                             record opening each 64 KiB segment, 16-byte
//                             data records, the end-of-file record, CR LF.
//   gen mem FILE BIN          a memory file of 1 MiB of data in four blocks,
//                             with comment lines; BIN gets the boot image
//                             stream it frames (bytes as framed, not bit-
//                             reversed), zero-filled to a whole record.
//   gen user FILE BIN         a user data file of 1 MiB of data as hex text,
//                             with comment lines; BIN gets its bytes.
//   gen sparse WINDOWS ORDER FILE
//                             a PROM image of WINDOWS windows of 64 KiB with a
//                             16-byte record at every other 16 bytes (2048
//                             separate ranges a window), the windows in
//                             ORDER: in (ascending), reversed, or shuffled
//                             (the same shuffle on every run).
//   gen gapped RANGES ORDER FILE
//                             a PROM image of RANGES 16-byte records, one at
//                             every other 16 bytes from address 0, the
//                             records themselves in ORDER (in, reversed or
//                             shuffled, as above); an extended linear
//                             address record before each record whose
//                             segment differs from the one before.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

std::uint64_t state = 0;

std::uint64_t next() {  // splitmix64
    std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

const char kDigits[] = "0123456789ABCDEF";

char* putByte(char* p, unsigned b) {
    *p++ = kDigits[(b >> 4) & 0xF];
    *p++ = kDigits[b & 0xF];
    return p;
}

struct Out {
    std::FILE* f;
    std::vector<char> buf;
    explicit Out(const char* path) : f(std::fopen(path, "wb")) {
        if (!f) {
            std::perror(path);
            std::exit(1);
        }
        buf.reserve(1 << 20);
    }
    void put(const char* s, std::size_t n) {
        buf.insert(buf.end(), s, s + n);
        if (buf.size() >= (1 << 20)) flush();
    }
    void put(const std::string& s) { put(s.data(), s.size()); }
    void flush() {
        if (!buf.empty() && std::fwrite(buf.data(), 1, buf.size(), f) != buf.size()) {
            std::perror("write");
            std::exit(1);
        }
        buf.clear();
    }
    ~Out() {
        flush();
        if (std::fclose(f) != 0) {
            std::perror("close");
            std::exit(1);
        }
    }
};

void record(Out& out, unsigned count, unsigned offset, unsigned type, const unsigned char* data) {
    char rec[64];
    char* p = rec;
    *p++ = ':';
    unsigned sum = count + (offset >> 8) + (offset & 0xFF) + type;
    p = putByte(p, count);
    p = putByte(p, offset >> 8);
    p = putByte(p, offset & 0xFF);
    p = putByte(p, type);
    for (unsigned i = 0; i < count; ++i) {
        p = putByte(p, data[i]);
        sum += data[i];
    }
    p = putByte(p, (256 - (sum & 0xFF)) & 0xFF);
    *p++ = '\r';
    *p++ = '\n';
    out.put(rec, static_cast<std::size_t>(p - rec));
}

// The 64 KiB window seg: its extended linear address record, then a 16-byte
// record of pseudo-random bytes at every step bytes.
void window(Out& out, unsigned seg, unsigned step) {
    unsigned char ela[2] = {static_cast<unsigned char>(seg >> 8), static_cast<unsigned char>(seg)};
    record(out, 2, 0, 4, ela);
    for (unsigned off = 0; off < 0x10000; off += step) {
        unsigned char data[16];
        std::uint64_t a = next(), b = next();
        std::memcpy(data, &a, 8);
        std::memcpy(data + 8, &b, 8);
        record(out, 16, off, 0, data);
    }
}

void image(unsigned mib, const char* path) {
    state = 0x5EED0000ull + mib;
    Out out(path);
    const unsigned segments = mib * 16;
    for (unsigned seg = 0; seg < segments; ++seg) window(out, seg, 16);
    out.put(":00000001FF\r\n");
}

void mem(const char* path, const char* binPath) {
    state = 0x3E3;
    Out out(path);
    Out bin(binPath);
    const std::uint32_t addresses[4] = {0x00000000, 0x00100000, 0x00200000, 0x01000000};
    const std::uint32_t bytes = 256 * 1024;  // per block
    const unsigned char sync[4] = {0x9F, 0x8F, 0xAF, 0xBF};
    bin.put(reinterpret_cast<const char*>(sync), 4);
    std::size_t streamBytes = 4;
    out.put("// Boot loader image for the benchmark\r\n// four sections of 256 KiB\r\n");
    for (int b = 0; b < 4; ++b) {
        char line[128];
        std::snprintf(line, sizeof line, "\r\n// section %d\r\n@%08X\r\n", b, addresses[b]);
        out.put(line);
        unsigned char head[8];
        for (int i = 0; i < 4; ++i) head[i] = static_cast<unsigned char>(addresses[b] >> (24 - 8 * i));
        for (int i = 0; i < 4; ++i) head[4 + i] = static_cast<unsigned char>(bytes >> (24 - 8 * i));
        bin.put(reinterpret_cast<const char*>(head), 8);
        streamBytes += 8;
        for (std::uint32_t done = 0; done < bytes; done += 16) {
            if (done % 4096 == 0 && done > 0) {
                std::snprintf(line, sizeof line, "// offset %06X\r\n", static_cast<unsigned>(done));
                out.put(line);
            }
            unsigned char data[16];
            std::uint64_t x = next(), y = next();
            std::memcpy(data, &x, 8);
            std::memcpy(data + 8, &y, 8);
            char* p = line;
            for (int w = 0; w < 4; ++w) {
                for (int i = 0; i < 4; ++i) p = putByte(p, data[4 * w + i]);
                *p++ = w < 3 ? ' ' : '\r';
            }
            *p++ = '\n';
            out.put(line, static_cast<std::size_t>(p - line));
            bin.put(reinterpret_cast<const char*>(data), 16);
            streamBytes += 16;
        }
    }
    const char zeros[24] = {};
    bin.put(zeros, 8);  // the terminator
    streamBytes += 8;
    if (streamBytes % 16) bin.put(zeros, 16 - streamBytes % 16);  // the last record's fill
}

void sparse(unsigned windows, const std::string& order, const char* path) {
    state = 0x5BA25Eull + windows;
    std::vector<unsigned> seq(windows);
    for (unsigned w = 0; w < windows; ++w) seq[w] = order == "reversed" ? windows - 1 - w : w;
    if (order == "shuffled")
        for (unsigned w = windows; w > 1; --w) std::swap(seq[w - 1], seq[next() % w]);  // Fisher-Yates
    Out out(path);
    for (unsigned seg : seq) window(out, seg, 32);
    out.put(":00000001FF\r\n");
}

void gapped(unsigned ranges, const std::string& order, const char* path) {
    state = 0x6A99EDull + ranges;
    std::vector<std::uint32_t> seq(ranges);
    for (unsigned i = 0; i < ranges; ++i) seq[i] = order == "reversed" ? ranges - 1 - i : i;
    if (order == "shuffled")
        for (unsigned i = ranges; i > 1; --i) std::swap(seq[i - 1], seq[next() % i]);
    Out out(path);
    std::uint32_t seg = 0;
    for (std::uint32_t k : seq) {
        const std::uint32_t a = 32 * k;
        if (a >> 16 != seg) {
            seg = a >> 16;
            unsigned char ela[2] = {static_cast<unsigned char>(seg >> 8), static_cast<unsigned char>(seg)};
            record(out, 2, 0, 4, ela);
        }
        unsigned char data[16];
        std::uint64_t x = next(), y = next();
        std::memcpy(data, &x, 8);
        std::memcpy(data + 8, &y, 8);
        record(out, 16, a & 0xFFFF, 0, data);
    }
    out.put(":00000001FF\r\n");
}

void user(const char* path, const char* binPath) {
    state = 0x05E4;
    Out out(path);
    Out bin(binPath);
    out.put("# User data for the benchmark: 1 MiB, 16 bytes a line\r\n");
    for (std::uint32_t done = 0; done < 1024 * 1024; done += 16) {
        char line[128];
        if (done % 4096 == 0) {
            std::snprintf(line, sizeof line, "# page %u\r\n", static_cast<unsigned>(done / 4096));
            out.put(line);
        }
        unsigned char data[16];
        std::uint64_t x = next(), y = next();
        std::memcpy(data, &x, 8);
        std::memcpy(data + 8, &y, 8);
        char* p = line;
        for (int i = 0; i < 16; ++i) {
            p = putByte(p, data[i]);
            *p++ = i < 15 ? ' ' : '\r';
        }
        *p++ = '\n';
        out.put(line, static_cast<std::size_t>(p - line));
        bin.put(reinterpret_cast<const char*>(data), 16);
    }
}

}  // namespace

int main(int argc, char** argv) {
    std::string what = argc > 1 ? argv[1] : "";
    if (what == "image" && argc == 4) image(static_cast<unsigned>(std::atoi(argv[2])), argv[3]);
    else if (what == "mem" && argc == 4)
        mem(argv[2], argv[3]);
    else if (what == "user" && argc == 4)
        user(argv[2], argv[3]);
    else if (what == "sparse" && argc == 5 &&
             (std::string(argv[3]) == "in" || std::string(argv[3]) == "reversed" || std::string(argv[3]) == "shuffled"))
        sparse(static_cast<unsigned>(std::atoi(argv[2])), argv[3], argv[4]);
    else if (what == "gapped" && argc == 5 &&
             (std::string(argv[3]) == "in" || std::string(argv[3]) == "reversed" || std::string(argv[3]) == "shuffled"))
        gapped(static_cast<unsigned>(std::atoi(argv[2])), argv[3], argv[4]);
    else {
        std::fprintf(stderr,
                     "usage: gen image MIB FILE | gen mem FILE BIN | gen user FILE BIN | gen sparse WINDOWS "
                     "in|reversed|shuffled FILE | gen gapped RANGES in|reversed|shuffled FILE\n");
        return 2;
    }
    return 0;
}
