#include "mcsinfo/report/report_values.h"

#include <algorithm>

#include "appended/boot_stream.h"
#include "mcsinfo/report/wording.h"

namespace mcsinfo {

namespace {

std::uint64_t powerOfTwoAtLeast(std::uint64_t n) {
    std::uint64_t p = 1;
    while (p < n) p <<= 1;
    return p;
}

std::uint64_t bytesPast(const RangeList& ranges, std::uint64_t end) {
    std::uint64_t n = 0;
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
    v.freeBehind = v.promEnd - std::min(v.promEnd, v.dataEnd);
    for (const BootImage& b : r.bootImages) {
        if (b.complete) v.lastBoot = &b;
        else
            v.strays.push_back(&b);
    }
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

std::uint64_t headerStart(const Block& k) {
    return k.start >= appended::kHeaderBytes ? k.start - appended::kHeaderBytes : k.start;
}

std::uint64_t blockBytes(const BootImage& b, std::size_t first, std::size_t last) {
    std::uint64_t n = 0;
    for (std::size_t i = first; i <= last && i < b.blocks.size(); ++i) n += b.blocks[i].length;
    return n;
}

std::uint64_t softwareBytes(const BootImage& b) { return b.blocks.empty() ? 0 : blockBytes(b, 0, b.blocks.size() - 1); }

bool strayInFront(const ReportValues& v, const BootImage& b) {
    return !v.lastBoot || b.syncAddress < v.lastBoot->syncAddress;
}

std::uint64_t gapInFront(const Report& r, std::size_t i) {
    std::uint64_t from = i ? r.ranges[i - 1].end : 0;
    return r.ranges[i].start > from ? r.ranges[i].start - from : 0;
}

}  // namespace mcsinfo
