/*
 * Works out where the labels of a strip stand and writes them as SVG. The width from labelWidth
 * must be stored first, since fitsInside and placeInRows go by it; the row and left edge set there
 * then steer the drawing. leaderLine and boxedText share labelBox, so that a line ends on its
 * box's edge.
 */
#include "mcsinfo/svg_map_labels.h"

#include <algorithm>

#include "mcsinfo/svg_map_draw.h"

namespace mcsinfo::svg {

namespace {

constexpr double kLineHeight = 15;
constexpr double kLabelFontSize = 12;

double pitch(bool above) { return above ? kPitchAbove : kPitchBelow; }

// Where a label in a row stands: the top of its box and its height.
struct Box {
    double top, height;
};

// Above the strip the bottoms of a row's boxes line up, at stripTop - 16 - row * 24 whatever their
// height; below it the tops do. One line makes a box 19 high, two make 34, so a row above holds
// one line and a row below two.
Box labelBox(const Label& label, double stripTop, bool above) {
    const double rowPitch = pitch(above);
    double h = double(label.lines.size()) * kLineHeight + 4;
    return {above ? stripTop - 16 - (label.row + 1) * rowPitch + (rowPitch - h)
                  : stripTop + kStripHeight + 30 + label.row * rowPitch,
            h};
}

// The label placed in the first row that has room for it near `want`.
void placeOne(Label& label, std::vector<double>& rowEnds, double want, double stripRight) {
    label.row = kLeftOut;
    for (int row = 0; row < int(rowEnds.size()); ++row) {
        // A label moves only to the right of `want`: with want 100 and a row that ends at 150 it
        // lands at 156, a shift of 56.
        double at = std::max(want, rowEnds[row] + kLabelSpacing);
        if (at - want <= kLabelShift && at + label.width <= stripRight) {
            label.row = row;
            label.left = at;
            rowEnds[row] = at + label.width;
            return;
        }
    }
}

std::string insideText(const Label& label, double stripTop, const std::string& style, const std::string& fill) {
    std::string o;
    const std::string colour = isDark(fill) ? std::string("#ffffff") : std::string(kText);
    // Centres the lines on the strip's middle, with 4 added to get down to the baseline: two lines
    // stand at 3.5 above and 11.5 below the middle.
    double y = stripTop + kStripHeight / 2 - (double(label.lines.size()) - 1) * kLineHeight / 2 + 4;
    for (const std::string& s : label.lines) {
        o += text(label.centre, y, s, style + attr("fill", colour));
        y += kLineHeight;
    }
    return o;
}

std::string boxedText(const Label& label, double stripTop, bool above, const std::string& style,
                      const std::string& fill) {
    Box b = labelBox(label, stripTop, above);
    std::string o = rect(label.left, b.top, label.width, b.height,
                         attr("fill", "#ffffff") + attr("stroke", fill) + attr("stroke-width", 1.5) + attr("rx", 3.0)) +
                    "/>";
    double y = b.top + kLineHeight - 1;
    for (const std::string& s : label.lines) {
        o += text(label.left + label.width / 2, y, s, style + attr("fill", kText));
        y += kLineHeight;
    }
    return o;
}

}  // namespace

double labelWidth(const std::vector<std::string>& lines) {
    double w = 0;
    for (const std::string& s : lines) w = std::max(w, textWidth(s, kLabelFontSize));
    return w + 8;
}

bool fitsInside(const Label& label, double pieceWidth) { return label.width + 4 <= pieceWidth; }

int placeInRows(std::vector<Label*>& labels, int rows, double stripLeft, double stripRight) {
    // Far to the left, so that an empty row sets no limit.
    std::vector<double> rowEnds(rows, -1e9);
    // From left to right, one right end per row is enough to keep labels apart. Only the pointers
    // change order.
    std::sort(labels.begin(), labels.end(), [](const Label* a, const Label* b) { return a->centre < b->centre; });
    int leftOut = 0;
    for (Label* label : labels) {
        // std::clamp needs its bounds in order, so a label must not be wider than the strip.
        double want = std::clamp(label->centre - label->width / 2, stripLeft, stripRight - label->width);
        placeOne(*label, rowEnds, want, stripRight);
        if (label->row == kLeftOut) ++leftOut;
    }
    return leftOut;
}

std::string leaderLine(const Label& label, double stripTop, bool above) {
    if (label.row < 0) return std::string();
    Box b = labelBox(label, stripTop, above);
    return "<line" + attr("x1", label.centre) + attr("y1", above ? stripTop : stripTop + kStripHeight) +
           attr("x2", label.left + label.width / 2) + attr("y2", above ? b.top + b.height : b.top) +
           attr("stroke", kMuted) + attr("stroke-width", 1.0) + "/>";
}

std::string labelText(const Label& label, double stripTop, bool above, const std::string& fill) {
    const std::string style = attr("text-anchor", std::string("middle")) + attr("font-size", kLabelFontSize);
    // Labels with kLeftOut must be skipped by the caller, as zoomStrip does: labelBox would reckon
    // with row -2.
    if (label.row == kInside) return insideText(label, stripTop, style, fill);
    return boxedText(label, stripTop, above, style, fill);
}

}  // namespace mcsinfo::svg
