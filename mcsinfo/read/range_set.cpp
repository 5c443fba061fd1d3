#include "mcsinfo/read/range_set.h"

#include <algorithm>
#include <vector>

namespace mcsinfo {

namespace {

// Adds [a, b) to ranges (ascending, merged); returns the first address of
// it that was held already, or b.
// unchanged: the number of ranges in front that stay as they were.
std::uint64_t merge(std::vector<Range>& r, std::uint64_t a, std::uint64_t b, std::size_t& unchanged) {
    // The ranges that [a, b) overlaps or touches: from the first that ends
    // at or after a to the last that starts at or before b.
    auto first = std::lower_bound(r.begin(), r.end(), a, [](const Range& g, std::uint64_t v) { return g.end < v; });
    auto last = std::upper_bound(first, r.end(), b, [](std::uint64_t v, const Range& g) { return v < g.start; });
    unchanged = static_cast<std::size_t>(first - r.begin());
    std::uint64_t held = b;
    for (auto it = first; it != last; ++it)
        if (it->start < b && a < it->end) {
            held = std::max(a, it->start);
            break;
        }
    if (first == last) {
        r.insert(first, Range{a, b});
    } else {
        Range merged{std::min(a, first->start), std::max(b, (last - 1)->end)};
        *first = merged;
        r.erase(first + 1, last);
    }
    return held;
}

}  // namespace

void RangeSet::aim(Chunks::iterator hot) {
    hot_ = hot;
    auto next = std::next(hot);
    hotLimit_ = next == chunks_.end() ? UINT64_MAX : next->first;
}

std::uint64_t RangeSet::addElsewhere(std::uint64_t a, std::uint64_t b) {
    const std::uint64_t lastEnd = lastEnd_;
    lastEnd_ = b;
    if (hot_ != chunks_.end() && a > hot_->second.back().end && b < hotLimit_) {  // behind the chunk last written
        if (hot_->second.size() < kChunk) {
            hot_->second.push_back({a, b});
        } else {  // full: written no more, but for records out of order
            hot_->second.shrink();
            hot_ = chunks_.emplace_hint(std::next(hot_), a, RangeList{{a, b}});
        }
        return b;
    }
    // The chunks that [a, b) may touch, from the last that starts at or
    // before a to the last that starts at or before b; and a small chunk on
    // either side, or the first chunk when [a, b) lies before all, so that
    // chunks do not crumble.
    auto from = chunks_.upper_bound(a);
    if (from != chunks_.begin()) --from;
    if (from != chunks_.begin() && std::prev(from)->second.size() < kSmall) --from;
    auto to = from;
    std::vector<Range>& near = near_;
    near.clear();
    std::size_t taken = 0;
    const auto take = [&] {
        for (const Range& g : to->second) near.push_back(g);
        ++to, ++taken;
    };
    while (to != chunks_.end() && to->first <= b) take();
    if (to != chunks_.end() && (near.empty() ? to->second.size() < kChunk : to->second.size() < kSmall)) take();
    std::size_t unchanged = 0;
    const std::uint64_t held = merge(near, a, b, unchanged);
    // A record that goes on upwards from the one before ends the chunk
    // last written, the ranges behind it going to chunks of their own, so
    // that the records after it take the quick way.
    auto split = near.end();
    if (a >= lastEnd && lastEnd >= near.front().start)
        split = std::upper_bound(near.begin(), near.end(), a,
                                 [](std::uint64_t v, const Range& g) { return v < g.end; }) +
                1;
    if (taken == 1 && split == near.end() && near.size() <= kChunk) {  // one chunk, rewritten where it stands
        from->second.truncate(unchanged);                              // what stands in front of [a, b) stays as it is
        for (std::size_t i = from->second.size(); i < near.size(); ++i) from->second.push_back(near[i]);
        if (from->first != near.front().start) {
            auto node = chunks_.extract(from);
            node.key() = near.front().start;
            from = chunks_.insert(to, std::move(node));
        }
        aim(from);
        return held;
    }
    chunks_.erase(from, to);
    // Written back in equal chunks of at most kChunk ranges.
    Chunks::iterator hot = writeBack(near.begin(), split, to, a);
    if (split != near.end()) writeBack(split, near.end(), to, a);
    aim(hot);
    return held;
}

RangeSet::Chunks::iterator RangeSet::writeBack(std::vector<Range>::const_iterator from,
                                               std::vector<Range>::const_iterator to, Chunks::iterator before,
                                               std::uint64_t a) {
    const std::size_t n = static_cast<std::size_t>(to - from);
    if (n == 0) return chunks_.end();
    const std::size_t pieces = (n + kChunk - 1) / kChunk, per = (n + pieces - 1) / pieces;
    Chunks::iterator holding = chunks_.end();
    for (auto at = from; at != to;) {
        auto stop = at + static_cast<std::ptrdiff_t>(std::min<std::size_t>(per, static_cast<std::size_t>(to - at)));
        auto it = chunks_.emplace_hint(before, at->start, RangeList(std::vector<Range>(at, stop)));
        it->second.shrink();
        if (at->start <= a && a < (stop - 1)->end) holding = it;
        at = stop;
    }
    return holding;
}

RangeList RangeSet::ranges() const {
    RangeList all;
    for (const auto& c : chunks_)
        for (const Range& r : c.second) all.push_back(r);
    return all;
}

RangeList RangeSet::take() {
    RangeList all;
    std::size_t n = 0, code = 0;
    for (const auto& c : chunks_) n += c.second.size(), code += c.second.codeBytes();
    all.reserve(n, code + code / 8);  // the first range of a chunk may take a few bytes more
    for (auto c = chunks_.begin(); c != chunks_.end(); c = chunks_.erase(c))
        for (const Range& r : c->second) all.push_back(r);
    hot_ = chunks_.end();
    return all;
}

std::uint64_t RangeSet::bytes() const {
    std::uint64_t n = 0;
    for (const auto& c : chunks_) n += c.second.bytes();
    return n;
}

std::uint64_t firstMissing(const RangeList& ranges, std::uint64_t a, std::uint64_t b) {
    auto it = ranges.endingAfter(a);
    if (it == ranges.end() || it->start > a) return a < b ? a : b;
    return std::min(it->end, b);
}

}  // namespace mcsinfo
