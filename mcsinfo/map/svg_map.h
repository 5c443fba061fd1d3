// The memory map of a PROM image as SVG: a strip of the whole address space
// and, when the image ends with an appended part, a zoomed strip of it.
// Deterministic: the same report gives the same bytes. Ranges, gaps and
// sync word instances closer together than a few pixels are drawn as one
// element, so the size stays bounded (well under 1 MB) however fragmented
// the image is.
#pragma once
#include <string>

#include "mcsinfo/read/report.h"

namespace mcsinfo {

// The map as a standalone SVG document (with its XML declaration).
std::string svgMap(const Report& r);

// The same map as an <svg> element alone, to stand inside an HTML page.
std::string svgElement(const Report& r);

// The colour of the block with index i (from 0) of a boot image, as the map
// draws it: eight colours, then eight lighter and eight darker tints of
// them, and again.
std::string blockColour(std::size_t i);

}  // namespace mcsinfo
