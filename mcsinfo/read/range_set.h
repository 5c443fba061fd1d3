// The addresses that hold data, as merged ranges, collected one record at a
// time in any order. Each 64 KiB segment keeps its ranges in a sorted array
// of 4 bytes a range (the start within the segment and the length less
// one), found by the segment's number: a record behind the last range of
// its segment is appended there, any other takes a binary search and a move
// of the segment's later ranges (8 KiB at most for records of 16 bytes at
// every other 16 bytes, 128 KiB for records of one byte at every other
// byte). So the order of the records costs little, and a range spanning
// segments is one range again when the set is taken.
#pragma once
#include <cstdint>
#include <vector>

#include "mcsinfo/read/range_list.h"

namespace mcsinfo {

class RangeSet {
public:
    RangeSet() = default;
    RangeSet(const RangeSet&) = delete;
    RangeSet& operator=(const RangeSet&) = delete;

    // Every address that a record can reach lies below this.
    static constexpr std::uint64_t kTop = std::uint64_t{1} << 33;

    // Adds [a, b), kTop >= b > a. Returns the first address in it that was
    // already held, or b when none was.
    std::uint64_t add(std::uint64_t a, std::uint64_t b);
    // The first address of [a, b) held already, or b; the set stays as it is.
    std::uint64_t firstHeld(std::uint64_t a, std::uint64_t b) const;
    RangeList ranges() const;  // ascending, merged: touching ranges are one
    RangeList take();          // the same, leaving the set empty
    std::uint64_t bytes() const { return bytes_; }

private:
    using Segment = std::vector<std::uint32_t>;  // (start << 16) | (length - 1), ascending
    // Adds [lo, hi) of segment s, 0 <= lo < hi <= 64 KiB; returns the first
    // offset held already, or hi.
    std::uint32_t addIn(std::uint64_t s, std::uint32_t lo, std::uint32_t hi);
    std::uint32_t heldIn(std::uint64_t s, std::uint32_t lo, std::uint32_t hi) const;
    template <typename Use>
    void forEachRange(Use use) const;

    std::vector<Segment> segments_;  // by number, up to the highest one used
    std::uint64_t bytes_ = 0;
};

// The first address of [a, b) that none of ranges holds, or b.
std::uint64_t firstMissing(const RangeList& ranges, std::uint64_t a, std::uint64_t b);

}  // namespace mcsinfo
