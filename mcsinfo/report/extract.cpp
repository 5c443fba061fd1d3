/*
 * Turns the boot image that the loader meets first back into a memory file. An image that is
 * absent or incomplete ends the work early with a line saying why. Otherwise one buffer per block
 * is sized, a single pass over the data runs fills them, and the blocks are then written in stream
 * order, with the commit last.
 */
#include "mcsinfo/report/extract.h"

#include <algorithm>
#include <cstdio>

#include "files.h"
#include "hex.h"
#include "mcsinfo/address_text.h"
#include "mcsinfo/read/data_runs.h"
#include "mcsinfo/report/report_values.h"
#include "mcsinfo/report/wording.h"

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
        // Also flushes a short last line: 18 bytes give a line of 16 and one of 2. An empty block
        // gets its address line only.
        if (i % 16 == 15 || i + 1 == data.size()) {
            out.write(line + "\n");
            line.clear();
        }
    }
}

}  // namespace

Extracted extractBoot(const Options& o, const Report& r) {
    const BootImage* met = reportValues(r).booted;
    if (!met)
        return {false, "no instance of the sync word " + o.sync + " at or after " + hex8(r.searchFrom) + " in " +
                           o.image + ": nothing written"};
    if (!met->complete)
        return {false, loaderWords(r) + " meets the sync word first at " + hex8(met->syncAddress) +
                           ", which does not decode as a boot image (" + met->note + "): nothing written"};
    const BootImage& img = *met;
    std::vector<std::vector<std::uint8_t>> data(img.blocks.size());
    std::vector<Range> wanted;
    for (std::size_t k = 0; k < img.blocks.size(); ++k) {
        const Block& b = img.blocks[k];
        data[k].resize(static_cast<std::size_t>(b.length));
        // An empty block asks for no data but keeps its empty buffer, so data[k] still belongs to
        // blocks[k].
        if (b.length) wanted.push_back({b.start, b.start + b.length});
    }
    // The blocks follow each other in the stream, each behind its header.
    forEachDataRun(o.imageAt, r.ranges, wanted, [&](std::uint64_t a, const std::uint8_t* p, std::size_t n) {
        for (std::size_t k = 0; k < img.blocks.size(); ++k) {
            const Block& b = img.blocks[k];
            // The part of the run that lies in block k; lo >= hi means none. A run of 50 bytes at
            // 100 and a block of 60 at 120 give [120, 150): p[20] to p[49] go to data[k][0] to
            // data[k][29].
            std::uint64_t lo = std::max(a, b.start), hi = std::min(a + n, b.start + b.length);
            for (std::uint64_t x = lo; x < hi; ++x) data[k][x - b.start] = reverseBits(p[x - a]);
        }
    });
    // Begun only after the image has been read, so an exception from that pass leaves before any
    // output is started.
    NewFile out(o.extractBoot, FileKind::Memory);
    std::uint64_t bytes = 0;
    for (std::size_t k = 0; k < img.blocks.size(); ++k) {
        writeBlock(out.out(), img.blocks[k], data[k]);
        bytes += img.blocks[k].length;
    }
    // mcsboot frames the stream 16 bytes longer with it: the image's bytes 0 say it was there.
    if (img.emptyLast) out.out().write("@00000000\n");
    out.commit();
    return {true, "wrote " + o.extractBoot + ": " + counted(img.blocks.size(), "block", "blocks") + ", " +
                      std::to_string(bytes) + " bytes" +
                      (img.emptyLast ? ", and the empty block at load address 00000000 that ends the stream" : "") +
                      ", from the boot image at " + bootRangeText(img)};
}

}  // namespace mcsinfo
