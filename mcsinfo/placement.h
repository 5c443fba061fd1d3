// Where a reader puts the data of an image: a type 04 record sets the base
// to its value << 16, a type 02 record to its value << 4, and a data record
// covers base + offset .. + count, across the end of its 64 KiB segment too.
// Records after the end-of-file record are not read. A record of type 01,
// 02 or 04 with another count than its type has does nothing.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "intelhex/hex_records.h"
#include "mcsinfo/report.h"

namespace mcsinfo {

class Placement {
public:
    // For a record that has its fields: true when it is data with bytes,
    // which then stand at lo .. lo + r.count.
    bool place(const hexrec::Record& r, std::uint64_t& lo) {
        if (ended_) return false;
        if (r.form != hexrec::Form::Ok && r.form != hexrec::Form::BadChecksum) return false;
        if (r.type == 0) {
            lo = base_ + r.offset;
            return r.count > 0;
        }
        if (r.type == 1 && r.count == 0) ended_ = true;  // with another count it is a defect, and ends nothing
        if ((r.type == 2 || r.type == 4) && r.count == 2) {
            std::uint64_t v = (std::uint64_t{r.data[0]} << 8) | r.data[1];
            base_ = r.type == 4 ? v << 16 : v << 4;
        }
        return false;
    }
    bool ended() const { return ended_; }
    std::uint64_t base() const { return base_; }

private:
    std::uint64_t base_ = 0;
    bool ended_ = false;
};

using RunSink = std::function<void(std::uint64_t address, const std::uint8_t* p, std::size_t n)>;

// Hands the image's data within wanted (ascending, disjoint ranges) to use,
// in address order, as runs of contiguous bytes; held are the ranges that
// hold data (from a first pass). Reads the image once for every 16 MiB of
// such data, whatever the order of its records. A byte that two records
// write has the later one's value.
void forEachDataRun(const std::string& path, const std::vector<Range>& held, const std::vector<Range>& wanted,
                    const RunSink& use);

}  // namespace mcsinfo
