#include "appended/block_overlap.h"

#include <iterator>

namespace appended {

Overlapped OverlapCheck::met(Map::const_iterator run, std::uint64_t at) {
    const Taken& t = run->second;
    Overlapped o;
    o.found = true;
    if (at < t.firstEnd) {
        o.index = o.lastIndex = t.first;
        o.address = run->first;
        o.length = t.firstEnd - run->first;
    } else if (at >= t.lastStart) {
        o.index = o.lastIndex = t.last;
        o.address = t.lastStart;
        o.length = t.end - t.lastStart;
    } else {
        o.index = t.first + 1;
        o.lastIndex = t.last - 1;
        o.address = t.firstEnd;
        o.length = t.lastStart - t.firstEnd;
    }
    return o;
}

Overlapped OverlapCheck::add(std::uint64_t address, std::uint64_t length) {
    const std::size_t index = added_++;
    if (length == 0) return Overlapped();
    const std::uint64_t end = address + length;
    // The blocks taken so far share no byte with each other, so the one that
    // begins last at or before address, and the one that begins first after
    // it, are the only ones that can reach into the new block at its lowest
    // address.
    auto next = taken_.upper_bound(address);
    if (next != taken_.begin()) {
        auto before = std::prev(next);
        if (before->second.end > address) return met(before, address);
    }
    if (next != taken_.end() && next->first < end) return met(next, next->first);
    if (keep_ == kRuns && last_ != taken_.end() && last_->second.end == address) {
        last_->second.end = end;
        last_->second.last = index;
        last_->second.lastStart = address;
        return Overlapped();
    }
    last_ = taken_.emplace_hint(next, address, Taken{end, index, index, end, address});
    return Overlapped();
}

std::size_t firstOverlap(const std::vector<Extent>& list, std::size_t& earlier) {
    OverlapCheck check;
    for (std::size_t i = 0; i < list.size(); ++i) {
        const Overlapped o = check.add(list[i].address, list[i].length);
        if (o.found) {
            earlier = o.index;
            return i;
        }
    }
    return list.size();
}

}  // namespace appended
