// The addresses that hold data, as merged ranges, collected one record at a
// time. Records in ascending order take the fast path at the back.
#pragma once
#include <cstdint>
#include <vector>

#include "mcsinfo/report.h"

namespace mcsinfo {

class RangeSet {
public:
    // Adds [a, b), b > a. Returns the first address in it that was already
    // held, or b when none was.
    std::uint64_t add(std::uint64_t a, std::uint64_t b) {
        if (!r_.empty() && a == r_.back().end) {  // the usual case: right behind the last record
            r_.back().end = b;
            return b;
        }
        return addElsewhere(a, b);
    }
    // True when nothing held stands at or after a.
    bool behind(std::uint64_t a) const { return r_.empty() || a >= r_.back().end; }
    const std::vector<Range>& ranges() const { return r_; }
    std::uint64_t bytes() const;

private:
    std::uint64_t addElsewhere(std::uint64_t a, std::uint64_t b);
    std::vector<Range> r_;  // ascending, merged: touching ranges are one
};

// The first address of [a, b) that none of ranges (ascending, merged) holds, or b.
std::uint64_t firstMissing(const std::vector<Range>& ranges, std::uint64_t a, std::uint64_t b);

}  // namespace mcsinfo
