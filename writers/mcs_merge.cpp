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

const MergeSettings kMcsbootMerge{true, true, false};
const MergeSettings kMcsdataMerge{false, false, true};

namespace {

constexpr std::size_t kGroup = 32;                    // data digits of one appended record
constexpr std::uint64_t kTop = 0x100000000;           // one past address FFFFFFFF
constexpr char kSegmentZero[] = ":020000020000FC\n";  // extended segment address 0

// Reads the input MCS file line by line; a line longer than a piece is
// judged by its first piece and copied whole. text() and size() give a
// line's characters without its line end, in place in the input buffer.
class McsLines {
public:
    explicit McsLines(const std::string& path) : in_(path) {}
    bool next() {
        text_ = in_.pieceInPlace(kPieceMax, size_, lineEnd_);
        if (size_ == 0 && !lineEnd_) return false;
        ++number_;
        return true;
    }
    const char* text() const { return text_; }
    std::size_t size() const { return size_; }
    std::size_t number() const { return number_; }
    const std::string& name() const { return in_.name(); }
    // Copies the line through to out, whole; it may be held back until
    // another line goes elsewhere or flush().
    void copyTo(TextOut& out) { in_.copyLine(out); }
    // Passes over the rest of the line, for a reading that copies nothing.
    void skipLine() { in_.skipLine(); }
    // Writes the lines copied so far that are still held back.
    void flush() { in_.flushCopied(); }
    // Reads what follows the last line taken, to the end, for its text faults.
    void readRest() { in_.skipRest(); }

private:
    TextIn in_;
    const char* text_ = nullptr;
    std::size_t size_ = 0;
    bool lineEnd_ = false;
    std::size_t number_ = 0;
};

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

std::string lineOf(const McsLines& in) { return in.name() + " line " + std::to_string(in.number()) + ": "; }

// The input's data as the one placement rule (intelhex/placement.h) puts
// them: where the highest one ends, and the base the input leaves.
struct InputPlace {
    hexplace::Place place;
    std::uint64_t end = 0;  // end of the highest data record so far
    bool data = false;      // a data record with at least one byte was met

    void dataRecord(const McsLines& in) {
        const char* line = in.text();
        std::size_t n = in.size();
        std::uint32_t count = 0, offset = 0;
        if (!hexField(line, n, 1, 2, count))
            fail(lineOf(in) +
                 "the byte count of this data record is no hex number: a data record must read \":\", "
                 "two hex digits of byte count, four of load offset, \"00\", the data and the checksum");
        if (!hexField(line, n, 3, 4, offset))
            fail(lineOf(in) +
                 "the load offset of this data record is no hex number: a data record must read \":\", "
                 "two hex digits of byte count, four of load offset, \"00\", the data and the checksum");
        if (count == 0) return;
        if (place.readersDisagree()) fail(lineOf(in) + hexplace::kBothBases);
        data = true;
        std::uint64_t hi = place.at(offset) + count;
        if (hi > end) end = hi;
    }
    void addressRecord(const McsLines& in, hexplace::Kind kind) {
        std::uint32_t v = 0;
        if (!hexplace::addressValue(in.text(), in.size(), v))
            fail(lineOf(in) +
                 "an extended address record without four hex digits of address: it must read "
                 "\":02000004\" (or \":02000002\"), four hex digits of address and the checksum");
        place.address(kind, v);
    }
    // Where the appended data start: behind the highest input data, at a
    // multiple of 16; without input data at offset 0 of the current base.
    std::uint64_t start() const { return data ? (end + 15) / 16 * 16 : place.base(); }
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
        if (at_ + bytes > kTop) fail("the appended data would pass the top of the 32-bit address space (FFFFFFFF)");
        if (segment_) {
            out_.write(kSegmentZero, sizeof kSegmentZero - 1);
            segment_ = false;
            open();
        } else if (at_ < window_ || at_ - window_ >= hexplace::kSegment) {
            open();
        }
        writeDataRecord(out_, static_cast<unsigned>(at_ - window_), g, static_cast<unsigned>(bytes));
        at_ += bytes;
        if (at_ - window_ >= hexplace::kSegment && at_ < kTop) open();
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
// last, noting where its data stand; copies every line before it to out,
// when given. False for an input without one.
bool readInput(McsLines& in, InputPlace& input, const MergeSettings& settings, TextOut* out) {
    while (in.next()) {
        const char* line = in.text();
        std::size_t n = in.size();
        // The data test first: nearly every line is a data record.
        const hexplace::Kind kind = hexplace::isData(line, n) ? hexplace::Kind::Data : hexplace::kindOf(line, n);
        if (kind == hexplace::Kind::EndOfFile) {
            if (settings.refuseEndOfFileCount02 && hasAt(line, n, 1, '0', '2'))
                fail(lineOf(in) +
                     "an end-of-file record with a byte count of 02: readers stop here, and the appended data "
                     "would be lost");
            return true;
        }
        if (kind == hexplace::Kind::Data) input.dataRecord(in);
        else if (kind == hexplace::Kind::Segment || kind == hexplace::Kind::Linear)
            input.addressRecord(in, kind);
        if (out) in.copyTo(*out);
        else
            in.skipLine();
    }
    return false;
}

[[noreturn]] void noEndOfFile(const std::string& inputMcs) {
    fail(inputMcs + ": no end-of-file record; nothing would be appended");
}

// "--at 00400000", "--align 64 KiB (at 00410000)": the start as the user asked for it.
std::string asked(std::uint64_t start, const AppendAt& at) {
    if (at.kind == AppendAt::Kind::Address) return "--at " + hex8(start);
    return "--align " + alignmentText(at.value) + " (at " + hex8(start) + ")";
}

// The start that at gives behind the input; bytes, when known, are refused
// when they would pass FFFFFFFF from there.
std::uint64_t startFor(const InputPlace& input, const AppendAt& at, std::uint64_t bytes) {
    const std::uint64_t behind = input.start();
    const std::uint64_t start = appendStart(behind, at);
    if (!at.given()) return start;
    if (input.data && start < behind)
        fail("the input's data end at " + hex8(input.end - 1) + " + 1; " + asked(start, at) + " would overlap them");
    // Nothing appended from the top itself passes it.
    if (start + bytes > kTop || start > kTop)
        fail(asked(start, at) + " would put the appended data (" + std::to_string(bytes) +
             " bytes) past FFFFFFFF, the top of the 32-bit address space");
    return start;
}

}  // namespace

void populateMCS(const std::string& inputMcs, const std::string& stream, const std::string& newMcs,
                 const MergeSettings& settings, const AppendAt& at) {
    McsLines in(inputMcs);
    NewFile out(newMcs);
    Groups groups(stream, settings);

    InputPlace input;
    const bool endFound = readInput(in, input, settings, &out.out());
    in.flush();
    if (!endFound) noEndOfFile(inputMcs);

    TextOut& o = out.out();
    const std::uint64_t start = startFor(input, at, 0);
    Appender append(o, input.place.base(), start, input.place.segmentResetNeeded());
    char g[kGroup];
    while (std::size_t k = groups.next(g)) append.record(g, k / 2);
    in.copyTo(o);  // the end-of-file record
    in.flush();
    in.readRest();  // a lone CR behind the end-of-file record refuses the file too
    out.commit();
    say("Completed MCS update\n\r");
}

std::uint64_t appendedStart(const std::string& inputMcs, const MergeSettings& settings, const AppendAt& at,
                            std::uint64_t bytes) {
    McsLines in(inputMcs);
    InputPlace input;
    if (!readInput(in, input, settings, nullptr)) noEndOfFile(inputMcs);
    return startFor(input, at, bytes);
}
