// The summary that mcsinfo prints by default, as text lines.
#pragma once
#include <string>

#include "report.h"

namespace mcsinfo {

std::string textReport(const Report& r);

// What stands behind a complete boot image's padding: the end of the data,
// a gap, or more data.
std::string behind(const Report& r, const BootImage& b);

std::string lineEndsName(LineEnds e);

}  // namespace mcsinfo
