// --extract-boot: the blocks of the image's last complete boot image,
// written as a memory file that mcsboot frames into the same boot image.
#pragma once
#include <string>

#include "mcsinfo/options.h"
#include "mcsinfo/read/report.h"

namespace mcsinfo {

// Writes o.extractBoot and returns the line to print; "" when the image
// holds no complete boot image (nothing is written then).
std::string extractBoot(const Options& o, const Report& r);

}  // namespace mcsinfo
