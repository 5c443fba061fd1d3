// Blocks of bytes that a loader writes one after the other, each at its own
// address: where two of them share a byte, the later one overwrites the
// earlier, and the image holds something else than the file meant. Blocks
// that only touch (one ends where the next begins) share no byte, and an
// empty block shares none.
#pragma once
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace appended {

struct Extent {
    std::uint64_t address = 0;
    std::uint64_t length = 0;  // in bytes
    std::string name;          // for the caller's message; not looked at here
};

// An earlier block that a new one overlaps: its index (0-based, in the
// order the blocks were added) and where it lies. Where the check keeps
// runs (below) and the byte met lies inside a run, between its first and
// its last block, those inner blocks are named together: index to
// lastIndex, and where they lie.
struct Overlapped {
    bool found = false;
    std::size_t index = 0;
    std::size_t lastIndex = 0;  // index, but for inner blocks of a run
    std::uint64_t address = 0;
    std::uint64_t length = 0;
};

// The blocks loaded so far, added one by one in the order they are loaded.
class OverlapCheck {
public:
    // With runs, a block added right behind the one before it (as a file
    // with an address on every line has them) joins that one's run, so that
    // the check holds one entry however many such blocks come; otherwise
    // every block is kept by itself.
    enum Keep { kEach, kRuns };
    explicit OverlapCheck(Keep keep = kEach) : keep_(keep) {}

    // Takes the block [address, address + length) in as the next one and
    // tells the earlier block that shares a byte with it (the one at the
    // lowest address), if any.
    Overlapped add(std::uint64_t address, std::uint64_t length);

private:
    // Blocks first to last, added one after the other, each where the one
    // before ends: [key, firstEnd) is the first, [lastStart, end) the last.
    struct Taken {
        std::uint64_t end;
        std::size_t first, last;
        std::uint64_t firstEnd, lastStart;
    };
    using Map = std::map<std::uint64_t, Taken>;
    static Overlapped met(Map::const_iterator run, std::uint64_t at);

    Keep keep_;
    Map taken_;                          // by address; no two share a byte
    Map::iterator last_ = taken_.end();  // where the last block with bytes went
    std::size_t added_ = 0;
};

// The first extent of list that shares a byte with one before it: returns its
// index and sets earlier to that earlier one's; list.size() when none does.
std::size_t firstOverlap(const std::vector<Extent>& list, std::size_t& earlier);

}  // namespace appended
