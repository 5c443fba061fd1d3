// The sync word check: the bit-reversed sync word must not already stand in
// the data of the input image, where the boot loader would take it for the
// start of the boot image.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "appended/sync_word.h"
#include "console.h"
#include "hex.h"
#include "mcsboot/stages.h"
#include "mcsboot/working_files.h"
#include "text_in.h"
#include "text_out.h"
#include "writers/mcs_lines.h"
#include "writers/mcs_merge.h"

namespace mcsboot {

namespace {

// The data digits of the input's data records into kCheckMcs, as they stand,
// the lines after the end-of-file record included. The input is read here
// for the first time: a line that is no sound record is refused, and where
// the boot image goes is known at its end-of-file record, so that a start
// that at cannot have is refused, and "Appended at" said, before any
// warning.
void collectData(const std::string& inputMcs, const AppendAt& at, std::uint64_t bytes) {
    McsLines in(inputMcs, kMcsbootMerge.order);
    TextOut out(kCheckMcs);
    InputPlace input;
    bool ended = false;
    while (in.next()) {
        if (!ended) ended = input.take(in, kMcsbootMerge);
        const hexrec::Record& r = in.record();
        if (r.form == hexrec::Form::Ok && hexplace::isData(r.type)) out.writePlain(in.text() + 9, 2 * r.count);
        in.skipLine();
        const McsLines::DataRun run = ended ? in.takeDataRun(nullptr) : input.takeRun(in, nullptr);
        for (std::size_t k = 0; k < run.lines; ++k) out.writePlain(run.text + k * hexrec::kDataLine + 9, 32);
    }
    out.close();
    if (!ended) noEndOfFile(inputMcs);
    const std::uint64_t start = input.start(at, bytes);
    sayAppendedAt(start, at, bytes);
}

// The sync word as it stands in the PROM, as text; at most its first four
// bytes are looked for.
std::string swappedPattern(const std::string& sync) { return appended::syncInPromText(sync).substr(0, 8); }

// The scan for the pattern. The match count goes up by one for each
// character equal to the pattern character it points at and back to 0 for
// any other, which is not tried again as a first character; when it reaches
// the pattern's length the warning is printed and the count starts from 0.
class PatternScan {
public:
    explicit PatternScan(const std::string& pattern) : pattern_(pattern) {
        for (char c : pattern_) inPattern_[static_cast<unsigned char>(c)] = true;
        while (lead_ < pattern_.size() && pattern_[lead_] == pattern_[0]) ++lead_;
        if (pattern_.size() == 8)
            for (std::size_t d = 0; d < 4; ++d) std::memcpy(&anchors_[d], pattern_.data() + d, 4);
    }

    void feed(const char* p, std::size_t n) {
        if (pattern_.empty()) return;
        if (pattern_.size() != 8) {
            for (std::size_t i = 0; i < n; ++i) step(p[i]);
            return;
        }
        std::size_t i = 0;
        while (i < n) {
            while (matched_ != 0 && i < n) step(p[i++]);
            if (i == n) break;
            // The count is 0 at i. An instance that starts at j >= i and ends
            // before the block's end holds the four characters at the first
            // multiple of 4 from i at or after j, and these are one of the
            // anchors: characters 0-3, 1-4, 2-5 or 3-6 of the pattern.
            std::size_t end = n - i > kBlock ? i + kBlock : n;
            if (anchored(p + i, end - i)) {
                for (std::size_t k = i; k < end; ++k) step(p[k]);
            } else {
                // No warning before the block's end, so only the count at its
                // end matters: it is 0 after a character that is not in the
                // pattern, and from there on the last characters decide it.
                std::size_t q = end;
                while (q > i && end - q < kLookBack && inPattern_[static_cast<unsigned char>(p[q - 1])]) --q;
                std::size_t from = q > i && !inPattern_[static_cast<unsigned char>(p[q - 1])] ? q : i;
                advance(p + from, end - from);
            }
            i = end;
        }
    }

private:
    static constexpr std::size_t kBlock = 1024;
    static constexpr std::size_t kLookBack = 16;

    void step(char c) {
        matched_ = c == pattern_[matched_] ? matched_ + 1 : 0;
        if (matched_ == pattern_.size()) {
            say("Error: Instance of syncword found in input MCS file\n\r");
            matched_ = 0;
        }
    }

    // The count after p[0..n), where no warning can fall (see feed), taking
    // a run of one character at once: from 0, a run of c goes up through the
    // pattern's leading characters equal to c, and the next c breaks it
    // (and is not tried again), so the count goes round lead + 1 values.
    void advance(const char* p, std::size_t n) {
        std::size_t k = 0;
        while (k < n) {
            const char c = p[k];
            std::size_t run = 1;
            const std::uint64_t eight = 0x0101010101010101u * static_cast<unsigned char>(c);
            for (std::uint64_t w = 0; k + run + 8 <= n; run += 8) {
                std::memcpy(&w, p + k + run, 8);
                if (w != eight) break;
            }
            while (k + run < n && p[k + run] == c) ++run;
            k += run;
            for (; run > 0 && matched_ != 0; --run) step(c);
            if (run == 0) continue;  // the count the steps left stands
            std::size_t lead = c == pattern_[0] ? lead_ : 0;
            if (lead >= pattern_.size()) {  // the pattern is c throughout: warnings
                for (; run > 0; --run) step(c);
            } else {
                matched_ = run % (lead + 1);
            }
        }
    }

    // Whether one of the words at p, p + 4, ... within n bytes is an anchor.
    // Branch-free, so that the compiler can vectorise it.
    bool anchored(const char* p, std::size_t n) const {
        unsigned hit = 0;
        for (std::size_t t = 0; t + 4 <= n; t += 4) {
            std::uint32_t w;
            std::memcpy(&w, p + t, 4);
            hit |= static_cast<unsigned>(w == anchors_[0]) | static_cast<unsigned>(w == anchors_[1]) |
                   static_cast<unsigned>(w == anchors_[2]) | static_cast<unsigned>(w == anchors_[3]);
        }
        return hit != 0;
    }

    const std::string pattern_;
    std::size_t matched_ = 0;
    std::size_t lead_ = 0;  // the pattern's leading characters equal to its first
    bool inPattern_[256] = {};
    std::uint32_t anchors_[4] = {};
};

}  // namespace

int checkMCS(const std::string& inputMcs, const std::string& sync, const AppendAt& at, std::uint64_t bytes) {
    collectData(inputMcs, at, bytes);
    {
        PatternScan scan(swappedPattern(sync));
        TextIn in(kCheckMcs);
        const char* p = nullptr;
        while (std::size_t n = in.run(p)) scan.feed(p, n);
    }
    return std::remove(kCheckMcs);
}

}  // namespace mcsboot
