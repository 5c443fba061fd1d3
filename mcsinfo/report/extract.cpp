#include "mcsinfo/report/extract.h"

#include <algorithm>
#include <cstdio>

#include "files.h"
#include "hex.h"
#include "mcsinfo/address_text.h"
#include "mcsinfo/read/data_runs.h"

namespace mcsinfo {

namespace {

// "@" and the load address on a line, then the data as upper-case hex,
// four 8-digit words a line.
void writeBlock(TextOut& out, const Block& b, const std::vector<std::uint8_t>& data) {
    out.write("@" + hex8(b.address) + "\n");
    std::string line;
    for (std::size_t i = 0; i < data.size(); ++i) {
        if (i % 4 == 0 && i % 16 != 0) line += ' ';
        char pair[2];
        putHexPair(pair, data[i]);
        line.append(pair, 2);
        if (i % 16 == 15 || i + 1 == data.size()) {
            out.write(line + "\n");
            line.clear();
        }
    }
}

}  // namespace

std::string extractBoot(const Options& o, const Report& r) {
    auto last = std::find_if(r.bootImages.rbegin(), r.bootImages.rend(), [](const BootImage& b) { return b.complete; });
    if (last == r.bootImages.rend()) return "";
    const BootImage& img = *last;
    std::vector<std::vector<std::uint8_t>> data(img.blocks.size());
    std::vector<Range> wanted;
    for (std::size_t k = 0; k < img.blocks.size(); ++k) {
        const Block& b = img.blocks[k];
        data[k].resize(static_cast<std::size_t>(b.length));
        if (b.length) wanted.push_back({b.start, b.start + b.length});
    }
    // The blocks follow each other in the stream, each behind its header.
    forEachDataRun(o.imageAt, r.ranges, wanted, [&](std::uint64_t a, const std::uint8_t* p, std::size_t n) {
        for (std::size_t k = 0; k < img.blocks.size(); ++k) {
            const Block& b = img.blocks[k];
            std::uint64_t lo = std::max(a, b.start), hi = std::min(a + n, b.start + b.length);
            for (std::uint64_t x = lo; x < hi; ++x) data[k][x - b.start] = reverseBits(p[x - a]);
        }
    });
    NewFile out(o.extractBoot, FileKind::Memory);
    std::uint64_t bytes = 0;
    for (std::size_t k = 0; k < img.blocks.size(); ++k) {
        writeBlock(out.out(), img.blocks[k], data[k]);
        bytes += img.blocks[k].length;
    }
    out.commit();
    return "wrote " + o.extractBoot + ": " + std::to_string(img.blocks.size()) +
           (img.blocks.size() == 1 ? " block, " : " blocks, ") + std::to_string(bytes) +
           " bytes, from the boot image at the sync word at " + hex8(img.syncAddress);
}

}  // namespace mcsinfo
