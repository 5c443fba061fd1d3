// The two strips of the map and what both draw: the whole address space
// (whole.cpp) and the appended part zoomed (zoom.cpp), each
// with the data ranges, the gaps, the sync word markers and the ticks
// (strips.cpp).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "mcsinfo/map/draw.h"
#include "mcsinfo/read/report.h"
#include "mcsinfo/report/report_values.h"

namespace mcsinfo::svg {

// What the map shows, worked out once from the report.
struct Plan : ReportValues {
    std::uint64_t axisEnd = 0;  // end of the whole strip: promEnd, or dataEnd past it
    std::uint64_t syncBytes = 4;
    bool userData = false;  // --verify-data matched (or expected) the data at [userStart, userEnd)
    std::uint64_t userStart = 0, userEnd = 0;
    bool zoom = false;  // the zoomed strip is drawn, from zoomStart to dataEnd
    std::uint64_t zoomStart = 0;
};

// The drawing as it grows from top to bottom.
struct Layout {
    std::string back;  // drawn first, behind the rest
    std::string body;
    double y = 0;  // the next free line
    // The mark of the zoomed part on the whole strip: its ends and its foot.
    double markLeft = 0, markRight = 0, markFoot = 0;
    bool pale = false;      // some ranges are drawn paler for the gaps among them
    bool padding = false;   // the zoomed strip shows padding behind the terminator
    bool behind = false;    // ... data behind the boot image
    bool runs = false;      // ... runs of blocks drawn as one piece
    bool userData = false;  // ... the user data
};

// The data ranges and the gaps between them within the scale, as far as
// the data reach, in a strip whose top is at y, with the size of each gap
// inside it where it has room when `gapSizes`; sets `pale` when a range is
// drawn paler for its gaps.
std::string rangesAndGaps(const Report& r, const Scale& sc, double y, bool& pale, bool gapSizes);

// Markers of the sync word instances within the scale (those closer than
// kMarkerJoin pixels as one): in the warning colour for strays, else in the
// sync word's.
std::string markers(const Scale& sc, double y, const std::vector<const BootImage*>& images, bool stray, const Plan& p);

// The tooltip of a marker of instances that do not decode.
std::string strayTip(const std::vector<const BootImage*>& group, const Plan& p);

// A tick under a strip and its label: an address, anchored at the tick by
// its "start", "middle" or "end"; `tip` (if any) tells what the address is.
struct Tick {
    double x;
    std::string text;
    std::string anchor;
    std::string tip;
};

// Ticks at multiples of a power of two, eight steps at most.
std::vector<Tick> roundTicks(const Scale& sc);

// The ticks and their labels under a strip whose bottom is at y.
std::string tickMarks(const std::vector<Tick>& ticks, double y);

// Round ticks under a strip and its ends, none of the round ones within 50
// pixels of `avoid` (where the PROM end is marked).
std::string ticks(const Scale& sc, double y, double avoid = -1000);

void wholeStrip(Layout& l, const Report& r, const Plan& p);
void zoomStrip(Layout& l, const Report& r, const Plan& p);

}  // namespace mcsinfo::svg
