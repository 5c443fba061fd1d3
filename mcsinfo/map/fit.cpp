// The layout of the zoomed strip: to scale, or each piece as wide as its
// label needs (the rest of the width shared out by size), with runs of
// blocks drawn as one piece where the blocks do not all find room.
#include <algorithm>
#include <numeric>

#include "mcsinfo/address_text.h"
#include "mcsinfo/map/svg_map.h"
#include "mcsinfo/map/zoom.h"

namespace mcsinfo::svg {

namespace {

constexpr double kHeaderPixels = 5;  // a block's address and length, when not to scale
constexpr double kMinPiece = 10;     // a piece with its label in a row: wide enough to see and to point at
constexpr double kMinFiller = 12;    // the data between pieces: the addresses on both sides apart
constexpr double kMinVisible = 6;    // narrower than this at scale, a piece is not drawn to scale
constexpr std::size_t kMostOwnBlocks = 16;

bool isBlocks(const Piece& q) { return q.cls == "block" || q.cls == "blocks"; }

double insideWidth(const Piece& q) { return labelWidth(q.label.lines) + 4 + (q.header ? kHeaderPixels : 0); }

// The room under a piece for the addresses written there (as zoomTicks
// writes them): its first byte, and its last too where a gap or the strip's
// end follows it and for the user data.
double tickRoom(const std::vector<Piece>& pieces, std::size_t i) {
    auto gap = [](const Piece& q) { return q.cls == "filler" || q.cls == "gap"; };
    if (gap(pieces[i])) return 0;
    const double one = textWidth(hex8(0), kTickFontSize) + kTickSpacing;
    const bool lastToo = i + 1 == pieces.size() || gap(pieces[i + 1]) || pieces[i].cls == "user-data";
    return lastToo ? 2 * one : one;
}

// Each piece's least width; `inside` tells whose label stands inside.
double wants(const std::vector<Piece>& pieces, bool othersOutside, std::vector<double>& want,
             std::vector<bool>& inside) {
    want.assign(pieces.size(), 0);
    inside.assign(pieces.size(), false);
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        const Piece& q = pieces[i];
        if (q.cls == "filler") want[i] = kMinFiller;
        else if (othersOutside && !isBlocks(q) && q.cls != "gap")  // a gap keeps the room of its size
            want[i] = kMinPiece + (q.header ? kHeaderPixels : 0);
        else
            want[i] = insideWidth(q), inside[i] = true;
        want[i] = std::max(want[i], tickRoom(pieces, i));
    }
    return std::accumulate(want.begin(), want.end(), 0.0);
}

// The knots that give each piece its least width and share the rest of the
// strip out by the pieces' sizes.
Scale fitScale(const std::vector<Piece>& pieces, const std::vector<double>& want, double total) {
    std::uint64_t span = 0;
    for (const Piece& q : pieces) span += q.end - q.from;
    const double extra = (kRight - kLeft) - total;
    std::vector<Knot> knots;
    double x = kLeft;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        const Piece& q = pieces[i];
        knots.push_back({q.from, x});
        if (q.header && q.end > q.start) knots.push_back({q.start, x + kHeaderPixels});
        x += want[i] + extra * double(q.end - q.from) / double(span);
    }
    knots.push_back({pieces.back().end, kRight});
    return Scale(std::move(knots));
}

// Where a piece's label belongs: over its data, or over the whole piece
// where it has no data of its own.
Extent labelSpan(const Piece& q, const Scale& sc) {
    return extent(sc, q.end > q.start ? q.start : q.from, q.end, kPieceMinWidth);
}

void measure(std::vector<Piece>& pieces, const Scale& sc) {
    for (Piece& q : pieces) {
        Extent e = labelSpan(q, sc);
        q.label.centre = e.x + e.w / 2;
        q.label.width = labelWidth(q.label.lines);
    }
}

// Blocks that keep a piece of their own: the largest, no two of one colour.
std::vector<bool> ownBlocks(const BootImage& b, std::size_t most) {
    std::vector<std::size_t> order(b.blocks.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t x, std::size_t y) { return b.blocks[x].length > b.blocks[y].length; });
    std::vector<bool> own(b.blocks.size(), false);
    std::vector<std::string> colours;
    for (std::size_t i : order) {
        if (colours.size() == most) break;
        if (std::find(colours.begin(), colours.end(), blockColour(i)) != colours.end()) continue;
        colours.push_back(blockColour(i));
        own[i] = true;
    }
    return own;
}

// A block whose colour a block in front of it with a label has already
// shown keeps no label; returns how many.
int oneLabelPerColour(std::vector<Piece>& pieces) {
    std::vector<std::string> shown;
    int leftOut = 0;
    for (Piece& q : pieces) {
        if (q.cls != "block" || q.label.row == kLeftOut) continue;
        if (std::find(shown.begin(), shown.end(), q.fill) != shown.end()) {
            q.label.row = kLeftOut;
            ++leftOut;
        } else {
            shown.push_back(q.fill);
        }
    }
    return leftOut;
}

// True when the leader line of a label in the row below would cross the
// address written under an end of the strip.
bool crossesAnEnd(const Label& l) {
    const double room = textWidth(hex8(0), kTickFontSize) + kTickSpacing;
    const std::pair<double, double> at = leaderAtTicks(l);
    return at.first < kLeft + room || at.second > kRight - room;
}

// The labels that do not stand inside their pieces go to the rows: all
// above, or by turns above and below, those whose leader lines would cross
// the addresses under the strip's ends above.
int placeOutside(std::vector<Piece>& pieces, bool byTurns) {
    std::vector<bool> above(pieces.size(), false);
    for (;;) {
        std::vector<Label*> rows[2];
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            Label& l = pieces[i].label;
            if (pieces[i].cls == "filler" || l.row == kInside || (l.row == kLeftOut && !l.placed)) continue;
            int row = byTurns && !above[i] && rows[kAbove].size() > rows[kBelow].size() ? kBelow : kAbove;
            l.row = row;
            l.placed = true;
            rows[row].push_back(&l);
        }
        int leftOut = placeRow(rows[kAbove], kLeft, kRight) + placeRow(rows[kBelow], kLeft, kRight);
        bool moved = false;
        for (std::size_t i = 0; i < pieces.size(); ++i)
            if (pieces[i].label.row == kBelow && crossesAnEnd(pieces[i].label)) above[i] = moved = true;
        if (!moved) return leftOut;
    }
}

ZoomLayout fitted(std::vector<Piece> pieces, const Plan& p) {
    std::vector<double> want;
    std::vector<bool> inside;
    double total = wants(pieces, false, want, inside);
    const double room = kRight - kLeft;
    if (total > room) total = wants(pieces, true, want, inside);
    if (total > room && p.boot) {
        const std::vector<Piece> each = pieces;
        for (std::size_t k = std::min(kMostOwnBlocks, p.boot->blocks.size());; --k) {
            pieces = withRuns(each, *p.boot, ownBlocks(*p.boot, k));
            total = wants(pieces, true, want, inside);
            if (total <= room || k == 0) break;
        }
    }
    ZoomLayout z{fitScale(pieces, want, total), false, std::move(pieces)};
    measure(z.pieces, z.scale);
    for (std::size_t i = 0; i < z.pieces.size(); ++i)
        if (z.pieces[i].cls != "filler") z.pieces[i].label.row = inside[i] ? kInside : kAbove;
    oneLabelPerColour(z.pieces);
    placeOutside(z.pieces, false);
    return z;
}

// To scale: blocks closer than a pixel or two drawn as one; sets `clear`
// when every piece is wide enough to see and has its label.
ZoomLayout atScale(std::vector<Piece> pieces, const Plan& p, bool& clear) {
    Scale sc(p.zoomStart, p.dataEnd, kLeft, kRight);
    if (p.boot) pieces = joinedAtScale(pieces, *p.boot, sc);
    clear = true;
    for (Piece& q : pieces) {
        if (q.cls == "filler") continue;
        if (q.cls == "blocks" || sc.at(q.end) - sc.at(q.from) < kMinVisible) clear = false;
    }
    measure(pieces, sc);
    for (Piece& q : pieces)
        if (q.cls != "filler") q.label.row = fitsInside(q.label, labelSpan(q, sc).w) ? kInside : kAbove;
    ZoomLayout z{sc, true, std::move(pieces)};
    int leftOut = oneLabelPerColour(z.pieces);
    leftOut += placeOutside(z.pieces, true);
    if (leftOut) clear = false;
    return z;
}

}  // namespace

ZoomLayout zoomLayout(const Report& r, const Plan& p) {
    std::vector<Piece> pieces = zoomPieces(r, p);
    if (r.zoomScale == ZoomScale::Fit) return fitted(std::move(pieces), p);
    bool clear = false;
    ZoomLayout z = atScale(pieces, p, clear);
    if (r.zoomScale == ZoomScale::Auto && (!clear || !everyAddressWritten(z))) return fitted(std::move(pieces), p);
    return z;
}

}  // namespace mcsinfo::svg
