// The labels of the pieces of the zoomed strip: inside their piece where
// they fit, else in the row above or the row below the strip, joined to
// their piece by a leader line. A row holds its labels in address order,
// none over another, so that no two leader lines cross; where a row has no
// room for all of them, the labels of the smallest pieces are left out
// (their pieces' tooltips still tell).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace mcsinfo::svg {

constexpr int kInside = -1;   // Label::row of a label inside its piece
constexpr int kLeftOut = -2;  // Label::row of a label not drawn
constexpr int kAbove = 0;     // Label::row of a label in the row above the strip
constexpr int kBelow = 1;     // Label::row of a label in the row below the strip

struct Label {
    double centre = 0;  // x of the centre of its piece
    double left = 0;    // x of its left edge, once placed in a row
    double width = 0;   // of its box, from labelWidth
    int row = kInside;
    bool placed = false;       // given a row once (placeRow may leave it out there)
    std::uint64_t weight = 0;  // the size of its piece: the lightest are left out first
    std::vector<std::string> lines;
};

// The width of a label's box for its lines of text.
double labelWidth(const std::vector<std::string>& lines);

// True when the label fits inside a piece of the given width.
bool fitsInside(const Label& label, double pieceWidth);

// Places the labels of one row from left to right in the order of their
// pieces, each as near to the place centred over its piece as the others
// leave it (the least squared shift), kLabelSpacing apart and between the
// strip's ends [stripLeft, stripRight]. While they do not all fit, the
// lightest (the later of equals) is left out. Sets left of each, and row to
// kLeftOut for those left out; returns how many are left out.
constexpr double kLabelSpacing = 6;
int placeRow(const std::vector<Label*>& labels, double stripLeft, double stripRight);

// The room that the row above takes over the strip's top, and the row below
// under the strip's bottom (with the tick labels between), for labels of at
// most two lines.
constexpr double kRowAboveHeight = 56;
constexpr double kRowBelowHeight = 76;

// The line from a piece to its label in a row (none for other labels).
std::string leaderLine(const Label& label, double stripTop);

// The label's text, inside its piece or in a box in its row; `fill` is the
// piece's colour, `insideColour` that of text inside it.
std::string labelText(const Label& label, double stripTop, const std::string& fill, const std::string& insideColour);

}  // namespace mcsinfo::svg
