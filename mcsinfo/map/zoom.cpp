// The zoomed strip of the appended part, from the sync word of the last
// boot image (or the user data) to the end of the data: the pieces of the
// boot image, the data behind it and the user data, each with its label,
// over the ranges.
#include <algorithm>

#include "mcsinfo/address_text.h"
#include "mcsinfo/map/svg_map.h"
#include "mcsinfo/map/zoom.h"
#include "mcsinfo/report/wording.h"

namespace mcsinfo::svg {

namespace {

std::string zoomTitle(const Plan& p, bool toScale) {
    std::string what = p.boot && p.zoomStart == p.boot->syncAddress
                           ? "from the sync word of the boot image to the end of the data"
                           : "from the user data to the end of the data";
    return std::string(toScale ? "Appended part, zoomed to scale: " : "Appended part, zoomed, not to scale: ") + what +
           ", " + rangeText(p.zoomStart, p.dataEnd);
}

// The line under the title that warns of strays in front of the zoomed part.
std::string straysInFrontLine(double y, const std::vector<const BootImage*>& before, const Plan& p) {
    std::string words = before.size() == 1 ? " sync word instance in front of this part does not decode (at "
                                           : " sync word instances in front of this part do not decode (the first at ";
    return "<g class=\"sync-stray-before\"" + attr("data-count", std::to_string(before.size())) + ">" +
           titled(strayTip(before, p)) +
           text(kLeft + 16, y, std::to_string(before.size()) + words + hex8(before.front()->syncAddress) + ")",
                attr("fill", kWarn)) +
           "<path" + attr("d", "M" + num(kLeft) + "," + num(y - 5) + " l10,-6 v12 z") + attr("fill", kWarn) +
           "/></g>\n";
}

// The funnel from the mark on the whole strip to the zoomed strip at `top`.
std::string funnel(const Layout& l, double top, const Plan& p) {
    return "<polygon class=\"funnel\"" +
           attr("points", num(l.markLeft) + "," + num(l.markFoot) + " " + num(l.markRight) + "," + num(l.markFoot) +
                              " " + num(kRight) + "," + num(top) + " " + num(kLeft) + "," + num(top)) +
           attr("fill", kUnusedEdge) + attr("fill-opacity", 0.15) + ">" +
           titled("the appended part: " + rangeText(p.zoomStart, p.dataEnd)) + "</polygon>\n";
}

std::string rowName(int row) {
    return row == kInside ? "inside" : row == kAbove ? "above" : row == kBelow ? "below" : "none";
}

// A piece's rectangles (a block's address and length in front of its
// data, then the data) and the leader line to its label.
std::string pieceShapes(const Piece& q, const Scale& sc, double top) {
    std::string o = "<g" + attr("class", q.cls) + q.data + attr("data-from", hex8(q.from)) +
                    attr("data-last", hex8(q.end - 1)) + ">" + titled(q.tip);
    if (q.header) {
        Extent header = extent(sc, q.from, q.start, kPieceMinWidth);
        o += rect(header.x, top, header.w, kStripHeight, attr("fill", tint(q.fill, -4))) + "/>";
    }
    if (q.end > q.start || !q.header) {
        Extent e = extent(sc, q.header ? q.start : q.from, q.end, kPieceMinWidth);
        o += rect(e.x, top, e.w, kStripHeight, attr("fill", q.fill)) + "/>";
    }
    o += leaderLine(q.label, top);
    return o + "</g>\n";
}

std::string pieceLabel(const Piece& q, double top) {
    return "<g class=\"label\"" + attr("data-from", hex8(q.from)) + attr("data-row", rowName(q.label.row)) + ">" +
           titled(q.tip) + labelText(q.label, top, q.cls == "blocks" ? std::string(kMuted) : q.fill, q.textColour) +
           "</g>\n";
}

// The PROM end within the zoomed part, and a hatched band over what lies past it.
std::string pastEndMark(const Scale& sc, double top, const Plan& p) {
    std::uint64_t from = std::max(p.promEnd, p.zoomStart);
    Extent e = extent(sc, from, p.dataEnd, 3);
    std::string o = "<g class=\"past-end\"" + attr("data-from", hex8(from)) + attr("data-last", hex8(p.dataEnd - 1)) +
                    ">" +
                    titled("past the PROM end (its last byte at " + hex8(p.promEnd - 1) +
                           "): " + rangeText(from, p.dataEnd)) +
                    rect(e.x, top - 11, e.w, 8, " fill=\"url(#mcsmap-past-end)\"" + attr("stroke", kWarn)) + "/>";
    if (p.promEnd > p.zoomStart)
        o += "<line" + attr("x1", e.x) + attr("y1", top - 14) + attr("x2", e.x) + attr("y2", top + kStripHeight + 4) +
             attr("stroke", kWarn) + attr("stroke-width", 2.0) + attr("stroke-dasharray", std::string("5 3")) + "/>";
    return o + "</g>\n";
}

// The addresses under the zoomed strip, the most wanted first: its first
// and last byte, the user data's first and last byte, the first byte of
// every other piece with a label, and the last byte of each that a gap
// follows (one that another piece follows ends where that one's first byte
// is written); to scale, the round addresses last.
std::vector<Tick> zoomTicks(const std::vector<Piece>& pieces, const Scale& sc, bool toScale) {
    std::vector<Tick> t{{sc.x0, hex8(sc.lo), "start", "first byte at "},
                        {sc.x1, hex8(sc.hi - 1), "end", "last byte at "}};
    auto first = [&](const Piece& q) { t.push_back({sc.at(q.from), hex8(q.from), "start", "first byte at "}); };
    auto last = [&](const Piece& q) { t.push_back({sc.at(q.end), hex8(q.end - 1), "end", "last byte at "}); };
    auto shown = [](const Piece& q) { return q.cls != "filler" && q.cls != "gap" && q.label.row != kLeftOut; };
    for (const Piece& q : pieces)
        if (q.cls == "user-data") first(q), last(q);
    for (const Piece& q : pieces)
        if (shown(q) && q.cls != "user-data") first(q);
    for (std::size_t i = 0; i + 1 < pieces.size(); ++i)
        if (shown(pieces[i]) && pieces[i].cls != "user-data" && !shown(pieces[i + 1])) last(pieces[i]);
    if (toScale)
        for (const Tick& round : roundTicks(sc))
            if (round.anchor == std::string("middle")) t.push_back(round);
    return t;
}

double tickLeft(const Tick& t) {
    double w = textWidth(t.text, kTickFontSize);
    return t.anchor == std::string("start") ? t.x : t.anchor == std::string("end") ? t.x - w : t.x - w / 2;
}

}  // namespace

std::pair<double, double> leaderAtTicks(const Label& label) {
    double x1 = label.centre, x2 = label.left + label.width / 2;
    // The tick labels stand 9 to 22 pixels below the strip; the line
    // falls 40 pixels from the strip to the box.
    double a = x1 + (x2 - x1) * 9 / 40, b = x1 + (x2 - x1) * 22 / 40;
    return {std::min(a, b) - 3, std::max(a, b) + 3};
}

namespace {

// Where the leader lines to the row below cross the line of the tick
// labels: the spans of x that the labels must leave free.
std::vector<std::pair<double, double>> leadersBelow(const std::vector<Piece>& pieces) {
    std::vector<std::pair<double, double>> spans;
    for (const Piece& q : pieces)
        if (q.label.row == kBelow) spans.push_back(leaderAtTicks(q.label));
    return spans;
}

// The ticks whose labels find room, taken in the order given: each that
// stands clear of the ones kept, of the same address written already and of
// the leader lines.
std::vector<Tick> clearTicks(const std::vector<Tick>& all, const std::vector<std::pair<double, double>>& leaders) {
    std::vector<std::pair<double, double>> taken = leaders;
    std::vector<Tick> kept;
    for (const Tick& t : all) {
        double a = tickLeft(t), b = a + textWidth(t.text, kTickFontSize);
        bool clear = std::none_of(kept.begin(), kept.end(), [&](const Tick& k) { return k.text == t.text; });
        for (const auto& s : taken)
            if (a < s.second + kTickSpacing && s.first < b + kTickSpacing) clear = false;
        if (!clear) continue;
        taken.push_back({a, b});
        kept.push_back(t);
    }
    std::sort(kept.begin(), kept.end(), [](const Tick& a, const Tick& b) { return a.x < b.x; });
    return kept;
}

std::vector<Tick> keptTicks(const std::vector<Piece>& pieces, const Scale& sc, bool toScale) {
    return clearTicks(zoomTicks(pieces, sc, toScale), leadersBelow(pieces));
}

struct Unlabelled {
    std::uint64_t blocks = 0;            // in pieces without a label
    std::uint64_t runs = 0, inRuns = 0;  // runs of blocks drawn as one piece, with their label
    std::vector<std::string> others;     // the other pieces without a label
};

Unlabelled unlabelled(const std::vector<Piece>& pieces) {
    Unlabelled u;
    for (const Piece& q : pieces) {
        if (q.cls == "filler") continue;
        bool blocks = q.cls == "block" || q.cls == "blocks";
        if (q.label.row == kLeftOut) {
            if (blocks) u.blocks += q.last - q.first + 1;
            else
                u.others.push_back(q.cls == "sync-word"   ? "the sync word"
                                   : q.cls == "behind"    ? "the data behind the boot image"
                                   : q.cls == "user-data" ? "the user data"
                                                          : "the " + q.cls);
        } else if (q.cls == "blocks") {
            ++u.runs;
            u.inRuns += q.last - q.first + 1;
        }
    }
    return u;
}

std::string noteLine(double y, const std::string& s) { return text(kLeft, y, s, attr("fill", kMuted)); }

// What the labels do not say, under the strip.
void notes(Layout& l, const std::vector<Piece>& pieces) {
    Unlabelled u = unlabelled(pieces);
    std::string o;
    if (u.runs) {
        l.y += 18;
        o += noteLine(l.y, counted(u.inRuns, "block", "blocks") + " drawn as " + counted(u.runs, "run", "runs") +
                               " of blocks, each one piece labelled with how many blocks it holds; its tooltip "
                               "names them.");
    }
    if (u.blocks) {
        l.y += 18;
        o += noteLine(l.y, counted(u.blocks, "block", "blocks") + " without a label: their tooltips name them.");
    }
    if (!u.others.empty()) {
        std::string names;
        for (std::size_t i = 0; i < u.others.size(); ++i)
            names += (i ? (i + 1 == u.others.size() ? " and " : ", ") : "") + u.others[i];
        l.y += 18;
        o += noteLine(l.y, u.others.size() == 1 ? "No room for the label of " + names + ": its tooltip names it."
                                                : "No room for the labels of " + names + ": their tooltips name them.");
    }
    if (!o.empty()) l.body += "<g class=\"zoom-notes\">\n" + o + "</g>\n";
}

bool anyIn(const std::vector<Piece>& pieces, int row) {
    for (const Piece& q : pieces)
        if (q.label.row == row && q.cls != "filler") return true;
    return false;
}

}  // namespace

bool everyAddressWritten(const ZoomLayout& z) {
    std::vector<std::string> wanted;
    for (const Tick& t : zoomTicks(z.pieces, z.scale, false))
        if (std::find(wanted.begin(), wanted.end(), t.text) == wanted.end()) wanted.push_back(t.text);
    return keptTicks(z.pieces, z.scale, false).size() == wanted.size();
}

void zoomStrip(Layout& l, const Report& r, const Plan& p) {
    ZoomLayout z = zoomLayout(r, p);
    const Scale& sc = z.scale;
    for (const Piece& q : z.pieces) {
        l.padding = l.padding || q.cls == "padding";
        l.behind = l.behind || q.cls == "behind";
        l.runs = l.runs || q.cls == "blocks";
        l.userData = l.userData || q.cls == "user-data";
    }

    std::vector<const BootImage*> before, within;
    for (const BootImage* b : p.strays) (b->syncAddress < p.zoomStart ? before : within).push_back(b);

    l.y += 44;
    l.body += text(kLeft, l.y, zoomTitle(p, z.toScale), attr("font-weight", std::string("bold")));
    if (!z.toScale) {
        l.y += 19;
        l.body += text(kLeft, l.y,
                       "Each piece is drawn as wide as its label needs; its true size is in its label and its "
                       "tooltip, the addresses under the strip are the first and last bytes of the pieces.",
                       attr("fill", kMuted));
    }
    if (!before.empty()) {
        l.y += 19;
        l.body += straysInFrontLine(l.y, before, p);
    }
    const bool above = anyIn(z.pieces, kAbove), below = anyIn(z.pieces, kBelow);
    const double top = l.y + (above ? 10 + kRowAboveHeight : 28);
    // The funnel goes behind the texts it crosses.
    l.back += funnel(l, top, p);
    l.body += "<g class=\"strip zoom\"" + attr("data-scale", std::string(z.toScale ? "true" : "fit")) + ">\n";
    l.body += rangesAndGaps(r, sc, top, l.pale, false);
    for (const Piece& q : z.pieces)
        if (q.cls != "filler") l.body += pieceShapes(q, sc, top);
    // The labels after all pieces and leader lines, so that no line crosses a label.
    for (const Piece& q : z.pieces)
        if (q.cls != "filler" && q.label.row != kLeftOut) l.body += pieceLabel(q, top);
    l.body += markers(sc, top, within, true, p);
    if (p.pastEnd && p.promEnd < p.dataEnd) l.body += pastEndMark(sc, top, p);
    l.body += "</g>\n";
    l.body += tickMarks(keptTicks(z.pieces, sc, z.toScale), top + kStripHeight);
    l.y = top + kStripHeight + (below ? kRowBelowHeight + 4 : 22);
    notes(l, z.pieces);
}

}  // namespace mcsinfo::svg
