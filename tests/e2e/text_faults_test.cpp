// Faults of the text of an input, read by one set of rules in all three
// tools: the writers refuse the file with its line (status 1, nothing
// written, no working file left), and mcsinfo lists the same reason as a
// defect of the image or refuses it with the same message (status 2).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "harness.h"

using namespace e2e;

namespace {

using Names = std::vector<std::string>;

const std::string kMem = crlf("@00000000\n01020304\n");
const std::string kUser = crlf("# serial\n0000 2A7F\n");
// With kData and kEof this forms the plain image: a type 04 record setting the upper address half
// to 0000, sixteen data bytes at address 0, and the end-of-file record. The byte-order mark test
// has mcsdata accept exactly these three.
const std::string kSeg = intelRecord(4, 0, "0000");
const std::string kData = intelRecord(0, 0, "0123456789ABCDEF0123456789ABCDEF");
const std::string kEof = intelRecord(1, 0, "");
const std::string kLoneCr = "a CR without LF inside the line; save the file with LF or CR LF line ends";

// Lines of text that no reader takes for records.
std::string junk(int lines) {
    std::string s;
    // Each line takes 42 bytes with its CR LF, so junk(3000) puts 126000 bytes between the
    // end-of-file record and a fault behind it.
    for (int i = 0; i < lines; ++i) s += std::string(40, 'x') + "\r\n";
    return s;
}

// The writers' runs on the files of dir: every one that reads the file named.
std::vector<std::pair<std::string, Names>> writerRuns(const std::string& file) {
    std::vector<std::pair<std::string, Names>> runs;
    // mcsboot alone reads boot.mem and mcsdata alone reads d.txt, which gives one run and two;
    // in.mcs passes both conditions and gives three.
    if (file != "d.txt") runs.push_back({"mcsboot", {"boot.mem", "in.mcs", "out.mcs"}});
    if (file != "boot.mem") {
        runs.push_back({"mcsdata", {"d.txt", "in.mcs", "out.mcs"}});
        runs.push_back({"mcsdata -noswap", {"d.txt", "in.mcs", "out.mcs", "-noswap"}});
    }
    return runs;
}

void expectWritersRefuse(const std::string& file, const std::string& bytes, const std::string& message,
                         const char* what) {
    for (const auto& run : writerRuns(file)) {
        TempDir dir;
        dir.write("boot.mem", kMem);
        dir.write("d.txt", kUser);
        dir.write("in.mcs", kSeg + kData + kEof);
        // Replaces one of the three files just written, so that the run meets a single faulty
        // input.
        dir.write(file, bytes);
        // Taken once the faulty file is in place: out.mcs does not exist yet, so a new out.mcs or
        // a leftover working file would change the list.
        const Names before = dir.list();
        // The label also picks the tool: any text other than exactly "mcsboot" runs mcsdata.
        Result r = run.first == "mcsboot" ? runMcsboot(dir, run.second) : runMcsdata(dir, run.second);
        EXPECT_EQ(r.status, 1) << what << ", " << run.first << "\n" << r.output;
        EXPECT_TRUE(endsWith(r.output, "ERROR: " + message + "\r\n")) << what << ", " << run.first << ": " << r.output;
        EXPECT_EQ(r.output.find("Completed"), std::string::npos) << what << ", " << run.first;
        EXPECT_EQ(dir.list(), before) << what << ", " << run.first << ": nothing written, nothing left";
        EXPECT_EQ(dir.read(file), bytes) << what;
    }
}

TEST(TextFaults, ALoneCrInAnyInputIsRefusedWithItsLine) {
    const struct {
        const char* what;
        std::string file, bytes;
        std::uint64_t line;
    } cases[] = {
        {"a memory file's comment and block run together", "boot.mem", "// boot\r@00000000\r01020304\r\n", 1},
        {"a lone CR in a later line of a memory file", "boot.mem", crlf("// boot\n@00000000\n0102\r0304\n"), 3},
        {"a user data file's comment and data run together", "d.txt", "# serial\r0000 2A7F\r\n", 1},
        {"a lone CR in a later line of a user data file", "d.txt", crlf("# serial\n0000\n\r2A7F\n"), 3},
        {"records joined by lone CRs", "in.mcs", kSeg + noLineEnd(kData) + "\r" + kEof, 2},
        {"a lone CR behind the data of an MCS file", "in.mcs", kSeg + kData + kData + "\r" + kEof, 4},
        {"a lone CR far behind the end-of-file record", "in.mcs", kSeg + kEof + junk(3000) + "a\rb\r\n", 3003},
    };
    for (const auto& c : cases) {
        expectWritersRefuse(c.file, c.bytes, c.file + " line " + std::to_string(c.line) + ": " + kLoneCr, c.what);
        // Only an image is given to mcsinfo here; there a lone CR is a listed defect with status
        // 1, not a refusal.
        if (c.file != "in.mcs") continue;
        TempDir dir;
        dir.write("in.mcs", c.bytes);
        Result r = runMcsinfo(dir, {"in.mcs"});
        EXPECT_EQ(r.status, 1) << c.what << "\n" << r.output << r.err;
        EXPECT_NE(r.output.find("  line " + std::to_string(c.line) + ": " + kLoneCr), std::string::npos)
            << c.what << "\n"
            << r.output;
    }
}

TEST(TextFaults, ACtrlZInsideALineWithLinesBehindItIsRefusedAndListed) {
    // The writers refuse what stands behind it; mcsinfo lists the line, for
    // the same reason.
    const std::string image = kSeg + kData + "note\x1A here\r\n" + kData + kEof;
    const std::string reason =
        "a Ctrl-Z at line 3 ends the file for DOS tools, and 2 more lines follow it; remove the Ctrl-Z, or what "
        "follows it";
    expectWritersRefuse("in.mcs", image, "in.mcs: " + reason, "a Ctrl-Z inside a line");
    TempDir dir;
    dir.write("in.mcs", image);
    Result r = runMcsinfo(dir, {"in.mcs"});
    EXPECT_EQ(r.status, 1) << r.output << r.err;
    EXPECT_NE(r.output.find("Records: 2 in 3 lines"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("  line 3: " + reason + "\r\n"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("  no end-of-file record\r\n"), std::string::npos) << r.output;
}

TEST(TextFaults, AByteOrderMarkIsSkippedByEveryToolAndListedByMcsinfo) {
    const std::string image = "\xEF\xBB\xBF" + kSeg + kData + kEof;
    TempDir dir;
    dir.write("in.mcs", image);
    dir.write("plain.mcs", kSeg + kData + kEof);
    dir.write("d.txt", kUser);
    // Both runs must succeed before their new files can be compared; equal files show that the
    // mark is not carried into the output.
    ASSERT_EQ(runMcsdata(dir, {"d.txt", "in.mcs", "out.mcs"}).status, 0);
    ASSERT_EQ(runMcsdata(dir, {"d.txt", "plain.mcs", "plain_out.mcs"}).status, 0);
    EXPECT_EQ(dir.read("out.mcs"), dir.read("plain_out.mcs"));
    Result r = runMcsinfo(dir, {"in.mcs"});
    // One defect is enough for status 1, although mcsdata took the same file with status 0.
    EXPECT_EQ(r.status, 1) << r.output << r.err;
    EXPECT_NE(r.output.find("Records: 3 in 3 lines"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("Defects: 1\r\n  a UTF-8 byte-order mark before line 1: mcsboot and mcsdata skip it, "
                            "other readers may not\r\n"),
              std::string::npos)
        << r.output;
}

TEST(TextFaults, AnImageThatIsNoTextIsRefusedByEveryToolWithOneMessage) {
    const std::string asText = "; save it as ASCII or UTF-8 text";
    const struct {
        const char* what;
        std::string bytes, message;
    } cases[] = {
        {"UTF-16", "\xFF\xFE:\0" + std::string("0\0", 2), "in.mcs is UTF-16 text" + asText},
        {"UTF-16 big-endian", utf16be(kSeg + kEof), "in.mcs is UTF-16 text" + asText},
        {"NUL bytes", kSeg + std::string("\0", 1) + kEof,
         "in.mcs holds NUL bytes, as UTF-16 text or a binary file does" + asText},
        {"CR-only line ends", noLineEnd(kSeg) + "\r" + noLineEnd(kEof) + "\r",
         "in.mcs has lines that end in CR alone, without LF; save it with LF or CR LF line ends"},
    };
    for (const auto& c : cases) {
        expectWritersRefuse("in.mcs", c.bytes, c.message, c.what);
        TempDir dir;
        dir.write("in.mcs", c.bytes);
        Result r = runMcsinfo(dir, {"in.mcs"});
        EXPECT_EQ(r.status, 2) << c.what << "\n" << r.output;
        EXPECT_EQ(r.output, "") << c.what;
        EXPECT_EQ(r.err, "mcsinfo: " + c.message + "\r\n") << c.what;
    }
}

}  // namespace
