// The range set of mcsinfo (mcsinfo/range_set.cpp): the data ranges of an
// image, merged, and the bytes written twice.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "mcsinfo/range_set.h"

namespace {

using namespace mcsinfo;

std::string shown(const std::vector<Range>& rs) {
    std::string s;
    for (const Range& r : rs) s += std::to_string(r.start) + "-" + std::to_string(r.end) + " ";
    return s;
}

TEST(RangeSet, RecordsInAnyOrderMergeAndOverlapsAreFound) {
    RangeSet s;
    EXPECT_EQ(s.add(100, 116), 116u);
    EXPECT_EQ(s.add(116, 132), 132u);  // touching: one range
    EXPECT_EQ(s.add(200, 210), 210u);
    EXPECT_EQ(s.add(50, 60), 60u);    // before all
    EXPECT_EQ(s.add(60, 100), 100u);  // fills the gap: merges two
    EXPECT_EQ(shown(s.ranges()), "50-132 200-210 ");
    EXPECT_EQ(s.add(205, 220), 205u);  // overlaps
    EXPECT_EQ(s.add(140, 150), 150u);
    EXPECT_EQ(s.add(130, 145), 130u);  // overlaps two, reports the first
    EXPECT_EQ(shown(s.ranges()), "50-150 200-220 ");
    EXPECT_EQ(s.bytes(), 120u);
    EXPECT_EQ(firstMissing(s.ranges(), 60, 150), 150u);
    EXPECT_EQ(firstMissing(s.ranges(), 60, 160), 150u);
    EXPECT_EQ(firstMissing(s.ranges(), 160, 210), 160u);
    EXPECT_EQ(firstMissing(s.ranges(), 0, 10), 0u);
}

}  // namespace
