/*
 * Hands the data bytes of chosen address ranges of a hex file to a callback, in ascending order
 * and with bounded memory. The wanted ranges are first cut down to what the file holds, then
 * packed into windows. For each window the file is read again from the start and its records are
 * copied into one buffer, from which the callback is served. Both range lists must be ascending
 * and free of overlaps, because the searches rely on it.
 */
#include "mcsinfo/data_runs.h"

#include <algorithm>
#include <cstring>

#include "intelhex/hex_records.h"
#include "intelhex/placement.h"

namespace mcsinfo {

namespace {

// A larger value costs memory, a smaller one more readings of the file: 40 MiB of wanted data
// takes three.
constexpr std::uint64_t kWindow = 16 << 20;  // data bytes held at once

// The parts of wanted that hold data.
std::vector<Range> heldParts(const std::vector<Range>& held, const std::vector<Range>& wanted) {
    std::vector<Range> out;
    std::size_t i = 0;
    for (const Range& w : wanted) {
        while (i < held.size() && held[i].end <= w.start) ++i;
        // j runs ahead while i stays, because one held range can serve several wanted ones: held
        // [0,100) with wanted [10,20) and [50,60) yields both.
        for (std::size_t j = i; j < held.size() && held[j].start < w.end; ++j) {
            Range r{std::max(w.start, held[j].start), std::min(w.end, held[j].end)};
            // Drops an empty wanted range that lies inside held data.
            if (r.end > r.start) out.push_back(r);
        }
    }
    return out;
}

// One window: ranges whose bytes lie one after the other in buf.
struct Window {
    std::vector<Range> parts;
    std::vector<std::uint64_t> at;  // where each part begins in buf
    std::vector<std::uint8_t> buf;
};

// Needs at least one part and a buf already sized for them all. Where records overlap, the later
// one in the file wins.
void fill(const std::string& path, Window& w) {
    hexrec::Reader in(path);
    hexrec::Record r;
    hexplace::Placement placement;
    const std::uint64_t lo = w.parts.front().start, hi = w.parts.back().end;
    while (in.next(r)) {
        std::uint64_t a = 0;
        if (!placement.place(r, a)) {
            if (placement.ended()) break;
            continue;
        }
        std::uint64_t b = a + r.count;
        if (b <= lo || a >= hi) continue;
        // Finds the first part ending beyond a. With parts [0,10) and [20,30) and a = 10 it is the
        // second, since ends are exclusive.
        auto it = std::upper_bound(w.parts.begin(), w.parts.end(), a,
                                   [](std::uint64_t v, const Range& p) { return v < p.end; });
        for (; it != w.parts.end() && it->start < b; ++it) {
            std::uint64_t s = std::max(a, it->start), e = std::min(b, it->end);
            std::size_t k = static_cast<std::size_t>(it - w.parts.begin());
            // Either side may start first: a record at 96 and a part at 100 skip four record bytes
            // and begin at the part's own offset.
            std::memcpy(w.buf.data() + w.at[k] + (s - it->start), r.data + (s - a), static_cast<std::size_t>(e - s));
        }
    }
}

}  // namespace

void forEachDataRun(const std::string& path, const std::vector<Range>& held, const std::vector<Range>& wanted,
                    const RunSink& use) {
    std::vector<Range> parts = heldParts(held, wanted);
    std::size_t i = 0;
    while (i < parts.size()) {
        Window w;
        std::uint64_t size = 0;
        while (i < parts.size() && size < kWindow) {
            Range p = parts[i];
            // With 10 MiB used, a 20 MiB part gives 6 MiB here; i stays put, and the remaining 14
            // MiB open the next window.
            if (p.end - p.start > kWindow - size) {  // split: the rest goes to the next window
                p.end = p.start + (kWindow - size);
                parts[i].start = p.end;
            } else {
                ++i;
            }
            w.parts.push_back(p);
            w.at.push_back(size);
            size += p.end - p.start;
        }
        w.buf.assign(static_cast<std::size_t>(size), 0);
        fill(path, w);
        // The pointer leads into this window's buffer, so the callback must copy whatever it
        // keeps. A split range arrives in several calls.
        for (std::size_t k = 0; k < w.parts.size(); ++k)
            use(w.parts[k].start, w.buf.data() + w.at[k], static_cast<std::size_t>(w.parts[k].end - w.parts[k].start));
    }
}

}  // namespace mcsinfo
