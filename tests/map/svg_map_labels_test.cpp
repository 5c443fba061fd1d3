// The placement of the labels beside the pieces of the zoomed strip, on its
// own: rows, the shift along a row, the ends of the strip, labels left out.
#include <gtest/gtest.h>

#include "mcsinfo/svg_map_labels.h"

namespace {

using mcsinfo::svg::fitsInside;
using mcsinfo::svg::kLeftOut;
using mcsinfo::svg::Label;
using mcsinfo::svg::placeInRows;

// The strip's ends, as the map has them.
constexpr double kStripLeft = 48;
constexpr double kStripRight = 1152;

struct Placed {
    int row;
    double left;  // only for a placed label
};

struct Case {
    const char* what;
    int rows;
    std::vector<std::pair<double, double>> labels;  // centre of the piece, width of the label
    std::vector<Placed> want;                       // in the order of `labels`
};

const Case kCases[] = {
    {"labels apart stand centred over their pieces", 2, {{200, 60}, {600, 80}}, {{0, 170}, {0, 560}}},
    {"a label that overlaps the one before moves right, by the spacing behind it",
     2,
     {{200, 60}, {220, 60}},
     {{0, 170}, {0, 236}}},
    {"the labels are placed from left to right, whatever order they come in",
     2,
     {{220, 60}, {200, 60}},
     {{0, 236}, {0, 170}}},
    {"a label that would move more than 120 pixels goes to the next row, at its own place",
     2,
     {{200, 200}, {210, 60}},
     {{0, 100}, {1, 180}}},
    {"a move of 120 pixels still keeps the row", 2, {{200, 200}, {216, 60}}, {{0, 100}, {0, 306}}},
    {"with no row left the label is left out", 1, {{200, 200}, {210, 60}}, {{0, 100}, {kLeftOut, 0}}},
    {"a third label that collides in both rows is left out",
     2,
     {{200, 200}, {210, 200}, {220, 100}},
     {{0, 100}, {1, 110}, {kLeftOut, 0}}},
    {"at the left end a label is kept inside the strip", 1, {{50, 60}}, {{0, kStripLeft}}},
    {"at the right end a label is kept inside the strip", 1, {{1150, 60}}, {{0, kStripRight - 60}}},
    {"a label that a move would push past the right end goes to the next row",
     2,
     {{1000, 100}, {1060, 100}},
     {{0, 950}, {1, 1010}}},
    {"no rows at all: every label is left out", 0, {{200, 60}}, {{kLeftOut, 0}}},
};

TEST(SvgMapLabels, PlacedInTheFirstRowWithRoomNearTheirPieceOrLeftOut) {
    for (const Case& c : kCases) {
        std::vector<Label> labels(c.labels.size());
        std::vector<Label*> order;
        for (std::size_t i = 0; i < labels.size(); ++i) {
            labels[i].centre = c.labels[i].first;
            labels[i].width = c.labels[i].second;
            order.push_back(&labels[i]);
        }
        int leftOut = placeInRows(order, c.rows, kStripLeft, kStripRight);
        int wantLeftOut = 0;
        for (std::size_t i = 0; i < labels.size(); ++i) {
            const Placed& want = c.want[i];
            EXPECT_EQ(labels[i].row, want.row) << c.what << ": label " << i;
            if (want.row == kLeftOut) ++wantLeftOut;
            else
                EXPECT_DOUBLE_EQ(labels[i].left, want.left) << c.what << ": label " << i;
        }
        EXPECT_EQ(leftOut, wantLeftOut) << c.what;
    }
}

TEST(SvgMapLabels, ALabelStandsInsideItsPieceOnlyWithTwoPixelsToSpareOnEachSide) {
    Label label;
    label.width = 50;
    EXPECT_TRUE(fitsInside(label, 54));
    EXPECT_FALSE(fitsInside(label, 53.9));
}

}  // namespace
