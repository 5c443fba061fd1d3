// The map as a whole: what it shows (the plan), the heading, the two strips
// (whole.cpp, zoom.cpp) and the legend.
#include "mcsinfo/map/svg_map.h"

#include <algorithm>
#include <cmath>

#include "mcsinfo/address_text.h"
#include "mcsinfo/map/strips.h"
#include "mcsinfo/report/wording.h"
#include "sizes.h"

namespace mcsinfo {

namespace {

using namespace svg;

// Eight block colours, apart from the data blue, the sync word amber and the
// warning red; the next eight are lighter tints of them, the eight after
// those darker ones.
const char* const kBlockColours[8] = {"#1b9e77", "#7570b3", "#66a61e", "#a6761d",
                                      "#c2589b", "#17becf", "#bcbd22", "#5e3c99"};

// A heading line wider than the strips goes on over this many lines at
// most, broken between words; what is left is cut, its tooltip keeps it whole.
constexpr std::size_t kHeadingLines = 3;

// Slices the shared report values into the base part first, since the fields set after it are
// derived from promEnd, dataEnd and boot. The strips, heading and legend then read this plan and
// do not change it.
Plan plan(const Report& r) {
    Plan p;
    static_cast<ReportValues&>(p) = reportValues(r);
    p.axisEnd = std::max(p.promEnd, p.dataEnd);
    // The sync word is kept as text with two characters to a byte, so eight characters give 4. A
    // text shorter than that leaves the default.
    if (r.syncWord.size() >= 2) p.syncBytes = r.syncWord.size() / 2;
    const Verification& v = r.dataCheck;
    // An empty range, or one that starts at or past the end of the data, has nothing to draw and
    // leaves userData false.
    if (v.asked && v.end > v.start && v.start < p.dataEnd) {
        p.userData = true;
        p.userStart = v.start;
        // The end is exclusive and is cut to the data: a check of 0x100 to 0x300 on data ending at
        // 0x200 shows 0x100 to 0x200.
        p.userEnd = std::min(v.end, p.dataEnd);
    }
    if (p.boot && p.boot->syncAddress < p.dataEnd) {
        p.zoom = true;
        p.zoomStart = p.boot->syncAddress;
    }
    // The zoomed strip starts at the lower of the two addresses: with the sync word at 0x8000 and
    // user data from 0x6000 it starts at 0x6000. Both conditions require a start below dataEnd, so
    // the zoomed range is not empty.
    if (p.userData && (!p.zoom || p.userStart < p.zoomStart)) {
        p.zoom = true;
        p.zoomStart = p.userStart;
    }
    return p;
}

std::string promWords(const Plan& p) {
    return p.promGiven
               ? "PROM of " + sizeText(p.promEnd) + " (--prom-size)"
               : "PROM of " + sizeText(p.promEnd) + " assumed (the highest address rounded up to a power of two)";
}

// The line broken between words into lines as wide as the strips at most.
std::vector<std::string> brokenLines(const std::string& line) {
    std::vector<std::string> out{""};
    std::size_t at = 0;
    while (at < line.size()) {
        // The search starts one past `at`, so a word carries the space in front of it: "ab cd"
        // gives "ab" and " cd". It also makes `end` larger than `at`, which ends the loop.
        std::size_t end = line.find(' ', at + 1);
        if (end == std::string::npos) end = line.size();
        const std::string word = line.substr(at, end - at);
        // A word too wide for a line of its own is still put on an empty line whole; without the
        // empty test it would leave a blank line before it.
        if (!out.back().empty() && textWidth(out.back() + word, kFontSize) > kRight - kLeft) {
            // The word's first character is its leading space here: only the first word can lack
            // one, and that meets an empty line.
            out.push_back(word.substr(1));
        } else {
            out.back() += out.back().empty() && word[0] == ' ' ? word.substr(1) : word;
        }
        at = end;
    }
    return out;
}

// Moves l.y down 19 pixels for each piece drawn, so the caller's next line follows however many
// pieces there were. Every piece carries the full line as its tooltip.
void headingLine(Layout& l, const std::string& line, const char* colour) {
    std::vector<std::string> shown = brokenLines(line);
    if (shown.size() > kHeadingLines) {
        shown.resize(kHeadingLines);
        shown.back() += " ...";
    }
    for (const std::string& piece : shown) {
        l.y += 19;
        l.body += "<text" + attr("x", kLeft) + attr("y", l.y) + attr("fill", colour) + ">" + titled(line) +
                  escapeText(piece) + "</text>\n";
    }
}

std::string dataLine(const Report& r, const Plan& p) {
    std::string s = bytesAndSize(r.dataBytes) + " of data in " + counted(r.ranges.size(), "range", "ranges");
    // dataEnd is one past the last byte. Without the test, an image without data would wrap below
    // zero here.
    if (p.dataEnd) s += ", highest address " + hex8(p.dataEnd - 1);
    return s + ".";
}

std::string bootLine(const Report& r, const BootImage& b) {
    const std::string read = b.role == BootRole::Boots ? ", which " + loaderWords(r) + " reads"
                                                       : " (" + loaderWords(r) + " never reads it)";
    return "Boot image at " + hex8(b.syncAddress) + read + ": " + counted(b.blocks.size(), "block", "blocks") + ", " +
           byteCount(softwareBytes(b)) + " of software.";
}

// Needs a nonempty p.later, because it takes the front; heading() checks that, as it does for the
// strays and the defects.
std::string laterLine(const Report& r, const Plan& p) {
    return counted(p.later.size(), "more boot image", "more boot images") + " behind the one it reads, which " +
           loaderWords(r) + " never reads; the first at " + hex8(p.later.front()->syncAddress) + ".";
}

std::string straysLine(const Report& r, const Plan& p) {
    std::string s = std::to_string(p.strays.size()) +
                    (p.strays.size() == 1 ? " instance of the sync word does not decode"
                                          : " instances of the sync word do not decode") +
                    " (sync word " + r.syncWord + "); first at " + hex8(p.strays.front()->syncAddress);
    if (r.syncInstancesNotListed)
        s += "; " + std::to_string(r.syncInstancesNotListed) + " more instances only counted, not shown";
    return s + ".";
}

std::string defectsLine(const Report& r, const Plan& p) {
    // The first defect comes from the report's list, the count from the plan. A line number of 0
    // means that none is given, and the words for it are dropped.
    const Defect& d = r.defects.front();
    return counted(p.defects, "defect", "defects") + " in the image; the first" +
           (d.line ? " on line " + std::to_string(d.line) : std::string()) + ": " + d.message;
}

void heading(Layout& l, const Report& r, const Plan& p) {
    l.body += text(kLeft, 30, "Memory map of " + r.file,
                   attr("font-size", 19.0) + attr("font-weight", std::string("bold")));
    l.body += text(kLeft, 52, dataLine(r, p), attr("fill", kText));
    // The baseline of the data line; headingLine() steps down from it, so the next line stands at
    // 71.
    l.y = 52;
    headingLine(l, promWords(p) + ": " + heldShare(r, p) + ".", kText);
    if (p.pastEnd)
        headingLine(l,
                    "Does not fit: " + byteCount(p.pastEnd) + " of data past the last byte of the PROM, " +
                        hex8(p.promEnd - 1) + ".",
                    kWarn);
    if (p.boot) {
        const char* colour = p.boot->role == BootRole::Boots ? kText : kWarn;
        headingLine(l, bootLine(r, *p.boot), colour);
        headingLine(l, "It takes " + bootRangeText(*p.boot) + ".", colour);
    }
    // The wording speaks of images behind the one that is read, so it needs a complete booted
    // image and not just p.boot.
    if (!p.later.empty() && p.booted && p.booted->complete) headingLine(l, laterLine(r, p), kWarn);
    if (!p.strays.empty()) headingLine(l, straysLine(r, p), kWarn);
    for (const Verification* v : {&r.bootCheck, &r.dataCheck})
        if (v->asked)
            headingLine(l, std::string(v->holds ? "Verified: " : "Verification fails: ") + v->message,
                        v->holds ? kText : kWarn);
    if (!r.defects.empty()) headingLine(l, defectsLine(r, p), kWarn);
}

struct Swatch {
    std::string fill;  // a colour, or a paint reference
    std::string text;
    bool marker = false;
};

// Call it after the strips are drawn: pale, runs, padding, behind and userData in the layout are
// set by them, and an entry appears only for what was drawn.
std::vector<Swatch> swatches(const Layout& l, const Plan& p) {
    std::vector<Swatch> items = {{kData, l.pale ? "data (paler: ranges with gaps too small to draw)" : "data"},
                                 {kGap, "gap (no data)"}};
    if (p.dataEnd < p.promEnd) items.push_back({kUnused, "unused to the PROM end"});
    if (p.pastEnd) items.push_back({kPastEndPaint, "past the PROM end"});
    if (p.boot) {
        items.push_back({kSync, "sync word"});
        // Eight at most, as the later colours are tints of these. The text goes to the last one
        // alone, so three blocks give two bare squares and a third with the label for all.
        std::size_t n = std::min<std::size_t>(p.boot->blocks.size(), 8);
        for (std::size_t i = 0; i < n; ++i)
            items.push_back({blockColour(i), i + 1 == n ? "blocks (darker: address and length)" : ""});
        if (l.runs) items.push_back({kRunPaint, "run of blocks drawn as one piece"});
        items.push_back({kTerminator, "terminator"});
        if (l.padding) items.push_back({kPadding, "padding"});
    }
    if (l.behind) items.push_back({kBehind, "data behind the boot image"});
    if (l.userData) items.push_back({kUserData, "user data"});
    if (!p.strays.empty()) items.push_back({kWarn, "sync word that does not decode", true});
    return items;
}

// Here y is close to the text's baseline: the square reaches from 11 above it to 3 below. The
// marker is a triangle pointing down, in the same 16 pixel column.
std::string swatch(const Swatch& s, double x, double y) {
    std::string o;
    if (s.marker)
        o += "<path" + attr("d", "M" + num(x + 8) + "," + num(y + 1) + " l-7,-12 h14 z") + attr("fill", s.fill) + "/>";
    else
        o += rect(x, y - 11, 16, 14, attr("fill", s.fill) + attr("stroke", kUnusedEdge) + attr("stroke-width", 0.6)) +
             "/>";
    if (!s.text.empty()) o += text(x + 22, y + 1, s.text, attr("fill", kText));
    return o + "\n";
}

// The swatches in lines, from left to right.
void legend(Layout& l, const Plan& p) {
    l.y += 26;
    double x = kLeft, y = l.y;
    std::string o = "<g class=\"legend\" font-size=\"12\">\n";
    for (const Swatch& s : swatches(l, p)) {
        // A bare square takes 18 pixels, so a row of them stands close together. A labelled one
        // takes 16 for the square, 6 before the text, the text's width and 18 before the next.
        double w = 16 + (s.text.empty() ? 2 : 6 + textWidth(s.text, 12) + 18);
        if (x + w > kRight) x = kLeft, y += 22;
        o += swatch(s, x, y);
        x += w;
    }
    l.body += o + "</g>\n";
    l.y = y + 16;
}

// The order of calls matters: each part starts from the l.y that the one before left, the zoomed
// strip's funnel uses the mark set by the whole strip, and the legend reads flags set by both.
std::string element(const Report& r) {
    Plan p = plan(r);
    Layout l;
    heading(l, r, p);
    wholeStrip(l, r, p);
    if (p.zoom) zoomStrip(l, r, p);
    legend(l, p);
    // The height is known only once everything is laid out, so the opening tag is built last. The
    // background comes first, then l.back, then l.body, which puts the funnel behind the texts.
    double h = std::ceil(l.y + 8);
    return "<svg xmlns=\"http://www.w3.org/2000/svg\"" + attr("width", kWidth) + attr("height", h) +
           attr("viewBox", "0 0 " + num(kWidth) + " " + num(h)) + attr("font-family", std::string(kFont)) +
           attr("font-size", kFontSize) + attr("fill", kText) + " role=\"img\">\n" + titled("Memory map of " + r.file) +
           "\n" + hatchDefs() + rect(0, 0, kWidth, h, " class=\"background\" fill=\"#ffffff\"") + "/>\n" + l.back +
           l.body + "</svg>\n";
}

}  // namespace

// The remainder picks the base colour and the quotient its tint: index 10 is the third colour
// lighter, 17 the second darker, and 24 the first one plain again.
std::string blockColour(std::size_t i) {
    const char* base = kBlockColours[i % 8];
    switch ((i / 8) % 3) {
    case 1:
        return svg::tint(base, 4);
    case 2:
        return svg::tint(base, -3);
    default:
        return base;
    }
}

std::string svgElement(const Report& r) { return element(r); }

std::string svgMap(const Report& r) { return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + element(r); }

}  // namespace mcsinfo
