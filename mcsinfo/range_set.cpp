#include "range_set.h"

#include <algorithm>

namespace mcsinfo {

std::uint64_t RangeSet::addElsewhere(std::uint64_t a, std::uint64_t b) {
    if (r_.empty() || a > r_.back().end) {
        r_.push_back({a, b});
        return b;
    }
    if (a == r_.back().end) {
        r_.back().end = b;
        return b;
    }
    // The ranges that [a, b) overlaps or touches: from the first that ends
    // at or after a to the last that starts at or before b.
    auto first = std::lower_bound(r_.begin(), r_.end(), a, [](const Range& r, std::uint64_t v) { return r.end < v; });
    auto last = std::upper_bound(first, r_.end(), b, [](std::uint64_t v, const Range& r) { return v < r.start; });
    std::uint64_t held = b;
    for (auto it = first; it != last; ++it)
        if (it->start < b && a < it->end) {
            held = std::max(a, it->start);
            break;
        }
    if (first == last) {
        r_.insert(first, Range{a, b});
    } else {
        Range merged{std::min(a, first->start), std::max(b, (last - 1)->end)};
        *first = merged;
        r_.erase(first + 1, last);
    }
    return held;
}

std::uint64_t RangeSet::bytes() const {
    std::uint64_t n = 0;
    for (const Range& r : r_) n += r.end - r.start;
    return n;
}

std::uint64_t firstMissing(const std::vector<Range>& r_, std::uint64_t a, std::uint64_t b) {
    auto it = std::upper_bound(r_.begin(), r_.end(), a, [](std::uint64_t v, const Range& r) { return v < r.end; });
    if (it == r_.end() || it->start > a) return a < b ? a : b;
    return std::min(it->end, b);
}

}  // namespace mcsinfo
