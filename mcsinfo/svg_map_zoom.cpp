// The zoomed strip of the appended part, from the sync word of the last
// boot image (or the user data) to the end of the data: the pieces of the
// boot image and the user data, each with its label, over the ranges.
#include <algorithm>

#include "mcsinfo/markup.h"
#include "mcsinfo/svg_map.h"
#include "mcsinfo/svg_map_labels.h"
#include "mcsinfo/svg_map_strips.h"

namespace mcsinfo::svg {

namespace {

constexpr int kRowsBelow = 5;
constexpr int kRowsAbove = 3;
constexpr double kPieceMinWidth = 2;

// One piece of the zoomed strip: a rectangle (or two, for a block and its
// header), with its tooltip and its label.
struct Piece {
    std::string cls;
    std::string fill;
    std::string headerFill;  // blocks: the colour of the address and length in front of the data
    std::uint64_t headerStart = 0;
    std::uint64_t start = 0, end = 0;
    std::string data;  // data- attributes
    std::string tip;
    Label label;
    bool above = false;            // its label goes in the rows above the strip
    bool labelInsideOnly = false;  // blocks drawn as one: no label beside them, their tooltip tells
};

Piece userDataPiece(const Report& r, const Plan& p) {
    Piece u;
    u.cls = "user-data";
    u.fill = kUserData;
    u.start = p.userStart;
    u.end = p.userEnd;
    bool holds = r.verification.holds;
    u.tip = std::string(holds ? "user data matched by --verify-data: "
                              : "user data expected by --verify-data (they differ): ") +
            spanText(u.start, u.end);
    u.label.lines = {holds ? "user data" : "user data (differ)", byteCount(u.end - u.start)};
    return u;
}

// Where the address and length in front of a block's data start.
std::uint64_t headerStart(const Block& k) { return k.start >= 8 ? k.start - 8 : k.start; }

// The last of the blocks from `first` on that stand, with it, within a
// pixel or two: they are drawn as one piece.
std::size_t lastBlockDrawnWith(const BootImage& b, std::size_t first, const Scale& sc) {
    const double left = sc.at(headerStart(b.blocks[first]));
    std::size_t last = first;
    while (last + 1 < b.blocks.size() && sc.at(blockEnd(b.blocks[last + 1])) - left < kJoinPixels) ++last;
    return last;
}

std::string blockNumbers(std::size_t first, std::size_t last) {
    return "blocks " + std::to_string(first + 1) + " to " + std::to_string(last + 1);
}

Piece blockPiece(const BootImage& b, std::size_t first, std::size_t last) {
    const Block& k = b.blocks[first];
    Piece q;
    q.cls = "block";
    q.fill = blockColour(first);
    q.headerFill = tint(q.fill, -4);
    q.headerStart = headerStart(k);
    q.start = k.start;
    q.end = blockEnd(b.blocks[last]);
    q.data = attr("data-block", std::to_string(first + 1)) + attr("data-blocks", std::to_string(last - first + 1)) +
             attr("data-address", hexAddress(k.address)) + attr("data-length", std::to_string(k.length)) +
             attr("data-start", hexAddress(k.start));
    if (first == last) {
        q.tip = "block " + std::to_string(first + 1) + ": load address " + hexAddress(k.address) + ", " +
                byteCount(k.length) + " (" + hexShort(k.length) + "); its address and length at " +
                spanText(q.headerStart, k.start) + ", its data at " + spanText(k.start, q.end);
        q.label.lines = {"@" + hexAddress(k.address).substr(2), byteCount(k.length)};
        return q;
    }
    std::uint64_t bytes = blockBytes(b, first, last);
    q.tip = blockNumbers(first, last) + ", too close to draw apart: " + byteCount(bytes) +
            " of data with their addresses and lengths at " + spanText(q.headerStart, q.end) +
            "; the first at load address " + hexAddress(k.address);
    q.label.lines = {blockNumbers(first, last), byteCount(bytes)};
    q.labelInsideOnly = true;
    return q;
}

Piece paddingPiece(const BootImage& b, std::uint64_t end) {
    Piece q;
    q.cls = "padding";
    q.fill = kPadding;
    q.start = b.end;
    q.end = end;
    q.tip = "padding to the end of the last record: " + spanText(q.start, q.end);
    q.label.lines = {"padding " + byteCount(q.end - q.start)};
    q.above = true;
    return q;
}

Piece terminatorPiece(const BootImage& b) {
    Piece t;
    t.cls = "terminator";
    t.fill = kTerminator;
    t.start = b.terminator;
    t.end = b.end > b.terminator ? b.end : b.terminator + 8;
    t.tip = "terminator (an address and a length of zero): " + spanText(t.start, t.end);
    t.label.lines = {"terminator"};
    t.above = true;
    return t;
}

Piece syncPiece(const Report& r, const Plan& p) {
    Piece s;
    s.cls = "sync-word";
    s.fill = kSync;
    s.start = p.lastBoot->syncAddress;
    s.end = s.start + p.syncBytes;
    s.tip = "sync word " + r.syncWord + " (stored bit-reversed): " + spanText(s.start, s.end);
    s.label.lines = {"sync " + r.syncWord};
    s.above = true;
    return s;
}

// The blocks, the padding, the terminator and the sync word of the last
// boot image.
void addBootPieces(std::vector<Piece>& pieces, const Report& r, const Plan& p, const Scale& sc) {
    const BootImage& b = *p.lastBoot;
    for (std::size_t first = 0; first < b.blocks.size();) {
        std::size_t last = lastBlockDrawnWith(b, first, sc);
        pieces.push_back(blockPiece(b, first, last));
        first = last + 1;
    }
    std::uint64_t paddingEnd = std::min(b.paddingEnd, p.dataEnd);
    if (paddingEnd > b.end) pieces.push_back(paddingPiece(b, paddingEnd));
    pieces.push_back(terminatorPiece(b));
    pieces.push_back(syncPiece(r, p));
}

std::vector<Piece> zoomPieces(const Report& r, const Plan& p, const Scale& sc) {
    std::vector<Piece> pieces;
    if (p.userData) pieces.push_back(userDataPiece(r, p));
    if (p.lastBoot && p.lastBoot->syncAddress >= p.zoomStart) addBootPieces(pieces, r, p, sc);
    return pieces;
}

// How many rows of labels stand above and below the strip, and how many
// labels are left out.
struct LabelRows {
    int above = 0, below = 0, leftOut = 0;
};

int rowsUsed(const std::vector<Label*>& labels) {
    int rows = 0;
    for (const Label* label : labels) rows = std::max(rows, label->row + 1);
    return rows;
}

// Which labels fit inside their piece, and rows for the others.
LabelRows placeLabels(std::vector<Piece>& pieces, const Scale& sc) {
    std::vector<Label*> below, above;
    int insideOnlyLeftOut = 0;
    for (Piece& q : pieces) {
        Extent e = extent(sc, q.start, q.end, kPieceMinWidth);
        q.label.centre = e.x + e.w / 2;
        q.label.width = labelWidth(q.label.lines);
        q.label.row = kInside;
        if (fitsInside(q.label, e.w)) continue;
        if (q.labelInsideOnly) {
            q.label.row = kLeftOut;
            ++insideOnlyLeftOut;
        } else {
            (q.above ? above : below).push_back(&q.label);
        }
    }
    LabelRows rows;
    rows.leftOut = insideOnlyLeftOut + placeInRows(below, kRowsBelow, kLeft, kRight) +
                   placeInRows(above, kRowsAbove, kLeft, kRight);
    rows.above = rowsUsed(above);
    rows.below = rowsUsed(below);
    return rows;
}

std::string zoomTitle(const Plan& p) {
    std::string what = p.lastBoot && p.zoomStart == p.lastBoot->syncAddress
                           ? "Appended part, zoomed: from the sync word of the last boot image to the end of the data, "
                           : "Appended part, zoomed: from the user data to the end of the data, ";
    return what + hexAddress(p.zoomStart) + " to " + hexAddress(p.dataEnd - 1) + ", " +
           bytesAndSize(p.dataEnd - p.zoomStart);
}

// The line under the title that warns of strays in front of the zoomed part.
std::string straysInFrontLine(double y, const std::vector<const BootImage*>& before, const Plan& p) {
    std::string words = before.size() == 1 ? " sync word instance in front of this part does not decode (at "
                                           : " sync word instances in front of this part do not decode (the first at ";
    return "<g class=\"sync-stray-before\"" + attr("data-count", std::to_string(before.size())) + ">" +
           titled(strayTip(before, p)) +
           text(kLeft + 16, y, std::to_string(before.size()) + words + hexAddress(before.front()->syncAddress) + ")",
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
           titled("the appended part: " + spanText(p.zoomStart, p.dataEnd)) + "</polygon>\n";
}

// A piece's rectangles (the header in front of a block's data, then the
// data) and the leader line to its label.
std::string pieceShapes(const Piece& q, const Scale& sc, double top) {
    std::string o = "<g" + attr("class", q.cls) + q.data + ">" + titled(q.tip);
    if (!q.headerFill.empty() && q.start > q.headerStart) {
        Extent header = extent(sc, q.headerStart, q.start, kPieceMinWidth);
        o += rect(header.x, top, header.w, kStripHeight, attr("fill", q.headerFill)) + "/>";
    }
    Extent e = extent(sc, q.start, q.end, kPieceMinWidth);
    o += rect(e.x, top, e.w, kStripHeight, attr("fill", q.fill)) + "/>";
    o += leaderLine(q.label, top, q.above);
    return o + "</g>\n";
}

std::string pieceLabel(const Piece& q, double top) {
    return "<g class=\"label\">" + titled(q.tip) + labelText(q.label, top, q.above, q.fill) + "</g>\n";
}

// The PROM end within the zoomed part, and a hatched band over what lies past it.
std::string pastEndMark(const Scale& sc, double top, const Plan& p) {
    std::uint64_t from = std::max(p.promEnd, p.zoomStart);
    Extent e = extent(sc, from, p.dataEnd, 3);
    std::string o = "<g class=\"past-end\"" + attr("data-start", hexAddress(from)) +
                    attr("data-end", hexAddress(p.dataEnd)) + ">" +
                    titled("past the PROM end (" + hexAddress(p.promEnd) + "): " + spanText(from, p.dataEnd)) +
                    rect(e.x, top - 11, e.w, 8, " fill=\"url(#mcsmap-past-end)\"" + attr("stroke", kWarn)) + "/>";
    if (p.promEnd > p.zoomStart)
        o += "<line" + attr("x1", e.x) + attr("y1", top - 14) + attr("x2", e.x) + attr("y2", top + kStripHeight + 4) +
             attr("stroke", kWarn) + attr("stroke-width", 2.0) + attr("stroke-dasharray", std::string("5 3")) + "/>";
    return o + "</g>\n";
}

std::string leftOutNote(double y, int leftOut) {
    return text(kLeft, y,
                counted(leftOut, "label", "labels") +
                    " left out where the pieces stand too close; their tooltips give them.",
                attr("fill", kMuted));
}

}  // namespace

void zoomStrip(Layout& l, const Report& r, const Plan& p) {
    Scale sc{p.zoomStart, p.dataEnd, kLeft, kRight};
    std::vector<Piece> pieces = zoomPieces(r, p, sc);
    for (const Piece& q : pieces) l.padding = l.padding || q.cls == "padding";
    LabelRows rows = placeLabels(pieces, sc);

    std::vector<const BootImage*> before, within;
    for (const BootImage* b : p.strays) (b->syncAddress < p.zoomStart ? before : within).push_back(b);

    l.y += 44;
    l.body += text(kLeft, l.y, zoomTitle(p), attr("font-weight", std::string("bold")));
    if (!before.empty()) {
        l.y += 19;
        l.body += straysInFrontLine(l.y, before, p);
    }
    const double top = l.y + 14 + rows.above * kPitchAbove + (rows.above ? 16 : 0) + 14;
    // The funnel goes behind the texts it crosses.
    l.back += funnel(l, top, p);
    l.body += "<g class=\"strip zoom\">\n";
    l.body += rangesAndGaps(r, sc, top, l.pale);
    for (const Piece& q : pieces) l.body += pieceShapes(q, sc, top);
    // The labels after all pieces and leader lines, so that no line crosses a label.
    for (const Piece& q : pieces)
        if (q.label.row != kLeftOut) l.body += pieceLabel(q, top);
    l.body += markers(sc, top, within, true, p);
    if (p.pastEnd && p.promEnd < p.dataEnd) l.body += pastEndMark(sc, top, p);
    l.body += "</g>\n";
    l.body += ticks(sc, top + kStripHeight);
    l.y = top + kStripHeight + 22 + (rows.below ? rows.below * kPitchBelow + 10 : 0);
    if (rows.leftOut) {
        l.y += 16;
        l.body += leftOutNote(l.y, rows.leftOut);
    }
}

}  // namespace mcsinfo::svg
