/*
 * Builds the whole HTML page of a report as one string: headline, summary, map, verifications,
 * defects, boot images and ranges, in that order. htmlPage works out the derived figures once with
 * reportValues and hands them to the sections that need them, so that their counts agree. Section
 * functions return finished markup, and some return an empty string where there is nothing to say.
 * Plain text is escaped once, by esc or mono, where it joins the markup; cell and the summary's
 * items take markup as it stands, so text has to be escaped before it gets there.
 */
#include "mcsinfo/map/html_page.h"

#include <algorithm>

#include "mcsinfo/address_text.h"
#include "mcsinfo/map/svg_map.h"
#include "mcsinfo/report/report_values.h"
#include "mcsinfo/report/text_report.h"
#include "mcsinfo/report/wording.h"
#include "sizes.h"

namespace mcsinfo {

namespace {

// Plain typography in the reader's own sans font; colours from variables
// that the dark mode sets anew. The map keeps its white panel in both modes,
// since its colours are made for white.
const char* const kStyle = R"(:root { color-scheme: light dark; --bg: #ffffff; --fg: #1f2933; --muted: #52606d;
  --rule: #d9dee3; --head: #f3f5f7; --warn: #c4002f; --caution: #9a5b00; --ok: #1b7a4a; }
@media (prefers-color-scheme: dark) {
  :root { --bg: #15181c; --fg: #e4e7eb; --muted: #9aa5b1; --rule: #39414a; --head: #22282f;
    --warn: #ff7088; --caution: #f0b45a; --ok: #5fd39a; }
}
body { margin: 2rem auto; max-width: 1240px; padding: 0 1rem; background: var(--bg); color: var(--fg);
  font: 16px/1.5 system-ui, "Segoe UI", "DejaVu Sans", Arial, sans-serif; }
h1 { font-size: 1.6rem; margin: 0 0 .3rem; overflow-wrap: anywhere; }
h2 { font-size: 1.2rem; margin: 2rem 0 .6rem; padding-bottom: .2rem; border-bottom: 1px solid var(--rule); }
h3 { font-size: 1rem; margin: 1.2rem 0 .4rem; }
p { margin: .4rem 0; }
code, .mono { font-family: "DejaVu Sans Mono", Menlo, Consolas, monospace; font-size: .9em; }
table { border-collapse: collapse; font-variant-numeric: tabular-nums; margin: .4rem 0; }
th, td { padding: .2rem .9rem .2rem 0; border-bottom: 1px solid var(--rule); text-align: left; vertical-align: top; }
th { color: var(--muted); font-weight: 600; }
td.n, th.n { text-align: right; }
td code { white-space: nowrap; }
dl.summary { display: grid; grid-template-columns: max-content 1fr; gap: .15rem 1.5rem; margin: 0; }
dt { color: var(--muted); }
dd { margin: 0; }
.warn { color: var(--warn); }
.caution { color: var(--caution); }
.ok { color: var(--ok); }
.status { font-weight: 600; }
.swatch { display: inline-block; width: .9em; height: .9em; border-radius: 2px; vertical-align: -.1em;
  margin-right: .4em; border: 1px solid #8a939d; }
.map { background: #ffffff; border-radius: 6px; padding: 6px; overflow-x: auto; }
.map svg { display: block; max-width: 100%; height: auto; }
@media print { body { margin: 0; max-width: none; } .map { padding: 0; } h2 { break-after: avoid; } tr { break-inside: avoid; } }
)";

std::string esc(const std::string& s) { return escapeText(s); }

// number picks the class that the style sheet aligns to the right; the header cell of such a
// column carries the same class, or heading and figures would part.
std::string cell(const std::string& s, bool number = false) {
    return std::string(number ? "<td class=\"n\">" : "<td>") + s + "</td>";
}

std::string mono(const std::string& s) { return "<code>" + esc(s) + "</code>"; }

std::string lineEndsText(LineEnds e) { return e == LineEnds::Mixed ? "mixed (CR LF and LF)" : lineEndsName(e); }

// The headline: what was found, in the colour of the worst of it. Defects
// and a failed verification are faults (red); what a boot loader that
// searches from the search start meets first when it does not decode, and
// what it never reads behind the image it reads (later boot images, stray
// instances), are warnings (amber), each listed below with its note.
std::string status(const Report& r, const ReportValues& v) {
    const bool asked = r.bootCheck.asked || r.dataCheck.asked;
    // A verification that was not asked for does not count as failed, whatever its holds says.
    const bool fails = (r.bootCheck.asked && !r.bootCheck.holds) || (r.dataCheck.asked && !r.dataCheck.holds);
    const std::uint64_t warnings = v.warnings;
    const bool both = r.bootCheck.asked && r.dataCheck.asked;
    // The sentence grows piece by piece: two defects, one failed verification and one warning give
    // "2 defects and the verification fails; 1 warning". Without a defect, a semicolon takes the
    // place of "and".
    std::string s = v.defects ? counted(v.defects, "defect", "defects") : std::string("No defect");
    if (asked)
        s += fails
                 ? (v.defects ? " and " : "; ") + std::string(both ? "a verification fails" : "the verification fails")
                 : std::string(both ? "; the verifications hold" : "; the verification holds");
    if (warnings) s += "; " + counted(warnings, "warning", "warnings");
    // The worst finding picks the class: a defect or a failed verification outranks the warnings,
    // and "ok" is left for a report with none of them.
    const char* tone = v.defects || fails ? "warn" : warnings ? "caution" : "ok";
    std::string o = std::string("<p class=\"status ") + tone + "\">" + esc(s) + ".</p>\n";
    if (v.booted && !v.booted->complete)
        o += "<p class=\"caution\">" +
             esc("The instance of the sync word that " + loaderWords(r) + " meets first, at " +
                 hex8(v.booted->syncAddress) + ", does not decode as a boot image (see Boot images).") +
             "</p>\n";
    // An instance met first that does not decode has its own paragraph above, so it is taken off
    // here: three strays with it among them leave two to report. The difference is unsigned and
    // counts on reportValues having put that instance in v.strays.
    const std::size_t strays = v.strays.size() - (v.booted && !v.booted->complete ? 1 : 0);
    if (!v.later.empty() || strays) {
        std::string w = "Behind the instance it meets first, " + loaderWords(r) + " never reads ";
        if (!v.later.empty()) w += counted(v.later.size(), "more boot image", "more boot images");
        if (!v.later.empty() && strays) w += " and ";
        if (strays) w += counted(strays, "stray instance", "stray instances") + " of the sync word";
        o += "<p class=\"caution\">" + esc(w + " (see Boot images).") + "</p>\n";
    }
    return o;
}

std::string promSize(const Report& r, const ReportValues& v) {
    // Without a given size there is no end to measure the data against, so share, fit and free
    // space are left out.
    if (!v.promGiven)
        return "not given (--prom-size); the map assumes the highest address rounded up to a power of two";
    // "1 MiB (1048576 bytes, 8 Mbit)", or "512 bytes (4 Kbit)" where the two sizes are one.
    std::string size = sizeText(v.promEnd) + " (";
    if (size != byteCount(v.promEnd) + " (") size += byteCount(v.promEnd) + ", ";
    // Escaped here, before the branches below add their own parts, because one of them wraps its
    // text in markup that must not be escaped.
    std::string s = esc(size + bitsText(v.promEnd) + "), " + heldShare(r, v) + "; ");
    if (v.pastEnd)
        return s + "<span class=\"warn\">the data do not fit: " + esc(byteCount(v.pastEnd)) + " past its end</span>";
    return s + "the data fit, " + esc(byteCount(v.freeBehind)) + " free behind them";
}

std::string syncFound(const Report& r, const ReportValues& v) {
    std::size_t strays = v.strays.size(), complete = 0;
    // The bool adds 0 or 1. An image inside another is part of that one and does not count: a
    // complete image with a second one inside it gives 1.
    for (const BootImage& b : r.bootImages) complete += b.complete && b.role != BootRole::Inside;
    std::string s = counted(v.syncInstances, "instance", "instances") + ", " + std::to_string(complete) +
                    " of them a complete boot image";
    // Where the report does not list every instance, the reader is told how many listed ones the
    // count of complete images goes with.
    if (r.syncInstancesNotListed) s += " (of the first " + std::to_string(r.syncInstances.size()) + ")";
    return esc(s) + (strays ? ", <span class=\"caution\">" + esc(std::to_string(strays)) +
                                  (strays == 1 ? " that does not decode</span>" : " that do not decode</span>")
                            : std::string());
}

std::string summary(const Report& r, const ReportValues& v) {
    std::string o = "<h2>Summary</h2>\n<dl class=\"summary\">\n";
    // Each call appends one row to o, so the rows appear in the order of the calls. Only term is
    // escaped here.
    auto item = [&](const std::string& term, const std::string& html) {
        o += "<dt>" + esc(term) + "</dt><dd>" + html + "</dd>\n";
    };
    item("File", mono(r.file));
    item("Records", std::to_string(r.records));
    item("Line ends", esc(lineEndsText(r.lineEnds)));
    item("Data", esc(byteCount(r.dataBytes) + " in " + counted(r.ranges.size(), "range", "ranges")));
    // With no range there is no byte that r.highest could stand for, so words take its place.
    item("Highest address", r.ranges.empty() ? std::string("none (no data)") : mono(hex8(r.highest)));
    item("PROM size", promSize(r, v));
    item("Sync word", mono(r.syncWord));
    item("Sync word found", syncFound(r, v));
    item("Boot loader", esc(loaderText(r, v)));
    o += "</dl>\n";
    return o;
}

// What the map's colours of a block stand for, in words: the legend under
// the map gives them short.
std::string mapKey(const ReportValues& v) {
    // v.boot can be null, so it is tested before its blocks are read. Without blocks the map has
    // no block colours to explain.
    if (!v.boot || v.boot->blocks.empty()) return std::string();
    return "<p class=\"key\">In the map each block of the boot image has a colour of its own: the darker part at "
           "its front is the block's header, its load address and its length (4 bytes each), and the lighter part "
           "behind it is the block's data. The table of blocks below gives both ranges.</p>\n";
}

// The name in v.what picks the wording: "boot" stands for the boot image, anything else for the
// user data.
std::string check(const Verification& v) {
    if (!v.asked) return std::string();
    std::string what = v.what == "boot" ? "The boot image (--verify-boot)" : "The user data (--verify-data)";
    std::string o = std::string("<p class=\"") + (v.holds ? "ok" : "warn") + "\">" + esc(what) +
                    (v.holds ? ": holds." : ": fails.") + "</p>\n<p>" + esc(v.message) + "</p>\n";
    // The place is named only where the range holds at least one byte; rangeText is not called for
    // an empty one.
    if (v.end > v.start) o += "<p>Expected bytes at " + mono(rangeText(v.start, v.end)) + ".</p>\n";
    return o;
}

// The heading is dropped when neither verification was asked for. With just one asked for, check
// gives an empty string for the other, so both can be joined without a further test.
std::string verification(const Report& r) {
    if (!r.bootCheck.asked && !r.dataCheck.asked) return std::string();
    return "<h2>Verification</h2>\n" + check(r.bootCheck) + check(r.dataCheck);
}

std::string defects(const Report& r) {
    std::string o = "<h2>Defects</h2>\n";
    // Blank lines are no entries in r.defects, so their note is made first and follows "None." as
    // well as the table.
    const std::string blank = r.blankLines ? "<p>" + esc(blankNote(r)) + ".</p>\n" : "";
    if (r.defects.empty()) return o + "<p>None.</p>\n" + blank;
    o += "<table class=\"defects\">\n<tr><th class=\"n\">Line</th><th>Defect</th></tr>\n";
    std::size_t n = std::min(r.defects.size(), kDefectRowsShown);
    for (std::size_t i = 0; i < n; ++i) {
        const Defect& d = r.defects[i];
        o += "<tr>" + cell(d.line ? std::to_string(d.line) : std::string("file"), true) + cell(esc(d.message)) +
             "</tr>\n";
    }
    o += "</table>\n";
    // Two kinds are missing from the table: defects in the list beyond the rows shown, and defects
    // that were counted but not listed. With 4 of the first and 10 of the second the sentence says
    // 14.
    std::uint64_t rest = r.defects.size() - n + r.defectsNotListed;
    if (rest) o += "<p>" + std::to_string(rest) + " further defects are not listed here.</p>\n";
    return o + blank;
}

// index is the number of the image's row in the table of boot images, counted from 1, so the
// heading leads back to that row.
std::string blocks(const BootImage& b, std::size_t index) {
    std::string o = "<h3>Blocks of the boot image " + std::to_string(index) + " (sync word at " +
                    mono(hex8(b.syncAddress)) + ")</h3>\n";
    if (b.blocks.empty()) return o + "<p>No block.</p>\n";
    o += "<table class=\"blocks\">\n<tr><th class=\"n\">Block</th><th>Load address</th><th class=\"n\">Length</th>"
         "<th>Header in the PROM (address, length)</th><th>Data in the PROM</th></tr>\n";
    for (std::size_t i = 0; i < b.blocks.size(); ++i) {
        const Block& k = b.blocks[i];
        // The row number counts from 1, while blockColour takes the position from 0; passing it
        // the shown number would give the swatch another block's colour. A block of length 0 still
        // has its header range, but its data cell says "none", as there is no byte to name.
        o += "<tr>" +
             cell("<span class=\"swatch\" style=\"background:" + blockColour(i) + "\"></span>" + std::to_string(i + 1),
                  true) +
             cell(mono(hex8(k.address))) + cell(esc(byteCount(k.length)), true) +
             cell(mono(rangeText(headerStart(k), k.start))) +
             cell(k.length ? mono(rangeText(k.start, blockEnd(k))) : std::string("none")) + "</tr>\n";
    }
    o += "</table>\n<p>Terminator at " + mono(hex8(b.terminator)) + "; the image takes " + esc(bootRangeText(b)) +
         ".</p>\n";
    if (!b.note.empty()) o += "<p>" + esc(b.note) + "</p>\n";
    return o;
}

// What an instance is to a boot loader, for the table of boot images.
std::string roleNote(const Report& r, const BootImage& b) {
    // Boots goes to the instance met first whether it decodes or not, so complete decides between
    // the two wordings. The result is plain text, which the caller escapes.
    switch (b.role) {
    case BootRole::Boots:
        return b.complete ? "The boot image that " + loaderWords(r) + " reads."
                          : "The instance that " + loaderWords(r) + " meets first.";
    case BootRole::Inside:
        return "Inside the boot image at " + hex8(b.container) + ", in " + b.where + ": part of it.";
    case BootRole::Later:
        return "Behind the boot image that " + loaderWords(r) + " reads: never read.";
    case BootRole::Stray:
        return "A stray instance, which " + loaderWords(r) + " never meets.";
    case BootRole::Before:
        return "In front of the search start: " + loaderWords(r) + " does not meet it.";
    }
    // Each case above returns, so this is reached only for a value that is none of these roles.
    return "";
}

std::string bootImages(const Report& r) {
    std::string o = "<h2>Boot images</h2>\n";
    if (r.bootImages.empty()) return o + "<p>The sync word " + mono(r.syncWord) + " does not occur in the data.</p>\n";
    o += "<table class=\"boot-images\">\n<tr><th class=\"n\">#</th><th>Sync word at</th><th>Decodes</th>"
         "<th class=\"n\">Blocks</th><th>In the PROM</th><th>Note</th></tr>\n";
    for (std::size_t i = 0; i < r.bootImages.size(); ++i) {
        const BootImage& b = r.bootImages[i];
        const bool own = b.complete && b.role != BootRole::Inside;  // a boot image of its own
        // The row's tone follows the role: an image inside another or in front of the search start
        // stays plain unless strayMetFirst says otherwise.
        const bool warn = b.role == BootRole::Stray || b.role == BootRole::Later || strayMetFirst(b);
        std::string note = esc(b.note);
        // The image's own note comes first, and the full stop between the two is added only where
        // there is such a note.
        note += std::string(note.empty() ? "" : ". ") + esc(roleNote(r, b));
        o += std::string(warn ? "<tr class=\"caution\">" : "<tr>") + cell(std::to_string(i + 1), true) +
             cell(mono(hex8(b.syncAddress))) +
             cell(b.role == BootRole::Inside ? "part of another"
                  : b.complete               ? "yes"
                                             : "no") +
             cell(own ? std::to_string(b.blocks.size()) : std::string(), true) +
             cell(own ? esc(bootRangeText(b)) : std::string()) + cell(note) + "</tr>\n";
    }
    o += "</table>\n";
    // A second pass keeps the block tables behind the finished table of images. The numbers are
    // those of the rows and may skip: if images 1 and 3 are complete and 2 is not, the headings
    // say 1 and 3.
    for (std::size_t i = 0; i < r.bootImages.size(); ++i)
        if (r.bootImages[i].complete && r.bootImages[i].role != BootRole::Inside) o += blocks(r.bootImages[i], i + 1);
    return o;
}

std::string rangeRow(const Report& r, std::size_t i) {
    const Range& g = r.ranges[i];
    // g.end is one past the last byte: a range from 00001000 to 00001200 shows 000011FF as its
    // last address and 512 bytes as its size. A gap of 0 leaves its cell empty instead of showing
    // a zero.
    std::uint64_t gap = gapInFront(r, i);
    return "<tr>" + cell(std::to_string(i + 1), true) + cell(mono(hex8(g.start))) + cell(mono(hex8(g.end - 1))) +
           cell(esc(byteCount(g.end - g.start)), true) + cell(gap ? esc(byteCount(gap)) : std::string(), true) +
           "</tr>\n";
}

std::string ranges(const Report& r) {
    std::string o = "<h2>Ranges</h2>\n";
    if (r.ranges.empty()) return o + "<p>The image holds no data.</p>\n";
    o += "<table class=\"ranges\">\n<tr><th class=\"n\">#</th><th>First address</th><th>Last address</th>"
         "<th class=\"n\">Size</th><th class=\"n\">Gap in front</th></tr>\n";
    std::size_t n = r.ranges.size();
    // A long list keeps its first and last rows, half of the limit each. The number left out is n
    // less the whole limit, which matches the rows skipped only while kRangeRowsShown is even.
    std::size_t half = kRangeRowsShown / 2;
    for (std::size_t i = 0; i < n; ++i) {
        // With a limit of 10 and 25 ranges, rows 0 to 4 are written, then at i = 5 the line says
        // that 15 are not listed, and i jumps to 20 for the last five.
        if (n > kRangeRowsShown && i == half) {
            o += "<tr><td></td><td colspan=\"4\">" + std::to_string(n - kRangeRowsShown) +
                 " ranges are not listed here (mcsinfo --json lists them all).</td></tr>\n";
            i = n - half;
        }
        // After a jump this writes the row at the new i in the same turn, so the first row of the
        // tail is not lost.
        o += rangeRow(r, i);
    }
    o += "</table>\n";
    return o;
}

}  // namespace

std::string htmlPage(const Report& r) {
    // The digest is made before any section, since the headline already needs the counts of
    // defects, warnings and strays.
    const ReportValues v = reportValues(r);
    std::string o =
        "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
        "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n";
    // A page title shows no markup, so the file name goes through esc here and through mono only
    // in the heading below. The style sheet goes in as it stands, because escaping would change
    // its quotes.
    o += "<title>" + esc("PROM image " + r.file) + "</title>\n<style>\n" + kStyle + "</style>\n</head>\n<body>\n";
    o += "<h1>PROM image " + mono(r.file) + "</h1>\n";
    o += status(r, v);
    o += summary(r, v);
    // svgElement returns markup, so it joins the page unescaped. The key follows outside the panel
    // and takes the page's own colours, in dark mode too.
    o += "<h2>Map</h2>\n<div class=\"map\">\n" + svgElement(r) + "</div>\n" + mapKey(v);
    o += verification(r);
    o += defects(r);
    o += bootImages(r);
    o += ranges(r);
    o += "</body>\n</html>\n";
    return o;
}

}  // namespace mcsinfo
