// The report of a PROM image as one self-contained HTML page: summary, the
// map inline, verification, defects, boot images and their blocks, ranges.
// No script, no external file; light and dark mode from the reader's
// settings. Deterministic, like the map.
#pragma once
#include <string>

#include "mcsinfo/read/report.h"

namespace mcsinfo {

std::string htmlPage(const Report& r);

// Rows the page lists at most: the first and the last ranges, the first
// defects; the rest are counted in a line of their own.
constexpr std::size_t kRangeRowsShown = 2000;
constexpr std::size_t kDefectRowsShown = 1000;

}  // namespace mcsinfo
