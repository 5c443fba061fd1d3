#include "merge_model.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "failure.h"
#include "mcsboot/stages.h"
#include "mcsboot/working_files.h"
#include "mcsdata/stages.h"
#include "mcsdata/working_files.h"
#include "support.h"
#include "text_in.h"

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
    std::uint64_t base = 0;  // offset 0 of the records that follow, as a reader sets it
    std::uint64_t end = 0;   // end of the highest input data record
    bool data = false;
    bool segment = false;     // the last type 02 record left a base other than 0
    bool linear = false;      // the last type 04 record left a base other than 0
    bool lastType02 = false;  // the latest address record is of type 02
    bool endFound = false;
    for (const std::string& s : splitLines(inputRead(mcsRaw))) {
        // A blank line is copied; any other line up to the end-of-file
        // record must be a sound record of a known type.
        const std::string body = s.back() == '\n' ? s.substr(0, s.size() - 1) : s;
        if (body.empty()) {
            e.copied.push_back(s);
            continue;
        }
        if (!validRecord(body)) {
            e.refused = true;
            return e;
        }
        bool isData = at(s, 7, '0', '0');
        if (at(s, 7, '0', '1')) {
            // Every reader ends the file here; mcsboot refuses the line of
            // count 02 that its reading took for an address record.
            if (tool == Tool::Mcsboot && at(s, 1, '0', '2')) e.refused = true;
            e.endRecord = s;
            endFound = true;
            break;
        }
        std::uint64_t v = 0, count = 0, off = 0;
        if (isData) {
            if (!field(s, 1, 2, count) || !field(s, 3, 4, off)) e.refused = true;
            // Readers that add the two bases and readers that take the
            // latest one read these bytes at different addresses: the
            // other kind's base than the latest record's is not 0.
            if (count > 0 && (lastType02 ? linear : segment)) e.refused = true;
            if (count > 0) {
                data = true;
                end = std::max(end, base + off + count);
            }
        } else if (at(s, 7, '0', '4') || at(s, 7, '0', '2')) {
            if (!field(s, 9, 4, v)) e.refused = true;
            base = at(s, 7, '0', '4') ? v << 16 : v << 4;
            lastType02 = at(s, 7, '0', '2');
            (lastType02 ? segment : linear) = v != 0;
        }
        e.copied.push_back(s);
    }
    std::vector<std::string> groups;
    if (!endFound || !takeGroups(textRead(streamRaw), tool, groups)) e.refused = true;
    if (e.refused) return e;

    // From the start address on, relative to the window of the input's last
    // address record; a new window wherever that one cannot reach the next
    // record, and at once whenever a record ends at the top of its window.
    // Where a reader that adds the type 02 and type 04 bases would read on
    // elsewhere (a type 02 base other than 0, or a type 04 base other than 0
    // under a latest type 02 record): a type 02 record of 0 and the start's
    // window before the first record.
    const std::uint64_t top = std::uint64_t{1} << 32;
    std::uint64_t address = data ? (end + 15) / 16 * 16 : base;
    std::uint64_t window = base;
    auto open = [&] {
        e.appended.push_back(linearAddress(address >> 16));
        window = address >> 16 << 16;
    };
    for (const std::string& g : groups) {
        std::uint64_t bytes = g.size() / 2;
        if (address + bytes > top) {
            e.refused = true;
            return e;
        }
        if (segment || (lastType02 && linear)) {
            e.appended.push_back(":020000020000FC\n");
            segment = linear = false;
            open();
        } else if (address < window || address - window >= 0x10000) {
            open();
        }
        e.appended.push_back(dataRecord(address - window, g));
        address += bytes;
        if (address - window == 0x10000 && address < top) open();
    }
    return e;
}

namespace {

const char* const kEarlier = ":00000001FF\r\nan earlier new MCS file\r\n";

// Independent of the model: the lines of the new file are the copied input
// lines, then valid appended records, then the input's end-of-file record;
// and, as a reader places them, the appended bytes begin at the first
// multiple of 16 at or above the end of the highest input data record (at
// the input's last base when it has no data), are contiguous, and so leave
// every input byte where it was. Both kinds of reader must agree on each
// appended byte: those that start afresh at each address record, and those
// that add the latest type 02 base to the latest type 04 base.
void checkStructure(const std::string& written, const MergeExpected& e) {
    std::vector<std::string> lines = splitLines(textRead(written));
    require(lines.size() == e.copied.size() + e.appended.size() + 1, "the new MCS file has a wrong line count");
    std::uint64_t base = 0, highest = 0;
    std::uint64_t linear = 0, segment = 0;  // the bases of the adding reader
    bool data = false;
    for (std::size_t i = 0; i < e.copied.size(); ++i) {
        const std::string& l = lines[i];
        require(l == e.copied[i], "line " + std::to_string(i + 1) + " is not the copied input line");
        std::uint64_t count = 0, off = 0, v = 0;
        if (at(l, 7, '0', '0') && field(l, 1, 2, count) && field(l, 3, 4, off) && count > 0) {
            data = true;
            highest = std::max(highest, base + off + count);
        } else if (at(l, 7, '0', '4') && field(l, 9, 4, v)) {
            base = linear = v << 16;
        } else if (at(l, 7, '0', '2') && field(l, 9, 4, v)) {
            base = segment = v << 4;
        }
    }
    require(lines.back() == e.endRecord, "the last line is not the input's end-of-file record");
    const std::uint64_t start = data ? (highest + 15) / 16 * 16 : base;
    std::uint64_t next = start;  // where the next appended byte must lie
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
            base = linear = v << 16;
            continue;
        }
        if (type == 2) {
            require(count == 2 && off == 0 && field(rec, 9, 4, v), "a bad extended segment address record");
            base = segment = v << 4;
            continue;
        }
        require(type == 0 && count >= 1 && count <= 16, "an appended record of another kind: " + rec);
        require(!shortSeen, "a shorter record that is not the last one");
        shortSeen = count < 16;
        require(base + off == next, next == start ? "the appended data do not start behind the input's data"
                                                  : "appended records are not contiguous");
        require(linear + segment + off == next,
                "a reader that adds the type 02 base places an appended record elsewhere");
        require(off + count <= 0x10000, "an appended record crosses a segment");
        require(base + off + count <= std::uint64_t{1} << 32, "an appended record passes FFFFFFFF");
        next = base + off + count;
    }
}

}  // namespace

void runMergeCase(const std::string& mcs, const std::string& stream, Tool tool) {
    const std::string streamName = tool == Tool::Mcsboot ? mcsboot::kProgramMcsFormat : mcsdata::kProgram3;
    if (loneCrIn(stream)) return;  // a working file never holds one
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
        else
            mcsdata::populateMCS("in.mcs", streamName, "out.mcs");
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
