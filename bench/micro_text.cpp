// Micro-benchmarks of the speed tricks of the text-file layer
// (common/text_in.h, common/text_out.h), each against the plain way that it
// replaces, on the lines of a PROM image as bench/gen.cpp writes them
// (43 characters and CR LF). Each variant runs over the same 256 KiB buffer,
// the size of one load, many times; the figures are nanoseconds per line,
// the median of several rounds.
//   micro_text [ROUNDS]        (`make bench-micro`)
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "text_in.h"

namespace {

constexpr std::size_t kLoad = 1 << 18;
constexpr std::size_t kMax = 999;  // kPieceMax

// A load of image lines: ":10", offset, "00", 32 data digits, checksum, CR LF.
std::string imageLoad() {
    std::string s;
    std::uint32_t seed = 1;
    unsigned offset = 0;
    while (s.size() + 45 <= kLoad) {
        char line[64];
        std::snprintf(line, sizeof line, ":10%04X00", offset & 0xFFFF);
        std::string l = line;
        for (int i = 0; i < 32; ++i) {
            seed = seed * 1103515245u + 12345u;
            l += "0123456789ABCDEF"[(seed >> 16) & 15];
        }
        l += "00\r\n";
        s += l;
        offset += 16;
    }
    return s;
}

// The eight-byte test of TextIn itself: no byte below 14 among p[0..n), n >= 8.
bool noLineEnds8(const char* p, std::size_t n) { return TextIn::noLineEnds(p, n); }

// The same question asked of memchr.
bool noLineEndsMemchr(const char* p, std::size_t n) { return !std::memchr(p, '\n', n) && !std::memchr(p, '\r', n); }

// Splits a load into lines as TextIn::pieceInPlace does in its inline path
// (a settled load: CRs only before LFs). Returns the characters seen, so
// that nothing is optimised away.
std::size_t linesByMemchr(const char* p, std::size_t n) {
    std::size_t pos = 0, total = 0;
    while (n - pos > kMax) {
        const char* start = p + pos;
        const char* nl = static_cast<const char*>(std::memchr(start, '\n', kMax + 1));
        std::size_t i = static_cast<std::size_t>(nl - start);
        bool cr = i > 0 && start[i - 1] == '\r';
        total += cr ? i - 1 : i;
        pos += i + 1;
    }
    return total;
}

template <bool (*NoLineEnds)(const char*, std::size_t)>
std::size_t linesByGuess(const char* p, std::size_t n) {
    std::size_t pos = 0, total = 0, guess = 0;
    while (n - pos > kMax) {
        const char* start = p + pos;
        std::size_t g = guess;
        if (g > 8 && g <= kMax && start[g] == '\n' && start[g - 1] != '\n' && NoLineEnds(start, g - 1)) {
            bool cr = start[g - 1] == '\r';
            total += cr ? g - 1 : g;
            pos += g + 1;
            continue;
        }
        const char* nl = static_cast<const char*>(std::memchr(start, '\n', kMax + 1));
        std::size_t i = static_cast<std::size_t>(nl - start);
        bool cr = i > 0 && start[i - 1] == '\r';
        total += cr ? i - 1 : i;
        pos += i + 1;
        guess = i;
    }
    return total;
}

// TextOut::writePlain of the 32 data digits of each record (the sync word
// check's copy): into a 256 KiB buffer, emptied when full as flush() would.
// The length comes from memory, as it does in the check.
template <bool Branch>
std::size_t writeGroups(const char* src, const std::uint32_t* lengths, std::size_t count, char* out) {
    std::size_t used = 0, total = 0;
    for (std::size_t k = 0; k < count; ++k) {
        const char* s = src + 45 * k + 9;
        std::size_t n = lengths[k];
        if (n > kLoad - used) {
            total += used;
            used = 0;
        }
        if (Branch && n == 32) std::memcpy(out + used, s, 32);
        else
            std::memcpy(out + used, s, n);
        used += n;
    }
    return total + used + static_cast<unsigned char>(out[used / 2]);
}

template <typename F>
double nsPerLine(F&& f, std::size_t lines, int rounds, std::size_t& sink) {
    std::vector<double> times;
    for (int r = 0; r < rounds; ++r) {
        auto t0 = std::chrono::steady_clock::now();
        for (int rep = 0; rep < 200; ++rep) sink += f();
        auto t1 = std::chrono::steady_clock::now();
        times.push_back(std::chrono::duration<double, std::nano>(t1 - t0).count() / (200.0 * lines));
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
    const std::string load = imageLoad();
    const std::size_t lines = load.size() / 45;
    const char* p = load.data();
    std::size_t sink = 0;

    std::printf("| trick | variant | ns per line |\n|---|---|---|\n");
    double plain = nsPerLine([&] { return linesByMemchr(p, load.size()); }, lines, rounds, sink);
    double guess8 = nsPerLine([&] { return linesByGuess<noLineEnds8>(p, load.size()); }, lines, rounds, sink);
    double guessMemchr = nsPerLine([&] { return linesByGuess<noLineEndsMemchr>(p, load.size()); }, lines, rounds, sink);
    std::printf("| line-length guess | memchr for the LF of every line | %.2f |\n", plain);
    std::printf("| line-length guess | guess, tested with the eight-byte test | %.2f |\n", guess8);
    std::printf("| eight-byte line-end test | guess, tested with memchr for LF and CR | %.2f |\n", guessMemchr);

    std::vector<std::uint32_t> lengths(lines, 32);
    std::vector<char> out(kLoad);
    double variable = nsPerLine([&] { return writeGroups<false>(p, lengths.data(), lines, out.data()); }, lines, rounds,
                                sink);
    double branch = nsPerLine([&] { return writeGroups<true>(p, lengths.data(), lines, out.data()); }, lines, rounds,
                              sink);
    std::printf("| 32-character branch | memcpy of n characters | %.2f |\n", variable);
    std::printf("| 32-character branch | memcpy of 32 when n is 32 | %.2f |\n", branch);
    std::fprintf(stderr, "(%zu lines a load; checksum %zu)\n", lines, sink % 1000);
    return 0;
}
