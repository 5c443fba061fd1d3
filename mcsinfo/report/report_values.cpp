/*
 * Turns a Report into the figures and set phrases that the writers share. reportValues goes over
 * the ranges and boot images once and sorts the images by role and completeness; the text helpers
 * then work from its result or from a single image. The pointers in ReportValues lead into
 * r.bootImages, so the values hold only while that report lives and its list of images stays
 * unchanged. Range ends are exclusive throughout.
 */
#include "mcsinfo/report/report_values.h"

#include <algorithm>

#include "appended/boot_stream.h"
#include "mcsinfo/address_text.h"
#include "mcsinfo/report/wording.h"

namespace mcsinfo {

namespace {

// Gives 1 for 0 and 1, and a power of two unchanged: 0x1801 gives 0x2000, 0x2000 stays. n must not
// exceed 2^63, or p shifts out to 0 and the loop does not end.
std::uint64_t powerOfTwoAtLeast(std::uint64_t n) {
    std::uint64_t p = 1;
    while (p < n) p <<= 1;
    return p;
}

std::uint64_t bytesPast(const RangeList& ranges, std::uint64_t end) {
    std::uint64_t n = 0;
    // A range that straddles end counts only from end on: 0xF0 to 0x110 with end 0x100 adds 0x10.
    for (const Range& g : ranges)
        if (g.end > end) n += g.end - std::max(g.start, end);
    return n;
}

}  // namespace

ReportValues reportValues(const Report& r) {
    ReportValues v;
    if (!r.ranges.empty()) v.dataEnd = r.ranges.back().end;
    v.promGiven = r.promSize != 0;
    v.promEnd = v.promGiven ? r.promSize : (v.dataEnd ? powerOfTwoAtLeast(v.dataEnd) : 0x10000);
    v.pastEnd = bytesPast(r.ranges, v.promEnd);
    // The min keeps the unsigned difference from wrapping when the data run past the PROM end; the
    // result is then 0.
    v.freeBehind = v.promEnd - std::min(v.promEnd, v.dataEnd);
    for (const BootImage& b : r.bootImages) {
        if (b.role == BootRole::Boots) v.booted = &b;
        if (b.complete && !v.boot && (b.role == BootRole::Boots || b.role == BootRole::Later)) v.boot = &b;
        if (b.role == BootRole::Later) v.later.push_back(&b);
        // A first instance that does not decode is both booted and a stray here, so unreadWarning
        // has to take it off again.
        if (!b.complete && (b.role == BootRole::Boots || b.role == BootRole::Stray)) v.strays.push_back(&b);
    }
    v.warnings = v.strays.size() + v.later.size();
    v.searchFrom = r.searchFrom;
    v.syncInstances = r.syncInstances.size() + r.syncInstancesNotListed;
    v.defects = r.defects.size() + r.defectsNotListed;
    return v;
}

std::string heldShare(const Report& r, const ReportValues& v) {
    return percentText(r.dataBytes, v.promEnd) + " of the PROM holds data";
}

std::string reachShare(const ReportValues& v) {
    return percentText(v.dataEnd, v.promEnd) + " of the way into the PROM";
}

std::uint64_t blockEnd(const Block& k) { return k.start + k.length; }

// A block that starts below the header size yields its own start, since the subtraction would
// wrap.
std::uint64_t headerStart(const Block& k) {
    return k.start >= appended::kHeaderBytes ? k.start - appended::kHeaderBytes : k.start;
}

// last is inclusive; blocks past the end of the list are left out, so a last that is too high does
// no harm.
std::uint64_t blockBytes(const BootImage& b, std::size_t first, std::size_t last) {
    std::uint64_t n = 0;
    for (std::size_t i = first; i <= last && i < b.blocks.size(); ++i) n += b.blocks[i].length;
    return n;
}

std::uint64_t softwareBytes(const BootImage& b) { return b.blocks.empty() ? 0 : blockBytes(b, 0, b.blocks.size() - 1); }

bool strayMetFirst(const BootImage& b) { return b.role == BootRole::Boots && !b.complete; }

std::string bootRangeText(const BootImage& b) {
    std::string t = rangeText(b.syncAddress, b.paddingEnd);
    // With end at 0x74 and paddingEnd at 0x80 this is 12, and the text names the last 12 bytes as
    // padding.
    const std::uint64_t pad = b.paddingEnd - b.end;
    if (pad == 0) return t;
    t += ", the last " + (pad == 1 ? std::string("one") : std::to_string(pad) + " of them") +
         " padding behind the terminator";
    return b.emptyLast ? t + " (16 more for an empty last block at load address 00000000)" : t;
}

std::string loaderText(const Report& r, const ReportValues& v) {
    const std::string from = "searching from " + hex8(r.searchFrom) + ", it ";
    if (!v.booted) return from + "finds no sync word";
    if (!v.booted->complete)
        return from + "meets the sync word first at " + hex8(v.booted->syncAddress) +
               ", which does not decode as a boot image";
    return from + "reads the boot image at " + hex8(v.booted->syncAddress) + " (" +
           counted(v.booted->blocks.size(), "block", "blocks") + ")";
}

std::string loaderWords(const Report& r) { return "a boot loader that searches from " + hex8(r.searchFrom); }

std::string metWords(const BootImage& b) {
    if (b.complete) return "a boot image of " + counted(b.blocks.size(), "block", "blocks");
    return "an instance that does not decode as a boot image";
}

// i must be a valid index. Ranges that touch give 0.
std::uint64_t gapInFront(const Report& r, std::size_t i) {
    std::uint64_t from = i ? r.ranges[i - 1].end : 0;
    return r.ranges[i].start > from ? r.ranges[i].start - from : 0;
}

}  // namespace mcsinfo
