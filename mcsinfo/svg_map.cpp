/*
 * Draws a Report as an SVG memory map and returns it as one string. The function plan first
 * settles the addresses that matter, such as the data end, the PROM end, the last complete boot
 * image and the start of the zoomed part. Then heading, wholeStrip, zoomStrip and legend append
 * markup to one shared Layout, each starting from the y the one before left. Their order matters:
 * zoomStrip needs the mark wholeStrip recorded, and legend reads the pale and padding flags the
 * strips set. The height is known only after the last of them, so element writes the outer tag at
 * the end. Address ranges are half-open: the end is the first address behind the data.
 */
#include "svg_map.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "markup.h"

namespace mcsinfo {

namespace {

// The drawing is laid out for 1200 pixels; the strips run between kLeft and
// kRight, the margins leave room for the tick labels at their ends.
constexpr double kWidth = 1200;
constexpr double kLeft = 48;
constexpr double kRight = 1152;
constexpr double kStripHeight = 40;
constexpr double kFontSize = 13;
constexpr int kMaxTicks = 8;
// Ranges and gaps closer together than this many pixels are drawn as one
// element; sync word markers closer than kMarkerJoin pixels likewise.
constexpr double kJoinPixels = 2;
constexpr double kMarkerJoin = 8;
// Rows of labels the zoomed strip may use below and above it. A label that finds no place in them
// is dropped and counted in the note under the strip.
constexpr int kRowsBelow = 5;
constexpr int kRowsAbove = 3;

// Written into an attribute in double quotes without escaping, so no family name here may be
// wrapped in double quotes.
const char* const kFont = "DejaVu Sans, Verdana, Arial, sans-serif";
// Colours that reach parse, through tint or isDark, must be a hash sign and six hex digits; short
// forms or colour names would be misread there.
const char* const kText = "#1f2933";
const char* const kMuted = "#52606d";
const char* const kData = "#3b6ea5";
const char* const kGap = "#bfc5cc";
const char* const kUnused = "#f1f3f5";
const char* const kUnusedEdge = "#8a939d";
const char* const kWarn = "#e4003a";
const char* const kSync = "#f2b705";
const char* const kTerminator = "#374151";
const char* const kPadding = "#cdbfa6";
const char* const kUserData = "#f07f3c";
// Eight block colours, apart from the data blue, the sync word amber and the
// warning red; the next eight are lighter tints of them.
const char* const kBlockColours[8] = {"#1b9e77", "#7570b3", "#66a61e", "#a6761d",
                                      "#c2589b", "#17becf", "#bcbd22", "#5e3c99"};

struct Rgb {
    int r, g, b;
};

// Skips the hash sign and reads two hex digits per channel: "#3b6ea5" gives 59, 110, 165. A
// channel that cannot be read stays 0.
Rgb parse(const char* hex) {
    unsigned r = 0, g = 0, b = 0;
    std::sscanf(hex + 1, "%2x%2x%2x", &r, &g, &b);
    return {int(r), int(g), int(b)};
}

// The buffer holds exactly the hash sign, six digits and the terminating zero, so each channel
// must lie in 0 to 255.
std::string format(Rgb c) {
    char s[8];
    std::snprintf(s, sizeof s, "#%02x%02x%02x", c.r, c.g, c.b);
    return s;
}

// c moved toward white by tenths/10 (negative: toward black).
std::string tint(const char* hex, int tenths) {
    Rgb c = parse(hex);
    // Integer arithmetic, rounded down. For a channel of 27, tenths of 4 gives 27 + 228 * 4 / 10 =
    // 118 and tenths of -4 gives 27 * 6 / 10 = 16. With tenths from -10 to 10 the result stays
    // within 0 to 255, as format needs.
    auto move = [&](int v) { return tenths >= 0 ? v + (255 - v) * tenths / 10 : v * (10 + tenths) / 10; };
    return format({move(c.r), move(c.g), move(c.b)});
}

// Decides between white and dark text on a fill. The weights add up to 1000, so white scores
// 255000. The terminator's grey scores 63834 and gets white text, the user data orange 153149 and
// gets dark text.
bool isDark(const std::string& hex) {
    Rgb c = parse(hex.c_str());
    return c.r * 299 + c.g * 587 + c.b * 114 < 150000;
}

}  // namespace

// i counts from 0. Blocks 0 to 7 take the base colours, 8 to 15 their tints, and block 16 starts
// again with the first base colour.
std::string blockColour(std::size_t i) {
    const char* base = kBlockColours[i % 8];
    return (i / 8) % 2 ? tint(base, 4) : std::string(base);
}

namespace {

// Pixels with one decimal at most, to keep the markup short: 48.0 becomes "48", and -0.04, which
// prints as "-0.0", becomes "0".
std::string num(double v) {
    char s[32];
    std::snprintf(s, sizeof s, "%.1f", v);
    std::string t = s;
    if (t.size() > 2 && t.compare(t.size() - 2, 2, ".0") == 0) t.resize(t.size() - 2);
    if (t == "-0") t = "0";
    return t;
}

// The value goes in as it is, so it must hold no quote, ampersand or angle bracket. Text taken
// from the report, such as the file name or a message, goes through text or titled instead, which
// escape it.
std::string attr(const char* name, const std::string& value) { return std::string(" ") + name + "=\"" + value + "\""; }
// Every number is rounded to one decimal by num, opacities too: 0.675 is written as 0.7.
std::string attr(const char* name, double value) { return attr(name, num(value)); }

// Viewers show a title as the tooltip of the element that encloses it, so it has to be written
// inside the element, after its opening tag is closed.
std::string titled(const std::string& tip) { return "<title>" + escapeText(tip) + "</title>"; }

// Width of a text in pixels, estimated on the generous side (digits of the
// usual sans fonts are about 0.6 em wide).
double textWidth(const std::string& s, double size) {
    // Counts characters, not bytes: UTF-8 continuation bytes have 10 as their top bits and are
    // skipped. Five characters at size 12 give 5 * 12 * 0.62 = 37.2 pixels.
    std::size_t chars = 0;
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80) ++chars;
    return double(chars) * size * 0.62;
}

// y is the baseline of the text. s is escaped here, but extra is written as it is and must begin
// with a space, as the result of attr does.
std::string text(double x, double y, const std::string& s, const std::string& extra = std::string()) {
    return "<text" + attr("x", x) + attr("y", y) + extra + ">" + escapeText(s) + "</text>\n";
}

// Addresses [lo, hi) laid over the pixels [x0, x1].
struct Scale {
    std::uint64_t lo, hi;
    double x0, x1;
    // Addresses outside the scale land on its nearer end. The two guards also keep a - lo from
    // wrapping and rule out a division by zero when lo equals hi. On a strip of 4 MiB between 48
    // and 1152, address 0x200000 lies at 600.
    double at(std::uint64_t a) const {
        if (a <= lo) return x0;
        if (a >= hi) return x1;
        return x0 + double(a - lo) * (x1 - x0) / double(hi - lo);
    }
    double bytesPerPixel() const { return double(hi - lo) / (x1 - x0); }
};

// The left edge and width of [start, end) on the scale, at least minWidth
// wide and kept inside the strip.
void extent(const Scale& sc, std::uint64_t start, std::uint64_t end, double minWidth, double& x, double& w) {
    x = sc.at(start);
    w = sc.at(end) - x;
    // A piece too narrow to see grows to the right from its start and is moved left only at the
    // end of the strip: with minWidth 2 and x at 1151.5 it is drawn from 1150 to 1152.
    if (w < minWidth) {
        w = minWidth;
        x = std::min(x, sc.x1 - w);
    }
}

// Leaves the tag open, so the caller must close it: with a slash and bracket for a bare rectangle,
// or with a bracket, a title and the end tag for one with a tooltip.
std::string rect(double x, double y, double w, double h, const std::string& extra) {
    return "<rect" + attr("x", x) + attr("y", y) + attr("width", w) + attr("height", h) + extra;
}

// Data ranges within [lo, hi), those less than `join` bytes apart taken as one.
struct Cluster {
    // bytes counts data only, while end - start includes the small gaps swallowed by joining;
    // rangesAndGaps takes the shade from the ratio of the two.
    std::uint64_t start = 0, end = 0, bytes = 0, count = 0;
};

std::vector<Cluster> clusters(const std::vector<Range>& ranges, std::uint64_t lo, std::uint64_t hi, std::uint64_t join) {
    std::vector<Cluster> out;
    // Finds the first range that ends behind lo, so one that begins before lo but reaches into the
    // window is kept. The binary search needs ranges sorted by address and free of overlaps.
    auto it = std::upper_bound(ranges.begin(), ranges.end(), lo,
                               [](std::uint64_t a, const Range& r) { return a < r.end; });
    for (; it != ranges.end() && it->start < hi; ++it) {
        std::uint64_t s = std::max(it->start, lo), e = std::min(it->end, hi);
        // Drops ranges that hold nothing inside the window, empty ones included.
        if (e <= s) continue;
        // The order of the ranges keeps this unsigned difference from wrapping. With a join of 8,
        // a gap of 7 bytes is swallowed and a gap of 8 starts a new cluster.
        if (!out.empty() && s - out.back().end < join) {
            out.back().end = e;
        } else {
            // Starts with zero bytes and zero ranges because the two lines below the branch add
            // this range in either case.
            out.push_back({s, e, 0, 0});
        }
        out.back().bytes += e - s;
        out.back().count += 1;
    }
    return out;
}

// Turns the pixel limit into a gap in bytes. At 4 MiB over 1104 pixels a pixel is about 3799
// bytes, so two are 7598.4 and the result is 7599: gaps up to 7598 bytes are joined. The result is
// at least 1, so ranges that touch are joined at any scale.
std::uint64_t joinBytes(const Scale& sc) {
    double b = sc.bytesPerPixel() * kJoinPixels;
    return b < 1 ? 1 : static_cast<std::uint64_t>(b) + 1;
}

// 0x12345 gives 0x20000, and a power of two gives itself. n must not exceed 2^63: beyond that p
// would be shifted to 0 and the loop would not end.
std::uint64_t powerOfTwoAtLeast(std::uint64_t n) {
    std::uint64_t p = 1;
    while (p < n) p <<= 1;
    return p;
}

// What the map shows, worked out once from the report.
struct Plan {
    std::uint64_t dataEnd = 0;    // behind the highest data byte; 0 without data
    std::uint64_t promEnd = 0;    // the PROM size, given or assumed
    bool promGiven = false;
    std::uint64_t axisEnd = 0;    // end of the whole strip: promEnd, or dataEnd past it
    std::uint64_t pastEnd = 0;    // data bytes past the PROM end
    // Points into the report's bootImages, as the strays do, so the Report must outlive the Plan
    // and its list must not change meanwhile.
    const BootImage* boot = nullptr;  // the last complete boot image
    std::uint64_t syncBytes = 4;
    bool userData = false;        // --verify-data matched (or expected) the data at [userStart, userEnd)
    std::uint64_t userStart = 0, userEnd = 0;
    bool zoom = false;
    // Means something only when zoom is set, and then lies below dataEnd, so the zoomed strip
    // covers at least one byte.
    std::uint64_t zoomStart = 0;
    bool padding = false;         // the zoomed strip shows padding behind the terminator
    std::vector<const BootImage*> strays;  // sync word instances that do not decode
};

Plan plan(const Report& r) {
    Plan p;
    // Relies on the ranges being sorted, so that the last one ends highest.
    if (!r.ranges.empty()) p.dataEnd = r.ranges.back().end;
    p.promGiven = r.promSize != 0;
    // Without a given size the data end is rounded up, 0x12345 to 0x20000. With no data either, 64
    // KiB is taken. The result is thus not 0, so the later axisEnd - 1 cannot wrap.
    p.promEnd = p.promGiven ? r.promSize : (p.dataEnd ? powerOfTwoAtLeast(p.dataEnd) : 0x10000);
    p.axisEnd = std::max(p.promEnd, p.dataEnd);
    // Only the part behind the PROM end counts: data from 0xF000 to 0x11000 in a PROM of 0x10000
    // bytes adds 0x1000.
    for (const Range& g : r.ranges)
        if (g.end > p.promEnd) p.pastEnd += g.end - std::max(g.start, p.promEnd);
    // Each complete image replaces the one before, so the last in the list stays. The incomplete
    // ones are collected in list order, which the grouping of markers relies on.
    for (const BootImage& b : r.bootImages) {
        if (b.complete) p.boot = &b;
        else p.strays.push_back(&b);
    }
    // Two characters of the sync word stand for one byte, so eight make 4 bytes. A shorter string
    // keeps the default.
    if (r.syncWord.size() >= 2) p.syncBytes = r.syncWord.size() / 2;
    const Verification& v = r.verification;
    // A range that is empty or starts behind the last data has nothing to show on the map. One
    // that merely runs past the data is cut at its end.
    if (v.asked && v.what == "data" && v.end > v.start && v.start < p.dataEnd) {
        p.userData = true;
        p.userStart = v.start;
        p.userEnd = std::min(v.end, p.dataEnd);
    }
    if (p.boot && p.boot->syncAddress < p.dataEnd) {
        p.zoom = true;
        p.zoomStart = p.boot->syncAddress;
    }
    // The zoom starts at whichever comes first, the user data or the sync word, so both fit in it.
    // User data also opens a zoom on its own when there is no boot image.
    if (p.userData && (!p.zoom || p.userStart < p.zoomStart)) {
        p.zoom = true;
        p.zoomStart = p.userStart;
    }
    return p;
}

// Hex ticks at multiples of a power of two, at most kMaxTicks + 1 of them.
// No tick within 50 pixels of `avoid`, where the PROM end is marked.
std::string ticks(const Scale& sc, double y, double avoid = -1000) {
    // The step doubles until the span holds at most 8 whole steps: for 4 MiB it ends at 0x80000,
    // which gives 9 ticks with both ends.
    std::uint64_t span = sc.hi - sc.lo, step = 1;
    while (span / step > std::uint64_t(kMaxTicks)) step <<= 1;
    std::string o = "<g class=\"ticks\"" + attr("stroke", kMuted) + ">\n";
    std::string labels;
    // Starts at the first multiple of step at or above lo: with lo 0x12345 and step 0x1000 that is
    // 0x13000. Labels thus show round addresses even when the zoom starts at an odd one.
    for (std::uint64_t t = (sc.lo + step - 1) / step * step; t <= sc.hi; t += step) {
        double x = sc.at(t);
        // The default avoid of -1000 is far left of the strip, so then no tick is skipped.
        if (std::fabs(x - avoid) < 50) continue;
        o += "<line" + attr("x1", x) + attr("y1", y) + attr("x2", x) + attr("y2", y + 6) + "/>\n";
        labels += text(x, y + 19, hexShort(t), attr("text-anchor", std::string("middle")));
    }
    o += "</g>\n<g class=\"tick-labels\"" + attr("fill", kMuted) + attr("font-size", 12.0) + ">\n" + labels + "</g>\n";
    return o;
}

std::string rangeTip(const Cluster& c) {
    if (c.count == 1) return "data " + spanText(c.start, c.end);
    return std::to_string(c.count) + " ranges, " + spanText(c.start, c.end) + ": " + byteCount(c.bytes) +
           " of data; ranges this close are drawn as one";
}

std::string clusterData(const Cluster& c) {
    return attr("data-start", hexAddress(c.start)) + attr("data-end", hexAddress(c.end)) +
           attr("data-ranges", std::to_string(c.count));
}

// The data ranges and the gaps between them within [sc.lo, min(sc.hi, dataEnd)).
// `pale` is set when a cluster is drawn paler for its gaps.
std::string rangesAndGaps(const Report& r, const Scale& sc, double y, bool& pale) {
    // Joining first bounds the number of elements by the width of the strip rather than by the
    // number of ranges, which may be huge.
    std::vector<Cluster> cs = clusters(r.ranges, sc.lo, sc.hi, joinBytes(sc));
    std::string gaps, data;
    // The end of what has been drawn so far. Starting at sc.lo makes a gap in front of the first
    // data show too. Behind the last cluster nothing is drawn: wholeStrip covers that part with
    // its own rectangle, and the zoomed strip ends with the data.
    std::uint64_t at = sc.lo;
    double x, w;
    for (const Cluster& c : cs) {
        if (c.start > at) {
            extent(sc, at, c.start, 1, x, w);
            gaps += rect(x, y, w, kStripHeight, " class=\"gap\"" + attr("data-start", hexAddress(at)) +
                                                     attr("data-end", hexAddress(c.start))) +
                    ">" + titled("gap, no data: " + spanText(at, c.start)) + "</rect>\n";
        }
        extent(sc, c.start, c.end, 1, x, w);
        // A cluster is the paler the less of it holds data.
        std::string shade;
        // Ranges that touch without a gap stay fully opaque. A cluster half full gets 0.35 + 0.65
        // * 0.5 = 0.675; the base of 0.35 keeps even a nearly empty one visible.
        if (c.count > 1 && c.bytes < c.end - c.start)
            shade = attr("fill-opacity", 0.35 + 0.65 * double(c.bytes) / double(c.end - c.start)), pale = true;
        data += rect(x, y, w, kStripHeight, " class=\"range\"" + clusterData(c) + shade) + ">" + titled(rangeTip(c)) +
                "</rect>\n";
        at = c.end;
    }
    // SVG paints in document order, so ranges come after gaps: a range widened to one pixel then
    // lies over the gap beside it instead of under it.
    return "<g class=\"gaps\"" + attr("fill", kGap) + ">\n" + gaps + "</g>\n<g class=\"ranges\"" + attr("fill", kData) +
           ">\n" + data + "</g>\n";
}

// A marker for one or more sync word instances: a triangle above the strip
// pointing at it, and a line through it.
std::string marker(const Scale& sc, double y, const char* cls, const char* colour,
                   const std::vector<const BootImage*>& group, const std::string& tip) {
    // The group must not be empty and must be in address order. Here data-end is the address of
    // the last sync word itself, not the first address behind it as on ranges and gaps.
    std::uint64_t first = group.front()->syncAddress, last = group.back()->syncAddress;
    double x = sc.at(first);
    std::string o = "<g" + attr("class", cls) + attr("data-start", hexAddress(first)) +
                    attr("data-end", hexAddress(last)) + attr("data-count", std::to_string(group.size())) + ">" +
                    titled(tip);
    // The triangle's tip stands one pixel above the strip and its top edge 12 above it; the zoomed
    // strip keeps that height free of labels.
    o += "<path" + attr("d", "M" + num(x) + "," + num(y - 1) + " l-6,-11 h12 z") + attr("fill", colour) +
         attr("stroke", "#ffffff") + attr("stroke-width", 0.8) + "/>";
    o += "<line" + attr("x1", x) + attr("y1", y) + attr("x2", x) + attr("y2", y + kStripHeight) +
         attr("stroke", colour) + attr("stroke-width", 2.5) + "/></g>\n";
    return o;
}

// For a group only the first instance's note is quoted, and the warning about the search also
// looks at the first alone, since it has the lowest address.
std::string strayTip(const std::vector<const BootImage*>& group, const Plan& p) {
    const BootImage& f = *group.front();
    std::string s;
    if (group.size() == 1) {
        s = "sync word at " + hexAddress(f.syncAddress) + " that does not decode";
    } else {
        s = std::to_string(group.size()) + " sync word instances from " + hexAddress(f.syncAddress) + " to " +
            hexAddress(group.back()->syncAddress) + " that do not decode";
    }
    if (!f.note.empty()) s += ": " + f.note;
    if (!p.boot || f.syncAddress < p.boot->syncAddress)
        s += ". A boot loader that searches for the sync word from the start of the PROM finds it first.";
    return s;
}

std::string bootTip(const std::vector<const BootImage*>& group) {
    std::string s;
    for (const BootImage* b : group) {
        if (!s.empty()) s += "; ";
        s += "boot image: sync word at " + hexAddress(b->syncAddress) + ", " + std::to_string(b->blocks.size()) +
             (b->blocks.size() == 1 ? " block" : " blocks") + ", ends at " + hexAddress(b->end);
    }
    return s;
}

// Markers of the instances within the scale, those closer than kMarkerJoin
// pixels as one.
std::string markers(const Scale& sc, double y, const std::vector<const BootImage*>& images, bool stray,
                    const Plan& p) {
    // The group being collected, written out by flush. The images must come in ascending address
    // order, or the distance check below would join markers that stand far apart.
    std::string o;
    std::vector<const BootImage*> group;
    auto flush = [&] {
        if (group.empty()) return;
        o += stray ? marker(sc, y, "sync-stray", kWarn, group, strayTip(group, p))
                   : marker(sc, y, "sync-boot", kSync, group, bootTip(group));
        group.clear();
    };
    for (const BootImage* b : images) {
        // Without this check sc.at would clamp an instance outside the scale to an end of the
        // strip and show it at a wrong address.
        if (b->syncAddress < sc.lo || b->syncAddress >= sc.hi) continue;
        // The distance is taken from the first of the group, not the last, so a long chain cannot
        // grow into one marker. At 100, 105 and 110 pixels the first two are joined and the third
        // starts anew, being 10 away.
        if (!group.empty() && sc.at(b->syncAddress) - sc.at(group.front()->syncAddress) >= kMarkerJoin) flush();
        group.push_back(b);
    }
    // Writes the last group, which no later image would push out.
    flush();
    return o;
}

// Red stripes over what lies past the PROM end, with the data showing through.
std::string hatchDefs() {
    // The id is what the url references in both strips and the legend name, so it must change in
    // all of them together. Of each 8 units 3 are red and the rest stays clear.
    return "<defs><pattern id=\"mcsmap-past-end\" width=\"8\" height=\"8\" patternUnits=\"userSpaceOnUse\" "
           "patternTransform=\"rotate(45)\"><rect width=\"3\" height=\"8\"" +
           attr("fill", kWarn) + "/></pattern></defs>\n";
}

struct Layout {
    // Filled by zoomStrip after the whole strip's markup is already in body; element writes it
    // first, so the funnel still lies underneath.
    std::string back;  // drawn first, behind the rest
    std::string body;
    double y = 0;      // the next free line
    // The mark of the zoomed part on the whole strip: its ends and its foot.
    double markLeft = 0, markRight = 0, markFoot = 0;
    // Set by either strip and not reset, so that the legend explains the paler shade if it occurs
    // anywhere.
    bool pale = false;  // some ranges are drawn paler for the gaps among them
};

std::string promWords(const Plan& p) {
    return p.promGiven ? "PROM of " + sizeText(p.promEnd) + " (--prom-size)"
                       : "PROM of " + sizeText(p.promEnd) + " assumed (the highest address rounded up to a power of two)";
}

void heading(Layout& l, const Report& r, const Plan& p) {
    l.body += text(kLeft, 30, "Memory map of " + r.file, attr("font-size", 19.0) + attr("font-weight", std::string("bold")));
    std::string s = bytesAndSize(r.dataBytes) + " of data in " + std::to_string(r.ranges.size()) +
                    (r.ranges.size() == 1 ? " range" : " ranges");
    if (p.dataEnd) s += ", highest address " + hexAddress(p.dataEnd - 1);
    l.body += text(kLeft, 52, s + ".", attr("fill", kText));
    l.y = 52;
    // Moves down one line, then writes t there, so l.y ends at the last baseline written and not
    // at a free line; wholeStrip adds its own distance to it.
    auto line = [&](const std::string& t, const char* colour) {
        l.y += 19;
        // Counts bytes: text over 170 of them is cut to 165 and three dots, and the tooltip keeps
        // it whole. If the cut splits a UTF-8 character, escapeText turns the torn bytes into
        // U+FFFD, so the XML stays valid.
        std::string shown = t.size() > 170 ? t.substr(0, 165) + "..." : t;
        l.body += "<text" + attr("x", kLeft) + attr("y", l.y) + attr("fill", colour) + ">" + titled(t) +
                  escapeText(shown) + "</text>\n";
    };
    line(promWords(p) + ": " + percentText(r.dataBytes, p.promEnd) + " used.", kText);
    if (p.pastEnd) line("Does not fit: " + byteCount(p.pastEnd) + " of data past the PROM end " + hexAddress(p.promEnd) + ".", kWarn);
    if (p.boot) {
        // Adds up the data of the blocks only, without the address and length in front of each.
        std::uint64_t bytes = 0;
        for (const Block& b : p.boot->blocks) bytes += b.length;
        line("Boot image at " + hexAddress(p.boot->syncAddress) + ": " + std::to_string(p.boot->blocks.size()) +
                 (p.boot->blocks.size() == 1 ? " block, " : " blocks, ") + byteCount(bytes) + " of software, ends at " +
                 hexAddress(p.boot->end) + ".",
             kText);
    }
    if (!p.strays.empty())
        line(std::to_string(p.strays.size()) +
                 (p.strays.size() == 1 ? " instance of the sync word does not decode"
                                       : " instances of the sync word do not decode") +
                 " (sync word " + r.syncWord + "); first at " + hexAddress(p.strays.front()->syncAddress) +
                 (r.syncInstancesNotListed
                      ? "; " + std::to_string(r.syncInstancesNotListed) + " more instances only counted, not shown"
                      : std::string()) +
                 ".",
             kWarn);
    const Verification& v = r.verification;
    if (v.asked) line(std::string(v.holds ? "Verified: " : "Verification fails: ") + v.message, v.holds ? kText : kWarn);
    // The total includes defects that were counted but not listed, so it may exceed the size of
    // the list whose first entry is quoted.
    std::uint64_t defects = r.defects.size() + r.defectsNotListed;
    if (!r.defects.empty()) {
        const Defect& d = r.defects.front();
        // A line of 0 means that none is known, and the words about it are left out.
        line(std::to_string(defects) + (defects == 1 ? " defect" : " defects") + " in the image; the first" +
                 (d.line ? " on line " + std::to_string(d.line) : std::string()) + ": " + d.message,
             kWarn);
    }
}

// Draws in layers, each over the one before: unused space, gaps and ranges, the part past the PROM
// end, markers, ticks, the PROM end line and the frame of the zoomed part.
void wholeStrip(Layout& l, const Report& r, const Plan& p) {
    Scale sc{0, p.axisEnd, kLeft, kRight};
    std::string what = p.pastEnd ? "Address space 0x00000000 to " + hexAddress(p.axisEnd - 1) + ": the PROM and the data past its end"
                                 : "Whole PROM: 0x00000000 to " + hexAddress(p.axisEnd - 1) + " (" + sizeText(p.axisEnd) + ")";
    l.y += 34;
    l.body += text(kLeft, l.y, what, attr("font-weight", std::string("bold")));
    double y = l.y + 18;
    l.body += "<g class=\"strip whole\">\n";
    // Without data dataEnd is 0, and this rectangle fills the strip.
    if (p.dataEnd < p.promEnd) {
        double x, w;
        extent(sc, p.dataEnd, p.promEnd, 1, x, w);
        l.body += rect(x, y, w, kStripHeight,
                       " class=\"unused\"" + attr("fill", kUnused) + attr("stroke", kUnusedEdge) +
                           attr("stroke-dasharray", std::string("4 3")) + attr("data-start", hexAddress(p.dataEnd)) +
                           attr("data-end", hexAddress(p.promEnd))) +
                  ">" + titled("unused up to the PROM end: " + spanText(p.dataEnd, p.promEnd)) + "</rect>\n";
    }
    l.body += rangesAndGaps(r, sc, y, l.pale);
    if (p.pastEnd) {
        double x, w;
        // At least 4 pixels wide, because a few bytes too many in a large PROM would otherwise
        // hardly show.
        extent(sc, p.promEnd, p.dataEnd, 4, x, w);
        l.body += rect(x, y - 4, w, kStripHeight + 8,
                       " class=\"past-end\" fill=\"url(#mcsmap-past-end)\"" + attr("stroke", kWarn) +
                           attr("stroke-width", 1.5) + attr("data-start", hexAddress(p.promEnd)) +
                           attr("data-end", hexAddress(p.dataEnd))) +
                  ">" +
                  titled("past the PROM end (" + hexAddress(p.promEnd) + "): " + byteCount(p.pastEnd) +
                         " of data, up to " + hexAddress(p.dataEnd - 1)) +
                  "</rect>\n";
    }
    // All complete images get a marker here, although only the last of them is zoomed.
    std::vector<const BootImage*> complete;
    for (const BootImage& b : r.bootImages)
        if (b.complete) complete.push_back(&b);
    l.body += markers(sc, y, complete, false, p);
    l.body += markers(sc, y, p.strays, true, p);
    l.body += "</g>\n";
    // With data past the end, ticks near the PROM end are left out, as its dashed line runs down
    // through the row of tick labels.
    l.body += ticks(sc, y + kStripHeight, p.pastEnd ? sc.at(p.promEnd) : -1000);
    l.y = y + kStripHeight + 19;
    if (p.pastEnd) {
        // In the right half the label stands left of the line, otherwise right of it, so that it
        // does not run off the drawing.
        double x = sc.at(p.promEnd);
        l.body += "<g class=\"prom-end\">" + titled("the PROM ends at " + hexAddress(p.promEnd - 1)) + "<line" +
                  attr("x1", x) + attr("y1", y - 10) + attr("x2", x) + attr("y2", l.y + 14) + attr("stroke", kWarn) +
                  attr("stroke-width", 1.5) + attr("stroke-dasharray", std::string("5 3")) + "/>" +
                  text(x + (x > kWidth / 2 ? -6 : 6), l.y + 16, "PROM end " + hexShort(p.promEnd),
                       attr("fill", kWarn) + attr("font-weight", std::string("bold")) +
                           attr("text-anchor", std::string(x > kWidth / 2 ? "end" : "start"))) +
                  "</g>\n";
        l.y += 18;
    }
    if (p.zoom) {
        double x, w;
        // The frame stands one pixel outside this extent at each side and three above and below.
        // The mark values stored after it are its left, right and lower edges, from which
        // zoomStrip draws the funnel.
        extent(sc, p.zoomStart, p.dataEnd, 3, x, w);
        l.body += rect(x - 1, y - 3, w + 2, kStripHeight + 6,
                       " class=\"zoom-mark\" fill=\"none\"" + attr("stroke", kText) + attr("stroke-width", 1.5)) +
                  ">" + titled("the appended part, zoomed below: " + spanText(p.zoomStart, p.dataEnd)) + "</rect>\n";
        l.markLeft = x - 1;
        l.markRight = x + w + 1;
        l.markFoot = y + kStripHeight + 3;
    }
}

// A label of a piece of the zoomed strip: inside it when it fits, otherwise
// beside it in a row above or below, with a leader line.
struct Label {
    double cx = 0;      // centre of the piece
    // Set by placeRows only for a label that gets a row; one inside its piece is centred on cx
    // instead.
    double left = 0;    // placed left edge
    double width = 0;
    int row = -1;       // -1: inside the piece; -2: left out
    std::vector<std::string> lines;
};

// Places the labels in rows, each as near its piece as the row allows; a
// label that would stand more than kLabelShift pixels off is left out.
constexpr double kLabelShift = 120;

// Goes through the labels from left to right and gives each the first row, counted from the strip,
// that has room near its piece. Returns how many found none. It reorders the vector of pointers,
// not the pieces they belong to.
int placeRows(std::vector<Label*>& labels, int rows) {
    std::vector<double> rowEnd(rows, -1e9);
    int left = 0;
    // rowEnd remembers only the right end of each row, which is enough as long as the labels come
    // from left to right.
    std::sort(labels.begin(), labels.end(), [](const Label* a, const Label* b) { return a->cx < b->cx; });
    for (Label* lb : labels) {
        // std::clamp needs its lower bound not to exceed the upper, so a label must not be wider
        // than the 1104 pixels of the strip.
        double want = std::clamp(lb->cx - lb->width / 2, kLeft, kRight - lb->width);
        lb->row = -2;
        for (int k = 0; k < rows && lb->row == -2; ++k) {
            // Keeps 6 pixels between neighbours. If row 0 is filled to 300, a label that wants 250
            // moves to 306, a shift of 56. One that wants 180 would have to move 126, over the
            // limit of 120, and tries the next row.
            double at = std::max(want, rowEnd[k] + 6);
            if (at - want <= kLabelShift && at + lb->width <= kRight) {
                lb->row = k;
                lb->left = at;
            }
        }
        if (lb->row >= 0) rowEnd[lb->row] = lb->left + lb->width;
        else ++left;
    }
    return left;
}

constexpr double kLineHeight = 15;

// The size 12 must match the font size in labelText, or boxes and texts no longer fit. The 8
// leaves 4 pixels at each side.
double labelWidth(const std::vector<std::string>& lines) {
    double w = 0;
    for (const std::string& s : lines) w = std::max(w, textWidth(s, 12));
    return w + 8;
}

// Where a label beside its piece stands: the top of its box and its height.
struct Box {
    double top, height;
};

// Rows count away from the strip. Above it, boxes stand on the foot of their row, 16 pixels clear
// of the strip for row 0, which leaves room for the markers. Below it, they hang from the top of
// their row, 30 pixels down, under the tick labels.
Box labelBox(const Label& lb, double stripTop, bool above, double rowPitch) {
    double h = double(lb.lines.size()) * kLineHeight + 4;
    return {above ? stripTop - 16 - (lb.row + 1) * rowPitch + (rowPitch - h)
                  : stripTop + kStripHeight + 30 + lb.row * rowPitch,
            h};
}

// The line from a piece to its label beside it.
std::string leaderLine(const Label& lb, double stripTop, bool above, double rowPitch) {
    // Negative rows have no box: the label stands inside its piece or was left out.
    if (lb.row < 0) return std::string();
    Box b = labelBox(lb, stripTop, above, rowPitch);
    return "<line" + attr("x1", lb.cx) + attr("y1", above ? stripTop : stripTop + kStripHeight) +
           attr("x2", lb.left + lb.width / 2) + attr("y2", above ? b.top + b.height : b.top) + attr("stroke", kMuted) +
           attr("stroke-width", 1.0) + "/>";
}

// The label's text, inside its piece or in a box beside it.
std::string labelText(const Label& lb, double stripTop, bool above, double rowPitch, const std::string& fill) {
    std::string o;
    const std::string common = attr("text-anchor", std::string("middle")) + attr("font-size", 12.0);
    if (lb.row == -1) {
        // Centres the lines around the middle of the strip; the 4 lowers the baseline so that the
        // letters look centred. One line stands 24 pixels below the strip's top, two stand at 16.5
        // and 31.5.
        double y = stripTop + kStripHeight / 2 - (double(lb.lines.size()) - 1) * kLineHeight / 2 + 4;
        for (const std::string& s : lb.lines) {
            o += text(lb.cx, y, s, common + attr("fill", isDark(fill) ? std::string("#ffffff") : std::string(kText)));
            y += kLineHeight;
        }
        return o;
    }
    Box b = labelBox(lb, stripTop, above, rowPitch);
    o += rect(lb.left, b.top, lb.width, b.height,
              attr("fill", "#ffffff") + attr("stroke", fill) + attr("stroke-width", 1.5) + attr("rx", 3.0)) +
         "/>";
    double y = b.top + kLineHeight - 1;
    for (const std::string& s : lb.lines) {
        o += text(lb.left + lb.width / 2, y, s, common + attr("fill", kText));
        y += kLineHeight;
    }
    return o;
}

// One piece of the zoomed strip: a rectangle (or two, for a block and its
// header), with its tooltip and its label.
struct Piece {
    std::string cls;
    std::string fill;
    // Empty for pieces that are not blocks, which makes zoomStrip skip the header rectangle.
    std::string headerFill;     // blocks: the colour of the address and length in front of the data
    std::uint64_t headerStart = 0;
    std::uint64_t start = 0, end = 0;
    std::string data;           // data- attributes
    std::string tip;
    Label label;
    bool above = false;
    // Their labels count as left out when they do not fit, instead of taking rows from larger
    // blocks.
    bool labelInsideOnly = false;  // blocks drawn as one: no label beside them, their tooltip tells
};

// Gathers the pieces, places their labels and only then fixes the top of the strip, as the number
// of label rows above decides it. The Plan is not const because the padding flag is set here for
// the legend.
void zoomStrip(Layout& l, const Report& r, Plan& p) {
    Scale sc{p.zoomStart, p.dataEnd, kLeft, kRight};
    std::vector<Piece> pieces;
    // Pieces are drawn in the order they are added, later ones on top, so the user data lies under
    // the parts of a boot image.
    if (p.userData) {
        Piece u;
        u.cls = "user-data";
        u.fill = kUserData;
        u.start = p.userStart;
        u.end = p.userEnd;
        bool holds = r.verification.holds;
        u.tip = std::string(holds ? "user data matched by --verify-data: " : "user data expected by --verify-data (they differ): ") +
                spanText(u.start, u.end);
        u.label.lines = {holds ? "user data" : "user data (differ)", byteCount(u.end - u.start)};
        pieces.push_back(u);
    }
    if (p.boot && p.boot->syncAddress >= p.zoomStart) {
        const BootImage& b = *p.boot;
        // The 8 bytes in front of a block's data are its address and length. The check keeps the
        // subtraction from wrapping for a block that starts below 8.
        auto header = [](const Block& k) { return k.start >= 8 ? k.start - 8 : k.start; };
        // i is the first and j the last block of a piece, and the next piece starts at j + 1.
        for (std::size_t i = 0, j; i < b.blocks.size(); i = j + 1) {
            // Blocks that together stand within a pixel or two are one piece.
            j = i;
            const double x0 = sc.at(header(b.blocks[i]));
            // Takes in the next block while its end stays within 2 pixels of the piece's left
            // edge. At 100 bytes per pixel, blocks of 60 bytes with header end at 0.6, 1.2, 1.8
            // and 2.4 pixels: the first three become one piece and the fourth starts another.
            while (j + 1 < b.blocks.size() &&
                   sc.at(b.blocks[j + 1].start + b.blocks[j + 1].length) - x0 < kJoinPixels)
                ++j;
            const Block& k = b.blocks[i];
            Piece q;
            q.cls = "block";
            q.fill = blockColour(i);
            q.headerFill = tint(q.fill.c_str(), -4);
            // For joined blocks this is the header of the first one; the headers of the others lie
            // between start and end.
            q.headerStart = header(k);
            q.start = k.start;
            q.end = b.blocks[j].start + b.blocks[j].length;
            q.data = attr("data-block", std::to_string(i + 1)) + attr("data-blocks", std::to_string(j - i + 1)) +
                     attr("data-address", hexAddress(k.address)) + attr("data-length", std::to_string(k.length)) +
                     attr("data-start", hexAddress(k.start));
            if (i == j) {
                q.tip = "block " + std::to_string(i + 1) + ": load address " + hexAddress(k.address) + ", " +
                        byteCount(k.length) + " (" + hexShort(k.length) + "); its address and length at " +
                        spanText(q.headerStart, k.start) + ", its data at " + spanText(k.start, q.end);
                // Drops the 0x in front of the address to keep the label short.
                q.label.lines = {"@" + hexAddress(k.address).substr(2), byteCount(k.length)};
            } else {
                std::uint64_t bytes = 0;
                for (std::size_t m = i; m <= j; ++m) bytes += b.blocks[m].length;
                std::string which = "blocks " + std::to_string(i + 1) + " to " + std::to_string(j + 1);
                q.tip = which + ", too close to draw apart: " + byteCount(bytes) + " of data with their addresses and lengths at " +
                        spanText(q.headerStart, q.end) + "; the first at load address " + hexAddress(k.address);
                q.label.lines = {which, byteCount(bytes)};
                q.labelInsideOnly = true;
            }
            pieces.push_back(q);
        }
        // Padding is shown only as far as there is data. If none lies behind the image, neither
        // the piece nor its legend entry appears.
        std::uint64_t padEnd = std::min(b.paddingEnd, p.dataEnd);
        if (padEnd > b.end) {
            Piece q;
            q.cls = "padding";
            q.fill = kPadding;
            q.start = b.end;
            q.end = padEnd;
            q.tip = "padding to the end of the last record: " + spanText(q.start, q.end);
            q.label.lines = {"padding " + byteCount(q.end - q.start)};
            p.padding = true;
            q.above = true;
            pieces.push_back(q);
        }
        Piece t;
        t.cls = "terminator";
        t.fill = kTerminator;
        t.start = b.terminator;
        // An image whose end does not lie behind its terminator still gets the 8 bytes of a zero
        // address and length.
        t.end = b.end > b.terminator ? b.end : b.terminator + 8;
        t.tip = "terminator (an address and a length of zero): " + spanText(t.start, t.end);
        t.label.lines = {"terminator"};
        t.above = true;
        pieces.push_back(t);
        // Added last because the sync word is often only the minimum 2 pixels wide and would
        // vanish under a neighbour.
        Piece s;
        s.cls = "sync-word";
        s.fill = kSync;
        s.start = b.syncAddress;
        s.end = b.syncAddress + p.syncBytes;
        s.tip = "sync word " + r.syncWord + " (stored bit-reversed): " + spanText(s.start, s.end);
        s.label.lines = {"sync " + r.syncWord};
        s.above = true;
        pieces.push_back(s);
    }

    // Which labels fit inside their piece, and rows for the others.
    std::vector<Label*> below, above;
    int unlabelled = 0;
    for (Piece& q : pieces) {
        // The same extent and minimum width as in the drawing loop further down, so that labels
        // and leader lines meet the centre of what is drawn.
        double x, w;
        extent(sc, q.start, q.end, 2, x, w);
        q.label.cx = x + w / 2;
        q.label.width = labelWidth(q.label.lines);
        q.label.row = -1;
        // Row -1 stays for a label that fits with 4 pixels to spare. The others go to placeRows or
        // are dropped.
        if (q.label.width + 4 <= w) continue;
        if (q.labelInsideOnly) {
            q.label.row = -2;
            ++unlabelled;
        } else {
            (q.above ? above : below).push_back(&q.label);
        }
    }
    int leftOut = unlabelled + placeRows(below, kRowsBelow) + placeRows(above, kRowsAbove);
    int rowsAbove = 0, rowsBelow = 0;
    // A label left out has row -2 and adds nothing, so these count the rows really used.
    for (const Label* lb : above) rowsAbove = std::max(rowsAbove, lb->row + 1);
    for (const Label* lb : below) rowsBelow = std::max(rowsBelow, lb->row + 1);
    // Above the strip labels have one line and a box of 19 pixels; below they have up to two lines
    // and 34 pixels. A label with more lines needs a larger pitch.
    const double pitchAbove = 24, pitchBelow = 40;

    // Strays in front of the zoomed part cannot be marked on its scale, so they get a line of
    // text; the others get markers.
    std::vector<const BootImage*> before, within;
    for (const BootImage* b : p.strays) (b->syncAddress < p.zoomStart ? before : within).push_back(b);

    l.y += 44;
    std::string what = p.boot && p.zoomStart == p.boot->syncAddress
                           ? "Appended part, zoomed: from the sync word of the last boot image to the end of the data, "
                           : "Appended part, zoomed: from the user data to the end of the data, ";
    l.body += text(kLeft, l.y,
                   what + hexAddress(p.zoomStart) + " to " + hexAddress(p.dataEnd - 1) + ", " +
                       bytesAndSize(p.dataEnd - p.zoomStart),
                   attr("font-weight", std::string("bold")));
    if (!before.empty()) {
        l.y += 19;
        l.body += "<g class=\"sync-stray-before\"" + attr("data-count", std::to_string(before.size())) + ">" +
                  titled(strayTip(before, p)) +
                  text(kLeft + 16, l.y,
                       std::to_string(before.size()) +
                           (before.size() == 1 ? " sync word instance in front of this part does not decode (at "
                                               : " sync word instances in front of this part do not decode (the first at ") +
                           hexAddress(before.front()->syncAddress) + ")",
                       attr("fill", kWarn)) +
                  "<path" + attr("d", "M" + num(kLeft) + "," + num(l.y - 5) + " l10,-6 v12 z") + attr("fill", kWarn) +
                  "/></g>\n";
    }
    // Without labels above, this leaves 28 pixels under the last text, enough for the marker
    // triangles. Two rows make it 14 + 48 + 16 + 14 = 92.
    double top = l.y + 14 + rowsAbove * pitchAbove + (rowsAbove ? 16 : 0) + 14;
    // The funnel from the mark on the whole strip to this strip, behind the
    // texts it crosses.
    l.back += "<polygon class=\"funnel\"" +
              attr("points", num(l.markLeft) + "," + num(l.markFoot) + " " + num(l.markRight) + "," +
                                 num(l.markFoot) + " " + num(kRight) + "," + num(top) + " " + num(kLeft) + "," +
                                 num(top)) +
              attr("fill", kUnusedEdge) + attr("fill-opacity", 0.15) + ">" +
              titled("the appended part: " + spanText(p.zoomStart, p.dataEnd)) + "</polygon>\n";
    l.body += "<g class=\"strip zoom\">\n";
    l.body += rangesAndGaps(r, sc, top, l.pale);
    for (const Piece& q : pieces) {
        double x, w;
        extent(sc, q.start, q.end, 2, x, w);
        l.body += "<g" + attr("class", q.cls) + q.data + ">" + titled(q.tip);
        // A block whose header start was not moved back has no header to draw. The header goes
        // first, so that the data lies over it where both are widened.
        if (!q.headerFill.empty() && q.start > q.headerStart) {
            double hx, hw;
            extent(sc, q.headerStart, q.start, 2, hx, hw);
            l.body += rect(hx, top, hw, kStripHeight, attr("fill", q.headerFill)) + "/>";
        }
        l.body += rect(x, top, w, kStripHeight, attr("fill", q.fill)) + "/>";
        l.body += leaderLine(q.label, top, q.above, q.above ? pitchAbove : pitchBelow);
        l.body += "</g>\n";
    }
    // The labels after all pieces and leader lines, so that no line crosses a label.
    for (const Piece& q : pieces) {
        // Leaves out row -2 only; labels inside their piece have row -1 and are written here too.
        if (q.label.row < -1) continue;
        l.body += "<g class=\"label\">" + titled(q.tip) +
                  labelText(q.label, top, q.above, q.above ? pitchAbove : pitchBelow, q.fill) + "</g>\n";
    }
    l.body += markers(sc, top, within, true, p);
    if (p.pastEnd && p.promEnd < p.dataEnd) {
        // The PROM end within the zoomed part, and a hatched band over what lies past it.
        std::uint64_t from = std::max(p.promEnd, p.zoomStart);
        double x, w;
        extent(sc, from, p.dataEnd, 3, x, w);
        l.body += "<g class=\"past-end\"" + attr("data-start", hexAddress(from)) + attr("data-end", hexAddress(p.dataEnd)) +
                  ">" + titled("past the PROM end (" + hexAddress(p.promEnd) + "): " + spanText(from, p.dataEnd)) +
                  rect(x, top - 11, w, 8, " fill=\"url(#mcsmap-past-end)\"" + attr("stroke", kWarn)) + "/>";
        if (p.promEnd > p.zoomStart)
            l.body += "<line" + attr("x1", x) + attr("y1", top - 14) + attr("x2", x) + attr("y2", top + kStripHeight + 4) +
                      attr("stroke", kWarn) + attr("stroke-width", 2.0) + attr("stroke-dasharray", std::string("5 3")) + "/>";
        l.body += "</g>\n";
    }
    l.body += "</g>\n";
    l.body += ticks(sc, top + kStripHeight);
    // 22 pixels cover the tick labels; each row of labels adds its pitch of 40, and 10 more keep
    // the last box clear of the next text.
    l.y = top + kStripHeight + 22 + (rowsBelow ? rowsBelow * pitchBelow + 10 : 0);
    if (leftOut) {
        l.y += 16;
        l.body += text(kLeft, l.y,
                       std::to_string(leftOut) + (leftOut == 1 ? " label" : " labels") +
                           " left out where the pieces stand too close; their tooltips give them.",
                       attr("fill", kMuted));
    }
}

// A swatch without text is followed closely by the next one, so the block colours form one row
// that shares the text of the last.
struct Swatch {
    std::string fill;  // a colour, or a paint reference
    std::string text;
    bool marker = false;
};

void legend(Layout& l, const Plan& p) {
    std::vector<Swatch> items = {{kData, l.pale ? "data (paler: ranges with gaps too small to draw)" : "data"},
                                 {kGap, "gap (no data)"}};
    if (p.dataEnd < p.promEnd) items.push_back({kUnused, "unused to the PROM end"});
    if (p.pastEnd) items.push_back({"url(#mcsmap-past-end)", "past the PROM end"});
    if (p.boot) {
        items.push_back({kSync, "sync word"});
        // Shows at most the 8 base colours, without their tints. With no blocks the loop adds
        // nothing.
        std::size_t n = std::min<std::size_t>(p.boot->blocks.size(), 8);
        for (std::size_t i = 0; i < n; ++i) items.push_back({blockColour(i), i + 1 == n ? "blocks (darker: address and length)" : ""});
        items.push_back({kTerminator, "terminator"});
        if (p.padding) items.push_back({kPadding, "padding"});
    }
    if (p.userData) items.push_back({kUserData, "user data"});
    if (!p.strays.empty()) items.push_back({kWarn, "sync word that does not decode", true});
    l.y += 26;
    double x = kLeft, y = l.y;
    std::string o = "<g class=\"legend\" font-size=\"12\">\n";
    for (const Swatch& s : items) {
        double w = 16 + (s.text.empty() ? 2 : 6 + textWidth(s.text, 12) + 18);
        // Starts a new row before an item that would cross the right edge. The width of an item is
        // estimated: for "data" it is 16 + 6 + 29.76 + 18 = 69.76 pixels.
        if (x + w > kRight) x = kLeft, y += 22;
        if (s.marker)
            o += "<path" + attr("d", "M" + num(x + 8) + "," + num(y + 1) + " l-7,-12 h14 z") + attr("fill", s.fill) + "/>";
        else
            o += rect(x, y - 11, 16, 14, attr("fill", s.fill) + attr("stroke", kUnusedEdge) + attr("stroke-width", 0.6)) + "/>";
        if (!s.text.empty()) o += text(x + 22, y + 1, s.text, attr("fill", kText));
        o += "\n";
        x += w;
    }
    o += "</g>\n";
    l.body += o;
    // Counts from y and not l.y, as the items may have wrapped into further rows.
    l.y = y + 16;
}

std::string element(const Report& r) {
    Plan p = plan(r);
    Layout l;
    heading(l, r, p);
    wholeStrip(l, r, p);
    if (p.zoom) zoomStrip(l, r, p);
    legend(l, p);
    // l.y holds its final value only after legend, so height and viewBox cannot be written
    // earlier.
    double h = std::ceil(l.y + 8);
    // The pattern is defined ahead of the shapes that use it, and the white background comes
    // first, or it would cover the drawing.
    return "<svg xmlns=\"http://www.w3.org/2000/svg\"" + attr("width", kWidth) + attr("height", h) +
           attr("viewBox", "0 0 " + num(kWidth) + " " + num(h)) + attr("font-family", std::string(kFont)) +
           attr("font-size", kFontSize) + attr("fill", kText) + " role=\"img\">\n" +
           titled("Memory map of " + r.file) + "\n" + hatchDefs() +
           rect(0, 0, kWidth, h, " class=\"background\" fill=\"#ffffff\"") + "/>\n" + l.back + l.body + "</svg>\n";
}

}  // namespace

// Without an XML declaration, so that the element can stand inside an HTML page.
std::string svgElement(const Report& r) { return element(r); }

// The declaration must be the very first characters of an XML document, so nothing may be put in
// front of it.
std::string svgMap(const Report& r) { return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + element(r); }

}  // namespace mcsinfo
