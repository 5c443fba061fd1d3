/*
 * Draws the parts of an address strip as SVG text: data ranges with the gaps between them, markers
 * for sync words, and ticks with their labels. A Scale turns addresses into x positions, and what
 * would stand too close together is grouped first and then drawn once. The functions return
 * fragments for the caller to put in place and keep no state between calls; the one thing passed
 * back otherwise is the `pale` flag of rangesAndGaps.
 */
#include <algorithm>
#include <cmath>

#include "mcsinfo/address_text.h"
#include "mcsinfo/map/strips.h"
#include "mcsinfo/report/wording.h"

namespace mcsinfo::svg {

namespace {

// The tick step is doubled until the span holds at most this many whole steps.
constexpr int kMaxTicks = 8;
constexpr double kGapFontSize = 12;

// Data ranges within [lo, hi), those less than `join` bytes apart taken as one.
struct Cluster {
    std::uint64_t start = 0, end = 0, bytes = 0, count = 0;
};

// Needs the ranges in address order and apart, as the distance to the last cluster is an unsigned
// difference. With `join` 4, [0, 10) and [12, 20) lie 2 apart and become one cluster [0, 20) of 18
// bytes and count 2; [24, 30) lies 4 away and starts another.
std::vector<Cluster> clusters(const RangeList& ranges, std::uint64_t lo, std::uint64_t hi, std::uint64_t join) {
    std::vector<Cluster> out;
    auto it = ranges.endingAfter(lo);
    for (; it != ranges.end() && it->start < hi; ++it) {
        std::uint64_t start = std::max(it->start, lo), end = std::min(it->end, hi);
        if (end <= start) continue;
        if (!out.empty() && start - out.back().end < join) {
            out.back().end = end;
        } else {
            // Bytes and count start at zero because the lines below add this range for a new
            // cluster and a joined one alike.
            out.push_back({start, end, 0, 0});
        }
        out.back().bytes += end - start;
        out.back().count += 1;
    }
    return out;
}

// The added 1 makes up for the strict comparison in clusters(): 10.5 bytes give 11, so ranges up
// to 10 bytes apart are joined. Below one byte the result is 1, and only ranges that touch are
// joined.
std::uint64_t joinBytes(const Scale& sc) {
    double b = sc.bytesPerPixel() * kJoinPixels;  // where the scale shows the most
    return b < 1 ? 1 : static_cast<std::uint64_t>(b) + 1;
}

std::string rangeTip(const Cluster& c) {
    if (c.count == 1) return "data " + rangeText(c.start, c.end);
    return std::to_string(c.count) + " ranges, " + rangeText(c.start, c.end) + ": " + byteCount(c.bytes) +
           " of data; ranges this close are drawn as one";
}

// `end` is exclusive and data-last inclusive, hence the 1 taken off; a cluster holds at least one
// byte, so this cannot wrap.
std::string clusterData(const Cluster& c) {
    return attr("data-from", hex8(c.start)) + attr("data-last", hex8(c.end - 1)) +
           attr("data-ranges", std::to_string(c.count));
}

std::string gapRect(const Scale& sc, double y, std::uint64_t start, std::uint64_t end) {
    Extent e = extent(sc, start, end, 1);
    return rect(e.x, y, e.w, kStripHeight,
                " class=\"gap\"" + attr("data-from", hex8(start)) + attr("data-last", hex8(end - 1))) +
           ">" + titled("gap, no data: " + rangeText(start, end)) + "</rect>\n";
}

// A gap's size inside it, where it has room for the text.
std::string gapSize(const Scale& sc, double y, std::uint64_t start, std::uint64_t end) {
    // The text needs 8 pixels to spare, 4 on either side: one 60 wide is shown in a gap of 68 but
    // not of 67.
    Extent e = extent(sc, start, end, 1);
    const std::string s = "gap, " + byteCount(end - start);
    if (textWidth(s, kGapFontSize) + 8 > e.w) return "";
    return "<text" + attr("x", e.x + e.w / 2) + attr("y", y + kStripHeight / 2 + 4) + attr("text-anchor", "middle") +
           attr("data-from", hex8(start)) + attr("data-last", hex8(end - 1)) + ">" + escapeText(s) + "</text>\n";
}

// A cluster of ranges is the paler the less of it holds data.
bool isPale(const Cluster& c) { return c.count > 1 && c.bytes < c.end - c.start; }

// The opacity runs from 0.35 up to 1 with the share of data: 50 bytes in a cluster spanning 100
// give 0.35 + 0.65 * 0.5 = 0.675. A single range is drawn without the attribute.
std::string rangeRect(const Scale& sc, double y, const Cluster& c) {
    Extent e = extent(sc, c.start, c.end, 1);
    std::string shade;
    if (isPale(c)) shade = attr("fill-opacity", 0.35 + 0.65 * double(c.bytes) / double(c.end - c.start));
    return rect(e.x, y, e.w, kStripHeight, " class=\"range\"" + clusterData(c) + shade) + ">" + titled(rangeTip(c)) +
           "</rect>\n";
}

// A marker for one or more sync word instances: a triangle above the strip
// pointing at it, and a line through it.
std::string marker(const Scale& sc, double y, const char* cls, const char* colour,
                   const std::vector<const BootImage*>& group, const std::string& tip) {
    // The group must not be empty and must be in address order. The marker stands at its first
    // address; the others show only in the attributes and the tooltip.
    std::uint64_t first = group.front()->syncAddress, last = group.back()->syncAddress;
    double x = sc.at(first);
    std::string o = "<g" + attr("class", cls) + attr("data-from", hex8(first)) + attr("data-last", hex8(last)) +
                    attr("data-count", std::to_string(group.size())) + ">" + titled(tip);
    // The path starts at the tip just above the strip, goes up and left, then 12 across, and
    // closes, which centres the triangle on x.
    o += "<path" + attr("d", "M" + num(x) + "," + num(y - 1) + " l-6,-11 h12 z") + attr("fill", colour) +
         attr("stroke", "#ffffff") + attr("stroke-width", 0.8) + "/>";
    o += "<line" + attr("x1", x) + attr("y1", y) + attr("x2", x) + attr("y2", y + kStripHeight) +
         attr("stroke", colour) + attr("stroke-width", 2.5) + "/></g>\n";
    return o;
}

std::string bootTip(const std::vector<const BootImage*>& group, const Plan& p) {
    std::string s;
    for (const BootImage* b : group) {
        if (!s.empty()) s += "; ";
        s += "boot image: sync word at " + hex8(b->syncAddress) + ", " + counted(b->blocks.size(), "block", "blocks") +
             ", " + bootRangeText(*b);
        // An image with neither of these roles gets no remark on the boot loader.
        if (b->role == BootRole::Boots) s += ", read by a boot loader that searches from " + hex8(p.searchFrom);
        if (b->role == BootRole::Later) s += ", never read by a boot loader that searches from " + hex8(p.searchFrom);
    }
    return s;
}

std::string groupMarker(const Scale& sc, double y, const std::vector<const BootImage*>& group, bool stray,
                        const Plan& p) {
    return stray ? marker(sc, y, "sync-stray", kWarn, group, strayTip(group, p))
                 : marker(sc, y, "sync-boot", kSync, group, bootTip(group, p));
}

}  // namespace

// `pale` is only ever raised here, so one flag can be carried through several strips; the caller
// sets it to false first. It tells whether some cluster was drawn paler.
std::string rangesAndGaps(const Report& r, const Scale& sc, double y, bool& pale, bool gapSizes) {
    std::string gaps, sizes, data;
    // `at` is the end of the last cluster. A gap is drawn as the space in front of a cluster, so
    // none follows the last one.
    std::uint64_t at = sc.lo;
    for (const Cluster& c : clusters(r.ranges, sc.lo, sc.hi, joinBytes(sc))) {
        if (c.start > at) gaps += gapRect(sc, y, at, c.start);
        if (c.start > at && gapSizes) sizes += gapSize(sc, y, at, c.start);
        data += rangeRect(sc, y, c);
        pale = pale || isPale(c);
        at = c.end;
    }
    std::string o = "<g class=\"gaps\"" + attr("fill", kGap) + ">\n" + gaps + "</g>\n<g class=\"ranges\"" +
                    attr("fill", kData) + ">\n" + data + "</g>\n";
    // The sizes come last because SVG paints in document order and a rectangle drawn later would
    // cover them.
    if (!sizes.empty())
        o += "<g class=\"gap-sizes\"" + attr("fill", kText) + attr("font-size", kGapFontSize) + ">\n" + sizes +
             "</g>\n";
    return o;
}

std::string strayTip(const std::vector<const BootImage*>& group, const Plan& p) {
    const BootImage& first = *group.front();
    std::string s;
    if (group.size() == 1) {
        s = "sync word at " + hex8(first.syncAddress) + " that does not decode";
    } else {
        s = std::to_string(group.size()) + " sync word instances from " + hex8(first.syncAddress) + " to " +
            hex8(group.back()->syncAddress) + " that do not decode";
    }
    // Only the first instance's note is given, even for a group, and only the first is tested for
    // being met first.
    if (!first.note.empty()) s += ": " + first.note;
    if (strayMetFirst(first))
        s += ". The instance that a boot loader that searches from " + hex8(p.searchFrom) + " meets first.";
    return s;
}

// The images must be in address order. The distance is taken from the group's first member, not
// its latest, so a long chain of close instances cannot merge without limit. If the limit were 12
// pixels, instances at 100, 108 and 115 would give a group of two and a new one at 115.
std::string markers(const Scale& sc, double y, const std::vector<const BootImage*>& images, bool stray, const Plan& p) {
    std::string o;
    std::vector<const BootImage*> group;
    for (const BootImage* b : images) {
        if (b->syncAddress < sc.lo || b->syncAddress >= sc.hi) continue;
        if (!group.empty() && sc.at(b->syncAddress) - sc.at(group.front()->syncAddress) >= kMarkerJoin) {
            o += groupMarker(sc, y, group, stray, p);
            group.clear();
        }
        group.push_back(b);
    }
    // The loop draws a group only when a later image starts the next, so the last one is still
    // waiting here.
    if (!group.empty()) o += groupMarker(sc, y, group, stray, p);
    return o;
}

// The step is a power of two, which keeps the addresses round in hexadecimal. A span of 0x10000
// gives 0x2000, the first step that fits no more than 8 times.
std::vector<Tick> roundTicks(const Scale& sc) {
    std::uint64_t span = sc.hi - sc.lo, step = 1;
    while (span / step > std::uint64_t(kMaxTicks)) step <<= 1;
    // The strip's ends: its first byte under its start, its last byte under
    // its end; the round addresses between them where they leave room.
    std::vector<Tick> out{{sc.x0, hex8(sc.lo), "start", "first byte at "}};
    // Starts at the first multiple of the step not below lo: for lo 0x1800 and step 0x2000 that is
    // 0x2000. A tick needs 70 pixels to both ends, so that its label keeps clear of theirs.
    for (std::uint64_t t = (sc.lo + step - 1) / step * step; t < sc.hi; t += step)
        if (sc.at(t) - sc.x0 >= 70 && sc.x1 - sc.at(t) >= 70) out.push_back({sc.at(t), hex8(t), "middle", ""});
    out.push_back({sc.x1, hex8(sc.hi - 1), "end", "last byte at "});
    return out;
}

std::string tickMarks(const std::vector<Tick>& ticks, double y) {
    std::string o = "<g class=\"ticks\"" + attr("stroke", kMuted) + ">\n";
    // The labels are gathered apart from the lines because the lines' group sets a stroke, which
    // text inside it would inherit as an outline.
    std::string labels;
    for (const Tick& t : ticks) {
        o += "<line" + attr("x1", t.x) + attr("y1", y) + attr("x2", t.x) + attr("y2", y + 6) + "/>\n";
        labels += "<text" +
                  attr("x", t.x + (t.anchor == "start" ? 1
                                   : t.anchor == "end" ? -1
                                                       : 0)) +
                  attr("y", y + 19) + attr("text-anchor", t.anchor) + ">" +
                  (t.tip.empty() ? std::string() : titled(t.tip + t.text)) + escapeText(t.text) + "</text>\n";
    }
    o += "</g>\n<g class=\"tick-labels\"" + attr("fill", kMuted) + attr("font-size", 12.0) + ">\n" + labels + "</g>\n";
    return o;
}

// Drops the middle ticks less than 50 pixels from `avoid`: for 300, one at 260 goes and one at 350
// stays. The two end ticks are kept wherever it lies.
std::string ticks(const Scale& sc, double y, double avoid) {
    std::vector<Tick> kept;
    for (const Tick& t : roundTicks(sc))
        if (std::fabs(t.x - avoid) >= 50 || t.anchor != std::string("middle")) kept.push_back(t);
    return tickMarks(kept, y);
}

}  // namespace mcsinfo::svg
