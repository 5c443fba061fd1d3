#include "writers/mcs_merge.h"

#include <cstdint>
#include <string>

#include "console.h"
#include "failure.h"
#include "files.h"
#include "hex.h"
#include "intelhex/mcs_record.h"
#include "intelhex/placement.h"
#include "text_in.h"
#include "text_out.h"

const MergeSettings kMcsbootMerge{
    true, true, false, false, {"the memory file", "mcsboot <input.mem> <input.mcs> <new.mcs> [SYNCWORD]"}};
const MergeSettings kMcsdataMerge{
    false, false, true, true, {"the user data file", "mcsdata <user_data.txt> <input.mcs> <new.mcs>"}};

namespace {

constexpr std::size_t kGroup = 32;                    // data digits of one appended record
constexpr char kSegmentZero[] = ":020000020000FC\n";  // extended segment address 0

// Takes the groups of data digits from the data stream file.
class Groups {
public:
    Groups(const std::string& path, const MergeSettings& s) : in_(path), s_(s) {}

    // The next group into g; returns its digit count, 0 when none is left.
    std::size_t next(char* g) {
        if (done_) return 0;
        std::size_t k = 0;
        if (s_.oneGroupPerLine) {
            ++line_;
            while (k < kGroup) {
                int c = in_.get();
                if (in_.eof()) return finish(g, 0);
                g[k++] = static_cast<char>(c);
            }
            in_.get();  // the line end of the line, not used
            if (in_.eof()) done_ = true;
        } else {
            line_ = 1;
            while (k < kGroup) {
                int c = in_.get();
                if (in_.eof() || c == '\n') return finish(g, s_.shortLastRecord ? k : 0);
                g[k++] = static_cast<char>(c);
            }
        }
        check(g, k);
        return k;
    }

private:
    std::size_t finish(const char* g, std::size_t k) {
        done_ = true;
        check(g, k);
        return k;
    }
    void check(const char* g, std::size_t k) {
        if (k % 2 != 0) fail(in_.name() + ": the data end with half a byte: an odd number of hex digits");
        for (std::size_t i = 0; i < k; ++i)
            if (!isHEX(g[i]))
                fail(in_.name() + " line " + std::to_string(line_) +
                     ": a character that is no hex digit"
                     " would go into the new MCS file");
    }

    TextIn in_;
    const MergeSettings& s_;
    bool done_ = false;
    std::size_t line_ = 0;
};

// Writes the appended data records at contiguous addresses from a start
// address on, each relative to the 64 KiB window that the latest address
// record opened; an extended linear address record opens the window of the
// start address where the input's window cannot reach it, and the next
// window whenever a record ends at the top of its window. After an input
// that readers of the two kinds would read on at different bases
// (hexplace::Place::segmentResetNeeded), the first record is preceded by an extended segment address
// record of 0 and the address record of the start address, so that readers
// that add a type 02 base to a type 04 base and readers that start afresh at
// each address record find the data at the same addresses.
class Appender {
public:
    Appender(TextOut& out, std::uint64_t window, std::uint64_t at, bool segment)
        : out_(out), window_(window), at_(at), segment_(segment) {}

    void record(const char* g, std::size_t bytes) {
        if (at_ + bytes > kAddressTop)
            fail("the appended data would pass the top of the 32-bit address space (FFFFFFFF)");
        if (segment_) {
            out_.write(kSegmentZero, sizeof kSegmentZero - 1);
            segment_ = false;
            open();
        } else if (at_ < window_ || at_ - window_ >= hexplace::kSegment) {
            open();
        }
        writeDataRecord(out_, static_cast<unsigned>(at_ - window_), g, static_cast<unsigned>(bytes));
        at_ += bytes;
        if (at_ - window_ >= hexplace::kSegment && at_ < kAddressTop) open();
    }

private:
    void open() {
        writeExtendedLinearAddress(out_, static_cast<unsigned>(at_ >> 16));
        window_ = at_ & ~(hexplace::kSegment - 1);
    }

    TextOut& out_;
    std::uint64_t window_;  // the address that offset 0 stands for
    std::uint64_t at_;      // the address of the next appended byte
    bool segment_;          // a type 02 base of the input is still to be reset
};

// Reads the input up to its end-of-file record, which stays the line taken
// last, noting where its data stand; copies every line before it to out.
// False for an input without one.
bool copyInput(McsLines& in, InputPlace& input, const MergeSettings& settings, TextOut& out) {
    while (in.next()) {
        if (input.take(in, settings)) return true;
        in.copyTo(out);
        input.takeRun(in, &out);
    }
    return false;
}

}  // namespace

bool InputPlace::take(McsLines& in, const MergeSettings& settings) {
    in.require();
    const hexrec::Record& r = in.record();
    if (r.form == hexrec::Form::Empty) return false;  // copied as it stands
    // The data test first: nearly every line is a data record.
    const hexplace::Kind kind = hexplace::isData(r.type) ? hexplace::Kind::Data : hexplace::kindOf(r.type);
    if (kind == hexplace::Kind::Data) dataRecord(in);
    else if (kind == hexplace::Kind::Segment || kind == hexplace::Kind::Linear)
        addressRecord(in, kind);
    else if (kind == hexplace::Kind::EndOfFile) {
        if (settings.refuseEndOfFileCount02 && r.count == 2)
            fail(in.where() +
                 "an end-of-file record with a byte count of 02: readers stop here, and the appended data "
                 "would be lost");
        return true;
    }
    return false;
}

McsLines::DataRun InputPlace::takeRun(McsLines& in, TextOut* out) {
    if (place_.readersDisagree()) return McsLines::DataRun();
    const McsLines::DataRun run = in.takeDataRun(out);
    if (run.lines == 0) return run;
    data_ = true;
    const std::uint64_t hi = place_.at(run.top) + 16;
    if (hi > end_) end_ = hi;
    return run;
}

void InputPlace::dataRecord(const McsLines& in) {
    const hexrec::Record& r = in.record();
    if (r.count == 0) return;
    if (place_.readersDisagree()) fail(in.where() + hexplace::kBothBases);
    data_ = true;
    const std::uint64_t hi = place_.at(r.offset) + r.count;
    if (hi > end_) end_ = hi;
}

void InputPlace::addressRecord(const McsLines& in, hexplace::Kind kind) {
    std::uint32_t v = 0;
    if (!hexplace::addressValue(in.record(), v))
        fail(in.where() +
             "an extended address record without four hex digits of address: it must read "
             "\":02000004\" (or \":02000002\"), four hex digits of address and the checksum");
    place_.address(kind, v);
}

// Behind the highest input data, at a multiple of 16; without input data at
// offset 0 of the current base.
std::uint64_t InputPlace::behind() const { return data_ ? (end_ + 15) / 16 * 16 : place_.base(); }

std::uint64_t InputPlace::start(const AppendAt& at, std::uint64_t bytes) const {
    return appendStartFor(at, behind(), data_ ? end_ : 0, bytes);
}

void noEndOfFile(const std::string& inputMcs) {
    fail(shownName(inputMcs) + ": no end-of-file record; nothing would be appended");
}

void populateMCS(const std::string& inputMcs, const std::string& stream, const std::string& newMcs,
                 const MergeSettings& settings, const AppendAt& at, std::uint64_t bytes) {
    McsLines in(inputMcs, settings.order);
    NewFile out(newMcs, FileKind::Mcs);
    Groups groups(stream, settings);

    InputPlace input;
    const bool endFound = copyInput(in, input, settings, out.out());
    in.flush();
    if (!endFound) noEndOfFile(inputMcs);

    TextOut& o = out.out();
    const std::uint64_t start = input.start(at, bytes);
    if (settings.saysAppendedAt) sayAppendedAt(start, at, bytes);
    Appender append(o, input.place().base(), start, input.place().segmentResetNeeded());
    char g[kGroup];
    while (std::size_t k = groups.next(g)) append.record(g, k / 2);
    in.copyTo(o);  // the end-of-file record
    in.flush();
    in.readRest();  // a lone CR behind the end-of-file record refuses the file too
    out.commit();
    say("Completed MCS update\n\r");
}
