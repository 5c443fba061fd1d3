#include "mcsinfo/read/image_reader.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <system_error>
#include <thread>

#include "appended/sync_word.h"
#include "hex.h"
#include "intelhex/hex_records.h"
#include "intelhex/placement.h"
#include "mcsinfo/address_text.h"
#include "mcsinfo/read/boot_scan.h"
#include "mcsinfo/read/data_runs.h"
#include "mcsinfo/read/line_blocks.h"
#include "mcsinfo/read/range_set.h"
#include "memory.h"
#include "text_rules.h"

namespace mcsinfo {

namespace {

// Gathers the data of records that follow each other without a gap into
// runs of up to 64 KiB for the sync word search.
class Runs {
public:
    explicit Runs(BootScan& scan) : scan_(scan), buf_(kSize) {}
    void add(std::uint64_t a, const std::uint8_t* p, std::size_t k) {
        if (n_ > 0 && (a != start_ + n_ || n_ + k > kSize)) flush();
        if (n_ == 0) start_ = a;
        if (k == 16) std::memcpy(buf_.data() + n_, p, 16);  // the usual record, inline
        else
            std::memcpy(buf_.data() + n_, p, k);
        n_ += k;
    }
    void flush() {
        if (n_ > 0) scan_.feed(start_, buf_.data(), n_);
        n_ = 0;
    }

private:
    static constexpr std::size_t kSize = 1 << 16;
    BootScan& scan_;
    std::vector<std::uint8_t> buf_;
    std::uint64_t start_ = 0;
    std::size_t n_ = 0;
};

constexpr std::size_t kBlankListed = 10;  // blank lines listed by number

class Defects {
public:
    explicit Defects(Report& r) : r_(r) {}
    void add(std::uint64_t line, std::string message) {
        if (r_.defects.size() < kMaxListed) r_.defects.push_back(Defect{line, std::move(message)});
        else
            ++r_.defectsNotListed;
    }

private:
    Report& r_;
};

}  // namespace

namespace {

// The first pass over the image, one line at a time: what the report says
// of the records, and the data in address order for the sync word search
// as long as the records come in that order.
class FirstPass {
public:
    FirstPass(Report& rep, const Options& o, BootScan& scan) : rep_(rep), o_(o), defects_(rep), runs_(scan) {}

    // A UTF-8 byte-order mark before line 1, which the reader skipped.
    void bom() {
        defects_.add(0, "a UTF-8 byte-order mark before line 1: mcsboot and mcsdata skip it, other readers may not");
    }

    void take(const hexrec::Record& r) {
        rep_.lines = r.line;
        if (r.lineEnd == hexrec::LineEnd::CrLf) ++crlf_;
        if (r.lineEnd == hexrec::LineEnd::Lf) ++lf_;
        if (r.loneCr) {  // the writers refuse the file: the line is no record
            defects_.add(r.line, text::kLoneCrReason);
            return;
        }
        if (placement_.ended()) {
            if (r.form != hexrec::Form::Empty && !afterEnd_) {
                defects_.add(r.line, "data after the end-of-file record");
                afterEnd_ = true;
            }
            return;
        }
        if (r.form == hexrec::Form::Empty) {  // every reader passes over it; the writers copy it
            if (rep_.blankLines++ < kBlankListed) rep_.blankListed.push_back(r.line);
            return;
        }
        if (r.form != hexrec::Form::Ok) defects_.add(r.line, hexrec::fault(r));
        if (hexrec::hasFields(r)) {
            ++rep_.records;
            typeDefects(r);
        }
        // Placed as the writers place it, whatever defects it has.
        std::uint64_t a = 0;
        if (placement_.place(r, a)) data(r, a);
    }

    // A run of lines (up to line last) that a worker found to be sound
    // data records, each right behind the one before in one segment: taken
    // as take() takes them one by one, when no record of it needs more than
    // that (false: take them one by one). Wherever the run lies: records
    // out of address order are taken apart on the workers too.
    bool takeRun(std::uint64_t last, hexrec::LineEnd end, std::uint64_t lines, unsigned offset, const std::uint8_t* p,
                 std::size_t n) {
        if (placement_.ended()) return false;
        if (apartUnlisted()) return false;
        const std::uint64_t a = placement_.where().at(offset), b = a + n;
        if (o_.promSize && b > o_.promSize && !pastProm_) return false;
        if (held_.firstHeld(a, b) < b) return false;  // a record writes an address again: which one, line by line
        rep_.lines = last;
        if (end == hexrec::LineEnd::CrLf) crlf_ += lines;
        if (end == hexrec::LineEnd::Lf) lf_ += lines;
        rep_.records += lines;
        held_.add(a, b);
        if (inOrder_ && a >= lastEnd_) runs_.add(a, p, n);
        else
            inOrder_ = false;
        lastEnd_ = b;
        return true;
    }

    // A Ctrl-Z ended the file in line, after characters of it (inLine) or
    // before any; after: what stands behind it. With anything but blanks and
    // line ends there, the writers refuse the file: for their reason.
    void ctrlZ(std::uint64_t line, bool inLine, const text::AfterCtrlZ& after) {
        if (after.lost()) defects_.add(line, text::ctrlZReason(line, after));
        else if (inLine)
            defects_.add(line, "a Ctrl-Z byte here ends the file for mcsboot and mcsdata");
    }

    // Fills in the rest of the report; true when the records came in address order.
    bool finish() {
        if (!placement_.ended()) defects_.add(0, "no end-of-file record");
        rep_.lineEnds = crlf_ && lf_ ? LineEnds::Mixed : crlf_ ? LineEnds::CrLf : lf_ ? LineEnds::Lf : LineEnds::None;
        rep_.ranges = held_.take();
        rep_.dataBytes = rep_.ranges.bytes();
        rep_.highest = rep_.ranges.empty() ? 0 : rep_.ranges.back().end - 1;
        if (inOrder_) runs_.flush();
        return inOrder_;
    }

private:
    // A data record here is the first that readers place apart, or the
    // first that the writers refuse for it.
    bool apartUnlisted() const { return (placement_.where().apart() & ~apartListed_) != 0; }

    // An unknown type, or a count that the type does not have. The writers
    // place a record of a known type all the same: so does take().
    void typeDefects(const hexrec::Record& r) {
        if (!hexrec::knownType(r.type)) {
            defects_.add(r.line, hexrec::fault(r));
            return;
        }
        const int want = hexrec::countOfType(r.type);
        if (want >= 0 && r.count != static_cast<unsigned>(want))
            defects_.add(r.line, "a type " + hex2(r.type) + " record with count " + hex2(r.count) + " where it has " +
                                     hex2(static_cast<unsigned>(want)));
    }

    // Where readers place a data record apart: listed.
    void readApart(const hexrec::Record& r) {
        if (apartUnlisted()) {
            defects_.add(r.line, hexplace::kBothBases);
            apartListed_ |= placement_.where().apart();
        }
        if (placement_.where().wraps(r.offset, r.count))
            defects_.add(r.line, "the record runs past the end of its 64 KiB segment (offset " + hex2(r.offset >> 8) +
                                     hex2(r.offset) + ", " + std::to_string(r.count) + " bytes)");
    }

    void data(const hexrec::Record& r, std::uint64_t a) {
        const std::uint64_t b = a + r.count;
        if (!placement_.where().plain()) readApart(r);
        if (o_.promSize && b > o_.promSize && !pastProm_) {
            defects_.add(r.line, "data past the PROM size (" + std::to_string(o_.promSize) + " bytes): at " +
                                     hex8(a < o_.promSize ? o_.promSize : a));
            pastProm_ = true;
        }
        std::uint64_t again = held_.add(a, b);
        if (again < b) defects_.add(r.line, "the record writes address " + hex8(again) + " again");
        if (inOrder_ && a >= lastEnd_) runs_.add(a, r.data, r.count);
        else
            inOrder_ = false;
        lastEnd_ = b;
    }

    Report& rep_;
    const Options& o_;
    Defects defects_;
    Runs runs_;
    RangeSet held_;
    hexplace::Placement placement_;
    // Listed already: the first record that readers place apart (kApart),
    // where the writers refuse the image.
    unsigned apartListed_ = 0;
    bool inOrder_ = true;  // every data record so far behind the one before
    std::uint64_t lastEnd_ = 0;
    bool pastProm_ = false, afterEnd_ = false;
    std::uint64_t crlf_ = 0, lf_ = 0;
};

void takeSearch(Report& rep, BootScan& scan) {
    scan.finish();
    rep.syncInstances = std::move(scan.instances);
    rep.bootImages = std::move(scan.images);
    rep.syncInstancesNotListed = scan.notListed;
    placeBootImages(rep.bootImages, rep.searchFrom);
}

// Pass 1 with the lines taken apart on workers: false when no thread could
// be started (nothing read then).
bool readBlocks(const std::string& path, unsigned workers, std::size_t block, FirstPass& first) {
    std::unique_ptr<BlockReader> in;
    try {
        in = std::make_unique<BlockReader>(path, workers, block);
    } catch (const std::system_error&) {
        return false;
    }
    if (in->bom()) first.bom();
    hexrec::Record r;
    unsigned char bytes[hexrec::kRecordBytes];
    std::uint64_t line = 0;
    while (const LineBlock* b = in->next()) {
        const char* t = b->text.get();
        const char* e = t + b->len;
        for (const Span& s : b->spans) {
            if (s.kind == Span::Long) {
                r = b->longRecord;
                r.line = ++line;
                first.take(r);
                continue;
            }
            if (s.kind == Span::Run &&
                first.takeRun(line + s.lines, s.end, s.lines, s.offset, b->data.data() + s.data, s.bytes)) {
                line += s.lines;
                continue;
            }
            const char* p = t + s.text;
            std::size_t guess = 0;
            for (std::uint64_t k = 0; k < s.lines; ++k) {
                p = hexrec::nextLine(p, e, guess, r, bytes);
                r.line = ++line;
                first.take(r);
            }
        }
        if (b->ended) {
            const bool inLine = !b->ctrlZStartsLine;
            first.ctrlZ(inLine ? line : line + 1, inLine, in->afterCtrlZ());
            break;
        }
    }
    return true;
}

}  // namespace

unsigned readerWorkers() {
    unsigned n = std::thread::hardware_concurrency();
    return n < 2 ? 0 : std::min(n - 1, 8u);
}

Report readImage(const std::string& path, const Options& options) {
    return readImage(path, options, readerWorkers(), kReaderBlock);
}

Report readImage(const std::string& path, const Options& options, unsigned workers, std::size_t block) {
    Report rep;
    rep.file = path;
    rep.syncWord = options.sync;
    rep.promSize = options.promSize;
    rep.searchFrom = options.searchFrom;
    const std::vector<std::uint8_t> pattern = appended::syncInProm(options.sync);
    BootScan scan(pattern, kMaxListed);
    FirstPass first(rep, options, scan);
    if (workers == 0 || !readBlocks(path, workers, block, first)) {
        hexrec::Reader in(path);
        if (in.bom()) first.bom();
        hexrec::Record r;
        while (in.next(r)) first.take(r);
        // r holds the last line given: the Ctrl-Z's own, or the one before it.
        if (const std::uint64_t z = in.ctrlZLine()) first.ctrlZ(z, z == r.line, in.afterCtrlZ());
    }
    if (first.finish()) {
        takeSearch(rep, scan);
    } else {
        // Records out of address order: the search starts again on the data
        // in address order, read window by window. The memory that
        // collecting the ranges took is free by now: given back first.
        giveBackFreedMemory();
        BootScan ordered(pattern, kMaxListed);
        forEachDataRun(path, rep.ranges, rep.ranges,
                       [&](std::uint64_t addr, const std::uint8_t* p, std::size_t n) { ordered.feed(addr, p, n); });
        takeSearch(rep, ordered);
    }
    return rep;
}

}  // namespace mcsinfo
