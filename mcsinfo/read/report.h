// What mcsinfo finds in a PROM image. The image reader fills one Report in
// a single pass; the text, JSON, SVG and HTML writers only read it.
// Addresses are the reader's: base (from the last type 04 or 02 record)
// plus the record's offset. Ranges and sizes are in bytes, ends exclusive.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "mcsinfo/read/range_list.h"

namespace mcsinfo {

struct Defect {
    std::uint64_t line = 0;  // 1-based line of the image; 0 for the file as a whole
    std::string message;
};

enum class LineEnds { None, CrLf, Lf, Mixed };

struct Block {
    std::uint64_t address = 0;  // load address, as framed
    std::uint64_t length = 0;   // bytes of data, as framed
    std::uint64_t start = 0;    // PROM address of the block's first data byte
};

// What an instance of the sync word is to a boot loader that searches the
// PROM for it from the search start, loads the boot image behind the first
// instance it meets and stops at its terminator.
enum class BootRole {
    Boots,   // the first instance at or after the search start: what the loader reads
    Inside,  // stands within a boot image of another role (its data, a header, the padding)
    Later,   // a complete boot image behind the one the loader reads: never read
    Stray,   // behind it too, and does not decode
    Before,  // in front of the search start
};

// One byte-aligned instance of the bit-reversed sync word in the data, and
// what the bytes behind it decode to.
struct BootImage {
    std::uint64_t syncAddress = 0;  // PROM address of the sync word's first byte
    bool complete = false;          // decoded up to and including a terminator
    std::vector<Block> blocks;
    std::uint64_t terminator = 0;  // PROM address of the terminator (complete images)
    std::uint64_t end = 0;         // first PROM address behind the terminator, or where decoding stopped
    std::string note;              // why it does not decode; or that an empty block at 0 ended it
    std::uint64_t paddingEnd = 0;  // complete images: first address behind the bytes 0 that fill the last record
    // The bytes 0 behind the terminator run on as mcsboot writes a stream
    // whose last block is empty at load address 0 (a boot loader reads that
    // block as the terminator): paddingEnd counts them, 16 more than without.
    bool emptyLast = false;
    BootRole role = BootRole::Boots;
    std::uint64_t container = 0;  // Inside: the sync address of the image it stands in
    std::string where;            // Inside: the part of it, "the data of block 2"
};

// The outcome of --verify-boot or of --verify-data, when asked for.
struct Verification {
    bool asked = false;
    bool holds = false;
    std::string what;         // "boot" or "data"
    std::string message;      // the one line printed: where it stands, or the first difference
    std::uint64_t start = 0;  // PROM range of the expected bytes, where they were matched
    std::uint64_t end = 0;
};

// How the map draws its zoomed strip (--zoom-scale): to scale where that
// shows every piece with its label, or as asked.
enum class ZoomScale { Auto, True, Fit };

struct Report {
    std::string file;           // as named on the command line
    std::uint64_t records = 0;  // lines read as records
    LineEnds lineEnds = LineEnds::None;
    std::uint64_t dataBytes = 0;
    RangeList ranges;           // ascending, merged, non-empty
    std::uint64_t highest = 0;  // highest address that holds data (inclusive); 0 without data
    std::vector<Defect> defects;
    std::uint64_t blankLines = 0;              // blank lines before the end-of-file record: no defect
    std::vector<std::uint64_t> blankListed;    // the first of them
    std::string syncWord;                      // as given (default 9F8FAFBF)
    std::vector<std::uint64_t> syncInstances;  // addresses of the bit-reversed sync word, ascending
    std::vector<BootImage> bootImages;         // one per instance, in address order
    std::uint64_t searchFrom = 0;              // where a boot loader starts its search (--search-from)
    std::uint64_t syncInstancesNotListed = 0;  // instances past the listed ones, counted only
    std::uint64_t defectsNotListed = 0;        // defects past the listed ones, counted only
    std::uint64_t lines = 0;                   // lines read, records or not
    std::uint64_t promSize = 0;                // 0: not given
    ZoomScale zoomScale = ZoomScale::Auto;     // for the map only
    Verification bootCheck;                    // --verify-boot
    Verification dataCheck;                    // --verify-data
};

}  // namespace mcsinfo
