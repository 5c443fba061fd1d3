// --extract-boot: the blocks of the boot image that a boot loader reads
// (the first sync word instance at or after the search start), written as a
// memory file that mcsboot frames into the same boot image, byte for byte.
#pragma once
#include <string>

#include "mcsinfo/options.h"
#include "mcsinfo/read/report.h"

namespace mcsinfo {

struct Extracted {
    bool written = false;  // false: no boot image to extract, nothing written
    std::string line;      // what to print: what was written, or why nothing
};

Extracted extractBoot(const Options& o, const Report& r);

}  // namespace mcsinfo
