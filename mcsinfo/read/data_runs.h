// The data of an image in address order, read again from the file where
// its records did not come in that order (or only a part of it is wanted).
// Records are placed by the one rule of intelhex/placement.h.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "mcsinfo/read/report.h"

namespace mcsinfo {

using RunSink = std::function<void(std::uint64_t address, const std::uint8_t* p, std::size_t n)>;

// Hands the image's data within wanted (ascending, disjoint ranges) to use,
// in address order, as runs of contiguous bytes; held are the ranges that
// hold data (from a first pass). Reads the image once for every 16 MiB of
// such data, whatever the order of its records. A byte that two records
// write has the later one's value.
void forEachDataRun(const std::string& path, const RangeList& held, const RangeList& wanted, const RunSink& use);

}  // namespace mcsinfo
