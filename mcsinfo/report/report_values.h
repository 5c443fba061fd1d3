// The values of a report that more than one writer shows (the summary, the
// map and the page), worked out in one place so that they agree.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "mcsinfo/read/report.h"

namespace mcsinfo {

struct ReportValues {
    std::uint64_t dataEnd = 0;  // behind the highest data byte; 0 without data
    bool promGiven = false;     // --prom-size was given
    // The PROM size as given, or assumed: the data end rounded up to a power
    // of two (64 KiB without data).
    std::uint64_t promEnd = 0;
    std::uint64_t pastEnd = 0;          // bytes of data past promEnd
    std::uint64_t freeBehind = 0;       // bytes from dataEnd to promEnd, when the data fit
    const BootImage* booted = nullptr;  // the instance a boot loader meets first, if any
    // The boot image the map draws: the one a boot loader reads when it
    // decodes, else the first complete one behind it.
    const BootImage* boot = nullptr;
    std::vector<const BootImage*> strays;  // instances a loader may meet that do not decode
    std::vector<const BootImage*> later;   // complete boot images behind the one a loader reads
    std::uint64_t warnings = 0;            // strays and later boot images
    std::uint64_t searchFrom = 0;          // where a boot loader starts its search
    std::uint64_t syncInstances = 0;       // listed and counted only
    std::uint64_t defects = 0;             // listed and counted only
};

ReportValues reportValues(const Report& r);

// The two shares of the PROM that the outputs show, each worked out here
// alone and named in its own words wherever it stands, for they differ
// (a small boot image at the PROM's top holds little of it, but reaches
// its end): how much of the PROM holds data, the bytes of data over the
// PROM size; and how far into it the data reach, the end of the last data
// byte over the PROM size.
std::string heldShare(const Report& r, const ReportValues& v);  // "26.6 % of the PROM holds data"
std::string reachShare(const ReportValues& v);                  // "99.6 % of the way into the PROM"

// Behind the last data byte of a block in the PROM.
std::uint64_t blockEnd(const Block& k);

// Where a block's header (its load address and length, 8 bytes) stands in
// the PROM, right in front of its data.
std::uint64_t headerStart(const Block& k);

// Bytes of data in blocks [first, last] of a boot image.
std::uint64_t blockBytes(const BootImage& b, std::size_t first, std::size_t last);

// Bytes of data in all blocks of a boot image.
std::uint64_t softwareBytes(const BootImage& b);

// True for the instance that a boot loader meets first when it does not decode.
bool strayMetFirst(const BootImage& b);

// A boot image's place in the PROM, named the same way in every output:
// "00000020-0000007F, 96 bytes, the last 12 of them padding behind the
// terminator".
std::string bootRangeText(const BootImage& b);

// Which boot image a boot loader reads: "searching from 00000000, it reads
// the boot image at 00000280 (3 blocks)", or what it meets instead.
std::string loaderText(const Report& r, const ReportValues& v);

// "a boot loader that searches from 00000000"
std::string loaderWords(const Report& r);

// What the loader meets first, for a sentence: "a boot image of 1 block",
// "an instance that does not decode as a boot image".
std::string metWords(const BootImage& b);

// Bytes between range i and the one in front of it (from address 0 for the first).
std::uint64_t gapInFront(const Report& r, std::size_t i);

}  // namespace mcsinfo
