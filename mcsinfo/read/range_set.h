// The addresses that hold data, as merged ranges, collected one record at a
// time in any order. The ranges stand in chunks of up to kChunk ranges, each
// a compact RangeList, found by their first address. A record right behind
// the one before, or behind the last range of the chunk last written and
// before the next chunk, is added at that chunk's end; any other takes one
// look-up and the rewriting of a chunk or two: time O(n log n) in any order,
// memory a few bytes a range.
#pragma once
#include <cstdint>
#include <map>
#include <vector>

#include "mcsinfo/read/range_list.h"

namespace mcsinfo {

class RangeSet {
public:
    RangeSet() = default;
    RangeSet(const RangeSet&) = delete;
    RangeSet& operator=(const RangeSet&) = delete;

    // Adds [a, b), b > a. Returns the first address in it that was already
    // held, or b when none was.
    std::uint64_t add(std::uint64_t a, std::uint64_t b) {
        if (hot_ != chunks_.end() && a == hot_->second.back().end && b < hotLimit_) {  // the usual case
            hot_->second.extendBack(b);
            lastEnd_ = b;
            return b;
        }
        return addElsewhere(a, b);
    }
    // True when nothing held stands at or after a.
    bool behind(std::uint64_t a) const { return chunks_.empty() || a >= chunks_.rbegin()->second.back().end; }
    RangeList ranges() const;  // ascending, merged: touching ranges are one
    RangeList take();          // the same, leaving the set empty
    std::uint64_t bytes() const;

private:
    using Chunks = std::map<std::uint64_t, RangeList>;  // by the first address of each chunk
    static constexpr std::size_t kChunk = 128, kSmall = kChunk / 4;
    std::uint64_t addElsewhere(std::uint64_t a, std::uint64_t b);
    // Puts [from, to) into chunks in front of before; returns the one that
    // holds address a, or end().
    Chunks::iterator writeBack(std::vector<Range>::const_iterator from, std::vector<Range>::const_iterator to,
                               Chunks::iterator before, std::uint64_t a);
    void aim(Chunks::iterator hot);

    Chunks chunks_;
    Chunks::iterator hot_ = chunks_.end();  // the chunk last written
    std::uint64_t hotLimit_ = 0;            // the first address of the chunk behind it
    std::uint64_t lastEnd_ = 0;             // the end of the record before
    std::vector<Range> near_;               // the ranges being rewritten, kept for its room
};

// The first address of [a, b) that none of ranges holds, or b.
std::uint64_t firstMissing(const RangeList& ranges, std::uint64_t a, std::uint64_t b);

}  // namespace mcsinfo
