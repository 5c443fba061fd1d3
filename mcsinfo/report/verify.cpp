#include "mcsinfo/report/verify.h"

#include <algorithm>
#include <cstdio>

#include "appended/expected_bytes.h"
#include "mcsinfo/address_text.h"
#include "mcsinfo/read/data_runs.h"
#include "mcsinfo/read/image_reader.h"
#include "mcsinfo/read/range_set.h"
#include "mcsinfo/report/report_values.h"
#include "mcsinfo/report/wording.h"

namespace mcsinfo {

namespace {

using appended::AppendedBytes;
using appended::LoadBlock;

// The expected bytes placed at start, compared with the image.
struct Candidate {
    std::uint64_t start = 0;
    std::uint64_t diff = UINT64_MAX;  // first address that differs or holds no data
    unsigned found = 0;               // the byte there, when it holds data
    bool missing = false;
};

// Compares expected at every candidate's start (ascending) in one pass over
// the image.
void compare(const std::string& image, const Report& r, const std::vector<std::uint8_t>& expected,
             std::vector<Candidate>& cands) {
    const std::uint64_t len = expected.size();
    std::vector<Range> wanted;
    for (const Candidate& c : cands) {
        if (!wanted.empty() && c.start <= wanted.back().end)
            wanted.back().end = std::max(wanted.back().end, c.start + len);
        else
            wanted.push_back({c.start, c.start + len});
    }
    // cands ascend by start, and so by end: the runs, in address order,
    // need only those from the first that ends behind them on.
    std::size_t first = 0;
    forEachDataRun(image, r.ranges, wanted, [&](std::uint64_t a, const std::uint8_t* p, std::size_t n) {
        while (first < cands.size() && cands[first].start + len <= a) ++first;
        for (std::size_t k = first; k < cands.size() && cands[k].start < a + n; ++k) {
            Candidate& c = cands[k];
            if (c.diff != UINT64_MAX) continue;
            std::uint64_t lo = std::max(a, c.start), hi = std::min(a + n, c.start + len);
            for (std::uint64_t x = lo; x < hi; ++x)
                if (p[x - a] != expected[x - c.start]) {
                    c.diff = x;
                    c.found = p[x - a];
                    break;
                }
        }
    });
    for (Candidate& c : cands) {
        std::uint64_t gap = firstMissing(r.ranges, c.start, c.start + len);
        if (gap < c.start + len && gap < c.diff) {
            c.diff = gap;
            c.missing = true;
        }
        if (c.diff == UINT64_MAX) c.diff = c.start + len;
    }
}

std::string difference(const Candidate& c, const std::vector<std::uint8_t>& expected, const std::string& where) {
    return "first difference at " + hex8(c.diff) + ": expected " + hex2(expected[c.diff - c.start]) + ", found " +
           (c.missing ? std::string("no data") : hex2(c.found)) + " (" + where + ")";
}

// "" when the image decoded behind the sync word at start holds the blocks
// that a boot loader reads from x, in order, with the terminator behind
// them; else what it holds instead.
std::string decodeFault(const Report& r, std::uint64_t start, const AppendedBytes& x) {
    auto img = std::find_if(r.bootImages.begin(), r.bootImages.end(),
                            [&](const BootImage& b) { return b.syncAddress == start; });
    if (img == r.bootImages.end()) return "it is not decoded";
    if (!img->complete) return "it does not decode: " + img->note;
    if (img->blocks.size() != x.loaded.size())
        return "it decodes to " + std::to_string(img->blocks.size()) + " blocks where the memory file has " +
               std::to_string(x.loaded.size());
    for (std::size_t k = 0; k < x.loaded.size(); ++k)
        if (img->blocks[k].address != x.loaded[k].address || img->blocks[k].length != x.loaded[k].bytes)
            return "its block " + std::to_string(k + 1) + " decodes to @" + hex8(img->blocks[k].address) + ", " +
                   std::to_string(img->blocks[k].length) + " bytes, where the memory file has @" +
                   hex8(x.loaded[k].address) + ", " + std::to_string(x.loaded[k].bytes) + " bytes";
    return "";
}

}  // namespace

namespace {

// The bytes of data in the fields of the stream.
std::uint64_t dataBytes(const AppendedBytes& x) {
    std::uint64_t data = 0;
    for (const LoadBlock& b : x.loaded) data += b.bytes;
    return data;
}

bool holdsAt(const Candidate& c, std::uint64_t len) { return c.diff == c.start + len; }

// The candidate that holds, or else the one that matches longest (the later
// of equals: what was appended last stands last).
const Candidate& best(const std::vector<Candidate>& cands, std::uint64_t len) {
    const Candidate* b = &cands.front();
    for (const Candidate& c : cands) {
        if (holdsAt(c, len)) return c;
        if (c.diff - c.start >= b->diff - b->start) b = &c;
    }
    return *b;
}

}  // namespace

void verifyBoot(const Options& o, Report& r) {
    Verification& v = r.bootCheck;
    v.asked = true;
    v.what = "boot";
    AppendedBytes x = appended::bootImageFor(o.verifyBootAt, o.verifyBoot, o.sync);
    const ReportValues values = reportValues(r);
    const BootImage* met = values.booted;
    const std::string mine = "the boot image of " + o.verifyBoot;
    if (!met) {
        v.message = mine + " stands nowhere: no instance of the sync word " + o.sync + " in the data" +
                    (r.syncInstances.empty() ? "" : " at or after " + hex8(r.searchFrom) + ", where the search starts");
        return;
    }
    // Where the memory file's image stands, if anywhere a loader may meet it.
    std::vector<Candidate> cands{Candidate{met->syncAddress}};
    for (const BootImage& b : r.bootImages)
        if (b.role != BootRole::Before && &b != met) cands.push_back(Candidate{b.syncAddress});
    compare(o.imageAt, r, x.bytes, cands);
    const std::uint64_t len = x.bytes.size();
    const Candidate& first = cands.front();
    if (holdsAt(first, len)) {
        const std::string fault = decodeFault(r, first.start, x);
        v.start = first.start;
        v.end = first.start + len;
        if (!fault.empty()) {
            v.message = mine + " stands at " + rangeText(v.start, v.end) + ", but " + fault;
            return;
        }
        v.holds = true;
        // Where the image's bytes 0 run on as an empty last block at 0 adds
        // them and the memory file has none, they are not its: its place
        // ends where its own padding does.
        BootImage place = *met;
        if (place.paddingEnd != v.end) {
            place.paddingEnd = v.end;
            place.emptyLast = false;
        }
        v.message = mine + " stands at " + bootRangeText(place) + ": " + counted(x.loaded.size(), "block", "blocks") +
                    ", " + std::to_string(dataBytes(x)) + " bytes of data";
        return;
    }
    auto elsewhere = std::find_if(cands.begin() + 1, cands.end(), [&](const Candidate& c) { return holdsAt(c, len); });
    if (elsewhere != cands.end()) {
        v.start = elsewhere->start;
        v.end = elsewhere->start + len;
        v.message = loaderWords(r) + " meets the sync word first at " + hex8(met->syncAddress) + ", " + metWords(*met) +
                    (met->complete ? " that is not the one of " : ", not the one of ") + o.verifyBoot +
                    " (that one stands behind it at " + hex8(elsewhere->start) + ")";
        return;
    }
    const Candidate& c = best(cands, len);
    v.start = c.start;
    v.end = c.start + len;
    std::uint64_t within = 0;
    std::string field = appended::fieldAt(x, c.diff - c.start, within);
    v.message = mine + " does not stand at the sync word at " + hex8(c.start) + ": " +
                difference(c, x.bytes, field + ", offset " + std::to_string(within));
}

namespace {

// Where mcsdata may have put user data of len bytes: behind all data of the
// image it was given (a boot image counts whole, its padding included), or
// at an --at or --align start; and with more appended behind them later,
// their end where that begins. Each start with the words for it.
struct Place {
    enum Kind { BehindImage, InFrontOfImage, DataStart, RangeStart, DataEnd, RangeEnd };
    std::uint64_t start;
    Kind kind;
    std::uint64_t image = 0;  // the sync address of the boot image it is named by
};

std::string placeWords(const Place& p) {
    switch (p.kind) {
    case Place::BehindImage:
        return "right behind the boot image at " + hex8(p.image);
    case Place::InFrontOfImage:
        return "right in front of the boot image at " + hex8(p.image);
    case Place::DataStart:
        return "at the start of the data";
    case Place::RangeStart:
        return "at the start of a range, behind a gap";
    case Place::DataEnd:
        return "at the end of the data";
    case Place::RangeEnd:
        return "at the end of a range, in front of a gap";
    }
    return "";
}

std::vector<Place> placesFor(const Report& r, std::uint64_t len) {
    std::vector<Place> p;
    for (const BootImage& b : r.bootImages) {
        if (b.role == BootRole::Inside) continue;
        if (b.complete) {
            p.push_back({b.paddingEnd, Place::BehindImage, b.syncAddress});
            if (b.emptyLast) p.push_back({b.paddingEnd - 16, Place::BehindImage, b.syncAddress});
        }
        if (b.syncAddress >= len) p.push_back({b.syncAddress - len, Place::InFrontOfImage, b.syncAddress});
    }
    for (auto it = r.ranges.begin(); it != r.ranges.end(); ++it) {
        p.push_back({it->start, it.index() ? Place::RangeStart : Place::DataStart});
        if (it->end - it->start >= len)
            p.push_back({it->end - len, it.index() + 1 == r.ranges.size() ? Place::DataEnd : Place::RangeEnd});
    }
    return p;
}

// The places that boot images take, their sync word up to their padding,
// which are no user data: ascending, merged.
std::vector<Range> bootPlaces(const Report& r) {
    std::vector<Range> taken;
    for (const BootImage& b : r.bootImages)
        if (b.complete && b.role != BootRole::Inside)
            taken.push_back({b.syncAddress, b.emptyLast ? b.paddingEnd - 16 : b.paddingEnd});
    std::sort(taken.begin(), taken.end(), [](const Range& a, const Range& b) { return a.start < b.start; });
    std::vector<Range> merged;
    for (const Range& t : taken) {
        if (!merged.empty() && t.start <= merged.back().end) merged.back().end = std::max(merged.back().end, t.end);
        else
            merged.push_back(t);
    }
    return merged;
}

// True when [start, start + len) takes a byte of one of taken.
bool takes(const std::vector<Range>& taken, std::uint64_t start, std::uint64_t len) {
    auto it = std::upper_bound(taken.begin(), taken.end(), start,
                               [](std::uint64_t a, const Range& t) { return a < t.end; });
    return it != taken.end() && it->start < start + len;
}

}  // namespace

void verifyData(const Options& o, Report& r) {
    Verification& v = r.dataCheck;
    v.asked = true;
    v.what = "data";
    AppendedBytes x = appended::userDataFor(o.verifyDataAt, o.verifyData, o.noswap);
    const std::uint64_t len = x.bytes.size();
    const std::uint64_t end = r.ranges.empty() ? 0 : r.ranges.back().end;
    const std::string mine = "the user data of " + o.verifyData + (o.noswap ? " (as they stand)" : " (bit-reversed)");
    if (len == 0) {
        v.holds = true;
        v.start = v.end = end;
        v.message = o.verifyData + " holds no user data: there is nothing to find";
        return;
    }
    if (end < len) {
        const std::string bytes = std::to_string(len) + " bytes of user data of " + o.verifyData;
        v.message = end ? "the data's last byte at " + hex8(end - 1) + " is too low for the " + bytes
                        : "the image holds no data, so not the " + bytes;
        return;
    }
    const std::vector<Range> taken = bootPlaces(r);
    std::vector<Place> places;
    for (const Place& p : placesFor(r, len))
        if (!takes(taken, p.start, len)) places.push_back(p);
    std::stable_sort(places.begin(), places.end(), [](const Place& a, const Place& b) { return a.start < b.start; });
    places.erase(std::unique(places.begin(), places.end(),
                             [](const Place& a, const Place& b) { return a.start == b.start; }),
                 places.end());
    if (places.empty()) {
        v.message = mine + " stand nowhere: every place where mcsdata puts " + std::to_string(len) +
                    " bytes of user data takes bytes of a boot image";
        return;
    }
    std::vector<Candidate> cands;
    for (const Place& p : places) cands.push_back(Candidate{p.start});
    compare(o.imageAt, r, x.bytes, cands);
    const Candidate& c = best(cands, len);
    const Place& p = places[static_cast<std::size_t>(&c - cands.data())];
    v.start = c.start;
    v.end = c.start + len;
    if (holdsAt(c, len)) {
        v.holds = true;
        v.message = mine + " stand at " + rangeText(v.start, v.end) + ", " + placeWords(p);
        return;
    }
    v.message = mine + " are nowhere mcsdata puts them; closest at " + hex8(c.start) + " (" + placeWords(p) +
                "): " + difference(c, x.bytes, "byte " + std::to_string(c.diff - c.start) + " of the user data");
}

}  // namespace mcsinfo
