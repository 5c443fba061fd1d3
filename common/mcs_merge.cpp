#include "mcs_merge.h"

#include <cstdint>
#include <cstdio>
#include <string>

#include "failure.h"
#include "files.h"
#include "hex.h"
#include "mcs_record.h"
#include "textfile.h"

const MergeSettings kMcsbootMerge{ExtendedAddressTest::Count02, true, false};
const MergeSettings kMcsdataMerge{ExtendedAddressTest::Type04, false, true};

namespace {

constexpr std::size_t kGroup = 32;  // data digits of one appended record
constexpr std::uint64_t kSegment = 0x10000;
constexpr std::uint64_t kTopUpper = 0xFFFF;

std::string hex8(std::uint64_t v) {
    char s[24];
    std::snprintf(s, sizeof s, "%08llX", static_cast<unsigned long long>(v));
    return s;
}

// hexField, inline: the copy loop reads the fields of every input record.
inline bool fieldValue(const char* line, std::size_t n, std::size_t pos, std::size_t digits, std::uint32_t& value) {
    if (n < pos + digits) return false;
    std::uint32_t v = 0;
    unsigned all = 0;
    for (std::size_t i = 0; i < digits; ++i) {
        unsigned d = hexValueOf(static_cast<unsigned char>(line[pos + i]));
        all |= d;
        v = v * 16 + d;
    }
    if (all > 15) return false;  // a character that is no hex digit
    value = v;
    return true;
}

// Where the input's data records really lie, by their own offset and count
// fields under the latest extended linear (type 04) or extended segment
// (type 02) address record.
class InputAddresses {
public:
    // For a data record with readable fields: its byte range [lo, hi).
    bool dataRange(const char* line, std::size_t n, std::uint64_t& lo, std::uint64_t& hi) {
        std::uint32_t v = 0;
        if (typeIs(line, n, '0', '4') && fieldValue(line, n, 9, 4, v)) base_ = std::uint64_t{v} << 16;
        if (typeIs(line, n, '0', '2') && fieldValue(line, n, 9, 4, v)) base_ = std::uint64_t{v} << 4;
        if (!typeIs(line, n, '0', '0')) return false;
        std::uint32_t count = 0, offset = 0;
        if (!fieldValue(line, n, 1, 2, count) || !fieldValue(line, n, 3, 4, offset) || count == 0) return false;
        lo = base_ + offset;
        hi = lo + count;
        return true;
    }

private:
    std::uint64_t base_ = 0;
};

// The span of all input data, collected while copying.
struct DataSpan {
    std::uint64_t lo = UINT64_MAX;
    std::uint64_t hi = 0;
    void add(std::uint64_t a, std::uint64_t b) {
        if (a < lo) lo = a;
        if (b > hi) hi = b;
    }
    bool meets(std::uint64_t a, std::uint64_t b) const { return a < hi && lo < b; }
};

// Reads the input MCS file line by line; a line longer than a piece is
// judged by its first piece and copied whole. text() and size() give a
// line's characters without its line end, in place in the input buffer.
// Lines that stand in the input as their characters and CR LF are their own
// output bytes: they are copied from the input buffer as one run when the run
// ends: before the buffer is loaded again, before any other line, at flush().
class McsLines {
public:
    explicit McsLines(const std::string& path) : in_(path) {}
    bool next() {
        if (runSize_ > 0 && in_.buffered() <= kPieceMax) flush();
        text_ = in_.pieceInPlace(kPieceMax, size_, lineEnd_);
        if (size_ == 0 && !lineEnd_) return false;
        ++number_;
        return true;
    }
    const char* text() const { return text_; }
    std::size_t size() const { return size_; }
    std::size_t number() const { return number_; }
    const std::string& name() const { return in_.name(); }
    void copyTo(TextOut& out) {
        if (in_.crlfInPlace()) {
            if (runSize_ > 0 && (runOut_ != &out || runStart_ + runSize_ != text_)) flush();
            if (runSize_ == 0) {
                runStart_ = text_;
                runOut_ = &out;
            }
            runSize_ += size_ + 2;
            return;
        }
        flush();
        out.writePlain(text_, size_);
        if (lineEnd_) out.put('\n');
        else in_.restOfLine([&](const char* p, std::size_t k) { out.write(p, k); });
    }
    void skipRest() {
        if (!lineEnd_) in_.restOfLine([](const char*, std::size_t) {});
    }
    // Writes the lines copied so far that are still held back.
    void flush() {
        if (runSize_ > 0) runOut_->writeRaw(runStart_, runSize_);
        runSize_ = 0;
    }

private:
    TextIn in_;
    const char* text_ = nullptr;
    std::size_t size_ = 0;
    bool lineEnd_ = false;
    std::size_t number_ = 0;
    const char* runStart_ = nullptr;  // lines held back: their bytes in the buffer
    std::size_t runSize_ = 0;
    TextOut* runOut_ = nullptr;
};

enum class Kind { Data, Extended, EndOfFile, Other };

Kind classify(const char* line, std::size_t n, const MergeSettings& s) {
    if (typeIs(line, n, '0', '0')) return Kind::Data;
    bool extended = s.extendedTest == ExtendedAddressTest::Count02 ? hasAt(line, n, 1, '0', '2')
                                                                   : typeIs(line, n, '0', '4');
    if (extended) return Kind::Extended;
    if (typeIs(line, n, '0', '1')) return Kind::EndOfFile;
    return Kind::Other;
}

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
            if (!isHexDigit(static_cast<unsigned char>(g[i])))
                fail(in_.name() + " line " + std::to_string(line_) + ": a character that is no hex digit"
                     " would go into the new MCS file");
    }

    TextIn in_;
    const MergeSettings& s_;
    bool done_ = false;
    std::size_t line_ = 0;
};

void refuseOverlap(const std::string& inputMcs, std::uint64_t lo, std::uint64_t hi) {
    McsLines in(inputMcs);
    InputAddresses where;
    while (in.next()) {
        if (typeIs(in.text(), in.size(), '0', '1')) return;
        std::uint64_t a = 0, b = 0;
        if (where.dataRange(in.text(), in.size(), a, b) && a < hi && lo < b)
            fail("the appended data at " + hex8(lo) + " would overlap the data record on line " +
                 std::to_string(in.number()) + " of " + inputMcs + " (address " + hex8(a) + ")");
        in.skipRest();
    }
}

}  // namespace

void populateMCS(const std::string& inputMcs, const std::string& stream, const std::string& newMcs,
                 const MergeSettings& settings) {
    McsLines in(inputMcs);
    NewFile out(newMcs);
    Groups groups(stream, settings);

    std::uint64_t offset = 0;  // running offset in the current segment
    std::uint64_t upper = 0;   // bits 31-16 of the appended records' addresses
    InputAddresses where;
    DataSpan span;
    // Where a reader puts offset 0 of the appended records: as the upper
    // address says, but segment << 4 under an extended segment address record.
    std::uint64_t base = 0;

    bool endFound = false;
    while (in.next()) {
        const char* line = in.text();
        std::size_t n = in.size();
        Kind kind = classify(line, n, settings);
        if (kind == Kind::EndOfFile) {
            endFound = true;
            break;
        }
        if (kind == Kind::Data) {
            offset += 16;
        } else if (kind == Kind::Extended) {
            std::uint32_t v = 0;
            if (!fieldValue(line, n, 9, 4, v))
                fail(inputMcs + " line " + std::to_string(in.number()) +
                     ": an extended address record without four hex digits of address");
            offset = 0;
            upper = v;
            base = std::uint64_t{v} << (typeIs(line, n, '0', '2') ? 4 : 16);
        } else if (std::uint32_t v = 0; typeIs(line, n, '0', '2') && fieldValue(line, n, 9, 4, v)) {
            base = std::uint64_t{v} << 4;
        }
        std::uint64_t lo = 0, hi = 0;
        if (where.dataRange(line, n, lo, hi)) span.add(lo, hi);
        in.copyTo(out.out());
    }
    in.flush();
    if (!endFound) fail(inputMcs + ": no end-of-file record; nothing would be appended");

    TextOut& o = out.out();
    // Where a reader puts the appended records: from base until our own first
    // extended linear address record, under that from then on. Two ranges.
    struct Range {
        std::uint64_t lo = 0, hi = 0;
    } placed[2];
    int part = 0;
    bool atTop = false;  // the appended data have reached address FFFFFFFF
    auto cross = [&] {
        if (upper == kTopUpper) {
            atTop = true;
            return;
        }
        offset = 0;
        ++upper;
        writeExtendedLinearAddress(o, static_cast<unsigned>(upper));
        base = upper << 16;
        if (placed[0].hi > placed[0].lo) part = 1;
    };

    char g[kGroup];
    bool first = true;
    while (std::size_t k = groups.next(g)) {
        if (first) {
            if (offset >= kSegment) cross();
            first = false;
        }
        if (atTop) fail("the appended data would pass the top of the 32-bit address space (FFFFFFFF)");
        writeDataRecord(o, static_cast<unsigned>(offset), g, static_cast<unsigned>(k / 2));
        Range& r = placed[part];
        if (r.hi == r.lo) r.lo = r.hi = base + offset;
        r.hi += k / 2;
        offset += k / 2;
        if (offset > 0xFFFF) cross();
    }
    in.copyTo(o);  // the end-of-file record
    in.flush();

    for (const Range& r : placed)
        if (r.hi > r.lo && span.meets(r.lo, r.hi)) refuseOverlap(inputMcs, r.lo, r.hi);
    out.commit();
    say("Completed MCS update\n\r");
}
