// The summary that mcsinfo prints by default, as text lines.
#pragma once
#include <functional>
#include <string>

#include "mcsinfo/read/report.h"

namespace mcsinfo {

std::string textReport(const Report& r);
// The same, handed to put a piece at a time: the list of ranges of an image
// of millions of ranges runs to hundreds of megabytes of text.
void writeTextReport(const Report& r, const std::function<void(const std::string&)>& put);

// What stands behind a complete boot image's padding: the end of the data,
// a gap, or more data.
std::string behind(const Report& r, const BootImage& b);

// The warning beside --verify-boot's line when a boot loader never reads
// boot images or stray instances behind the one it meets first; "" when
// there are none.
std::string unreadWarning(const Report& r);

std::string lineEndsName(LineEnds e);
// The note on the blank lines of the image, which are no defect (every
// reader passes over them), without a line end: "Note: 2 blank lines (lines
// 3, 7): ...". For a report with blank lines.
std::string blankNote(const Report& r);

}  // namespace mcsinfo
