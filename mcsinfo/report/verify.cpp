#include "mcsinfo/report/verify.h"

#include <algorithm>
#include <cstdio>

#include "appended/expected_bytes.h"
#include "mcsinfo/address_text.h"
#include "mcsinfo/read/data_runs.h"
#include "mcsinfo/read/image_reader.h"
#include "mcsinfo/read/range_set.h"

namespace mcsinfo {

namespace {

using appended::AppendedBytes;
using appended::StreamField;

// The expected bytes placed at start, compared with the image.
struct Candidate {
    std::uint64_t start = 0;
    std::uint64_t diff = UINT64_MAX;  // first address that differs or holds no data
    unsigned found = 0;               // the byte there, when it holds data
    bool missing = false;
};

// Compares expected at every candidate's start in one pass over the image.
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
    forEachDataRun(image, r.ranges, wanted, [&](std::uint64_t a, const std::uint8_t* p, std::size_t n) {
        for (Candidate& c : cands) {
            if (c.diff != UINT64_MAX || c.start >= a + n || c.start + len <= a) continue;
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

void verifyBoot(const Options& o, Report& r) {
    Verification& v = r.verification;
    v.asked = true;
    v.what = "boot";
    AppendedBytes x = appended::bootImageFor(o.verifyBootAt, o.verifyBoot, o.sync);
    if (r.syncInstances.empty()) {
        v.message = "the boot image of " + o.verifyBoot + " stands nowhere: no instance of the sync word " + o.sync +
                    " in the data";
        return;
    }
    std::vector<Candidate> cands;
    for (std::uint64_t s : r.syncInstances) cands.push_back(Candidate{s});
    compare(o.imageAt, r, x.bytes, cands);
    const std::uint64_t len = x.bytes.size();
    // The one that holds, or else the one that matches longest (the later of equals).
    const Candidate* best = &cands.front();
    for (const Candidate& c : cands) {
        bool holds = c.diff == c.start + len;
        if (holds) {
            best = &c;
            break;
        }
        if (c.diff - c.start >= best->diff - best->start) best = &c;
    }
    v.start = best->start;
    v.end = best->start + len;
    std::uint64_t data = 0;
    for (const StreamField& f : x.fields)
        if (f.kind == StreamField::Data) {
            auto next = std::find_if(x.fields.begin(), x.fields.end(),
                                     [&](const StreamField& g) { return g.offset > f.offset; });
            data += (next == x.fields.end() ? len : next->offset) - f.offset;
        }
    if (best->diff == best->start + len) {
        const std::string fault = decodeFault(r, best->start, x);
        if (!fault.empty()) {
            v.message = "the boot image of " + o.verifyBoot + " stands at " + rangeText(v.start, v.end) + ", but " +
                        fault;
            return;
        }
        v.holds = true;
        v.message = "the boot image of " + o.verifyBoot + " stands at " + rangeText(v.start, v.end) + ": " +
                    std::to_string(x.blocks) + (x.blocks == 1 ? " block, " : " blocks, ") + std::to_string(data) +
                    " bytes of data";
        return;
    }
    std::uint64_t within = 0;
    std::string field = appended::fieldAt(x, best->diff - best->start, within);
    v.message = "the boot image of " + o.verifyBoot + " does not stand at the sync word at " + hex8(best->start) +
                ": " + difference(*best, x.bytes, field + ", offset " + std::to_string(within));
}

void verifyData(const Options& o, Report& r) {
    Verification& v = r.verification;
    v.asked = true;
    v.what = "data";
    AppendedBytes x = appended::userDataFor(o.verifyDataAt, o.verifyData, o.noswap);
    const std::uint64_t len = x.bytes.size();
    const std::uint64_t end = r.ranges.empty() ? 0 : r.ranges.back().end;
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
    std::vector<Candidate> cands{Candidate{end - len}};
    compare(o.imageAt, r, x.bytes, cands);
    const Candidate& c = cands.front();
    v.start = c.start;
    v.end = end;
    if (c.diff == end) {
        v.holds = true;
        v.message = "the data end with the user data of " + o.verifyData +
                    (o.noswap ? " (as they stand): " : " (bit-reversed): ") + rangeText(c.start, end);
        return;
    }
    v.message = "the data do not end with the user data of " + o.verifyData + ": " +
                difference(c, x.bytes, "byte " + std::to_string(c.diff - c.start) + " of the user data");
}

}  // namespace mcsinfo
