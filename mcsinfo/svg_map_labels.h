// The labels of the pieces of the zoomed strip: inside their piece where
// they fit, else beside it in a row above or below the strip, joined to it
// by a leader line; where no row has room near the piece, left out (the
// piece's tooltip still tells).
#pragma once
#include <string>
#include <vector>

namespace mcsinfo::svg {

constexpr int kInside = -1;   // Label::row of a label inside its piece
constexpr int kLeftOut = -2;  // Label::row of a label not drawn

struct Label {
    double centre = 0;  // x of the centre of its piece
    double left = 0;    // x of its left edge, once placed in a row
    double width = 0;   // of its box, from labelWidth
    int row = kInside;  // 0, 1, ...: the row counted away from the strip
    std::vector<std::string> lines;
};

// The width of a label's box for its lines of text.
double labelWidth(const std::vector<std::string>& lines);

// True when the label fits inside a piece of the given width.
bool fitsInside(const Label& label, double pieceWidth);

// Places the labels in the first of `rows` rows where each stands within
// kLabelShift pixels of the place centred on its piece, kept between the
// strip's ends [stripLeft, stripRight] and clear of the labels placed
// before it (from left to right). Sets row and left of each; returns how
// many are left out.
constexpr double kLabelShift = 120;
constexpr double kLabelSpacing = 6;
int placeInRows(std::vector<Label*>& labels, int rows, double stripLeft, double stripRight);

// The space between rows of labels above and below the strip.
constexpr double kPitchAbove = 24;
constexpr double kPitchBelow = 40;

// The line from a piece to its label in a row (none for other labels).
std::string leaderLine(const Label& label, double stripTop, bool above);

// The label's text, inside its piece or in a box in its row; `fill` is the
// piece's colour.
std::string labelText(const Label& label, double stripTop, bool above, const std::string& fill);

}  // namespace mcsinfo::svg
