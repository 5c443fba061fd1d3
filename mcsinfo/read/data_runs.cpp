#include "mcsinfo/read/data_runs.h"

#include <algorithm>
#include <cstring>

#include "intelhex/hex_records.h"
#include "intelhex/placement.h"

namespace mcsinfo {

namespace {

constexpr std::uint64_t kWindow = 16 << 20;  // data bytes held at once

// The parts of wanted that hold data, in address order, one at a time.
class HeldParts {
public:
    HeldParts(const RangeList& held, const RangeList& wanted)
        : h_(held.begin()), hEnd_(held.end()), w_(wanted.begin()), wEnd_(wanted.end()) {}
    bool next(Range& part) {
        while (h_ != hEnd_ && w_ != wEnd_) {
            const Range p{std::max(h_->start, w_->start), std::min(h_->end, w_->end)};
            if (h_->end < w_->end) ++h_;
            else
                ++w_;
            if (p.end > p.start) {
                part = p;
                return true;
            }
        }
        return false;
    }

private:
    RangeList::const_iterator h_, hEnd_, w_, wEnd_;
};

// One window: ranges whose bytes lie one after the other in buf, each at
// the bytes of the ranges in front of it.
struct Window {
    RangeList parts;
    std::vector<std::uint8_t> buf;
};

// The first part of w that ends after a; at stands where the record before
// left it, which is most often the answer or the part in front of it.
void seek(const Window& w, std::uint64_t a, RangeList::const_iterator& at) {
    const auto end = w.parts.end();
    if (at.prevEnd() <= a && (at == end || at->end > a)) return;
    if (at != end && at->end <= a && ++at != end && at->end > a) return;
    at = w.parts.endingAfter(a);
}

void fill(const std::string& path, Window& w) {
    hexrec::Reader in(path);
    hexrec::Record r;
    hexplace::Placement placement;
    const std::uint64_t lo = w.parts.front().start, hi = w.parts.back().end;
    RangeList::const_iterator at = w.parts.begin();
    while (in.next(r)) {
        std::uint64_t a = 0;
        if (!placement.place(r, a)) {
            if (placement.ended()) break;
            continue;
        }
        std::uint64_t b = a + r.count;
        if (b <= lo || a >= hi) continue;
        seek(w, a, at);
        for (auto it = at; it != w.parts.end() && it->start < b; ++it) {
            std::uint64_t s = std::max(a, it->start), e = std::min(b, it->end);
            std::memcpy(w.buf.data() + it.bytesBefore() + (s - it->start), r.data + (s - a),
                        static_cast<std::size_t>(e - s));
        }
    }
}

}  // namespace

void forEachDataRun(const std::string& path, const RangeList& held, const RangeList& wanted, const RunSink& use) {
    HeldParts parts(held, wanted);
    Range p;
    bool more = parts.next(p);
    while (more) {
        Window w;
        while (more && w.parts.bytes() < kWindow) {
            const std::uint64_t room = kWindow - w.parts.bytes();
            if (p.end - p.start > room) {  // split: the rest goes to the next window
                w.parts.push_back({p.start, p.start + room});
                p.start += room;
            } else {
                w.parts.push_back(p);
                more = parts.next(p);
            }
        }
        w.buf.assign(static_cast<std::size_t>(w.parts.bytes()), 0);
        fill(path, w);
        for (auto it = w.parts.begin(); it != w.parts.end(); ++it)
            use(it->start, w.buf.data() + it.bytesBefore(), static_cast<std::size_t>(it->end - it->start));
    }
}

}  // namespace mcsinfo
