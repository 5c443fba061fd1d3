// The strip of the whole address space: the PROM with its unused end, the
// data past its end, the sync word markers and the mark of the zoomed part.
#include "mcsinfo/address_text.h"
#include "mcsinfo/map/strips.h"
#include "mcsinfo/report/wording.h"
#include "sizes.h"

namespace mcsinfo::svg {

namespace {

std::string stripTitle(const Plan& p) {
    if (p.pastEnd) return "Address space " + rangeText(0, p.axisEnd) + ": the PROM and the data past its end";
    return "Whole PROM: " + rangeText(0, p.axisEnd) + " (" + sizeText(p.axisEnd) + ")";
}

std::string unusedEnd(const Scale& sc, double y, const Plan& p) {
    Extent e = extent(sc, p.dataEnd, p.promEnd, 1);
    return rect(e.x, y, e.w, kStripHeight,
                " class=\"unused\"" + attr("fill", kUnused) + attr("stroke", kUnusedEdge) +
                    attr("stroke-dasharray", std::string("4 3")) + attr("data-from", hex8(p.dataEnd)) +
                    attr("data-last", hex8(p.promEnd - 1))) +
           ">" + titled("unused up to the PROM end: " + rangeText(p.dataEnd, p.promEnd)) + "</rect>\n";
}

std::string pastEndBand(const Scale& sc, double y, const Plan& p) {
    Extent e = extent(sc, p.promEnd, p.dataEnd, 4);
    return rect(e.x, y - 4, e.w, kStripHeight + 8,
                " class=\"past-end\" fill=\"url(#mcsmap-past-end)\"" + attr("stroke", kWarn) +
                    attr("stroke-width", 1.5) + attr("data-from", hex8(p.promEnd)) +
                    attr("data-last", hex8(p.dataEnd - 1))) +
           ">" +
           titled("past the PROM end (its last byte at " + hex8(p.promEnd - 1) + "): " + byteCount(p.pastEnd) +
                  " of data, " + rangeText(p.promEnd, p.dataEnd)) +
           "</rect>\n";
}

std::vector<const BootImage*> completeImages(const Report& r) {
    std::vector<const BootImage*> complete;
    for (const BootImage& b : r.bootImages)
        if (b.complete && b.role != BootRole::Inside) complete.push_back(&b);
    return complete;
}

// The dashed line at the PROM end, from the strip's top to below the tick
// labels, and its label; textY is the line of the tick labels.
std::string promEndLine(const Scale& sc, double stripTop, double textY, const Plan& p) {
    double x = sc.at(p.promEnd);
    bool rightHalf = x > kWidth / 2;
    return "<g class=\"prom-end\">" + titled("the last byte of the PROM at " + hex8(p.promEnd - 1)) + "<line" +
           attr("x1", x) + attr("y1", stripTop - 10) + attr("x2", x) + attr("y2", textY + 14) + attr("stroke", kWarn) +
           attr("stroke-width", 1.5) + attr("stroke-dasharray", std::string("5 3")) + "/>" +
           text(x + (rightHalf ? -6 : 6), textY + 16, "last byte of the PROM " + hex8(p.promEnd - 1),
                attr("fill", kWarn) + attr("font-weight", std::string("bold")) +
                    attr("text-anchor", std::string(rightHalf ? "end" : "start"))) +
           "</g>\n";
}

// The frame around the part that the zoomed strip shows; remembers where it
// stands for the funnel down to that strip.
std::string zoomMark(Layout& l, const Scale& sc, double stripTop, const Plan& p) {
    Extent e = extent(sc, p.zoomStart, p.dataEnd, 3);
    l.markLeft = e.x - 1;
    l.markRight = e.x + e.w + 1;
    l.markFoot = stripTop + kStripHeight + 3;
    return rect(e.x - 1, stripTop - 3, e.w + 2, kStripHeight + 6,
                " class=\"zoom-mark\" fill=\"none\"" + attr("stroke", kText) + attr("stroke-width", 1.5)) +
           ">" + titled("the appended part, zoomed below: " + rangeText(p.zoomStart, p.dataEnd)) + "</rect>\n";
}

}  // namespace

void wholeStrip(Layout& l, const Report& r, const Plan& p) {
    Scale sc{0, p.axisEnd, kLeft, kRight};
    l.y += 34;
    l.body += text(kLeft, l.y, stripTitle(p), attr("font-weight", std::string("bold")));
    const double top = l.y + 18;
    l.body += "<g class=\"strip whole\">\n";
    if (p.dataEnd < p.promEnd) l.body += unusedEnd(sc, top, p);
    l.body += rangesAndGaps(r, sc, top, l.pale, true);
    if (p.pastEnd) l.body += pastEndBand(sc, top, p);
    l.body += markers(sc, top, completeImages(r), false, p);
    l.body += markers(sc, top, p.strays, true, p);
    l.body += "</g>\n";
    l.body += ticks(sc, top + kStripHeight, p.pastEnd ? sc.at(p.promEnd) : -1000);
    l.y = top + kStripHeight + 19;
    if (p.pastEnd) {
        l.body += promEndLine(sc, top, l.y, p);
        l.y += 18;
    }
    if (p.zoom) l.body += zoomMark(l, sc, top, p);
}

}  // namespace mcsinfo::svg
