// The range set of mcsinfo (mcsinfo/read/range_set.cpp): the data ranges of an
// image, merged, and the bytes written twice; and the compact list that
// holds them (mcsinfo/read/range_list.cpp).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "mcsinfo/read/range_set.h"

namespace {

using namespace mcsinfo;

std::string shown(const RangeList& rs) {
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

// Records of 16 bytes (some 1 to 40) at every other 16 bytes of windows,
// taken in the order named, checked against a map of every byte: what
// firstHeld() and add() say was held already, and the ranges at the end.
struct Layout {
    const char* name;
    bool reversed;        // the windows from the top down
    bool shuffleWindows;  // the windows in a random order
    bool shuffleRecords;  // every record anywhere
    bool overlaps;        // lengths from 1 to 40: records overlap and touch
};

std::vector<Range> records(const Layout& l, std::mt19937& rng) {
    const unsigned windows = 24, window = 0x2000;
    std::vector<unsigned> order(windows);
    for (unsigned w = 0; w < windows; ++w) order[w] = l.reversed ? windows - 1 - w : w;
    if (l.shuffleWindows) std::shuffle(order.begin(), order.end(), rng);
    std::vector<Range> recs;
    for (unsigned w : order)
        for (unsigned off = 0; off < window; off += 32) {
            std::uint64_t a = std::uint64_t{w} * window + off;
            recs.push_back({a, a + (l.overlaps ? 1 + rng() % 40 : 16)});
        }
    if (l.shuffleRecords) std::shuffle(recs.begin(), recs.end(), rng);
    return recs;
}

TEST(RangeSet, EveryOrderGivesTheRangesAndOverlapsOfAByteMap) {
    const Layout layouts[] = {{"ascending", false, false, false, false},
                              {"windows reversed", true, false, false, false},
                              {"windows shuffled", false, true, false, false},
                              {"records shuffled", false, false, true, false},
                              {"overlapping, reversed", true, false, false, true},
                              {"overlapping, shuffled", false, false, true, true}};
    for (const Layout& l : layouts) {
        std::mt19937 rng(7);
        std::vector<bool> held(24 * 0x2000 + 64);
        RangeSet s;
        std::size_t again = 0;
        for (const Range& r : records(l, rng)) {
            std::uint64_t want = r.end;
            for (std::uint64_t x = r.start; x < r.end && want == r.end; ++x)
                if (held[x]) want = x;
            for (std::uint64_t x = r.start; x < r.end; ++x) held[x] = true;
            const std::uint64_t looked = s.firstHeld(r.start, r.end), got = s.add(r.start, r.end);
            if ((looked != want || got != want) && again++ < 5)
                ADD_FAILURE() << l.name << ": [" << r.start << ", " << r.end << ") " << looked << " " << got;
        }
        std::vector<Range> model;
        for (std::uint64_t x = 0; x < held.size(); ++x)
            if (held[x]) {
                if (!model.empty() && model.back().end == x) ++model.back().end;
                else
                    model.push_back({x, x + 1});
            }
        EXPECT_EQ(shown(s.ranges()), shown(model)) << l.name;
        EXPECT_EQ(s.bytes(), static_cast<std::uint64_t>(std::count(held.begin(), held.end(), true))) << l.name;
        EXPECT_GT(model.size(), 1000u) << l.name;  // many chunks' worth
        EXPECT_EQ(shown(s.take()), shown(model)) << l.name;
        EXPECT_EQ(s.bytes(), 0u) << l.name;
    }
}

// Half a million ranges, windows in reverse order and shuffled: once
// quadratic (minutes), now well under a second; the budget leaves room for
// a loaded machine and sanitizers.
TEST(RangeSet, HalfAMillionRangesOutOfOrderStayFast) {
    for (bool shuffle : {false, true}) {
        std::vector<unsigned> order(256);
        for (unsigned w = 0; w < 256; ++w) order[w] = 255 - w;
        if (shuffle) std::shuffle(order.begin(), order.end(), std::mt19937(3));
        const auto t0 = std::chrono::steady_clock::now();
        RangeSet s;
        for (unsigned w : order)
            for (std::uint64_t off = 0; off < 0x10000; off += 32)
                s.add(w * 0x10000ull + off, w * 0x10000ull + off + 16);
        const RangeList all = s.take();
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        EXPECT_EQ(all.size(), 524288u);
        EXPECT_EQ(all.bytes(), 524288u * 16);
        EXPECT_LT(seconds, 5.0) << (shuffle ? "shuffled" : "reversed");
    }
}

TEST(RangeList, FindsRangesByNumberAndAddressAnyWhereInTheCode) {
    std::vector<Range> v;
    std::uint64_t at = 5;
    for (std::uint64_t i = 0; i < 100; ++i) {  // gaps and lengths from 1 byte to past 32 bits
        std::uint64_t len = 1 + (i * i * 977) % 300 + (i % 17 == 0 ? 0x100000000ull : 0);
        v.push_back({at, at + len});
        at += len + 1 + (i % 5 == 0 ? 0x7FFFFFFFFFull : i);
    }
    const RangeList l(v);
    ASSERT_EQ(l.size(), v.size());
    EXPECT_EQ(l.front().start, v.front().start);
    EXPECT_EQ(l.back().end, v.back().end);
    std::uint64_t before = 0;
    std::size_t k = 0;
    for (auto it = l.begin(); it != l.end(); ++it, ++k) {
        EXPECT_EQ(it->start, v[k].start);
        EXPECT_EQ(it->end, v[k].end);
        EXPECT_EQ(it.bytesBefore(), before);
        EXPECT_EQ(it.prevEnd(), k ? v[k - 1].end : 0);
        before += v[k].end - v[k].start;
    }
    EXPECT_EQ(l.bytes(), before);
    for (std::size_t i : {99, 0, 17, 16, 15, 18, 50, 51, 33, 32, 98})  // backwards, forwards, across steps
        EXPECT_EQ(l[i].start, v[i].start) << i;
    for (std::size_t i = 0; i < v.size(); ++i) {
        for (std::uint64_t a : {v[i].start, v[i].end - 1, v[i].end})
            EXPECT_EQ(l.endingAfter(a).index(), a < v[i].end ? i : i + 1) << i << " " << a;
    }
    EXPECT_EQ(l.endingAfter(0).index(), 0u);
    EXPECT_TRUE(RangeList().endingAfter(0) == RangeList().end());
}

}  // namespace
