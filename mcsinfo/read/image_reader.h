// Reads a PROM image once, front to back, into a Report: records, line
// ends, data ranges, defects, and the boot images behind the sync word.
#pragma once
#include <cstddef>
#include <string>

#include "mcsinfo/options.h"
#include "mcsinfo/read/report.h"

namespace mcsinfo {

// The most defects and sync word instances listed; further ones are counted.
constexpr std::size_t kMaxListed = 10000;

// A file that cannot be read ends it with a Failure.
Report readImage(const std::string& path, const Options& options);
// The same with the lines taken apart on worker threads in blocks of block
// bytes; 0 workers: on this thread alone. The report is the same either way.
Report readImage(const std::string& path, const Options& options, unsigned workers, std::size_t block);

// The worker threads that pay on this machine (0: none), and their block.
unsigned readerWorkers();
constexpr std::size_t kReaderBlock = 256 << 10;

}  // namespace mcsinfo
