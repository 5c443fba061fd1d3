#include "appended/block_overlap.h"

#include <iterator>

namespace appended {

Overlapped OverlapCheck::add(std::uint64_t address, std::uint64_t length) {
    const std::size_t index = added_++;
    Overlapped o;
    if (length == 0) return o;
    const std::uint64_t end = address + length;
    // The blocks taken so far share no byte with each other, so the one that
    // begins last at or before address, and the one that begins first after
    // it, are the only ones that can reach into the new block at its lowest
    // address.
    auto next = taken_.upper_bound(address);
    if (next != taken_.begin()) {
        auto before = std::prev(next);
        if (before->second.end > address) next = before;
    }
    if (next != taken_.end() && next->first < end) {
        o.found = true;
        o.index = next->second.index;
        o.address = next->first;
        o.length = next->second.end - next->first;
        return o;
    }
    taken_.emplace_hint(next, address, Taken{end, index});
    return o;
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
