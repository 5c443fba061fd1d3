// Inputs that could only reach the PROM corrupted are refused, by the writers
// and by mcsinfo's verification alike: a memory file, user data file, sync
// word or input MCS file that readers take in different ways. A refusal is
// status 1 with one "ERROR:" line, no "Completed MCS update", no new MCS
// file (an earlier one left as it was), no working file. mcsinfo refuses the
// same memory or user data file (or sync word) with status 2 and the same
// message, and lists a faulty MCS file's defect at the line the writers name.
// The ways of writing the same bytes that stay accepted give exactly the new
// MCS file of their plain twin, and verify.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <ostream>

#include "harness.h"
#include "support/runs.h"  // snapshot

using namespace e2e;

namespace {

using Names = std::vector<std::string>;

const std::string kImage = workedImageBody() + endOfFileRecord();
const std::string kMem = crlf("@00000000\n01020304\n");
const std::string kUser = crlf("00112233\n");
const std::string kOld = crlf(":00000001FF\nthe new MCS file of an earlier run\n");

enum class Faulty { mem, user, sync, mcs };

// What a run left: its status, its last line of output, how many ERROR
// lines it printed, whether it completed, and whether the folder changed.
std::string verdict(const Result& r, bool folderChanged) {
    const std::size_t cut = r.output.rfind('\n', r.output.size() >= 2 ? r.output.size() - 2 : 0);
    std::size_t errors = 0;
    for (std::size_t p = r.output.find("ERROR"); p != std::string::npos; p = r.output.find("ERROR", p + 1)) ++errors;
    return "status " + std::to_string(r.status) +
           "\nlast line: " + (cut == std::string::npos ? r.output : r.output.substr(cut + 1)) +
           "ERROR lines: " + std::to_string(errors) +
           (r.output.find("Completed MCS update") != std::string::npos ? "\nCompleted MCS update" : "") +
           (folderChanged ? "\nthe folder changed" : "");
}

// Runs a writer twice, with no new MCS file before and with one of an earlier
// run: each time refused with exactly this message, and the folder as it was
// (no new MCS file, the earlier one untouched, no working file left).
void expectWriterRefuses(const TempDir& dir, bool boot, const Names& args, const std::string& message,
                         const std::string& what) {
    const std::string wanted = "status 1\nlast line: ERROR: " + message + "\r\nERROR lines: 1";
    for (bool earlier : {false, true}) {
        std::filesystem::remove(dir.file("new.mcs"));
        if (earlier) dir.write("new.mcs", kOld);
        const Snapshot before = snapshot(dir);
        Result r = boot ? runMcsboot(dir, args) : runMcsdata(dir, args);
        EXPECT_EQ(verdict(r, snapshot(dir) != before), wanted)
            << what << ": " << (boot ? "mcsboot" : "mcsdata") << (earlier ? ", a new.mcs there before" : "") << "\n"
            << r.output;
    }
}

// ---- refused ---------------------------------------------------------------

struct Bad {
    const char* what;
    Faulty faulty;        // boot.mem, user.txt, the sync word, in.mcs
    std::string bytes;    // its content (the sync word itself)
    std::string message;  // the writers' message, behind "ERROR: "
    // A memory or user data file: the records that the lax reading of the
    // file appended to kImage (mcsboot's; mcsdata's in swap mode, then with
    // -noswap), which mcsinfo, reading the file the same way, verified.
    std::vector<std::string> lax;
    int line;          // in.mcs: the line mcsinfo lists as a defect
    bool mcsbootOnly;  // in.mcs: a refusal of mcsboot's only
};

std::vector<Bad> bad() {
    const std::string loneCr = "a CR without LF inside the line; save the file with LF or CR LF line ends";
    const std::string noHex = "\" is no hex data; comments start with //";
    const std::string noHexData = "\" is no hex data; comment lines start with # in their first column";
    const std::string prefix = "\"0x\" prefixes are not read as such; write the digits alone";
    const std::string column = "a comment line must start with # in its first column";
    const std::string bothBases =
        "its data records are read at different addresses by different readers: it sets both a type 02 and a type "
        "04 base; convert it with one kind of address record";
    return {
        {"memory file: a hash line before the first block",
         Faulty::mem,
         crlf("# boot loader\n@00000000\n01020304\n"),
         "boot.mem line 1: \"#\" starts no comment in a memory file; comments start with //",
         {crlf(":10002000F9F1F5FD5D7B000000000000002080403C\n:10003000C0200000000000000000000000000000E0\n")},
         0,
         false},
        {"memory file: 0x prefixes",
         Faulty::mem,
         crlf("@00000000\n0x01 0x02\n"),
         "boot.mem line 2: " + prefix,
         {crlf(":10002000F9F1F5FD00000000000000C000084000EC\n:1000300000000000000000000000000000000000C0\n")},
         0,
         false},
        {"memory file: a word behind the data",
         Faulty::mem,
         crlf("@00000000\n05060708\n01020304 reset\n"),
         "boot.mem line 3: \"reset" + noHex,
         {crlf(":10002000F9F1F5FD0000000000000090A060E01074\n:100030008040C020770000000000000000000000A9\n")},
         0,
         false},
        {"memory file: a block of an odd number of digits",
         Faulty::mem,
         crlf("@00000000\n01020304\n@00001000\n0102030\n"),
         "boot.mem: block 2 (@00001000) holds an odd number of hex digits (7): the last byte is incomplete",
         {crlf(":10002000F9F1F5FD00000000000000208040C02034\n:1000300000000800000000C08040C0000000000078\n"
               ":1000400000000000000000000000000000000000B0\n")},
         0,
         false},
        {"memory file: an empty block at 00000000 before others",
         Faulty::mem,
         crlf("// boot\n@00000000\n@00001000\n01020304\n"),
         "boot.mem: block 1 (@00000000) is empty and blocks follow it: a boot loader reads an empty block at "
         "address 0 as the end of the boot image",
         {crlf(":10002000F9F1F5FD000000000000000000000800EC\n:10003000000000208040C020000000000000000000\n"
               ":1000400000000000000000000000000000000000B0\n")},
         0,
         false},
        {"memory file: lone CRs",
         Faulty::mem,
         "// boot\r@00000000\r01020304\r\n",
         "boot.mem line 1: " + loneCr,
         {crlf(":10002000F9F1F5FD000000000000000000000000F4\n")},
         0,
         false},
        {"user data: 0x prefixes",
         Faulty::user,
         crlf("0x00 0x2A\n"),
         "user.txt line 1: " + prefix,
         {crlf(":0300200000005489\n"), crlf(":0300200000002AB3\n")},
         0,
         false},
        {"user data: a word",
         Faulty::user,
         crlf("Serial 1234\n"),
         "user.txt line 1: \"Serial" + noHexData,
         {crlf(":0300200057482C12\n"), crlf(":03002000ea1234AD\n")},
         0,
         false},
        {"user data: a MAC address with its label",
         Faulty::user,
         crlf("# the board's address\nMAC: 00 0a 35 01 fe c2\n"),
         "user.txt line 2: \"MAC" + noHexData,
         {crlf(":07002000350050AC807F4366\n"), crlf(":07002000AC000a3501fec22D\n")},
         0,
         false},
        {"user data: a comment behind the data",
         Faulty::user,
         crlf("00002A7F # serial\n"),
         "user.txt line 1: " + column,
         {crlf(":05002000000054FE5732\n"), crlf(":0500200000002A7Fea48\n")},
         0,
         false},
        {"user data: an indented comment line",
         Faulty::user,
         crlf("00002A7F\n  # comment\n"),
         "user.txt line 2: " + column,
         {crlf(":05002000000054FE7316\n"), crlf(":0500200000002A7Fce64\n")},
         0,
         false},
        // The lax reading joined the two lines into one comment line.
        {"user data: a lone CR",
         Faulty::user,
         "# serial\r0000 2A7F\r\n",
         "user.txt line 1: " + loneCr,
         {"", ""},
         0,
         false},
        {"a sync word of seven digits",
         Faulty::sync,
         "9F8FAFB",
         "the SYNCWORD 9F8FAFB has an odd number of hex digits (7): every later byte would be shifted by half a "
         "byte; give 8 hex digits",
         {},
         0,
         false},
        {"MCS file: type 02 and type 04 bases both set before data",
         Faulty::mcs,
         crlf(":020000040001F9\n:020000021000EC\n") + intelRecord(0, 0, "0123456789ABCDEF") + endOfFileRecord(),
         "in.mcs line 3: " + bothBases,
         {},
         3,
         false},
        {"MCS file: an end-of-file record of count 02",
         Faulty::mcs,
         workedImageBody() + intelRecord(1, 0, "0000") + endOfFileRecord(),
         "in.mcs line 4: an end-of-file record with a byte count of 02: readers stop here, and the appended data "
         "would be lost",
         {},
         4,
         true},
    };
}

void PrintTo(const Bad& c, std::ostream* os) { *os << c.what; }

class StrictInputsRefused : public ::testing::TestWithParam<Bad> {};

TEST_P(StrictInputsRefused, ByTheWritersAndByMcsinfo) {
    const Bad& c = GetParam();
    TempDir dir;
    dir.write("boot.mem", c.faulty == Faulty::mem ? c.bytes : kMem);
    dir.write("user.txt", c.faulty == Faulty::user ? c.bytes : kUser);
    dir.write("in.mcs", c.faulty == Faulty::mcs ? c.bytes : kImage);
    // The images that the lax reading wrote from the file.
    const std::string images[] = {"lax.mcs", "lax-noswap.mcs"};
    for (std::size_t k = 0; k < c.lax.size(); ++k)
        dir.write(images[k], workedImageBody() + c.lax[k] + endOfFileRecord());

    if (c.faulty != Faulty::user) {
        Names args{"boot.mem", "in.mcs", "new.mcs"};
        if (c.faulty == Faulty::sync) args.push_back(c.bytes);
        expectWriterRefuses(dir, true, args, c.message, c.what);
    }
    if (c.faulty == Faulty::user || (c.faulty == Faulty::mcs && !c.mcsbootOnly)) {
        expectWriterRefuses(dir, false, {"user.txt", "in.mcs", "new.mcs"}, c.message, c.what);
        expectWriterRefuses(dir, false, {"user.txt", "in.mcs", "new.mcs", "-noswap"}, c.message,
                            std::string(c.what) + ", -noswap");
    }

    // mcsinfo refuses the same file, and so verifies none of those images.
    std::vector<Names> checks;
    if (c.faulty == Faulty::mem) checks = {{"--verify-boot", "boot.mem", "lax.mcs"}};
    if (c.faulty == Faulty::user)
        checks = {{"--verify-data", "user.txt", "lax.mcs"},
                  {"--verify-data", "user.txt", "--noswap", "lax-noswap.mcs"}};
    for (const Names& args : checks) {
        Result i = runMcsinfo(dir, args);
        EXPECT_EQ(i.status, 2) << c.what << ": " << args[0] << "\n" << i.output << i.err;
        EXPECT_EQ(i.err, "mcsinfo: " + c.message + "\r\n") << c.what << ": " << args[0] << "\n" << i.output;
    }
    if (c.faulty == Faulty::sync) {
        Result i = runMcsinfo(dir, {"--sync", c.bytes, "in.mcs"});
        EXPECT_EQ(i.status, 2) << c.what << "\n" << i.output << i.err;
        EXPECT_NE(i.err.find("--sync 9F8FAFB: the sync word has an odd number of hex digits (7): every later byte "
                             "would be shifted by half a byte"),
                  std::string::npos)
            << c.what << "\n"
            << i.err;
    }
    if (c.faulty == Faulty::mcs) {
        // The image itself: a defect at the line the writers name, in their
        // words when they are mcsinfo's too.
        Result i = runMcsinfo(dir, {"--json", "in.mcs"});
        EXPECT_EQ(i.status, 1) << c.what << "\n" << i.output << i.err;
        const std::string at = "{\"line\": " + std::to_string(c.line) + ", \"message\": \"";
        const std::string text = c.message.substr(c.message.find(": ") + 2);
        EXPECT_NE(i.output.find(c.mcsbootOnly ? at : at + text + "\"}"), std::string::npos) << c.what << "\n"
                                                                                            << i.output;
    }
}

INSTANTIATE_TEST_SUITE_P(StrictInputs, StrictInputsRefused, ::testing::ValuesIn(bad()),
                         [](const auto& info) { return testName(info.param.what); });

// ---- accepted: other ways of writing the same bytes ------------------------

struct Good {
    const char* what;
    Faulty kind;          // mem or user
    std::string variant;  // boot.mem or user.txt as written
    std::string twin;     // the same bytes written plainly
    std::string objcopy;  // or: an Intel HEX file that objcopy turns into the variant
    // -noswap copies the digits into the records as they are written: the
    // new MCS file is the twin's in other letter case.
    bool caseOfDigitsKept = false;
};

std::string upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// Eight bytes at 00000000 and four at 00001000.
const std::string kTwinMem = crlf("@00000000\n0102030405060708\n@00001000\n0A0B0C0D\n");
// Twelve bytes of user data.
const std::string kTwinUser = crlf("00112233AABBCCDD\n44556677\n");

std::vector<Good> good() {
    return {
        {"memory file: comments behind the data", Faulty::mem,
         crlf("@00000000\n01020304 // reset vector\n05060708 // the next word\n@00001000\n0A0B0C0D//last\n"), kTwinMem,
         ""},
        {"memory file: comment lines", Faulty::mem,
         crlf("// boot loader\n@00000000\n// reset\n01020304\n05060708\n// block 2\n@00001000\n0A0B0C0D\n// end\n"),
         kTwinMem, ""},
        {"memory file: blank lines", Faulty::mem,
         crlf("\n\n@00000000\n\n01020304\n\n05060708\n\n@00001000\n\n0A0B0C0D\n\n"), kTwinMem, ""},
        {"memory file: byte-wide words as objcopy -O verilog writes them", Faulty::mem, "", kTwinMem,
         intelRecord(0, 0, "0102030405060708") + intelRecord(0, 0x1000, "0A0B0C0D") + endOfFileRecord()},
        {"memory file: underscores between digits", Faulty::mem,
         crlf("@00000000\n0102_0304_0506_0708\n@00001000\n0A0B_0C0D\n"), kTwinMem, ""},
        {"memory file: commas, tabs and free grouping", Faulty::mem,
         crlf("@00000000\n01,02,03,04\t0506 07,08\n@00001000\n0A0B0C 0D\n"), kTwinMem, ""},
        {"memory file: lower case", Faulty::mem, crlf("@00000000\n0102030405060708\n@00001000\n0a0b0c0d\n"), kTwinMem,
         ""},
        {"memory file: comments only", Faulty::mem, crlf("// no software yet\n\n// none\n"), "", ""},
        {"user data: lower case", Faulty::user, crlf("00112233aabbccdd\n44556677\n"), kTwinUser, "", true},
        {"user data: commas", Faulty::user, crlf("00,11,22,33,AA,BB,CC,DD\n44,55,66,77\n"), kTwinUser, ""},
        {"user data: blank lines", Faulty::user, crlf("\n00112233AABBCCDD\n\n\n44556677\n\n"), kTwinUser, ""},
        {"user data: comment lines", Faulty::user,
         crlf("# serial number\n00112233AABBCCDD\n#MAC address\n44556677\n# end\n"), kTwinUser, ""},
    };
}

void PrintTo(const Good& c, std::ostream* os) { *os << c.what; }

class StrictInputsAccepted : public ::testing::TestWithParam<Good> {};

TEST_P(StrictInputsAccepted, GiveTheNewMcsFileOfTheirPlainTwinAndVerify) {
    const Good& c = GetParam();
    TempDir dir;
    dir.write("in.mcs", kImage);
    const std::string file = c.kind == Faulty::mem ? "boot.mem" : "user.txt";
    const std::string twin = c.kind == Faulty::mem ? "twin.mem" : "twin.txt";
    dir.write(twin, c.twin);
    if (c.objcopy.empty()) {
        dir.write(file, c.variant);
    } else {
        dir.write("sections.hex", c.objcopy);
        Result o = runCommand(dir.path(), "objcopy -I ihex -O verilog sections.hex boot.mem");
        ASSERT_EQ(o.status, 0) << o.output;
        ASSERT_NE(dir.read(file), c.twin) << c.what << ": objcopy wrote the plain twin itself";
    }

    std::vector<Names> modes = c.kind == Faulty::mem ? std::vector<Names>{{}} : std::vector<Names>{{}, {"-noswap"}};
    for (const Names& mode : modes) {
        const std::string run = std::string(c.what) + (mode.empty() ? "" : ", -noswap");
        Names plain{twin, "in.mcs", "twin.mcs"}, args{file, "in.mcs", "new.mcs"};
        plain.insert(plain.end(), mode.begin(), mode.end());
        args.insert(args.end(), mode.begin(), mode.end());
        Result t = c.kind == Faulty::mem ? runMcsboot(dir, plain) : runMcsdata(dir, plain);
        ASSERT_EQ(t.status, 0) << run << ": the twin\n" << t.output;
        Result r = c.kind == Faulty::mem ? runMcsboot(dir, args) : runMcsdata(dir, args);
        EXPECT_EQ(r.status, 0) << run << "\n" << r.output;
        EXPECT_NE(r.output.find("Completed MCS update"), std::string::npos) << run << "\n" << r.output;
        if (c.caseOfDigitsKept && !mode.empty()) {
            EXPECT_NE(dir.read("new.mcs"), dir.read("twin.mcs")) << run << ": the digits as written";
            EXPECT_EQ(upper(dir.read("new.mcs")), dir.read("twin.mcs")) << run;
        } else {
            EXPECT_EQ(dir.read("new.mcs"), dir.read("twin.mcs")) << run;
        }

        Names check = c.kind == Faulty::mem ? Names{"--verify-boot", file, "new.mcs"}
                                            : Names{"--verify-data", file, "new.mcs"};
        if (!mode.empty()) check.push_back("--noswap");
        Result v = runMcsinfo(dir, check);
        EXPECT_EQ(v.status, 0) << run << "\n" << v.output << v.err;
    }
}

INSTANTIATE_TEST_SUITE_P(StrictInputs, StrictInputsAccepted, ::testing::ValuesIn(good()),
                         [](const auto& info) { return testName(info.param.what); });

}  // namespace
