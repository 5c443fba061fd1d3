#include "merge_model.h"

#include <cstdint>
#include <string>

#include "failure.h"
#include "mcsboot/stages.h"
#include "mcsdata/stages.h"
#include "support.h"
#include "textfile.h"

namespace fuzz {

namespace {

bool at(const std::string& s, std::size_t pos, char a, char b) {
    return s.size() > pos + 1 && s[pos] == a && s[pos + 1] == b;
}

bool field(const std::string& s, std::size_t pos, std::size_t digits, std::uint64_t& v) {
    if (s.size() < pos + digits) return false;
    v = 0;
    for (std::size_t i = 0; i < digits; ++i) {
        int d = hexValue(s[pos + i]);
        if (d < 0) return false;
        v = v * 16 + static_cast<std::uint64_t>(d);
    }
    return true;
}

std::string dataRecord(std::uint64_t offset, const std::string& g) {
    unsigned bytes = static_cast<unsigned>(g.size() / 2);
    unsigned sum = bytes + static_cast<unsigned>((offset >> 8) & 0xFF) + static_cast<unsigned>(offset & 0xFF);
    for (std::size_t i = 0; i < g.size(); i += 2)
        sum += static_cast<unsigned>(16 * hexValue(g[i]) + hexValue(g[i + 1]));
    return ":" + hex2(bytes) + hex4(static_cast<unsigned>(offset)) + "00" + g + hex2((256 - sum % 256) % 256) + "\n";
}

std::string linearAddress(std::uint64_t upper) {
    unsigned u = static_cast<unsigned>(upper);
    return ":02000004" + hex4(u) + hex2((256 - (6 + (u >> 8) + (u & 0xFF)) % 256) % 256) + "\n";
}

bool allHex(const std::string& g) {
    for (char c : g)
        if (hexValue(c) < 0) return false;
    return true;
}

// The groups of the data stream, or refused when one would put a character
// that is no hex digit, or half a byte, into a record.
bool takeGroups(const std::string& stream, Tool tool, std::vector<std::string>& groups) {
    if (tool == Tool::Mcsboot) {
        for (std::size_t pos = 0; pos + 32 <= stream.size(); pos += 33) groups.push_back(stream.substr(pos, 32));
    } else {
        std::string line = stream.substr(0, stream.find('\n'));
        for (std::size_t pos = 0; pos < line.size(); pos += 32) groups.push_back(line.substr(pos, 32));
        if (!groups.empty() && groups.back().size() % 2 != 0) return false;
    }
    for (const std::string& g : groups)
        if (!allHex(g)) return false;
    return true;
}

}  // namespace

std::string MergeExpected::text() const {
    std::string t;
    for (const std::string& l : copied) t += l;
    for (const std::string& l : appended) t += l;
    return t + endRecord;
}

MergeExpected modelMerge(const std::string& mcsRaw, const std::string& streamRaw, Tool tool) {
    MergeExpected e;
    if (textRefused(mcsRaw)) {
        e.refused = true;
        return e;
    }
    std::uint64_t offset = 0, upper = 0;
    std::uint64_t base = 0;    // what the input's data record offsets count from
    std::uint64_t placed = 0;  // where a reader puts offset 0 of the appended records
    std::vector<std::pair<std::uint64_t, std::uint64_t>> data;  // input data records, [lo, hi)
    bool endFound = false;
    for (const std::string& s : splitLines(inputRead(mcsRaw))) {
        bool isData = at(s, 7, '0', '0');
        bool isExtended = !isData && (tool == Tool::Mcsboot ? at(s, 1, '0', '2') : at(s, 7, '0', '4'));
        if (!isData && !isExtended && at(s, 7, '0', '1')) {
            e.endRecord = s;
            endFound = true;
            break;
        }
        std::uint64_t v = 0, count = 0, off = 0;
        if (isData) offset += 16;
        if (isExtended) {
            if (!field(s, 9, 4, v)) e.refused = true;
            offset = 0;
            upper = v;
            placed = v << (at(s, 7, '0', '2') ? 4 : 16);
        } else if (at(s, 7, '0', '2') && field(s, 9, 4, v)) {
            placed = v << 4;
        }
        if (at(s, 7, '0', '4') && field(s, 9, 4, v)) base = v << 16;
        if (at(s, 7, '0', '2') && field(s, 9, 4, v)) base = v << 4;
        if (isData && field(s, 1, 2, count) && field(s, 3, 4, off) && count > 0)
            data.push_back({base + off, base + off + count});
        e.copied.push_back(s);
    }
    std::vector<std::string> groups;
    if (!endFound || !takeGroups(textRead(streamRaw), tool, groups)) e.refused = true;
    if (e.refused) return e;

    // The appended bytes as a reader places them: from placed until the
    // first extended linear address record of the merge, then under it.
    std::vector<std::pair<std::uint64_t, std::uint64_t>> ranges;
    bool atTop = false;
    auto cross = [&] {
        if (upper == 0xFFFF) {
            atTop = true;
            return;
        }
        offset = 0;
        ++upper;
        e.appended.push_back(linearAddress(upper));
        placed = upper << 16;
        if (!ranges.empty()) ranges.push_back({placed, placed});
    };
    for (std::size_t i = 0; i < groups.size(); ++i) {
        if (i == 0 && offset >= 0x10000) cross();
        if (atTop) {
            e.refused = true;
            return e;
        }
        if (ranges.empty()) ranges.push_back({placed + offset, placed + offset});
        e.appended.push_back(dataRecord(offset, groups[i]));
        ranges.back().second += groups[i].size() / 2;
        offset += groups[i].size() / 2;
        if (offset > 0xFFFF) cross();
    }
    for (const auto& r : data)
        for (const auto& a : ranges)
            if (r.first < a.second && a.first < r.second) e.refused = true;
    return e;
}

namespace {

const char* const kEarlier = ":00000001FF\r\nan earlier new MCS file\r\n";

// Independent of the model: the lines of the new file are the copied input
// lines, then valid appended records at contiguous addresses, then the
// input's end-of-file record.
void checkStructure(const std::string& written, const MergeExpected& e) {
    std::vector<std::string> lines = splitLines(textRead(written));
    require(lines.size() == e.copied.size() + e.appended.size() + 1, "the new MCS file has a wrong line count");
    for (std::size_t i = 0; i < e.copied.size(); ++i)
        require(lines[i] == e.copied[i], "line " + std::to_string(i + 1) + " is not the copied input line");
    require(lines.back() == e.endRecord, "the last line is not the input's end-of-file record");
    const std::uint64_t unknown = UINT64_MAX;
    std::uint64_t upper = unknown, next = unknown;  // next: offset the next data record must have
    bool shortSeen = false;
    for (std::size_t i = e.copied.size(); i + 1 < lines.size(); ++i) {
        const std::string& l = lines[i];
        require(l.size() > 1 && l.back() == '\n', "an appended record without its line end");
        const std::string rec = l.substr(0, l.size() - 1);
        require(validRecord(rec), "an appended record is no valid Intel HEX record: " + rec);
        std::uint64_t count = 0, off = 0, type = 0, v = 0;
        field(rec, 1, 2, count);
        field(rec, 3, 4, off);
        field(rec, 7, 2, type);
        if (type == 4) {
            require(count == 2 && off == 0 && field(rec, 9, 4, v), "a bad extended linear address record");
            require(upper == unknown || v == upper + 1, "an extended linear address record skips a segment");
            require(next == unknown || next == 0x10000, "a new segment before the last one was full");
            upper = v;
            next = 0;
            continue;
        }
        require(type == 0 && count >= 1 && count <= 16, "an appended record of another kind: " + rec);
        require(!shortSeen, "a shorter record that is not the last one");
        shortSeen = count < 16;
        require(next == unknown || off == next, "appended records are not contiguous");
        require(off + count <= 0x10000, "an appended record crosses a segment");
        next = off + count;
    }
}

}  // namespace

void runMergeCase(const std::string& mcs, const std::string& stream, Tool tool) {
    const std::string streamName = tool == Tool::Mcsboot ? "program_mcs_format.txt" : "program3.txt";
    freshWorkspace();
    writeFile("in.mcs", mcs);
    readAsInput("in.mcs", "in.mcs");
    writeFile(streamName, stream);
    writeFile("out.mcs", kEarlier);
    bool refused = false;
    std::string why;
    fuzz::consoleStart();
    try {
        if (tool == Tool::Mcsboot) mcsboot::populateMCS("in.mcs", "out.mcs");
        else mcsdata::populateMCS("in.mcs", streamName, "out.mcs");
    } catch (const Failure& f) {
        refused = true;
        why = f.what();
        require(!why.empty(), "a refusal without a message");
    }
    const std::string console = consoleText();
    const MergeExpected e = modelMerge(mcs, stream, tool);

    require(readFile("in.mcs") == mcs && readFile(streamName) == stream, "an input of the merge was changed");
    require(refused == e.refused, refused ? "the merge refused an input that it must take: " + why
                                          : "the merge took an input that it must refuse");
    const std::string written = readFile("out.mcs");
    if (refused) {
        require(written == kEarlier, "a refused merge changed the earlier new MCS file");
        require(console.empty(), "a refused merge printed: " + console);
    } else {
        require(written == textWrite(e.text()), "the new MCS file differs from the model");
        checkStructure(written, e);
        require(console == "Completed MCS update\r\n\r", "the completion line is missing or wrong");
    }
    requireOnly({"in.mcs", streamName, "out.mcs"}, "merge");
}

}  // namespace fuzz
