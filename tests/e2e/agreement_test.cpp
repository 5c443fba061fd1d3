// The writers and mcsinfo read every input alike. What mcsboot and mcsdata
// append, mcsinfo finds at the same addresses (the summary's ranges, the
// boot image at its sync word, verification holds); what they refuse,
// mcsinfo refuses (status 2, the same message) or lists as a defect of the
// image (status 1) for the same reason.
#include <gtest/gtest.h>

#include <ostream>
#include <regex>

#include "harness.h"
#include "support/images.h"  // hex8
#include "support/runs.h"

using namespace e2e;

namespace {

using Names = std::vector<std::string>;

const std::string kBom = "\xEF\xBB\xBF";
// The memory file and the user data file of every case: one block of eight
// bytes, five bytes of user data (appended as they stand, -noswap).
const std::string kMem = crlf("@00000000\n01020304 05060708\n");
const std::string kUser = crlf("0011223344\n");
const std::string kUserHex = "0011223344";
// An input image whose data end at 0020, with its end-of-file record.
const std::string kImage = workedImageBody() + endOfFileRecord();

// The array that key holds in mcsinfo's JSON object, brackets included ("" if
// the key is missing); brackets inside strings do not count.
std::string jsonArray(const std::string& json, const std::string& key) {
    std::size_t at = json.find("\"" + key + "\": [");
    if (at == std::string::npos) return "";
    at = json.find('[', at);
    int depth = 0;
    bool inString = false;
    for (std::size_t i = at; i < json.size(); ++i) {
        char c = json[i];
        if (inString) {
            if (c == '\\') ++i;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[') {
            ++depth;
        } else if (c == ']' && --depth == 0) {
            return json.substr(at, i - at + 1);
        }
    }
    return "";
}

// The number that key holds in the JSON object, -1 if none.
long long jsonNumber(const std::string& json, const std::string& key) {
    std::smatch m;
    if (!std::regex_search(json, m, std::regex("\"" + key + "\": (\\d+)"))) return -1;
    return std::stoll(m[1]);
}

// One defect as mcsinfo's JSON lists it.
std::string defect(int line, const std::string& message) {
    return "{\"line\": " + std::to_string(line) + ", \"message\": \"" + message + "\"}";
}

// ---- what the writers append -----------------------------------------------

struct Accepted {
    const char* what;
    std::string mem, user, mcs;  // boot.mem, user.txt, in.mcs
    std::string command;         // if not "": the command that writes in.mcs
    unsigned long long at;       // where both writers append (the byte behind the input's data)
    std::string inputDefects;    // mcsinfo --json on in.mcs: its defects
    std::string outputDefects;   // and on the new MCS files (the writers copy the input's records)
};

// Bytes 11 22 33 from address 0 to 100FF in records of 255 bytes, as srec_cat
// writes them: one of them runs past the 64 KiB boundary, under a type 04 base.
const char* kSrec255 =
    "srec_cat -generate 0 0x10100 -repeat-data 0x11 0x22 0x33 -o in.mcs -Intel -Output_Block_Size 255";

std::vector<Accepted> accepted() {
    const std::string data =
        ":100000000123456789ABCDEF0123456789ABCDEF70\n:10001000FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF0\n";
    const std::string count04 = defect(1, "a type 04 record with count 04 where it has 02");
    return {
        // A comment line first, as editors that write the mark leave it.
        {"a UTF-8 byte-order mark in the memory file", kBom + crlf("// boot loader\n") + kMem, kUser, kImage, "", 0x20,
         "[]", "[]"},
        {"a UTF-8 byte-order mark in the user data file", kMem, kBom + crlf("# serial\n") + kUser, kImage, "", 0x20,
         "[]", "[]"},
        {"a UTF-8 byte-order mark in the MCS file", kMem, kUser, kBom + kImage, "", 0x20,
         "[" + defect(0, "a UTF-8 byte-order mark before line 1: mcsboot and mcsdata skip it, other readers may not") +
             "]",
         "[]"},
        {"an address record of count 04 (:0400000400010000F7)", kMem, kUser,
         crlf(":0400000400010000F7\n" + data + ":00000001FF\n"), "", 0x10020, "[" + count04 + "]", "[" + count04 + "]"},
        {"255-byte records, one across 64 KiB under a type 04 base", kMem, kUser, "", kSrec255, 0x10100, "[]", "[]"},
        {"mixed line ends (CR LF and LF)", kMem, kUser,
         ":020000040000FA\n" + crlf(data.substr(0, 44)) + data.substr(44) + ":00000001FF\r\n", "", 0x20, "[]", "[]"},
        {"lower-case records", kMem, kUser,
         crlf(":020000040000fa\n:100000000123456789abcdef0123456789abcdef70\n"
              ":10001000fffffffffffffffffffffffffffffffff0\n:00000001ff\n"),
         "", 0x20, "[]", "[]"},
        {"records after the end-of-file record", kMem, kUser,
         kImage + intelRecord(0, 0x20, std::string(32, 'A')) + endOfFileRecord(), "", 0x20,
         "[" + defect(5, "data after the end-of-file record") + "]", "[]"},
        // Readers that add the type 02 and type 04 bases and readers that
        // take the latest one read these alike (objcopy converted images
        // with type 04 records to these).
        {"type 02 records, as objcopy writes an image below 1 MiB", kMem, kUser,
         crlf(data + ":020000021000EC\n" + data + ":00000001FF\n"), "", 0x10020, "[]", "[]"},
        {"a type 02 record of 0 before type 04 records, as objcopy writes them", kMem, kUser,
         crlf(":020000021000EC\n" + data + ":020000020000FC\n:020000040100F9\n" + data + ":00000001FF\n"), "",
         0x1000020, "[]", "[]"},
    };
}

// The data ranges of mcsinfo's JSON, as start-end (end exclusive).
std::vector<std::pair<long long, long long>> ranges(const std::string& json) {
    std::vector<std::pair<long long, long long>> out;
    const std::string list = jsonArray(json, "ranges");
    std::regex re("\\{\"start\": (\\d+), \"end\": (\\d+)\\}");
    for (auto it = std::sregex_iterator(list.begin(), list.end(), re); it != std::sregex_iterator(); ++it)
        out.emplace_back(std::stoll((*it)[1]), std::stoll((*it)[2]));
    return out;
}

// mcsinfo --json on the new MCS file finds the appended bytes [at, end)
// where the writer put them: the last range ends with them.
void expectRangeEndsAt(const TempDir& dir, const std::string& file, const Accepted& c, unsigned long long end) {
    Result j = runMcsinfo(dir, {"--json", file});
    EXPECT_EQ(j.status, c.outputDefects == "[]" ? 0 : 1) << c.what << ": " << file << "\n" << j.output << j.err;
    auto r = ranges(j.output);
    ASSERT_FALSE(r.empty()) << c.what << ": " << file << "\n" << j.output;
    EXPECT_LE(r.back().first, static_cast<long long>(c.at)) << c.what << ": " << file << "\n" << j.output;
    EXPECT_EQ(r.back().second, static_cast<long long>(end)) << c.what << ": " << file << "\n" << j.output;
    EXPECT_EQ(jsonNumber(j.output, "highest"), static_cast<long long>(end - 1)) << c.what << ": " << file;
    EXPECT_EQ(jsonArray(j.output, "defects"), c.outputDefects) << c.what << ": " << file;
}

void expectAppendedAlike(const Accepted& c) {
    TempDir dir;
    dir.write("boot.mem", c.mem);
    dir.write("user.txt", c.user);
    if (!c.command.empty()) {
        Result s = runCommand(dir.path(), c.command);
        ASSERT_EQ(s.status, 0) << c.what << ": " << s.output;
    } else {
        dir.write("in.mcs", c.mcs);
    }
    const bool sound = c.outputDefects == "[]";

    // mcsinfo reads the input as the writers do: its data end where they append.
    Result in = runMcsinfo(dir, {"--json", "in.mcs"});
    EXPECT_EQ(in.status, c.inputDefects == "[]" ? 0 : 1) << c.what << "\n" << in.output << in.err;
    EXPECT_EQ(jsonNumber(in.output, "highest"), static_cast<long long>(c.at - 1)) << c.what << "\n" << in.output;
    EXPECT_EQ(jsonArray(in.output, "defects"), c.inputDefects) << c.what << "\n" << in.output;

    // mcsdata appends the five bytes at c.at, and mcsinfo finds them there.
    Result d = runMcsdata(dir, {"user.txt", "in.mcs", "data.mcs", "-noswap"});
    ASSERT_EQ(d.status, 0) << c.what << "\n" << d.output;
    EXPECT_NE(d.output.find("Completed MCS update"), std::string::npos) << c.what;
    EXPECT_NE(dir.read("data.mcs").find(intelRecord(0, c.at & 0xFFFF, kUserHex)), std::string::npos)
        << c.what << "\n"
        << dir.read("data.mcs").substr(0, 2000);
    Result v = runMcsinfo(dir, {"--verify-data", "user.txt", "--noswap", "data.mcs"});
    EXPECT_EQ(v.status, sound ? 0 : 1) << c.what << "\n" << v.output << v.err;
    const std::string holds = "the user data of user.txt (as they stand) stand at " + hex8(c.at) + "-" +
                              hex8(c.at + 4) + ", 5 bytes, at the end of the data\r\n";
    EXPECT_EQ(v.output.substr(0, holds.size()), holds) << c.what << "\n" << v.output << v.err;
    expectRangeEndsAt(dir, "data.mcs", c, c.at + 5);

    // mcsboot puts the sync word at c.at, and mcsinfo decodes the image there.
    Result b = runMcsboot(dir, {"boot.mem", "in.mcs", "boot.mcs"});
    ASSERT_EQ(b.status, 0) << c.what << "\n" << b.output;
    EXPECT_NE(b.output.find("Completed MCS update"), std::string::npos) << c.what;
    Result vb = runMcsinfo(dir, {"--verify-boot", "boot.mem", "boot.mcs"});
    EXPECT_EQ(vb.status, sound ? 0 : 1) << c.what << "\n" << vb.output << vb.err;
    // Sync word, one block of 8 bytes behind its header, the terminator: 28
    // bytes, filled up to 32.
    const std::string stands = "the boot image of boot.mem stands at " + hex8(c.at) + "-" + hex8(c.at + 31) +
                               ", 32 bytes, the last 4 of them padding behind the terminator: 1 block, 8 bytes of "
                               "data\r\n";
    EXPECT_EQ(vb.output.substr(0, stands.size()), stands) << c.what << "\n" << vb.output << vb.err;
    Result jb = runMcsinfo(dir, {"--json", "boot.mcs"});
    EXPECT_EQ(jsonArray(jb.output, "sync_instances"), "[" + std::to_string(c.at) + "]") << c.what << "\n" << jb.output;
    EXPECT_NE(jb.output.find("\"sync_address\": " + std::to_string(c.at) + ", \"complete\": true"), std::string::npos)
        << c.what << "\n"
        << jb.output;
    expectRangeEndsAt(dir, "boot.mcs", c, c.at + 32);
}

void PrintTo(const Accepted& c, std::ostream* os) { *os << c.what; }

class WhatTheWritersAppend : public ::testing::TestWithParam<Accepted> {};

TEST_P(WhatTheWritersAppend, McsinfoFindsWhereTheyPutIt) { expectAppendedAlike(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Agreement, WhatTheWritersAppend, ::testing::ValuesIn(accepted()),
                         [](const auto& info) { return testName(info.param.what); });

TEST(Agreement, TheSrecCatImageHasARecordAcrossTheBoundary) {
    // The case above stands on this: srec_cat writes a data record that runs
    // from below 10000 to above it.
    TempDir dir;
    ASSERT_EQ(runCommand(dir.path(), kSrec255).status, 0);
    const std::string image = dir.read("in.mcs");
    bool across = false;
    for (std::size_t p = 0; p < image.size();) {
        std::size_t e = image.find('\n', p);
        const std::string line = image.substr(p, e - p);
        p = e == std::string::npos ? image.size() : e + 1;
        if (line.size() > 9 && line.substr(7, 2) == "00" &&
            std::stoul(line.substr(3, 4), nullptr, 16) + std::stoul(line.substr(1, 2), nullptr, 16) > 0x10000)
            across = true;
    }
    EXPECT_TRUE(across) << image.substr(0, 400);
}

// ---- what the writers refuse -----------------------------------------------

enum class Faulty { mem, user, mcs };

struct Refused {
    const char* what;
    Faulty faulty;        // the file at fault: boot.mem (mcsboot), user.txt (mcsdata), in.mcs (both)
    std::string bytes;    // its content; the other two are the plain ones
    std::string message;  // the writers' message, behind "ERROR: "
    // mcsinfo lists these defects of the image (status 1); none: it refuses
    // the file with the writers' message (status 2).
    std::vector<std::string> defects;
    std::string reason;  // what the writers' message and mcsinfo's words share
    std::string ranges;  // if not "": mcsinfo's data ranges, read only as far and placed as the writers do
};

// Why the writers refuse a Ctrl-Z in line with text behind it.
std::string ctrlZ(int line, const std::string& behind) {
    return "a Ctrl-Z at line " + std::to_string(line) + " ends the file for DOS tools, and " + behind +
           "; remove the Ctrl-Z, or what follows it";
}

std::vector<Refused> refused() {
    const std::string asText = "; save it as ASCII or UTF-8 text";
    const std::string body = workedImageBody();
    const std::string loneCr = "a CR without LF inside the line; save the file with LF or CR LF line ends";
    std::vector<Refused> cases = {
        {"a UTF-16 memory file", Faulty::mem, utf16le(kMem), "boot.mem is UTF-16 text" + asText, {}, "", ""},
        {"a UTF-16 MCS file", Faulty::mcs, utf16le(kImage), "in.mcs is UTF-16 text" + asText, {}, "", ""},
        {"NUL bytes in the user data file",
         Faulty::user,
         crlf("00112233\n") + std::string("44\0\n", 4),
         "user.txt holds NUL bytes, as UTF-16 text or a binary file does" + asText,
         {},
         "",
         ""},
        {"NUL bytes in the MCS file",
         Faulty::mcs,
         body + std::string("\0", 1) + endOfFileRecord(),
         "in.mcs holds NUL bytes, as UTF-16 text or a binary file does" + asText,
         {},
         "",
         ""},
        {"an MCS file with CR line ends only",
         Faulty::mcs,
         ":020000040000FA\r:100000000123456789ABCDEF0123456789ABCDEF70\r:00000001FF\r",
         "in.mcs has lines that end in CR alone, without LF; save it with LF or CR LF line ends",
         {},
         "",
         ""},
        {"a Ctrl-Z inside a line of the MCS file",
         Faulty::mcs,
         crlf(":020000040000FA\nnote\x1A here\n:100000000123456789ABCDEF0123456789ABCDEF70\n:00000001FF\n"),
         "in.mcs: " + ctrlZ(2, "2 more lines follow it"),
         {defect(2, ctrlZ(2, "2 more lines follow it")), defect(0, "no end-of-file record")},
         ctrlZ(2, "2 more lines follow it"),
         "[]"},
        // mcsinfo once listed a Ctrl-Z that starts a line as the end of the
        // file alone, and one behind a record's characters as a Ctrl-Z that
        // ends it: not what the writers refuse the file for.
        {"a Ctrl-Z at the start of a line of the MCS file, a record behind it",
         Faulty::mcs,
         body + "\x1A" + endOfFileRecord(),
         "in.mcs: " + ctrlZ(4, "text follows it on that line"),
         {defect(4, ctrlZ(4, "text follows it on that line")), defect(0, "no end-of-file record")},
         ctrlZ(4, "text follows it on that line"),
         "[{\"start\": 0, \"end\": 32}]"},
        {"a Ctrl-Z behind a record of the MCS file, lines behind it",
         Faulty::mcs,
         body + ":00000001FF\x1A\r\n\r\n" + endOfFileRecord() + "\r\n",
         "in.mcs: " + ctrlZ(4, "2 more lines follow it"),
         {defect(4, ctrlZ(4, "2 more lines follow it"))},
         ctrlZ(4, "2 more lines follow it"),
         "[{\"start\": 0, \"end\": 32}]"},
        {"a lone CR between records of the MCS file",
         Faulty::mcs,
         crlf(":020000040000FA\n") + ":100000000123456789ABCDEF0123456789ABCDEF70\r" + endOfFileRecord(),
         "in.mcs line 2: " + loneCr,
         {defect(2, loneCr)},
         loneCr,
         ""},
    };
    // Records that no reader takes, behind the body: refused by both
    // writers with the line and the reason that mcsinfo lists.
    const std::string redo = "; readers refuse such a line: write the input MCS file again with the tool that made it";
    const std::string sound = ":10002000000102030405060708090A0B0C0D0E0F58";
    const struct {
        const char* what;
        std::string line;
        std::string reason;
    } damaged[] = {
        {"a wrong checksum in the MCS file", sound.substr(0, 41) + "69", "checksum 69 where the record calls for 58"},
        {"an odd number of digits in the MCS file", sound + "0",
         "no record: 44 characters, an odd number of hex digits, where the count field (10) calls for 43"},
        {"a record cut short in the MCS file", sound.substr(0, 30),
         "no record: 30 characters, an odd number of hex digits, where the count field (10) calls for 43"},
        {"a character that is no hex digit in the MCS file", sound.substr(0, 20) + "O" + sound.substr(21),
         "no record: a character that is no hex digit in column 21"},
        {"an unknown record type in the MCS file", ":020000060000F8", "unknown record type 06"},
        {"a line that is no record in the MCS file", "@00000000", "no record: the line does not begin with \":\""},
        // The writers once named the 999 characters that they read of such a
        // line at once, mcsinfo the whole line.
        {"a line longer than a record in the MCS file", ":" + std::string(1500, 'A'),
         "no record: 1501 characters, more than a record has"},
    };
    // Lines that are no record whatever their type field says: mcsinfo once
    // set a base from such a line, or ended the file at it, and placed the
    // record behind it where no writer reads it (at 10020, or nowhere).
    const std::string next = crlf(sound + "\n");
    const struct {
        const char* what;
        std::string line;
        std::string reason;
    } mistyped[] = {
        {"a type 04 line longer than its count in the MCS file", ":0200000400010000F7",
         "no record: 19 characters where the count field (02) calls for 15"},
        {"a type 01 line longer than its count in the MCS file", ":0000000100FF",
         "no record: 13 characters where the count field (00) calls for 11"},
    };
    for (const auto& d : mistyped)
        cases.push_back({d.what,
                         Faulty::mcs,
                         body + crlf(d.line + "\n") + next + endOfFileRecord(),
                         "in.mcs line 4: " + d.reason + redo,
                         {defect(4, d.reason)},
                         d.reason,
                         "[{\"start\": 0, \"end\": 48}]"});
    for (const auto& d : damaged) {
        // In JSON, as mcsinfo lists it.
        const std::string listed = std::regex_replace(d.reason, std::regex("\""), "\\\"");
        cases.push_back({d.what,
                         Faulty::mcs,
                         body + crlf(d.line + "\n") + endOfFileRecord(),
                         "in.mcs line 4: " + d.reason + redo,
                         {defect(4, listed)},
                         d.reason.substr(0, 20),
                         ""});
    }
    return cases;
}

// The writer refuses the run: status 1, its message on the last line, no
// new MCS file.
// The writer refuses the run: status 1, its message on the last line, and
// the folder as it was (an earlier new MCS file untouched, no working file
// left). mcsdata in both modes.
void expectWriterRefuses(const TempDir& dir, const Names& args, const Refused& c) {
    const Snapshot before = snapshot(dir);
    Result r = args[0] == "boot.mem" ? runMcsboot(dir, args) : runMcsdata(dir, args);
    const std::string tool = c.what + std::string(": ") + (args[0] == "boot.mem" ? "mcsboot" : "mcsdata");
    EXPECT_EQ(r.status, 1) << tool << "\n" << r.output;
    EXPECT_TRUE(endsWith(r.output, "ERROR: " + c.message + "\r\n")) << tool << "\n" << r.output;
    EXPECT_EQ(r.output.find("Completed MCS update"), std::string::npos) << tool;
    SCOPED_TRACE(tool);
    expectUnchanged(before, snapshot(dir));
}

void expectRefusedAlike(const Refused& c) {
    TempDir dir;
    dir.write("boot.mem", c.faulty == Faulty::mem ? c.bytes : kMem);
    dir.write("user.txt", c.faulty == Faulty::user ? c.bytes : kUser);
    dir.write("in.mcs", c.faulty == Faulty::mcs ? c.bytes : kImage);
    dir.write("new.mcs", kImage);  // an earlier new MCS file
    if (c.faulty != Faulty::user) expectWriterRefuses(dir, {"boot.mem", "in.mcs", "new.mcs"}, c);
    if (c.faulty != Faulty::mem) expectWriterRefuses(dir, {"user.txt", "in.mcs", "new.mcs", "-noswap"}, c);
    if (c.faulty == Faulty::mcs) expectWriterRefuses(dir, {"user.txt", "in.mcs", "new.mcs"}, c);

    // mcsinfo, given the same file where it reads one of its kind.
    Names args = c.faulty == Faulty::mem    ? Names{"--verify-boot", "boot.mem", "in.mcs"}
                 : c.faulty == Faulty::user ? Names{"--verify-data", "user.txt", "--noswap", "in.mcs"}
                                            : Names{"--json", "in.mcs"};
    Result i = runMcsinfo(dir, args);
    if (c.defects.empty()) {
        EXPECT_EQ(i.status, 2) << c.what << "\n" << i.output << i.err;
        EXPECT_EQ(i.err, "mcsinfo: " + c.message + "\r\n") << c.what;
        return;
    }
    EXPECT_EQ(i.status, 1) << c.what << "\n" << i.output << i.err;
    const std::string listed = jsonArray(i.output, "defects");
    for (const std::string& d : c.defects) EXPECT_NE(listed.find(d), std::string::npos) << c.what << "\n" << i.output;
    // The shared reason: in the writers' message and in a defect of mcsinfo.
    if (!c.reason.empty()) {
        EXPECT_NE(c.message.find(c.reason), std::string::npos) << c.what;
        EXPECT_NE(listed.find("\"message\": \"" + c.reason), std::string::npos) << c.what << "\n" << i.output;
    }
    if (!c.ranges.empty()) {
        EXPECT_EQ(jsonArray(i.output, "ranges"), c.ranges) << c.what << "\n" << i.output;
    }
}

void PrintTo(const Refused& c, std::ostream* os) { *os << c.what; }

class WhatTheWritersRefuse : public ::testing::TestWithParam<Refused> {};

TEST_P(WhatTheWritersRefuse, McsinfoRefusesOrListsForTheSameReason) { expectRefusedAlike(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Agreement, WhatTheWritersRefuse, ::testing::ValuesIn(refused()),
                         [](const auto& info) { return testName(info.param.what); });

}  // namespace
