// Where the records of an Intel HEX file put their data: the one rule that
// the merge of both writers and mcsinfo's reader follow.
//   - A type 04 record sets the base to value << 16, a type 02 record to
//     value << 4; value is the four hex digits at positions 9-12 (the first
//     two data bytes), whatever the record's byte count.
//   - A type 01 record ends the file, whatever its byte count.
//   - A data record covers base + offset .. base + offset + count, linearly.
// Readers of Intel HEX part in two places, which Place names: where a file
// sets both kinds of base (some add the latest type 02 and type 04 bases,
// as objcopy does, others take the latest address record, as srec_cat
// does), and where a record runs past the end of its 64 KiB segment under
// a type 02 base (some wrap its offset, others do not).
#pragma once
#include <cstddef>
#include <cstdint>

#include "intelhex/hex_records.h"
#include "intelhex/mcs_record.h"

namespace hexplace {

constexpr std::uint64_t kSegment = 0x10000;

enum class Kind { Data, EndOfFile, Segment, Linear, Other };

inline Kind kindOf(unsigned type) {
    switch (type) {
    case 0:
        return Kind::Data;
    case 1:
        return Kind::EndOfFile;
    case 2:
        return Kind::Segment;
    case 4:
        return Kind::Linear;
    default:
        return Kind::Other;
    }
}

// The tests of the hot loops, kindOf() == Kind::Data in one comparison
// (kindOf becomes a table lookup that the compiler does not fold).
inline bool isData(unsigned type) { return type == 0; }

// The value of an address record, its digits at 9-12, decoded by hexrec
// with its fields as data[0] and data[1]; false when the line has none there.
inline bool addressValue(const hexrec::Record& r, std::uint32_t& value) {
    if (!hexrec::hasFields(r) || r.length < 13) return false;
    value = (std::uint32_t{r.data[0]} << 8) | r.data[1];
    return true;
}

// The bytes of a data record at offset stay within its 64 KiB segment.
inline bool inSegment(unsigned offset, unsigned count) { return offset + count <= kSegment; }

// The base that the address records read so far set, and what the two
// families of readers make of it.
class Place {
public:
    // An address record of kind Segment or Linear with this value.
    void address(Kind kind, std::uint32_t value) {
        segmentLast_ = kind == Kind::Segment;
        (segmentLast_ ? segment_ : linear_) = value;
        base_ = segmentLast_ ? std::uint64_t{value} << 4 : std::uint64_t{value} << 16;
        const bool disagree = segmentLast_ ? linear_ != 0 : segment_ != 0;
        apart_ = disagree ? kApart : 0u;
        plain_ = !segmentLast_ && apart_ == 0;
    }
    std::uint64_t base() const { return base_; }
    // Where the first byte of a data record at offset stands.
    std::uint64_t at(unsigned offset) const { return base_ + offset; }
    // A data record here at offset runs past the end of its segment under
    // a type 02 base: readers that wrap the offset put its last bytes at
    // the segment's start.
    bool wraps(unsigned offset, unsigned count) const { return segmentLast_ && !inSegment(offset, count); }
    // Readers that add the two bases and readers that take the latest
    // record put a data record here at different addresses.
    bool readersDisagree() const { return (apart_ & kApart) != 0; }
    // The latest type 02 and type 04 values are both other than 0.
    bool bothBases() const { return segment_ != 0 && linear_ != 0; }
    // Records written behind here, under type 04 records of their own or
    // under this base, are read alike by both families only behind a type
    // 02 record of 0: a type 02 value other than 0 stands (readers that add
    // the bases add it to every later type 04 base), or the latest record
    // is of type 02 over a type 04 value other than 0.
    bool segmentResetNeeded() const { return segment_ != 0 || (segmentLast_ && linear_ != 0); }
    // readersDisagree() as a bit.
    static constexpr unsigned kApart = 1;
    unsigned apart() const { return apart_; }
    // No data record here wraps or is read apart (a reader's test of
    // every record, in one comparison).
    bool plain() const { return plain_; }

private:
    std::uint64_t base_ = 0;
    std::uint32_t segment_ = 0, linear_ = 0;  // the latest value of each kind
    bool segmentLast_ = false;                // the latest address record is of type 02
    unsigned apart_ = 0;                      // apart(), set with the base
    bool plain_ = true;                       // plain(), likewise
};

// The rule over the lines that hexrec takes apart, as mcsinfo reads an
// image: lines with their fields (a wrong checksum or not) place data, set
// the base and end the file; any other line, one whose length disagrees with
// its count field too, is no record (the writers refuse it) and does none of
// that, whatever its type field says.
class Placement {
public:
    // True for a data record with bytes, which then stand at
    // at .. at + r.count.
    bool place(const hexrec::Record& r, std::uint64_t& at) {
        using hexrec::Form;
        if (ended_) return false;
        if (r.form == Form::Ok && isData(r.type)) {  // nearly every record
            at = place_.at(r.offset);
            return r.count > 0;
        }
        if (!hexrec::hasFields(r)) return false;
        const Kind kind = kindOf(r.type);
        if (kind == Kind::Data) {
            at = place_.at(r.offset);
            return r.count > 0;
        }
        if (kind == Kind::EndOfFile) ended_ = true;
        std::uint32_t v = 0;
        if ((kind == Kind::Segment || kind == Kind::Linear) && addressValue(r, v)) place_.address(kind, v);
        return false;
    }
    // A type 01 record was met: nothing behind it is read.
    bool ended() const { return ended_; }
    const Place& where() const { return place_; }

private:
    Place place_;
    bool ended_ = false;
};

// Why both writers refuse the first data record where readersDisagree()
// holds (both bases other than 0, or the latest base 0 over one of the
// other kind that is not); mcsinfo lists it so there.
constexpr char kBothBases[] =
    "its data records are read at different addresses by different readers: it sets both a type 02 and a type 04 "
    "base; convert it with one kind of address record";

}  // namespace hexplace
