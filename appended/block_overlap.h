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
// order the blocks were added) and where it lies.
struct Overlapped {
    bool found = false;
    std::size_t index = 0;
    std::uint64_t address = 0;
    std::uint64_t length = 0;
};

// The blocks loaded so far, added one by one in the order they are loaded.
class OverlapCheck {
public:
    // Takes the block [address, address + length) in as the next one and
    // tells the earlier block that shares a byte with it (the one at the
    // lowest address), if any.
    Overlapped add(std::uint64_t address, std::uint64_t length);

private:
    struct Taken {
        std::uint64_t end;
        std::size_t index;
    };
    std::map<std::uint64_t, Taken> taken_;  // by address; no two share a byte
    std::size_t added_ = 0;
};

// The first extent of list that shares a byte with one before it: returns its
// index and sets earlier to that earlier one's; list.size() when none does.
std::size_t firstOverlap(const std::vector<Extent>& list, std::size_t& earlier);

}  // namespace appended
