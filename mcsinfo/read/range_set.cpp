#include "mcsinfo/read/range_set.h"

#include <algorithm>

namespace mcsinfo {

namespace {

constexpr unsigned kShift = 16;  // a segment: 64 KiB

std::uint32_t startOf(std::uint32_t e) { return e >> 16; }
std::uint32_t endOf(std::uint32_t e) { return (e >> 16) + (e & 0xFFFF) + 1; }
std::uint32_t entry(std::uint32_t lo, std::uint32_t hi) { return lo << 16 | (hi - lo - 1); }

// Calls in(s, lo, hi) for the part [lo, hi) of [a, b) in each segment s
// that it reaches, in address order; returns the first address for which
// one of them returned less than its hi, or b.
template <typename In>
std::uint64_t bySegment(std::uint64_t a, std::uint64_t b, In in) {
    std::uint64_t held = b;
    while (a < b) {
        const std::uint64_t s = a >> kShift, base = s << kShift;
        const std::uint64_t e = std::min(b, base + (std::uint64_t{1} << kShift));
        const std::uint32_t h = in(s, static_cast<std::uint32_t>(a - base), static_cast<std::uint32_t>(e - base));
        if (held == b && base + h < e) held = base + h;
        a = e;
    }
    return held;
}

}  // namespace

std::uint64_t RangeSet::add(std::uint64_t a, std::uint64_t b) {
    return bySegment(a, b, [this](std::uint64_t s, std::uint32_t lo, std::uint32_t hi) { return addIn(s, lo, hi); });
}

std::uint64_t RangeSet::firstHeld(std::uint64_t a, std::uint64_t b) const {
    return bySegment(a, b, [this](std::uint64_t s, std::uint32_t lo, std::uint32_t hi) { return heldIn(s, lo, hi); });
}

std::uint32_t RangeSet::heldIn(std::uint64_t s, std::uint32_t lo, std::uint32_t hi) const {
    if (s >= segments_.size()) return hi;
    const Segment& v = segments_[static_cast<std::size_t>(s)];
    if (v.empty() || lo >= endOf(v.back())) return hi;
    // The first range that ends after lo.
    auto it = std::upper_bound(v.begin(), v.end(), lo, [](std::uint32_t x, std::uint32_t e) { return x < endOf(e); });
    return it == v.end() || startOf(*it) >= hi ? hi : std::max(lo, startOf(*it));
}

std::uint32_t RangeSet::addIn(std::uint64_t s, std::uint32_t lo, std::uint32_t hi) {
    if (s >= segments_.size()) segments_.resize(static_cast<std::size_t>(s) + 1);
    Segment& v = segments_[static_cast<std::size_t>(s)];
    if (v.empty() || lo > endOf(v.back())) {  // behind all: in order, the usual case
        v.push_back(entry(lo, hi));
        bytes_ += hi - lo;
        return hi;
    }
    if (lo == endOf(v.back())) {  // right behind the last
        v.back() = entry(startOf(v.back()), hi);
        bytes_ += hi - lo;
        return hi;
    }
    // The ranges that [lo, hi) overlaps or touches: from the first that
    // ends at or after lo to the last that starts at or before hi.
    auto first = std::lower_bound(v.begin(), v.end(), lo,
                                  [](std::uint32_t e, std::uint32_t x) { return endOf(e) < x; });
    auto last = std::upper_bound(first, v.end(), hi, [](std::uint32_t x, std::uint32_t e) { return x < startOf(e); });
    if (first == last) {
        v.insert(first, entry(lo, hi));
        bytes_ += hi - lo;
        return hi;
    }
    std::uint32_t held = hi, had = 0;
    for (auto it = first; it != last; ++it) {
        if (held == hi && startOf(*it) < hi && lo < endOf(*it)) held = std::max(lo, startOf(*it));
        had += endOf(*it) - startOf(*it);
    }
    const std::uint32_t from = std::min(lo, startOf(*first)), to = std::max(hi, endOf(*(last - 1)));
    bytes_ += (to - from) - had;
    *first = entry(from, to);
    v.erase(first + 1, last);
    return held;
}

// Calls use with each range in address order, ranges that meet at a
// segment's end joined.
template <typename Use>
void RangeSet::forEachRange(Use use) const {
    Range r{};
    bool open = false;
    for (std::size_t s = 0; s < segments_.size(); ++s) {
        const std::uint64_t base = std::uint64_t{s} << kShift;
        for (std::uint32_t e : segments_[s]) {
            const Range next{base + startOf(e), base + endOf(e)};
            if (open && r.end == next.start) {
                r.end = next.end;
                continue;
            }
            if (open) use(r);
            r = next;
            open = true;
        }
    }
    if (open) use(r);
}

RangeList RangeSet::ranges() const {
    RangeList all;
    forEachRange([&](const Range& r) { all.push_back(r); });
    return all;
}

RangeList RangeSet::take() {
    std::size_t n = 0, code = 0;
    std::uint64_t prevEnd = 0;
    forEachRange([&](const Range& r) {
        ++n, code += RangeList::codeSize(prevEnd, r);
        prevEnd = r.end;
    });
    RangeList all;
    all.reserve(n, code);
    forEachRange([&](const Range& r) { all.push_back(r); });
    std::vector<Segment>().swap(segments_);
    bytes_ = 0;
    return all;
}

std::uint64_t firstMissing(const RangeList& ranges, std::uint64_t a, std::uint64_t b) {
    auto it = ranges.endingAfter(a);
    if (it == ranges.end() || it->start > a) return a < b ? a : b;
    return std::min(it->end, b);
}

}  // namespace mcsinfo
