/*
 * Turns a finished Report into plain text, appended piece by piece to one string: the records, the
 * data ranges, the sync word instances with their boot images, then the defects. textReport sets
 * the order and carries from one boot image to the next whether a complete one has been met. Ends
 * of ranges are exclusive in the Report and are printed as the last address inside.
 */
#include "mcsinfo/text_report.h"

#include <algorithm>
#include <cstdio>

#include "appended/bit_order.h"
#include "mcsinfo/hex_text.h"
#include "mcsinfo/image_reader.h"

namespace mcsinfo {

namespace {

std::string bytes(std::uint64_t n) { return std::to_string(n) + (n == 1 ? " byte" : " bytes"); }

std::string plural(std::uint64_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

// The sync word as hex digits with the bits of each byte reversed, the bytes kept in their order.
std::string promForm(const std::string& sync) {
    std::string s;
    char d[4];
    for (std::uint8_t b : syncBytes(sync)) {
        std::snprintf(d, sizeof d, "%02X", reverseBits(b));
        s += d;
    }
    return s;
}

// A range from 0x100 to 0x180 is printed as 100-17F with 128 bytes. The gap lines need the ranges
// in ascending order with at least one byte between neighbours, or the subtractions give nonsense.
void ranges(const Report& r, std::string& t) {
    t += "Data: " + bytes(r.dataBytes) + " in " + plural(r.ranges.size(), "range", "ranges") + "\n";
    for (std::size_t i = 0; i < r.ranges.size(); ++i) {
        const Range& g = r.ranges[i];
        if (i > 0) {
            const Range& p = r.ranges[i - 1];
            t += "  gap      " + hex8(p.end) + "-" + hex8(g.start - 1) + "  " + bytes(g.start - p.end) + "\n";
        }
        t += "  data     " + hex8(g.start) + "-" + hex8(g.end - 1) + "  " + bytes(g.end - g.start) + "\n";
    }
    if (!r.ranges.empty()) t += "Highest address: " + hex8(r.highest) + "\n";
    // A size of zero means no PROM line, which also keeps the division defined. `top` is one past
    // the last byte, so data that end exactly at the PROM size fit, at 100.0%.
    if (r.promSize) {
        std::uint64_t top = r.ranges.empty() ? 0 : r.ranges.back().end;
        char pct[32];
        std::snprintf(pct, sizeof pct, "%.1f%%", 100.0 * static_cast<double>(top) / static_cast<double>(r.promSize));
        t += "PROM size: " + bytes(r.promSize) + "; used up to " + hex8(top) + " (" + pct + "), " +
             (top <= r.promSize ? "the data fit\n"
                                : "the data do not fit: " + bytes(top - r.promSize) + " past its end\n");
    }
}

void bootImage(const Report& r, const BootImage& b, bool beforeComplete, std::string& t) {
    t += "  " + hex8(b.syncAddress) + ": ";
    if (!b.complete) {
        t += "does not decode as a boot image: " + b.note + "\n";
        if (beforeComplete)
            t += "    Warning: a boot loader that searches for the sync word from the start of the PROM finds this "
                 "instance first\n";
        return;
    }
    t += "boot image, " + plural(b.blocks.size(), "block", "blocks") + "\n";
    for (std::size_t i = 0; i < b.blocks.size(); ++i) {
        const Block& k = b.blocks[i];
        t += "    block " + std::to_string(i + 1) + ": load address " + hex8(k.address) + ", " + bytes(k.length);
        // An empty block has no last byte: its end would come out below its start.
        if (k.length) t += ", data at " + hex8(k.start) + "-" + hex8(k.start + k.length - 1);
        t += "\n";
    }
    t += "    terminator at " + hex8(b.terminator) + "; the image ends at " + hex8(b.end) + "; behind it " +
         behind(r, b) + "\n";
    if (!b.note.empty()) t += "    Note: " + b.note + "\n";
}

}  // namespace

std::string lineEndsName(LineEnds e) {
    switch (e) {
    case LineEnds::CrLf:
        return "CR LF";
    case LineEnds::Lf:
        return "LF";
    case LineEnds::Mixed:
        return "mixed";
    case LineEnds::None:
        return "none";
    }
    return "none";
}

// With ranges 0-0x100 and 0x200-0x300 (ends exclusive), padding that ends at 0x80 gives more data
// at 80, at 0x100 a gap up to 200, and at 0x300 the end of the data. The search takes `>=` so that
// a range ending right at the padding's end is found itself, not the one after it.
std::string behind(const Report& r, const BootImage& b) {
    std::string t;
    if (b.paddingEnd > b.end) t = bytes(b.paddingEnd - b.end) + " 00, then ";
    auto it = std::find_if(r.ranges.begin(), r.ranges.end(), [&](const Range& g) { return g.end >= b.paddingEnd; });
    if (it == r.ranges.end()) return t + "the end of the data";
    if (it->start <= b.paddingEnd && b.paddingEnd < it->end) return t + "more data at " + hex8(b.paddingEnd);
    if (it + 1 == r.ranges.end()) return t + "the end of the data";
    return t + "a gap up to " + hex8((it + 1)->start);
}

std::string textReport(const Report& r) {
    std::string t = "File: " + r.file + "\n";
    t += "Records: " + std::to_string(r.records) + " in " + plural(r.lines, "line", "lines") + ", line ends " +
         lineEndsName(r.lineEnds) + "\n";
    ranges(r, t);

    // The total counts the instances that are not listed too.
    std::uint64_t n = r.syncInstances.size() + r.syncInstancesNotListed;
    t += "Sync word " + r.syncWord + " (in the PROM " + promForm(r.syncWord) +
         "): " + plural(n, "instance", "instances") + "\n";
    // Passed on before it is updated, so the warning goes to each undecodable instance ahead of
    // the first complete image, and to all of them when no image is complete.
    bool complete = false;
    for (const BootImage& b : r.bootImages) {
        bootImage(r, b, !complete, t);
        complete = complete || b.complete;
    }
    if (r.syncInstancesNotListed)
        t += "  ... and " + std::to_string(r.syncInstancesNotListed) + " more instances, not listed\n";

    if (r.defects.empty()) {
        t += "Defects: none\n";
    } else {
        t += "Defects: " + std::to_string(r.defects.size() + r.defectsNotListed) + "\n";
        for (const Defect& d : r.defects)
            t += (d.line ? "  line " + std::to_string(d.line) + ": " : std::string("  ")) + d.message + "\n";
        if (r.defectsNotListed) t += "  ... and " + std::to_string(r.defectsNotListed) + " more, not listed\n";
    }
    return t;
}

}  // namespace mcsinfo
