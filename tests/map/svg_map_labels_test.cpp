// The placement of the labels in a row beside the zoomed strip, on its own:
// order, the least shift, the ends of the strip, labels left out.
#include <gtest/gtest.h>

#include "mcsinfo/map/labels.h"

namespace {

using mcsinfo::svg::fitsInside;
using mcsinfo::svg::kAbove;
using mcsinfo::svg::kLeftOut;
using mcsinfo::svg::Label;
using mcsinfo::svg::placeRow;

// The strip's ends, as the map has them.
constexpr double kStripLeft = 48;
// The ends lie 1104 apart, so two labels of 549 with the 6-pixel gap between them fill the strip
// exactly (549 + 6 + 549).
constexpr double kStripRight = 1152;

// A label centred over its piece has its left edge at centre - width / 2; weight matters once the
// row is too full and one has to go.
struct In {
    double centre, width;
    std::uint64_t weight;
};

struct Case {
    const char* what;
    std::vector<In> labels;
    // Needs one entry per label, since the test indexes both vectors alike. A negative number can
    // mark a label left out because no placed label starts left of 48.
    std::vector<double> left;  // in the order of `labels`; -1: left out
};

// With three equal labels of 400, 1212 pixels are needed and the third goes. The others want 100
// and 400 but must start 406 apart; the least shift would put the first at 47, so the strip's end
// makes it 48 and 454.
const Case kCases[] = {
    {"labels apart stand centred over their pieces", {{200, 60, 1}, {600, 80, 1}}, {170, 560}},
    {"two that collide share the shift, 6 pixels apart", {{200, 60, 1}, {220, 60, 1}}, {147, 213}},
    {"they stand in the order of their pieces, whatever order they come in", {{220, 60, 1}, {200, 60, 1}}, {213, 147}},
    {"three that collide: the middle one stays, the others move apart",
     {{500, 100, 1}, {510, 100, 1}, {520, 100, 1}},
     {354, 460, 566}},
    {"at the left end a label is kept inside the strip", {{50, 60, 1}}, {kStripLeft}},
    {"at the right end a label is kept inside the strip", {{1150, 60, 1}}, {kStripRight - 60}},
    {"a run at the right end is pushed left as a whole", {{1140, 60, 1}, {1150, 60, 1}}, {1026, 1092}},
    {"a run pushed into the left end pushes the next ones right",
     {{50, 300, 1}, {60, 300, 1}, {900, 60, 1}},
     {48, 354, 870}},
    {"where they do not all fit the lightest is left out",
     {{300, 400, 5}, {600, 400, 1}, {900, 400, 9}},
     {100, -1, 700}},
    {"of equals the later is left out", {{300, 400, 1}, {600, 400, 1}, {900, 400, 1}}, {48, 454, -1}},
    {"exactly the strip's width fits", {{300, 549, 1}, {900, 549, 1}}, {48, 603}},
};

TEST(SvgMapLabels, InOrderApartWithTheLeastShiftOrTheLightestLeftOut) {
    for (const Case& c : kCases) {
        // Sized once up front, because row holds pointers into this vector and growing it would
        // leave them dangling.
        std::vector<Label> labels(c.labels.size());
        std::vector<Label*> row;
        for (std::size_t i = 0; i < labels.size(); ++i) {
            labels[i].centre = c.labels[i].centre;
            labels[i].width = c.labels[i].width;
            labels[i].weight = c.labels[i].weight;
            labels[i].row = kAbove;
            row.push_back(&labels[i]);
        }
        // The results come back through the pointers, so the checks below read labels in the order
        // of the case, whatever the order along the strip.
        int leftOut = placeRow(row, kStripLeft, kStripRight);
        int wantLeftOut = 0;
        for (std::size_t i = 0; i < labels.size(); ++i) {
            if (c.left[i] < 0) {
                ++wantLeftOut;
                EXPECT_EQ(labels[i].row, kLeftOut) << c.what << ": label " << i;
            } else {
                EXPECT_EQ(labels[i].row, kAbove) << c.what << ": label " << i;
                EXPECT_NEAR(labels[i].left, c.left[i], 1e-9) << c.what << ": label " << i;
            }
        }
        EXPECT_EQ(leftOut, wantLeftOut) << c.what;
    }
}

TEST(SvgMapLabels, ALabelStandsInsideItsPieceOnlyWithTwoPixelsToSpareOnEachSide) {
    Label label;
    label.width = 50;
    label.lines = {"a", "b"};
    // 50 pixels of text and 2 on each side make exactly 54, which still fits.
    EXPECT_TRUE(fitsInside(label, 54));
    EXPECT_FALSE(fitsInside(label, 53.9));
    label.lines = {"a", "b", "c"};  // three lines are taller than the strip
    // At 500 pixels the width cannot be the reason for the refusal, only the number of lines.
    EXPECT_FALSE(fitsInside(label, 500));
}

}  // namespace
