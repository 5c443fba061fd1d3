/*
 * Writes the summary as text, from the file and its ranges through the PROM use and the sync word
 * instances to the defects and blank lines. The sections append to one string, t, which
 * writeTextReport passes along. Only the list of ranges hands text on early, and whatever t still
 * holds goes out in a last call of put. The shared figures come from reportValues, worked out once
 * before any line is written.
 */
#include "mcsinfo/report/text_report.h"

#include <cstdio>

#include "appended/sync_word.h"
#include "mcsinfo/address_text.h"
#include "mcsinfo/read/image_reader.h"
#include "mcsinfo/report/report_values.h"
#include "mcsinfo/report/wording.h"
#include "paths.h"
#include "sizes.h"

namespace mcsinfo {

namespace {

// A threshold, not a limit: t is tested before a range is added, so a piece can run over by that
// range's lines and by the text already in t.
constexpr std::size_t kPiece = 1 << 16;  // text handed on at once, about

// Leaves its last lines in t without handing them on, so the caller must go on appending to t and
// put it at the end.
void ranges(const Report& r, std::string& t, const std::function<void(const std::string&)>& put) {
    t += "Data: " + byteCount(r.dataBytes) + " in " + counted(r.ranges.size(), "range", "ranges") + "\n";
    for (auto it = r.ranges.begin(); it != r.ranges.end(); ++it) {
        if (t.size() >= kPiece) {
            put(t);
            t.clear();
        }
        // The first range has no range in front of it to take an end from, so a gap between
        // address 0 and the first data gets no line.
        if (it.index() > 0) t += "  gap      " + rangeText(it.prevEnd(), it->start) + "\n";
        t += "  data     " + rangeText(it->start, it->end) + "\n";
    }
    if (!r.ranges.empty()) t += "Highest address: " + hex8(r.highest) + "\n";
}

// How far the data reach into the PROM, when its size is given: up to the
// last data byte, which may lie past the PROM end.
void promUse(const Report& r, const ReportValues& v, std::string& t) {
    if (!v.promGiven) return;
    t += "PROM size: " + byteCount(r.promSize) + " (" + bitsText(r.promSize) + ")";
    // Without data there is no last byte, and dataEnd - 1 below would wrap.
    if (!v.dataEnd) {
        t += "; no data, all of it free\n";
        return;
    }
    // dataEnd is exclusive, so data that end exactly at promEnd still fit: with a PROM of 0x10000
    // bytes, the last byte may stand at 0xFFFF.
    t += "; last data byte at " + hex8(v.dataEnd - 1) + " (" + reachShare(v) + "), " +
         (v.dataEnd <= v.promEnd ? "the data fit\n"
                                 : "the data do not fit: " + byteCount(v.dataEnd - v.promEnd) + " past its end\n");
}

void blocksAndEnd(const Report& r, const BootImage& b, std::string& t) {
    for (std::size_t i = 0; i < b.blocks.size(); ++i) {
        const Block& k = b.blocks[i];
        // An empty block has no first and last byte to show as a range, so only its byte count of
        // 0 is given.
        t += "    block " + std::to_string(i + 1) + ": load address " + hex8(k.address) + ", " +
             (k.length ? "data " + rangeText(k.start, blockEnd(k)) : byteCount(0)) + "\n";
    }
    t += "    terminator at " + hex8(b.terminator) + "; the image takes " + bootRangeText(b) + "; behind it " +
         behind(r, b) + "\n";
    if (!b.note.empty()) t += "    Note: " + b.note + "\n";
}

// The order of the tests matters: Inside and Before return first, whether or not the instance
// decodes, so the warnings further down concern only instances from the search start on. The
// blocks are listed only once the image is known to be complete.
void bootImage(const Report& r, const BootImage& b, std::string& t) {
    t += "  " + hex8(b.syncAddress) + ": ";
    if (b.role == BootRole::Inside) {
        t += "inside the boot image at " + hex8(b.container) + ", in " + b.where + ": part of it\n";
        return;
    }
    if (b.role == BootRole::Before) {
        t += "in front of the search start " + hex8(r.searchFrom) + ": " +
             (b.complete ? "a boot image of " + counted(b.blocks.size(), "block", "blocks")
                         : std::string("does not decode as a boot image")) +
             "\n";
        return;
    }
    if (!b.complete) {
        t += "does not decode as a boot image: " + b.note + "\n";
        // Inside and Before are dealt with above, so whatever is not Boots here counts as stray.
        t += b.role == BootRole::Boots ? "    Warning: " + loaderWords(r) + " meets this instance first\n"
                                       : "    Warning: a stray instance, which " + loaderWords(r) + " never meets\n";
        return;
    }
    t += "boot image, " + counted(b.blocks.size(), "block", "blocks") + "\n";
    blocksAndEnd(r, b, t);
    if (b.role == BootRole::Later)
        t += "    Warning: " + loaderWords(r) + " reads the boot image in front of this one and never this one\n";
}

}  // namespace

std::string lineEndsName(LineEnds e) {
    switch (e) {
    case LineEnds::CrLf:
        return "CR LF";
    case LineEnds::Lf:
        return "LF";
    case LineEnds::Mixed:
        return "mixed";
    case LineEnds::None:
        return "none";
    }
    return "none";
}

// Looks for the first range that ends past the padding. If it starts at or before paddingEnd, the
// data run on without a break; otherwise a gap comes first. With paddingEnd 0x80 and the next
// range at 0x100, the gap is 0x80 to 0xFF.
std::string behind(const Report& r, const BootImage& b) {
    auto it = r.ranges.endingAfter(b.paddingEnd);
    if (it == r.ranges.end()) return "the end of the data";
    if (it->start <= b.paddingEnd) return "more data at " + hex8(b.paddingEnd);
    return "a gap " + rangeText(b.paddingEnd, it->start) + ", then data at " + hex8(it->start);
}

std::string unreadWarning(const Report& r) {
    const ReportValues v = reportValues(r);
    // Without a first instance there is nothing for the others to stand behind.
    if (!v.booted || v.warnings == 0) return "";
    std::string what;
    if (!v.later.empty())
        what = counted(v.later.size(), "boot image", "boot images") + " (the first at " +
               hex8(v.later.front()->syncAddress) + ")";
    // The instance met first is itself among the strays when it does not decode, but it is met,
    // not passed by. With three strays, one of them the first, the warning speaks of two.
    std::size_t strays = v.strays.size() - (v.booted->complete ? 0 : 1);
    if (strays) what += (what.empty() ? "" : " and ") + counted(strays, "stray instance", "stray instances");
    // Reached with nothing to say when the only warning was about the first instance itself.
    if (what.empty()) return "";
    return "Warning: behind the instance it meets first, " + loaderWords(r) + " never reads " + what + ": mcsinfo " +
           r.file + " lists them";
}

namespace {}  // namespace

std::string blankNote(const Report& r) {
    std::string t = "Note: " + counted(r.blankLines, "blank line", "blank lines") + " (line";
    if (r.blankListed.size() > 1) t += "s";
    for (std::size_t i = 0; i < r.blankListed.size(); ++i) t += (i ? ", " : " ") + std::to_string(r.blankListed[i]);
    if (r.blankLines > r.blankListed.size()) t += ", ...";
    return t + "): every reader passes over them; mcsboot and mcsdata copy them as they stand";
}

// Joins the pieces again, so the whole text stands in memory at once; for large reports
// writeTextReport avoids that.
std::string textReport(const Report& r) {
    std::string all;
    writeTextReport(r, [&](const std::string& piece) { all += piece; });
    return all;
}

void writeTextReport(const Report& r, const std::function<void(const std::string&)>& put) {
    const ReportValues v = reportValues(r);
    std::string t = "File: " + escapedText(r.file) + "\n";
    t += "Records: " + std::to_string(r.records) + " in " + counted(r.lines, "line", "lines") + ", line ends " +
         lineEndsName(r.lineEnds) + "\n";
    ranges(r, t, put);
    promUse(r, v, t);

    t += "Sync word " + r.syncWord + " (in the PROM " + appended::syncInPromText(r.syncWord) +
         "): " + counted(v.syncInstances, "instance", "instances") + "\n";
    for (const BootImage& b : r.bootImages) bootImage(r, b, t);
    // The count in the sync word line already includes these, so the listed lines and this number
    // add up to it.
    if (r.syncInstancesNotListed)
        t += "  ... and " + std::to_string(r.syncInstancesNotListed) + " more instances, not listed\n";
    // Left out only when no instance is listed and the search starts at 0; a start other than 0 is
    // worth a line even if nothing is found.
    if (!r.bootImages.empty() || r.searchFrom) t += "Boot loader: " + loaderText(r, v) + "\n";
    if (v.warnings) t += "Warnings: " + std::to_string(v.warnings) + " (see the sync word instances above)\n";

    if (r.defects.empty()) {
        t += "Defects: none\n";
    } else {
        t += "Defects: " + std::to_string(v.defects) + "\n";
        for (const Defect& d : r.defects)
            t += (d.line ? "  line " + std::to_string(d.line) + ": " : std::string("  ")) + d.message + "\n";
        if (r.defectsNotListed) t += "  ... and " + std::to_string(r.defectsNotListed) + " more, not listed\n";
    }
    if (r.blankLines) t += blankNote(r) + "\n";
    put(t);
}

}  // namespace mcsinfo
