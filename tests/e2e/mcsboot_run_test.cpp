// mcsboot as users meet it: completed runs, the new MCS file and the console
// byte for byte, read back by an independent Intel HEX reader, the appended
// bytes where they belong, and no working file left behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "harness.h"
#include "mcsboot/working_files.h"
#include "support/images.h"
#include "support/runs.h"

using namespace e2e;
namespace fs = std::filesystem;

namespace {

using Names = std::vector<std::string>;

const std::string kBody = workedImageBody();
const std::string kEnd = endOfFileRecord();
const std::string kImage = kBody + kEnd;
const std::string kCompleted = crlf("Completed MCS update\n\r");
const std::string kWarning = crlf("Error: Instance of syncword found in input MCS file\n\r");

// The memory file of one block of four bytes, 01020304, and its two
// 32-digit lines: the stream 9F8FAFBF 00000000 00000004 01020304 and the
// terminator, every byte bit-reversed.
const std::string kMem = crlf("@00000000\n01020304\n");
const std::string kLine1 = "F9F1F5FD00000000000000208040C020";
const std::string kLine2 = std::string(32, '0');
const std::string kBytes = std::string("\xF9\xF1\xF5\xFD\0\0\0\0\0\0\0\x20\x80\x40\xC0\x20", 16) +
                           std::string(16, '\0');

// Appended records: one per 32-digit line, from offset on.
std::string records(unsigned offset, const std::vector<std::string>& lines) {
    std::string s;
    for (const std::string& l : lines) {
        s += intelRecord(0, offset, l);
        offset += 16;
    }
    return s;
}

// The bytes that 32-digit lines stand for.
std::string bytesOf(const std::vector<std::string>& lines) {
    std::string bytes;
    for (const std::string& l : lines)
        for (std::size_t i = 0; i + 1 < l.size(); i += 2)
            bytes += static_cast<char>(std::stoul(l.substr(i, 2), nullptr, 16));
    return bytes;
}

// How the new MCS file is read back: the independent reader reads it
// without complaint and finds bytes at address.
struct ReadBack {
    bool check = true;  // false: the input holds lines that no reader takes
    std::uint64_t address = 0x20;
    std::string bytes = kBytes;
};

// Runs mcsboot p.mem in.mcs out.mcs in a fresh folder and checks the status,
// the console (report, warnings, completion line), that no working file
// remains and the input is untouched, and reads the new file back. Returns
// the new MCS file.
std::string run(const std::string& mem, const std::string& mcs, int warnings = 0, const ReadBack& back = {}) {
    TempDir dir;
    dir.write("p.mem", mem);
    dir.write("in.mcs", mcs);
    Result r = runMcsboot(dir, {"p.mem", "in.mcs", "out.mcs"});
    EXPECT_EQ(r.status, 0);
    std::string said = mcsbootReport("p.mem", "in.mcs", "out.mcs");
    for (int i = 0; i < warnings; ++i) said += kWarning;
    EXPECT_EQ(r.output, said + kCompleted);
    EXPECT_EQ(dir.list(), (Names{"in.mcs", "out.mcs", "p.mem"}));
    EXPECT_EQ(dir.read("in.mcs"), mcs);
    if (back.check) {
        EXPECT_EQ(independentCheck(dir.file("out.mcs")), "");
        EXPECT_EQ(bytesAt(dir.file("out.mcs"), back.address, back.bytes.size()), back.bytes);
    }
    return dir.read("out.mcs");
}

// As run, the independent reader finding bytes at address.
std::string runAndRead(const std::string& mem, const std::string& mcs, std::uint64_t address, const std::string& bytes,
                       int warnings = 0) {
    return run(mem, mcs, warnings, {true, address, bytes});
}

// The new MCS file of kMem on kImage stands in file, and the independent
// reader reads it and finds the appended bytes at 0020.
void expectWorkedResult(const TempDir& dir, const std::string& file = "out.mcs") {
    EXPECT_EQ(dir.read(file), kBody + records(0x20, {kLine1, kLine2}) + kEnd);
    EXPECT_EQ(independentCheck(dir.file(file)), "");
    EXPECT_EQ(bytesAt(dir.file(file), 0x20, 32), kBytes);
}

TEST(McsbootRun, AppendsTheBitReversedBootImageBeforeTheEndRecord) {
    TempDir dir;
    dir.write("in.mcs", kImage);
    dir.write("p.mem", "// boot code\n@00000000\n01020304\n05060708\n@00001000\nAABBCCDD EEFF\n");
    Result r = runMcsboot(dir, {"p.mem", "in.mcs", "out.mcs"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.output,
              mcsbootBanner() + crlf("Input MEM File: p.mem\nInput MCS File: in.mcs\nOutput MCS File: out.mcs\n"
                                     "SYNCWORD: 9F8FAFBF\n\nCompleted MCS update\n\r"));
    // Stream 9F8FAFBF 00000000 00000008 0102030405060708 00001000 00000006
    // AABBCCDDEEFF 0000000000000000, every byte bit-reversed, 32 digits a record.
    EXPECT_EQ(dir.read("out.mcs"), kBody + crlf(":10002000F9F1F5FD00000000000000108040C02044\n"
                                                ":10003000A060E010000008000000006055DD33BB48\n"
                                                ":1000400077FF00000000000000000000000000003A\n"
                                                ":00000001FF\n"));
    EXPECT_EQ(independentCheck(dir.file("out.mcs")), "");
    EXPECT_EQ(bytesAt(dir.file("out.mcs"), 0x20, 4), "\xF9\xF1\xF5\xFD");
    EXPECT_EQ(dir.list(), (Names{"in.mcs", "out.mcs", "p.mem"}));
}

TEST(McsbootRun, MemoryFilesGiveTheirLines) {
    const struct {
        const char* what;
        std::string mem;
        std::vector<std::string> lines;
    } cases[] = {
        {"H = 24: empty memory file", "", {"F9F1F5FD0000000000000000" + std::string(8, '0')}},
        {"H = 24: comment lines only",
         crlf("// nothing\n / here\n"),
         {"F9F1F5FD0000000000000000" + std::string(8, '0')}},
        {"H = 48: one block of four bytes", kMem, {kLine1, kLine2}},
        {"H = 48: last line without a line end", "@00000000\r\n01020304", {kLine1, kLine2}},
        {"H = 48: bare LF line ends", "@00000000\n01020304\n", {kLine1, kLine2}},
        {"H = 62: eleven bytes",
         crlf("@00000000\n0102030405060708090A0B\n"),
         {"F9F1F5FD00000000000000D08040C020", "A060E0109050D0000000000000000000"}},
        {"H = 64: twelve bytes",
         crlf("@00000000\n01020304 05060708\n090a0b0c\n"),
         {"F9F1F5FD00000000000000308040C020", "A060E0109050D0300000000000000000", std::string(32, '0')}},
        {"26 bytes: the length 0000001a",
         crlf("@00000000\n" + std::string(52, '0') + "\n"),
         {"F9F1F5FD000000000000005800000000", std::string(32, '0'), std::string(32, '0')}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(run(c.mem, kImage, 0, {true, 0x20, bytesOf(c.lines)}), kBody + records(0x20, c.lines) + kEnd)
            << c.what;
}

TEST(McsbootRun, TheAppendedBytesAreReadBackWhereTheyBelong) {
    runAndRead(kMem, kImage, 0x20, kBytes);
    // The input's own data are untouched.
    runAndRead(kMem, kImage, 0, "\x01\x23\x45\x67\x89\xAB\xCD\xEF\x01\x23\x45\x67\x89\xAB\xCD\xEF");
}

TEST(McsbootRun, TheSyncWordWarningStopsNothing) {
    const std::string zeros = std::string(32, '0');
    const struct {
        const char* what;
        std::string data;  // the input's records after an extended linear address record
        unsigned next;     // the first free offset
        int warnings;
    } cases[] = {
        {"once", intelRecord(0, 0, "00F9F1F5FD" + zeros.substr(10)), 0x10, 1},
        {"across two records",
         intelRecord(0, 0, zeros.substr(4) + "F9F1") + intelRecord(0, 0x10, "F5FD" + zeros.substr(4)), 0x20, 1},
        {"twice", intelRecord(0, 0, "F9F1F5FDF9F1F5FD" + zeros.substr(16)), 0x10, 2},
        {"at the second digit of a byte", intelRecord(0, 0, "0F9F1F5FD0" + zeros.substr(10)), 0x10, 1},
        {"seven characters", intelRecord(0, 0, "F9F1F5F0" + zeros.substr(8)), 0x10, 0},
        {"a broken start is not tried again", intelRecord(0, 0, "FF9F1F5FD0" + zeros.substr(10)), 0x10, 0},
        {"lower case", intelRecord(0, 0, "f9f1f5fd" + zeros.substr(8)), 0x10, 0},
        {"in a start linear address record", intelRecord(5, 0, "F9F1F5FD"), 0, 0},
    };
    for (const auto& c : cases) {
        std::string body = ela(0) + c.data;
        EXPECT_EQ(run(kMem, body + kEnd, c.warnings, {true, c.next, kBytes}),
                  body + records(c.next, {kLine1, kLine2}) + kEnd)
            << c.what;
    }
}

TEST(McsbootRun, TheSyncWordIsLookedForBehindTheEndOfFileRecordToo) {
    // The record behind the end does not reach the new file, but is warned
    // of. (Its first "0" ends the partial match that the F digits before it
    // leave.)
    std::string behind = intelRecord(0, 0x20, "0F9F1F5FD" + std::string(23, '0'));
    EXPECT_EQ(run(kMem, kImage + behind, 1), kBody + records(0x20, {kLine1, kLine2}) + kEnd);
}

TEST(McsbootRun, ASyncWordOfFourArgumentsIsLookedForToo) {
    TempDir dir;
    std::string body = ela(0) + intelRecord(0, 0, "0048C0FF" + std::string(24, '0'));  // 12 03 -> 48 C0
    dir.write("p.mem", kMem);
    dir.write("in.mcs", body + kEnd);
    Result r = runMcsboot(dir, {"p.mem", "in.mcs", "out.mcs", "12030000"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.output, mcsbootReport("p.mem", "in.mcs", "out.mcs", "12030000") + kCompleted)
        << "48C00000 is not in the data";
    TempDir again;
    again.write("p.mem", kMem);
    again.write("in.mcs", body + kEnd);
    r = runMcsboot(again, {"p.mem", "in.mcs", "out.mcs", "1203"});
    EXPECT_EQ(r.output, mcsbootReport("p.mem", "in.mcs", "out.mcs", "1203") + kWarning + kCompleted)
        << "a short sync word: the pattern of its complete byte pairs, 48C0";
    EXPECT_EQ(again.list(), (Names{"in.mcs", "out.mcs", "p.mem"}));
}

TEST(McsbootRun, SegmentCrossings) {
    // The input's data end at 3FFF0: the first record there, the second in
    // the next segment.
    std::string crossing = ela(3) + fill(4095);
    EXPECT_EQ(runAndRead(kMem, crossing + kEnd, 0x3FFF0, kBytes),
              crossing + intelRecord(0, 0xFFF0, kLine1) + ela(4) + intelRecord(0, 0, kLine2) + kEnd);
    // The input's data fill their segment: both records in the next one.
    std::string full = ela(3) + fill(4096);
    EXPECT_EQ(runAndRead(kMem, full + kEnd, 0x40000, kBytes), full + ela(4) + records(0, {kLine1, kLine2}) + kEnd);
    // The appended data end at the top of the segment: its successor's record follows.
    std::string twoShort = ela(3) + fill(4094);
    EXPECT_EQ(runAndRead(kMem, twoShort + kEnd, 0x3FFE0, kBytes),
              twoShort + records(0xFFE0, {kLine1, kLine2}) + ela(4) + kEnd);
    // No extended address record in the input.
    std::string low = fill(4095);
    EXPECT_EQ(runAndRead(kMem, low + kEnd, 0xFFF0, kBytes),
              low + intelRecord(0, 0xFFF0, kLine1) + ":020000040001F9\r\n" + intelRecord(0, 0, kLine2) + kEnd);
}

TEST(McsbootRun, DataThatEndExactlyAtTheTopOfTheAddressSpaceFit) {
    TempDir dir;
    std::string image = ela(0xFFFF) + fill(4095);
    dir.write("p.mem", "");
    dir.write("in.mcs", image + kEnd);
    Result r = runMcsboot(dir, {"p.mem", "in.mcs", "out.mcs"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.output, mcsbootReport("p.mem", "in.mcs", "out.mcs") + kCompleted);
    const std::string line = "F9F1F5FD0000000000000000" + std::string(8, '0');
    // No extended linear address record for a segment past FFFF.
    EXPECT_EQ(dir.read("out.mcs"), image + intelRecord(0, 0xFFF0, line) + kEnd);
    EXPECT_EQ(independentCheck(dir.file("out.mcs")), "");
    EXPECT_EQ(bytesBelowTop(dir.file("out.mcs"), 16), std::string("\xF9\xF1\xF5\xFD", 4) + std::string(12, '\0'));
    EXPECT_EQ(dir.list(), (Names{"in.mcs", "out.mcs", "p.mem"}));
}

// What the independent reader said holds nothing but warnings that data
// records are not in ascending order.
::testing::AssertionResult noComplaintButOrder(const std::string& said) {
    if (said.empty()) return ::testing::AssertionSuccess();
    std::string flat;
    for (char c : said) {
        if (c == '\n' || c == ' ') {
            if (!flat.empty() && flat.back() != ' ') flat += ' ';
        } else {
            flat += c;
        }
    }
    if (flat.rfind("srec_cat status 0: ", 0) != 0) return ::testing::AssertionFailure() << said;
    std::size_t at = 0;
    while ((at = flat.find("warning: ", at)) != std::string::npos) {
        at += 9;
        const std::string order = "data records not in strictly ascending order";
        if (flat.compare(at, order.size(), order) != 0) return ::testing::AssertionFailure() << said;
    }
    if (flat.find("error") != std::string::npos) return ::testing::AssertionFailure() << said;
    return ::testing::AssertionSuccess();
}

// Layouts whose data end where a PROM image's would; the other layouts are
// in placement_test.cpp.
TEST(McsbootRun, OtherRecordsAndSizesWhoseDataEndAsInAPromImage) {
    const struct {
        const char* what;
        std::string body;       // the input without its end-of-file record
        unsigned offset;        // of the first appended record
        std::uint64_t read;     // where a reader finds the appended bytes; 0: the reader takes no such input
        std::string head = "";  // address records in front of the appended data
    } cases[] = {
        {"records of 32, 8 and 8 bytes",
         intelRecord(0, 0, std::string(64, '1')) + intelRecord(0, 0x20, std::string(16, '2')) +
             intelRecord(0, 0x28, std::string(16, '3')),
         0x30, 0x30},
        {"a record of 8 bytes: the data start at the next multiple of 16", intelRecord(0, 0, std::string(16, '4')),
         0x10, 0x10},
        {"data records out of order",
         intelRecord(0, 0x20, std::string(32, 'A')) + intelRecord(0, 0, std::string(32, 'B')) +
             intelRecord(0, 0x10, std::string(32, 'C')),
         0x30, 0x30},
        {"an extended segment address record sets the base 10000", intelRecord(2, 0, "1000") + fill(1), 0x10, 0x10010,
         intelRecord(2, 0, "0000") + ela(1)},
        {"a start segment address record changes nothing", ela(0) + fill(2) + intelRecord(3, 0, "00001000"), 0x20,
         0x20},
        {"a start linear address record changes nothing", ela(0) + fill(2) + intelRecord(5, 0, "000000C0"), 0x20, 0x20},
        {"blank lines change nothing", fill(1) + "\r\n" + "\r\n" + fill(2).substr(45), 0x20, 0},
    };
    for (const auto& c : cases) {
        TempDir dir;
        runToCompletion(dir, mcsbootTool(kMem), c.body + kEnd, {"p.mem", "in.mcs", "out.mcs"}, c.what);
        EXPECT_EQ(dir.read("out.mcs"), c.body + c.head + records(c.offset, {kLine1, kLine2}) + kEnd) << c.what;
        if (c.read) {
            // Records out of order draw a warning on the input's lines and on
            // ours; the reader takes them all the same.
            EXPECT_TRUE(noComplaintButOrder(independentCheck(dir.file("out.mcs")))) << c.what;
            EXPECT_EQ(bytesAt(dir.file("out.mcs"), c.read, 32), kBytes) << c.what;
        }
        EXPECT_EQ(dir.list(), (Names{"in.mcs", "out.mcs", "p.mem"})) << c.what;
    }
}

TEST(McsbootRun, TheEndOfFileRecordEndsTheCopy) {
    // Records after it do not reach the new file.
    EXPECT_EQ(run(kMem, kImage + crlf("\n:10002000FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFE0\n") + kEnd),
              kBody + records(0x20, {kLine1, kLine2}) + kEnd);
    // A Ctrl-Z behind it, as older tools write, ends the file for reading.
    EXPECT_EQ(run(kMem, kImage + "\x1a"), kBody + records(0x20, {kLine1, kLine2}) + kEnd);
    // Without a line end it is written last without one.
    EXPECT_EQ(run(kMem, kBody + ":00000001FF"), kBody + records(0x20, {kLine1, kLine2}) + ":00000001FF");
}

TEST(McsbootRun, EveryLineEndOfTheNewFileIsCrLf) {
    std::string lf;
    for (char c : kBody)
        if (c != '\r') lf += c;
    EXPECT_EQ(run(kMem, lf + ":00000001FF\n"), kBody + records(0x20, {kLine1, kLine2}) + kEnd);
}

TEST(McsbootRun, LongLinesAreJudgedWhole) {
    // A comment of 3000 characters is dropped whole: its digits are no data.
    std::string comment = "//" + std::string(2998, '7');
    EXPECT_EQ(run(comment + "\r\n" + kMem, kImage), kBody + records(0x20, {kLine1, kLine2}) + kEnd);
    // A data line of 3000 characters stays whole, also where a piece of it
    // would start with "/": 1500 bytes 11, the "/" skipped.
    std::string data = std::string(1000, '1') + "/" + std::string(2000, '1');
    TempDir dir;
    dir.write("p.mem", "@00000000\r\n" + data + "\r\n");
    dir.write("in.mcs", kImage);
    Result r = runMcsboot(dir, {"p.mem", "in.mcs", "out.mcs"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.output, mcsbootReport("p.mem", "in.mcs", "out.mcs") + kCompleted);
    EXPECT_EQ(independentCheck(dir.file("out.mcs")), "");
    // 9F8FAFBF 00000000 000005dc, then 1500 bytes 11 (reversed 88).
    EXPECT_EQ(bytesAt(dir.file("out.mcs"), 0x20, 12 + 1500 + 8),
              std::string("\xF9\xF1\xF5\xFD\0\0\0\0\0\0\xA0\x3B", 12) + std::string(1500, '\x88') +
                  std::string(8, '\0'));
}

TEST(McsbootRun, AnEarlierNewMcsFileIsReplaced) {
    TempDir dir;
    dir.write("p.mem", kMem);
    dir.write("in.mcs", kImage);
    dir.write("out.mcs", ":00000001FF\r\n" + std::string(5000, 'x'));
    Result r = runMcsboot(dir, {"p.mem", "in.mcs", "out.mcs"});
    EXPECT_EQ(r.status, 0);
    expectWorkedResult(dir);
    EXPECT_EQ(dir.list(), (Names{"in.mcs", "out.mcs", "p.mem"}));
}

TEST(McsbootRun, ANewMcsFileNamedThroughASymbolicLinkReplacesItsTarget) {
    SKIP_FOR_WINDOWS_BINARIES("symbolic links");
    TempDir dir;
    dir.write("p.mem", kMem);
    dir.write("in.mcs", kImage);
    fs::create_directory(dir.file("keep"));
    dir.write("keep/boot.mcs", ":00000001FF\r\n");
    fs::create_symlink("keep/boot.mcs", dir.file("out.mcs"));
    Result r = runMcsboot(dir, {"p.mem", "in.mcs", "out.mcs"});
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(fs::is_symlink(dir.file("out.mcs")));
    expectWorkedResult(dir, "keep/boot.mcs");
    EXPECT_EQ(dir.list(), (Names{"in.mcs", "keep", "out.mcs", "p.mem"}));
    EXPECT_EQ(fs::directory_iterator(dir.file("keep"))->path().filename(), "boot.mcs");
}

TEST(McsbootRun, WorkingFilesLeftByAnEarlierRunAreReplacedAndRemoved) {
    TempDir dir;
    dir.write("p.mem", kMem);
    dir.write("in.mcs", kImage);
    // As a killed run leaves them: cut short, a block length not filled in.
    dir.write(mcsboot::kProgram, "@00000000\r\nFFFF\r\n" + std::string(3000, '5'));
    for (const char* w : {mcsboot::kCheckMcs, mcsboot::kProgram2, mcsboot::kProgramSwapped, mcsboot::kProgramMcsFormat})
        dir.write(w, "9F8FAFBF00000000        FFFF\r\n" + std::string(3000, '5'));
    Result r = runMcsboot(dir, {"p.mem", "in.mcs", "out.mcs"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.output, mcsbootReport("p.mem", "in.mcs", "out.mcs") + kCompleted);
    expectWorkedResult(dir);
    EXPECT_EQ(dir.list(), (Names{"in.mcs", "out.mcs", "p.mem"}));
}

}  // namespace

namespace {

TEST(McsbootRun, AWorkingFileNameThatIsALinkToAnotherFileLeavesThatFileAlone) {
    SKIP_FOR_WINDOWS_BINARIES("links");
    // A link left in the run folder under a working file's name, to a file
    // that the command line does not name and that holds what a run leaves
    // there: the run replaces the link, and the file it leads to keeps its
    // content. (A link to anything else is refused: working_files_test.cpp.)
    TempDir dir;
    fs::create_directory(dir.file("keep"));
    dir.write("keep/notes.txt", "@00000000\r\n0123\r\n");
    dir.write("keep/log.txt", "4567\r\n");
    dir.write("p.mem", kMem);
    dir.write("in.mcs", kImage);
    fs::create_symlink("keep/notes.txt", dir.file(mcsboot::kProgram));
    fs::create_hard_link(dir.file("keep/log.txt"), dir.file(mcsboot::kProgramSwapped));
    Result r = runMcsboot(dir, {"p.mem", "in.mcs", "out.mcs"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.output, mcsbootReport("p.mem", "in.mcs", "out.mcs") + kCompleted);
    expectWorkedResult(dir);
    EXPECT_EQ(dir.read("keep/notes.txt"), "@00000000\r\n0123\r\n");
    EXPECT_EQ(dir.read("keep/log.txt"), "4567\r\n");
    EXPECT_EQ(dir.list(), (Names{"in.mcs", "keep", "out.mcs", "p.mem"}));
}

}  // namespace
