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

constexpr std::size_t kPiece = 1 << 16;  // text handed on at once, about

void ranges(const Report& r, std::string& t, const std::function<void(const std::string&)>& put) {
    t += "Data: " + byteCount(r.dataBytes) + " in " + counted(r.ranges.size(), "range", "ranges") + "\n";
    for (auto it = r.ranges.begin(); it != r.ranges.end(); ++it) {
        if (t.size() >= kPiece) {
            put(t);
            t.clear();
        }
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
    if (!v.dataEnd) {
        t += "; no data, all of it free\n";
        return;
    }
    t += "; last data byte at " + hex8(v.dataEnd - 1) + " (" + reachShare(v) + "), " +
         (v.dataEnd <= v.promEnd ? "the data fit\n"
                                 : "the data do not fit: " + byteCount(v.dataEnd - v.promEnd) + " past its end\n");
}

void bootImage(const Report& r, const BootImage& b, bool beforeComplete, std::string& t) {
    t += "  " + hex8(b.syncAddress) + ": ";
    if (!b.complete) {
        t += "does not decode as a boot image: " + b.note + "\n";
        if (beforeComplete)
            t += "    Warning: a boot loader that searches for the sync word from the start of the PROM finds this "
                 "instance first\n";
        return;
    }
    t += "boot image, " + counted(b.blocks.size(), "block", "blocks") + "\n";
    for (std::size_t i = 0; i < b.blocks.size(); ++i) {
        const Block& k = b.blocks[i];
        t += "    block " + std::to_string(i + 1) + ": load address " + hex8(k.address) + ", " +
             (k.length ? "data " + rangeText(k.start, blockEnd(k)) : byteCount(0)) + "\n";
    }
    t += "    terminator at " + hex8(b.terminator) + ", last byte of the image at " + hex8(b.end - 1) + "; behind it " +
         behind(r, b) + "\n";
    if (!b.note.empty()) t += "    Note: " + b.note + "\n";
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

std::string behind(const Report& r, const BootImage& b) {
    std::string t;
    if (b.paddingEnd > b.end) t = rangeText(b.end, b.paddingEnd) + " 00, then ";
    auto it = r.ranges.endingAfter(b.paddingEnd);
    if (it == r.ranges.end()) return t + "the end of the data";
    if (it->start <= b.paddingEnd) return t + "more data at " + hex8(b.paddingEnd);
    return t + "a gap " + rangeText(b.paddingEnd, it->start) + ", then data at " + hex8(it->start);
}

namespace {

// Blank lines are no defect: every reader passes over them.
std::string blankNote(const Report& r) {
    std::string t = "Note: " + counted(r.blankLines, "blank line", "blank lines") + " (line";
    if (r.blankListed.size() > 1) t += "s";
    for (std::size_t i = 0; i < r.blankListed.size(); ++i) t += (i ? ", " : " ") + std::to_string(r.blankListed[i]);
    if (r.blankLines > r.blankListed.size()) t += ", ...";
    return t + "): every reader passes over them; mcsboot and mcsdata copy them as they stand\n";
}

}  // namespace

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
    bool complete = false;
    for (const BootImage& b : r.bootImages) {
        bootImage(r, b, !complete, t);
        complete = complete || b.complete;
    }
    if (r.syncInstancesNotListed)
        t += "  ... and " + std::to_string(r.syncInstancesNotListed) + " more instances, not listed\n";

    if (r.defects.empty()) {
        t += "Defects: none\n";
    } else {
        t += "Defects: " + std::to_string(v.defects) + "\n";
        for (const Defect& d : r.defects)
            t += (d.line ? "  line " + std::to_string(d.line) + ": " : std::string("  ")) + d.message + "\n";
        if (r.defectsNotListed) t += "  ... and " + std::to_string(r.defectsNotListed) + " more, not listed\n";
    }
    if (r.blankLines) t += blankNote(r);
    put(t);
}

}  // namespace mcsinfo
