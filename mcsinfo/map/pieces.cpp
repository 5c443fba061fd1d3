// The pieces of the zoomed strip, in address order, with their tooltips
// and labels.
#include <algorithm>

#include "appended/boot_stream.h"
#include "mcsinfo/address_text.h"
#include "mcsinfo/map/svg_map.h"
#include "mcsinfo/map/zoom.h"
#include "mcsinfo/report/wording.h"

namespace mcsinfo::svg {

namespace {

// A run's tooltip names this many of its blocks, and counts the rest.
constexpr std::size_t kBlocksNamed = 24;
// The data behind the boot image get a piece for each of this many ranges.
constexpr std::size_t kBehindPieces = 8;

std::string textOn(const std::string& fill) { return isDark(fill) ? "#ffffff" : kText; }

// Starts a piece without a header of its own, where `from` equals `start`, and counts its whole
// extent as bytes and label weight. Callers whose data is less than the extent, or that have bytes
// in front of it, overwrite these fields afterwards.
Piece plain(const char* cls, const char* fill, std::uint64_t start, std::uint64_t end) {
    Piece q;
    q.cls = cls;
    q.fill = fill;
    q.textColour = textOn(fill);
    q.from = q.start = start;
    q.end = end;
    q.bytes = end - start;
    q.label.weight = q.bytes;
    return q;
}

// Bytes of data in [start, end).
std::uint64_t dataIn(const Report& r, std::uint64_t start, std::uint64_t end) {
    std::uint64_t n = 0;
    // Each range adds only its overlap: of a range [0x100, 0x200), the window [0x180, 0x300)
    // counts 0x200 - 0x180 = 128 bytes.
    for (const Range& g : r.ranges)
        if (g.end > start && g.start < end) n += std::min(g.end, end) - std::max(g.start, start);
    return n;
}

// The extent comes from the plan whether or not the check held; only the wording tells a match
// from a difference.
Piece userDataPiece(const Report& r, const Plan& p) {
    Piece u = plain("user-data", kUserData, p.userStart, p.userEnd);
    bool holds = r.dataCheck.holds;
    u.tip = std::string(holds ? "user data matched by --verify-data: "
                              : "user data expected by --verify-data (they differ): ") +
            rangeText(u.start, u.end);
    u.label.lines = {holds ? "user data" : "user data (differ)", byteCount(u.bytes)};
    return u;
}

Piece behindPiece(const Report& r, std::uint64_t start, std::uint64_t end) {
    Piece q = plain("behind", kBehind, start, end);
    // The extent may span gaps when this piece stands for several ranges, so the data is counted
    // anew: two ranges of 16 bytes lying 100 apart give 32, not 132.
    q.bytes = q.label.weight = dataIn(r, start, end);
    q.tip = "data behind the boot image, " + byteCount(q.bytes) + ": " + rangeText(start, end);
    q.label.lines = {"data behind the boot image", byteCount(q.bytes)};
    return q;
}

// Where the address and length in front of a block's data start.

std::string blockTip(const BootImage& b, std::size_t i) {
    const Block& k = b.blocks[i];
    std::string s = "block " + std::to_string(i + 1) + ": load address " + hex8(k.address) + ", " +
                    byteCount(k.length) + "; its address and length at " + rangeText(headerStart(k), k.start);
    return s + (k.length ? "; its data at " + rangeText(k.start, blockEnd(k)) : "; no data");
}

// `from` is where the address and length begin and `start` where the data begins, so the piece
// covers both while its weight is the data alone. A block with little data thus loses its label
// before a larger one.
Piece blockPiece(const BootImage& b, std::size_t i) {
    const Block& k = b.blocks[i];
    Piece q = plain("block", "", k.start, blockEnd(k));
    // plain() was given an empty fill, so the fill and the text colour that depends on it are both
    // set here.
    q.fill = blockColour(i);
    q.textColour = textOn(q.fill);
    q.header = k.start > headerStart(k);
    q.from = headerStart(k);
    // Indexes count from 0, unlike the numbers in the tooltip and label; withRuns and
    // joinedAtScale use them to find the block's flag.
    q.first = q.last = i;
    q.bytes = q.label.weight = k.length;
    q.data = attr("data-block", std::to_string(i + 1)) + attr("data-blocks", "1") +
             attr("data-address", hex8(k.address)) + attr("data-length", std::to_string(k.length));
    q.tip = blockTip(b, i);
    q.label.lines = {std::to_string(i + 1) + ": @" + hex8(k.address), byteCount(k.length)};
    return q;
}

// Takes indexes from 0 and shows numbers from 1: (2, 2) gives "no. 3" and (2, 6) gives "nos. 3-7".
std::string blockNumbers(std::size_t first, std::size_t last) {
    return first == last ? "no. " + std::to_string(first + 1)
                         : "nos. " + std::to_string(first + 1) + "-" + std::to_string(last + 1);
}

// Needs first <= last, both valid indexes. The piece begins at the first block's header and the
// headers inside it are not set apart, so its extent is larger than the data it counts.
Piece runPiece(const BootImage& b, std::size_t first, std::size_t last) {
    const Block& k = b.blocks[first];
    Piece q = plain("blocks", kRunPaint, headerStart(k), blockEnd(b.blocks[last]));
    q.textColour = kText;
    q.first = first;
    q.last = last;
    q.bytes = q.label.weight = blockBytes(b, first, last);
    std::size_t n = last - first + 1;
    q.data = attr("data-block", std::to_string(first + 1)) + attr("data-blocks", std::to_string(n)) +
             attr("data-address", hex8(k.address));
    q.tip = counted(n, "block", "blocks") + " drawn as one piece (" + blockNumbers(first, last) + "), " +
            byteCount(q.bytes) + " of data, with their addresses and lengths at " + rangeText(q.from, q.end);
    // For blocks 0 to 29 the loop names 24 and the line after it adds "and 6 blocks more".
    for (std::size_t i = first; i <= last && i < first + kBlocksNamed; ++i) q.tip += "; " + blockTip(b, i);
    if (n > kBlocksNamed) q.tip += "; and " + counted(n - kBlocksNamed, "block", "blocks") + " more";
    q.label.lines = {counted(n, "block", "blocks"), blockNumbers(first, last)};
    return q;
}

// Reads p.boot without a test; zoomPieces comes here only once it has found a boot image.
Piece syncPiece(const Report& r, const Plan& p) {
    Piece s = plain("sync-word", kSync, p.boot->syncAddress, p.boot->syncAddress + p.syncBytes);
    s.tip = "sync word " + r.syncWord + " (stored bit-reversed): " + rangeText(s.start, s.end);
    s.label.lines = {"sync " + r.syncWord};
    return s;
}

Piece terminatorPiece(const BootImage& b) {
    // Where the image's end does not lie past the terminator, the terminator's fixed size is used,
    // as a piece without extent would be dropped by withFillers.
    Piece t = plain("terminator", kTerminator, b.terminator,
                    b.end > b.terminator ? b.end : b.terminator + appended::kTerminatorBytes);
    t.tip = "terminator (an address and a length of zero): " + rangeText(t.start, t.end);
    t.label.lines = {"terminator"};
    return t;
}

Piece paddingPiece(const BootImage& b, std::uint64_t end) {
    Piece q = plain("padding", kPadding, b.end, end);
    q.tip = "padding (bytes 00 to the end of the last record): " + rangeText(q.start, q.end);
    q.label.lines = {"padding", byteCount(q.bytes)};
    return q;
}

// What lies between two pieces: a gap, labelled with its size, where it
// holds no data; else data of no piece of their own, without a label.
Piece between(const Report& r, std::uint64_t start, std::uint64_t end) {
    if (dataIn(r, start, end) == 0) {
        Piece q = plain("gap", kGap, start, end);
        q.tip = "gap (no data), " + byteCount(q.bytes) + ": " + rangeText(start, end);
        q.label.lines = {"gap", byteCount(q.bytes)};
        return q;
    }
    Piece q = plain("filler", "", start, end);
    // Marked as left out from the start, so that the label, which has no lines, is not taken for
    // one inside its piece, the default.
    q.label.row = kLeftOut;
    return q;
}

// The pieces are added in the order in which they follow each other in the image, because
// withFillers walks them once and drops one that starts before the end of the last it kept.
void addBootPieces(std::vector<Piece>& pieces, const Report& r, const Plan& p) {
    const BootImage& b = *p.boot;
    pieces.push_back(syncPiece(r, p));
    for (std::size_t i = 0; i < b.blocks.size(); ++i) pieces.push_back(blockPiece(b, i));
    pieces.push_back(terminatorPiece(b));
    // Clipped to the end of the data first: withFillers would leave out a padding piece that runs
    // past it altogether.
    std::uint64_t paddingEnd = std::min(b.paddingEnd, p.dataEnd);
    if (paddingEnd > b.end) pieces.push_back(paddingPiece(b, paddingEnd));
}

// The data in [start, end): a piece for each range, the gaps left to show
// as gaps; past the first few ranges, one piece for the rest.
void addDataBehind(std::vector<Piece>& pieces, const Report& r, std::uint64_t start, std::uint64_t end) {
    std::size_t added = 0;
    for (const Range& g : r.ranges) {
        if (g.end <= start || g.start >= end) continue;
        std::uint64_t from = std::max(g.start, start);
        // When the ninth range turns up, the eighth piece is replaced by one that runs from its
        // own start to `end`, so at most eight pieces are added. pieces.back() is that eighth
        // piece, since eight were added just before.
        if (added == kBehindPieces) {
            pieces.back() = behindPiece(r, pieces.back().from, end);
            return;
        }
        pieces.push_back(behindPiece(r, from, std::min(g.end, end)));
        ++added;
    }
}

// The data behind the boot image, and the user data among them.
void addBehind(std::vector<Piece>& pieces, const Report& r, const Plan& p, std::uint64_t from) {
    // User data at or past `from` splits the stretch in two, and each side has its own allowance
    // of pieces. User data that starts earlier gets no piece here.
    std::uint64_t at = from;
    if (p.userData && p.userStart >= from) {
        addDataBehind(pieces, r, at, p.userStart);
        pieces.push_back(userDataPiece(r, p));
        at = p.userEnd;
    }
    addDataBehind(pieces, r, at, p.dataEnd);
}

// Fillers wherever the pieces leave a part of [zoomStart, dataEnd) out;
// pieces that run into the one before are cut off there.
std::vector<Piece> withFillers(std::vector<Piece> pieces, const Report& r, const Plan& p) {
    std::vector<Piece> out;
    // `at` is the end of what is covered so far. A piece that starts before it, runs past the data
    // or is empty is skipped whole and does not move it. With `at` at 0x200, a piece [0x1F0,
    // 0x240) is skipped, and if the next starts at 0x240, between() fills [0x200, 0x240).
    std::uint64_t at = p.zoomStart;
    for (Piece& q : pieces) {
        if (q.from < at || q.end > p.dataEnd || q.end <= q.from) continue;
        if (q.from > at) out.push_back(between(r, at, q.from));
        at = q.end;
        out.push_back(std::move(q));
    }
    if (p.dataEnd > at) out.push_back(between(r, at, p.dataEnd));
    return out;
}

}  // namespace

// The boot image counts only if its sync word lies at or after the zoom's start. Without one, just
// the user data can get a piece here, and the rest is left to withFillers.
std::vector<Piece> zoomPieces(const Report& r, const Plan& p) {
    std::vector<Piece> pieces;
    const bool boot = p.boot && p.boot->syncAddress >= p.zoomStart;
    if (p.userData && (!boot || p.userEnd <= p.boot->syncAddress)) pieces.push_back(userDataPiece(r, p));
    if (boot) {
        addBootPieces(pieces, r, p);
        // The last piece may end past the image's own end, as padding does or a terminator given
        // its fixed size, so the data behind start after the later of the two.
        addBehind(pieces, r, p, std::max(pieces.back().end, p.boot->end));
    }
    return withFillers(std::move(pieces), r, p);
}

// `own` has a flag for each block of the image, by its index. Neighbouring blocks without the flag
// become one run; any other piece between them, a gap for instance, ends it. A lone block without
// the flag becomes a run of one.
std::vector<Piece> withRuns(const std::vector<Piece>& pieces, const BootImage& b, const std::vector<bool>& own) {
    std::vector<Piece> out;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        const Piece& q = pieces[i];
        if (q.cls != "block" || own[q.first]) {
            out.push_back(q);
            continue;
        }
        std::size_t j = i;
        while (j + 1 < pieces.size() && pieces[j + 1].cls == "block" && !own[pieces[j + 1].first]) ++j;
        out.push_back(runPiece(b, q.first, pieces[j].last));
        i = j;
    }
    return out;
}

// A group is measured from the left edge of its first block to the right edge of the candidate. If
// the limit were 3 pixels, blocks ending 1, 2 and 4 pixels from that edge would give a group of
// two, and the third would start afresh. Blocks without a partner keep their flag. Groups that
// touch come out as a single run, since withRuns sees only the flags.
std::vector<Piece> joinedAtScale(const std::vector<Piece>& pieces, const BootImage& b, const Scale& sc) {
    std::vector<bool> own(b.blocks.size(), true);
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        if (pieces[i].cls != "block") continue;
        std::size_t j = i;
        const double left = sc.at(pieces[i].from);
        while (j + 1 < pieces.size() && pieces[j + 1].cls == "block" && sc.at(pieces[j + 1].end) - left < kJoinPixels)
            ++j;
        if (j > i)
            for (std::size_t k = i; k <= j; ++k) own[pieces[k].first] = false;
        i = j;
    }
    return withRuns(pieces, b, own);
}

}  // namespace mcsinfo::svg
