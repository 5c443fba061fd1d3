// The image reader and boot image decoder of mcsinfo on any input: the part
// before "~~~~" is the image (or, with a second part, the sync word, and the
// second part the image). The report is checked against a plain model of
// where a reader puts the bytes: ranges, data bytes and every instance of
// the bit-reversed sync word; every boot image's blocks lie in the data.
// The writers take every report; the map and the page stay bounded and sound.
// An image that the writers refuse as their input has a defect in the report.
// Read in blocks on worker threads, cut at an offset the input chooses, the
// image gives the same report as read on one thread.
#include <algorithm>
#include <cstdint>
#include <map>
#include <string>

#include "appended/sync_word.h"
#include "failure.h"
#include "mcsinfo/map/html_page.h"
#include "mcsinfo/map/svg_map.h"
#include "mcsinfo/read/image_reader.h"
#include "mcsinfo/report/json.h"
#include "mcsinfo/report/text_report.h"
#include "merge_model.h"
#include "support.h"

using namespace fuzz;

namespace {

// Placed bytes, a later record's over an earlier one's.
using Bytes = std::map<std::uint64_t, std::uint8_t>;

// blanks: the numbers of the blank lines before the end-of-file record.
Bytes model(const std::string& input, std::vector<std::uint64_t>& blanks) {
    Bytes placed;
    std::uint64_t base = 0, number = 0;
    std::size_t pos = 0;
    // The text as the writers read it: up to a Ctrl-Z, behind a byte-order
    // mark, without a CR as the last byte; a line with a lone CR is no record.
    std::string raw = input.substr(0, input.find('\x1A'));
    if (raw.compare(0, 3, "\xEF\xBB\xBF") == 0) raw.erase(0, 3);
    if (!raw.empty() && raw.back() == '\r') raw.pop_back();
    while (pos < raw.size()) {
        std::size_t nl = raw.find('\n', pos);
        std::string line = raw.substr(pos, nl == std::string::npos ? std::string::npos : nl - pos);
        pos = nl == std::string::npos ? raw.size() : nl + 1;
        if (nl != std::string::npos && !line.empty() && line.back() == '\r') line.pop_back();
        ++number;
        if (line.empty()) blanks.push_back(number);
        if (line.find('\r') != std::string::npos) continue;
        if (line.size() < 11 || line.size() > 521 || line[0] != ':') continue;
        bool hex = true;
        for (std::size_t i = 1; i < line.size(); ++i) hex = hex && hexValue(line[i]) >= 0;
        if (!hex) continue;
        auto byte = [&](std::size_t k) {
            return static_cast<unsigned>(hexValue(line[1 + 2 * k]) * 16 + hexValue(line[2 + 2 * k]));
        };
        unsigned count = byte(0), offset = byte(1) * 256 + byte(2), type = byte(3);
        // As the writers read a record: a type 01 record of any count ends
        // the file, a type 02 or 04 record sets the base by its digits 9-12
        // whatever its count. A line whose length disagrees with its count
        // is no record, whatever its type.
        if (line.size() != 11 + 2 * count) continue;
        if (type == 1) break;
        if ((type == 2 || type == 4) && line.size() >= 13)
            base = std::uint64_t{byte(4) * 256 + byte(5)} << (type == 4 ? 16 : 4);
        if (type == 0)
            for (unsigned i = 0; i < count; ++i) placed[base + offset + i] = static_cast<std::uint8_t>(byte(4 + i));
    }
    return placed;
}

std::uint8_t reversed(std::uint8_t b) {
    std::uint8_t r = 0;
    for (int i = 0; i < 8; ++i)
        if (b & (1u << i)) r = static_cast<std::uint8_t>(r | (0x80u >> i));
    return r;
}

// The map and the page of any report: bounded, elements balanced, and no
// character that XML forbids (the file name and notes are escaped).
void checkDocuments(const mcsinfo::Report& r) {
    for (const std::string& doc : {mcsinfo::svgMap(r), mcsinfo::htmlPage(r)}) {
        require(doc.size() < 1000000, "a document of 1 MB or more");
        std::size_t open = 0, close = 0;
        for (std::size_t at = doc.find("<g"); at != std::string::npos; at = doc.find("<g", at + 2))
            open += doc[at + 2] == ' ' || doc[at + 2] == '>';
        for (std::size_t at = doc.find("</g>"); at != std::string::npos; at = doc.find("</g>", at + 4)) ++close;
        require(open == close, "unbalanced groups in a document");
        for (unsigned char c : doc) require(c >= 0x20 || c == '\n', "a control character in a document");
    }
}

bool isSync(const std::string& s) {
    if (s.empty() || s.size() % 2 || s.size() > 32) return false;
    for (char c : s)
        if (hexValue(c) < 0) return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string first, second;
    splitInput(data, size, first, second);
    const bool ownSync = second.size() + 4 + first.size() == size && isSync(first);
    mcsinfo::Options o;
    if (ownSync) o.sync = first;
    const std::string image = expandRepeats(ownSync ? second : first, 1 << 19);

    freshWorkspace();
    writeFile("in.mcs", image);
    mcsinfo::Report r, cut;
    const std::size_t block = 1 + size % 97;
    try {
        r = mcsinfo::readImage("in.mcs", o, 0, 0);
        cut = mcsinfo::readImage("in.mcs", o, 2, block);
    } catch (const Failure& f) {
        if (!startRefused(image)) broken(std::string("the image reader failed: ") + f.what());
        requireOnly({"in.mcs"}, "image reader");
        return 0;
    }
    require(!startRefused(image), "an image that is no text was read");
    require(mcsinfo::textReport(r) == mcsinfo::textReport(cut) && mcsinfo::jsonReport(r) == mcsinfo::jsonReport(cut),
            "the report of blocks of " + std::to_string(block) + " bytes on worker threads differs");
    // An image that either writer refuses as its input MCS file is one in
    // which mcsinfo finds a defect.
    if (modelMerge(image, "", Tool::Mcsboot).refused || modelMerge(image, "", Tool::Mcsdata).refused)
        require(!r.defects.empty(), "mcsinfo lists no defect in an image that the writers refuse");

    std::vector<std::uint64_t> blanks;
    const Bytes placed = model(image, blanks);
    // Blank lines, which every reader passes over, are counted and listed
    // by number, and none is a defect.
    require(r.blankLines == blanks.size() && r.blankListed.size() <= blanks.size() &&
                std::equal(r.blankListed.begin(), r.blankListed.end(), blanks.begin()),
            "blank lines: " + std::to_string(r.blankLines) + ", model " + std::to_string(blanks.size()));
    for (const mcsinfo::Defect& d : r.defects)
        require(!std::binary_search(blanks.begin(), blanks.end(), d.line),
                "a defect at blank line " + std::to_string(d.line) + ": " + d.message);
    std::vector<mcsinfo::Range> ranges;
    for (const auto& [a, b] : placed) {
        (void)b;
        if (!ranges.empty() && ranges.back().end == a) ++ranges.back().end;
        else
            ranges.push_back({a, a + 1});
    }
    require(ranges.size() == r.ranges.size(),
            "ranges: " + std::to_string(r.ranges.size()) + ", model " + std::to_string(ranges.size()));
    for (std::size_t i = 0; i < ranges.size(); ++i)
        require(ranges[i].start == r.ranges[i].start && ranges[i].end == r.ranges[i].end, "range " + std::to_string(i));
    require(r.dataBytes == placed.size(), "data bytes");
    require(r.highest == (placed.empty() ? 0 : placed.rbegin()->first), "highest address");

    // Every instance of the sync word as it stands in the PROM, in runs of data.
    std::vector<std::uint8_t> pattern;
    for (std::uint8_t b : appended::syncBytes(o.sync)) pattern.push_back(reversed(b));
    std::vector<std::uint64_t> instances;
    for (auto it = placed.begin(); it != placed.end(); ++it) {
        auto jt = it;
        std::size_t k = 0;
        while (k < pattern.size() && jt != placed.end() && jt->first == it->first + k && jt->second == pattern[k]) {
            ++k;
            ++jt;
        }
        if (k == pattern.size()) instances.push_back(it->first);
    }
    if (instances.size() > mcsinfo::kMaxListed) {
        require(r.syncInstances.size() == mcsinfo::kMaxListed &&
                    r.syncInstancesNotListed == instances.size() - mcsinfo::kMaxListed,
                "instances past the list");
        instances.resize(mcsinfo::kMaxListed);
    }
    require(instances == r.syncInstances, "sync word instances: " + std::to_string(r.syncInstances.size()) +
                                              ", model " + std::to_string(instances.size()));
    require(r.bootImages.size() == r.syncInstances.size(), "one boot image a listed instance");
    for (const mcsinfo::BootImage& b : r.bootImages) {
        std::uint64_t at = b.syncAddress + pattern.size();
        for (const mcsinfo::Block& k : b.blocks) {
            require(k.start == at + 8, "a block's data right behind its header");
            // A complete image holds every block (an image broken off may
            // lack the last one's data): its first and last byte stand.
            if (b.complete && k.length > 0)
                require(placed.count(k.start) && placed.count(k.start + k.length - 1),
                        "a block the image does not hold");
            at = k.start + k.length;
        }
        if (b.complete) {
            require(b.terminator == at && b.end == at + 8, "the terminator behind the last block");
            for (std::uint64_t x = at; x < at + 8; ++x)
                require(placed.count(x) && placed.at(x) == 0, "terminator bytes");
        }
    }
    (void)mcsinfo::textReport(r);
    (void)mcsinfo::jsonReport(r);
    checkDocuments(r);
    requireOnly({"in.mcs"}, "image reader");
    return 0;
}
