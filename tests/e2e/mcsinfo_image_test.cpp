// mcsinfo end to end on images written by hand: each defect with its line
// and status 1, the summary and JSON byte for byte, and the command line.
#include <gtest/gtest.h>

#include "harness.h"

using namespace e2e;

namespace {

using Names = std::vector<std::string>;

// Shared records for the images below: each is ":" plus 8 header digits (count, offset, type), 32
// data digits and 2 checksum digits, 43 characters, then CR LF. The substr calls in the tests rely
// on this layout: the data start at index 9 and the checksum at index 41. kRec0 fills addresses 0
// to F and kRec1 10 to 1F, so together they make one unbroken range of 32 bytes.
const std::string kRec0 = intelRecord(0, 0, "00112233445566778899AABBCCDDEEFF");
const std::string kRec1 = intelRecord(0, 0x10, "00112233445566778899AABBCCDDEEFF");
const std::string kEnd = endOfFileRecord();

// Each image carries one fault, and the text expected for it follows from the record arithmetic. A
// record of count n has 11 + 2n characters, so count 10 hex calls for 43. For kRec1 the header
// sums to 20 hex and the data to F8 in the low byte, together 18, whose two's complement is the E8
// of the checksum case. Columns are counted from 1, so the character at index 12 stands in column
// 13.
TEST(McsinfoImage, EachDefectIsReportedWithItsLine) {
    // Several rows turn on where a record ends. Offset FFF8 plus 16 bytes reaches 10008, past the
    // 64 KiB segment. A PROM of 24 bytes ends before address 18 hex, in the middle of kRec1, so
    // that address is named rather than the record's start. The record at 18 that repeats two
    // bytes of kRec1 is reported once, at its first repeated address.
    const struct {
        std::string image;
        Names extra;
        std::string defect;  // the line of the report
    } cases[] = {
        {kRec0 + "X" + kRec1.substr(1) + kEnd, {}, "line 2: no record: the line does not begin with \":\""},
        {kRec0 + kRec1.substr(0, 12) + "G" + kRec1.substr(13) + kEnd,
         {},
         "line 2: no record: a character that is no hex digit in column 13"},
        {kRec0 + crlf(":1000100000112233445566778899AABBCCDDEE8B\n") + kEnd,
         {},
         "line 2: no record: 41 characters where the count field (10) calls for 43"},
        {kRec0 + crlf(":0400\n") + kEnd, {}, "line 2: no record: 5 characters, fewer than a record has"},
        {kRec0 + crlf(":10001000" + std::string(600, '0') + "\n") + kEnd,
         {},
         "line 2: no record: 609 characters, more than a record has"},
        {kRec0 + kRec1.substr(0, 41) + "00\r\n" + kEnd, {}, "line 2: checksum 00 where the record calls for E8"},
        {kRec0 + intelRecord(6, 0, "00") + kEnd, {}, "line 2: unknown record type 06"},
        {kRec0 + intelRecord(4, 0, "00000000") + kEnd, {}, "line 2: a type 04 record with count 04 where it has 02"},
        {kRec0 + kEnd + kRec1, {}, "line 3: data after the end-of-file record"},
        {kRec0 + kRec1, {}, "no end-of-file record"},
        {kRec0 + kRec1 + intelRecord(0, 0x18, "0011") + kEnd, {}, "line 3: the record writes address 00000018 again"},
        {kRec0 + intelRecord(2, 0, "1000") + intelRecord(0, 0xFFF8, "00112233445566778899AABBCCDDEEFF") + kEnd,
         {},
         "line 3: the record runs past the end of its 64 KiB segment (offset FFF8, 16 bytes)"},
        {kRec0 + kRec1 + kEnd, {"--prom-size", "24"}, "line 2: data past the PROM size (24 bytes): at 00000018"},
    };
    for (const auto& c : cases) {
        TempDir dir;
        dir.write("in.mcs", c.image);
        Names args = c.extra;
        args.push_back("in.mcs");
        Result r = runMcsinfo(dir, args);
        EXPECT_EQ(r.status, 1) << c.defect << "\n" << r.output;
        // The match runs from the count to the line end after the message, so the defect must be
        // the only one counted and its text must stop where expected. A line that cannot be read
        // as a record must therefore not raise a second defect, such as a wrong checksum.
        EXPECT_NE(r.output.find(crlf("Defects: 1\n  " + c.defect + "\n")), std::string::npos) << c.defect << "\n"
                                                                                              << r.output;
    }
}

// Blank lines are no defect (every reader passes over them, and the writers
// copy them): a note with their lines, status 0.
TEST(McsinfoImage, BlankLinesAreANoteNotADefect) {
    const struct {
        std::string image;
        std::string note;
    } cases[] = {
        {kRec0 + "\r\n" + kRec1 + kEnd, "Note: 1 blank line (line 2)"},
        {"\r\n" + kRec0 + "\n\r\n" + kRec1 + kEnd, "Note: 3 blank lines (lines 1, 3, 4)"},
    };
    for (const auto& c : cases) {
        TempDir dir;
        dir.write("in.mcs", c.image);
        Result r = runMcsinfo(dir, {"in.mcs"});
        EXPECT_EQ(r.status, 0) << r.output;
        EXPECT_NE(r.output.find(crlf("Defects: none\n" + c.note +
                                     ": every reader passes over them; mcsboot and mcsdata copy them as they stand\n")),
                  std::string::npos)
            << r.output;
    }
}

TEST(McsinfoImage, TheSummaryOfASoundImage) {
    TempDir dir;
    // The address records move the same data around. Segment 1000 is shifted left by 4 bits, which
    // puts the second kRec0 at 10000. The last two address records set the segment back to 0 and
    // the upper half to 0002, so kRec1 with offset 10 lands at 20010.
    dir.write("in.mcs", intelRecord(4, 0, "0000") + kRec0 + intelRecord(2, 0, "1000") + kRec0 +
                            intelRecord(2, 0, "0000") + intelRecord(4, 0, "0002") + kRec1 + kEnd);
    Result r = runMcsinfo(dir, {"in.mcs", "--prom-size=1M"});
    EXPECT_EQ(r.status, 0);
    // Ranges are printed with their last address included, so the gap from 10 to FFFF is 65520
    // bytes. The percentage counts the bytes up to and including the last one: 20020 hex is
    // 131104, and of 1048576 that is 12.5 %.
    EXPECT_EQ(r.output,
              crlf("File: in.mcs\n"
                   "Records: 8 in 8 lines, line ends CR LF\n"
                   "Data: 48 bytes in 3 ranges\n"
                   "  data     00000000-0000000F, 16 bytes\n"
                   "  gap      00000010-0000FFFF, 65520 bytes\n"
                   "  data     00010000-0001000F, 16 bytes\n"
                   "  gap      00010010-0002000F, 65536 bytes\n"
                   "  data     00020010-0002001F, 16 bytes\n"
                   "Highest address: 0002001F\n"
                   "PROM size: 1048576 bytes (8 Mbit); last data byte at 0002001F (12.5 % of the way into the PROM), "
                   "the data fit\n"
                   "Sync word 9F8FAFBF (in the PROM F9F1F5FD): 0 instances\n"
                   "Defects: none\n"));
    EXPECT_EQ(r.err, "");
}

// The kind of line end is only reported. Mixed ends, or none at all, still give status 0.
TEST(McsinfoImage, LineEndsAreToldApart) {
    // kRec0.substr(9, 34) takes the 32 data digits and the checksum but leaves out the CR LF, so
    // these rows can end the same record with LF alone.
    const struct {
        std::string image;
        const char* said;
    } cases[] = {
        {kRec0 + kEnd, "line ends CR LF"},
        {":10000000" + kRec0.substr(9, 34) + "\n:00000001FF\n", "line ends LF"},
        {":10000000" + kRec0.substr(9, 34) + "\n" + kEnd, "line ends mixed"},
        {":00000001FF", "line ends none"},
    };
    for (const auto& c : cases) {
        TempDir dir;
        dir.write("in.mcs", c.image);
        Result r = runMcsinfo(dir, {"in.mcs"});
        EXPECT_EQ(r.status, 0) << c.said << r.output;
        EXPECT_NE(r.output.find(c.said), std::string::npos) << c.said << r.output;
    }
}

TEST(McsinfoImage, TheJsonSummary) {
    TempDir dir;
    // The third record writes 00 over the 00 that kRec1 already put at address 10. It is a defect
    // although the value is the same, and the byte is counted once, so data_bytes stays at 32.
    dir.write("in.mcs", kRec0 + kRec1 + intelRecord(0, 0x10, "00") + kEnd);
    Result r = runMcsinfo(dir, {"--json", "in.mcs"});
    EXPECT_EQ(r.status, 1);
    // In the JSON "end" is exclusive, unlike the last address in the text summary: a range from 0
    // to 32 goes with a highest address of 31. Addresses are plain decimal numbers here, while the
    // defect message keeps its hex form.
    EXPECT_EQ(r.output,
              crlf("{\"file\": \"in.mcs\", \"records\": 4, \"line_ends\": \"CR LF\", "
                   "\"data_bytes\": 32, \"ranges\": [{\"start\": 0, \"end\": 32}], \"highest\": 31, "
                   "\"defects\": [{\"line\": 3, \"message\": \"the record writes address 00000010 again\"}], "
                   "\"sync_word\": \"9F8FAFBF\", \"sync_instances\": [], \"boot_images\": [], \"search_from\": 0, "
                   "\"boots\": null, \"warnings\": 0}\n"));
}

// A summary that cannot reach standard output is trouble, not a defect of
// the image: status 2 and a message, as for the map and the page.
TEST(McsinfoImage, ASummaryThatCannotReachStandardOutputIsTroubleThatSaysSo) {
    SKIP_FOR_WINDOWS_BINARIES("/dev/full is a Linux device");
    TempDir dir;
    dir.write("in.mcs", kRec0 + kEnd);
    // The text summary, the JSON and the help text each have to notice the failed write.
    for (const char* args : {"in.mcs", "--json in.mcs", "--help"}) {
        // Writing to /dev/full fails with "No space left on device". Standard output is redirected
        // inside the braces, so what is compared below can only have come by way of standard
        // error.
        Result r = runCommand(dir.path(), std::string("{ '" MCSINFO_BIN "' ") + args + " > /dev/full; }");
        EXPECT_EQ(r.status, 2) << args;
        EXPECT_EQ(r.output, "mcsinfo: cannot write standard output: No space left on device\r\n") << args;
    }
}

TEST(McsinfoImage, TheJsonOfAnyFileNameReadsBack) {
    SKIP_FOR_WINDOWS_BINARIES("a file name with a quote cannot be made on Windows");
    TempDir dir;
    // The file name on disk is a "b"\c.mcs, with two quotes and a backslash, the characters that
    // JSON requires to be escaped in a string.
    dir.write("a \"b\"\\c.mcs", kRec0 + kEnd);
    Result r = runMcsinfo(dir, {"--json", "a \"b\"\\c.mcs"});
    EXPECT_EQ(r.status, 0);
    // rfind with position 0 can match only at the start, so this tests a prefix without searching
    // the rest of the output.
    EXPECT_EQ(r.output.rfind("{\"file\": \"a \\\"b\\\"\\\\c.mcs\", ", 0), 0u) << r.output;
    // An independent reader takes it as JSON.
    dir.write("out.json", r.output);
    Result py = runCommand(dir.path(),
                           "python3 -c 'import json,sys; d=json.load(open(sys.argv[1])); "
                           "print(d[\"file\"], d[\"ranges\"][0][\"end\"])' out.json");
    EXPECT_EQ(py.output, "a \"b\"\\c.mcs 16\n");
}

TEST(McsinfoImage, TheCommandLine) {
    TempDir dir;
    dir.write("in.mcs", kRec0 + kEnd);
    // Options before or after the image, with "=" or as two arguments.
    Result a = runMcsinfo(dir, {"--sync", "A1B2C3D4", "in.mcs", "--prom-size", "0x10"});
    // The same options as above in the other order and spelling: 16 for 0x10, and the sync word in
    // lower case.
    Result b = runMcsinfo(dir, {"in.mcs", "--prom-size=16", "--sync=a1b2c3d4"});
    EXPECT_EQ(a.status, 0);
    // The form in the PROM has the bits of each byte reversed while the bytes keep their order: A1
    // becomes 85, B2 becomes 4D, C3 stays C3 and D4 becomes 2B.
    EXPECT_NE(a.output.find("Sync word A1B2C3D4 (in the PROM 854DC32B)"), std::string::npos) << a.output;
    // Everything before the sync word line has to agree, and that includes the PROM size line, so
    // 0x10 and 16 must be read as the same size.
    EXPECT_EQ(a.output.substr(0, a.output.find("Sync word")), b.output.substr(0, b.output.find("Sync word")));
    // A PROM size in bits, as flash parts are sold, is given back in both.
    for (const char* bits : {"128Mbit", "128Mb", "0x80Mbit"}) {
        Result m = runMcsinfo(dir, {"in.mcs", "--prom-size", bits});
        EXPECT_EQ(m.status, 0) << bits;
        // 128 Mbit is 128 * 1048576 / 8 = 16777216 bytes. Sixteen bytes of data are so small a
        // share that the report gives a bound in place of a rounded 0.0 %.
        EXPECT_NE(m.output.find("PROM size: 16777216 bytes (128 Mbit); last data byte at 0000000F (< 0.1 % of the "
                                "way into the PROM), the data fit\r\n"),
                  std::string::npos)
            << bits << "\n"
            << m.output;
    }
    // An image with only the end record has no last data byte, so the PROM line needs a wording of
    // its own. 1 Kbit is 1024 / 8 = 128 bytes.
    dir.write("empty.mcs", kEnd);
    EXPECT_NE(runMcsinfo(dir, {"empty.mcs", "--prom-size=1Kbit"})
                  .output.find("\r\nPROM size: 128 bytes (1 Kbit); no data, all of it free\r\n"),
              std::string::npos);

    Result help = runMcsinfo(dir, {"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.output.substr(0, 8), "Usage:\r\n");
    EXPECT_NE(help.output.find("--verify-data USERDATA"), std::string::npos);
    Result v = runMcsinfo(dir, {"--version"});
    EXPECT_EQ(v.status, 0);
    EXPECT_EQ(v.output, std::string("mcsinfo ") + MCS_PROJECT_VERSION + "\r\n");

    // said is only the beginning of the message, so a row can stop before text that varies, such
    // as the system's reason after "cannot open". The search address is read as hex without a
    // prefix, so 100000000 is one past FFFFFFFF. The --extract-boot row names the image by another
    // path, which must still be recognised as the same file.
    const struct {
        Names args;
        const char* said;
    } usage[] = {
        {{}, "mcsinfo: no image named"},
        {{"in.mcs", "--bogus"}, "mcsinfo: unknown option --bogus"},
        {{"in.mcs", "--sync"}, "mcsinfo: --sync needs a value"},
        {{"in.mcs", "--sync=12G4"}, "mcsinfo: --sync 12G4: the sync word holds a character that is no hex digit"},
        {{"in.mcs", "--sync=123"},
         "mcsinfo: --sync 123: the sync word has an odd number of hex digits (3): every later byte would be shifted "
         "by half a byte"},
        {{"in.mcs", "--prom-size=12Q"}, "mcsinfo: --prom-size 12Q: not a size"},
        // Read as bytes by some and as bits by others: neither.
        {{"in.mcs", "--prom-size=16MB"},
         "mcsinfo: --prom-size 16MB: not a size (bytes: decimal or 0x hex, with a K, M or G suffix or none; bits: "
         "with Kbit, Mbit, Gbit, Kb, Mb or Gb) (mcsinfo --help)\r\n"},
        {{"in.mcs", "--json=1"}, "mcsinfo: --json takes no value"},
        {{"in.mcs", "other.mcs"}, "mcsinfo: two images named"},
        {{"in.mcs", "--noswap"}, "mcsinfo: --noswap goes with --verify-data"},
        {{"in.mcs", "-noswap"}, "mcsinfo: --noswap goes with --verify-data"},
        {{"in.mcs", "-debug"}, "mcsinfo: unknown option -debug"},
        {{"in.mcs", "--search-from", "1G"}, "mcsinfo: --search-from 1G: not an address (hex: 00400000, 400000 or "},
        {{"in.mcs", "--search-from=100000000"}, "mcsinfo: --search-from 100000000: past FFFFFFFF"},
        {{"missing.mcs"}, "mcsinfo: cannot open missing.mcs: "},
        {{"in.mcs", "--verify-boot", "missing.mem"}, "mcsinfo: cannot open missing.mem: "},
        {{"in.mcs", "--extract-boot", "./in.mcs"}, "mcsinfo: --extract-boot ./in.mcs would replace the image in.mcs"},
    };
    // One line on standard error; a fault of the command line ends with where
    // help is, a file that cannot be read does not.
    for (const auto& u : usage) {
        Result r = runMcsinfo(dir, u.args);
        EXPECT_EQ(r.status, 2) << u.said;
        EXPECT_EQ(r.output, "") << u.said;
        EXPECT_EQ(r.err.rfind(u.said, 0), 0u) << u.said << "\n" << r.err;
        // The first CR LF must also be the last two characters, which proves that the message is a
        // single line.
        EXPECT_EQ(r.err.find("\r\n"), r.err.size() - 2) << r.err;
        const bool aFile = r.err.find(": cannot open ") != std::string::npos ||
                           r.err.find(" would replace the image ") != std::string::npos;
        const std::string hint = " (mcsinfo --help)\r\n";
        // The size is compared first because the subtraction would wrap around for a message
        // shorter than the hint, and compare throws when its position lies past the end.
        EXPECT_EQ(r.err.size() > hint.size() && r.err.compare(r.err.size() - hint.size(), hint.size(), hint) == 0,
                  !aFile)
            << r.err;
    }
    // None of the refused command lines may have changed the image, above all the one that asked
    // to extract over it.
    EXPECT_EQ(dir.read("in.mcs"), kRec0 + kEnd);
}

// The writers spell it -noswap, so a build script that checks what mcsdata
// wrote passes mcsinfo the same word.
TEST(McsinfoImage, VerifyDataTakesTheWritersSpellingOfNoswap) {
    TempDir dir;
    dir.write("in.mcs", kRec0 + kEnd);
    // The two bytes are chosen so that bit reversal shows: 01 80 becomes 80 01. Bytes that read
    // the same reversed, such as 18, would be found with or without the option and prove nothing.
    dir.write("user.txt", crlf("01 80\n"));
    ASSERT_EQ(runMcsdata(dir, {"user.txt", "in.mcs", "out.mcs", "-noswap"}).status, 0);
    Result writers = runMcsinfo(dir, {"--verify-data", "user.txt", "-noswap", "out.mcs"});
    Result own = runMcsinfo(dir, {"--verify-data", "user.txt", "--noswap", "out.mcs"});
    EXPECT_EQ(writers.status, 0) << writers.err;
    // kRec0 ends at 0F, so the two bytes that mcsdata appended stand at 10 and 11.
    EXPECT_EQ(writers.output,
              crlf("the user data of user.txt (as they stand) stand at 00000010-00000011, 2 bytes, at the end of the "
                   "data\n"));
    EXPECT_EQ(writers.output, own.output);
    // Without it the bytes are looked for bit-reversed, and are not there.
    EXPECT_EQ(runMcsinfo(dir, {"--verify-data", "user.txt", "out.mcs"}).status, 1);
}

// A missing sync word is a finding about the image and gives status 1, apart from the status 2 of
// a bad command line or an unreadable file. The message goes to standard output.
TEST(McsinfoImage, NothingToExtractOrVerifyIsStatusOne) {
    TempDir dir;
    dir.write("in.mcs", kRec0 + kEnd);
    dir.write("boot.mem", "@00000000\r\n01020304\r\n");
    Result x = runMcsinfo(dir, {"--extract-boot", "out.mem", "in.mcs"});
    EXPECT_EQ(x.status, 1);
    EXPECT_EQ(x.output,
              crlf("no instance of the sync word 9F8FAFBF at or after 00000000 in in.mcs: nothing written\n"));
    // The output file must not even be created empty, or a later build step could take it for a
    // result.
    EXPECT_FALSE(dir.exists("out.mem"));
    Result v = runMcsinfo(dir, {"--verify-boot", "boot.mem", "in.mcs"});
    EXPECT_EQ(v.status, 1);
    EXPECT_EQ(v.output, crlf("the boot image of boot.mem stands nowhere: no instance of the sync word 9F8FAFBF in "
                             "the data\n"));
}

}  // namespace

namespace {

// Found by fuzz_mcsinfo: the search that reads records out of address order
// again took a type 01 record of another count than 0 for the end of the
// data, which the first pass does not, and missed the instance behind it.
// As for the writers, whose reading ends there: the sync word behind it is
// not read.
TEST(McsinfoImage, ARecordOfType01WithAnotherCountEndsTheReading) {
    TempDir dir;
    dir.write("in.mcs", kRec0 + intelRecord(0, 0x20, "00112233445566778899AABBCCDDEEFF") + intelRecord(1, 0, "00") +
                            intelRecord(0, 0x10, "0011F9F1F5FD66778899AABBCCDDEEFF") + kEnd);
    Result r = runMcsinfo(dir, {"in.mcs"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.output.find(crlf("): 0 instances\n")), std::string::npos) << r.output;
    EXPECT_NE(r.output.find(crlf("Defects: 2\n  line 3: a type 01 record with count 01 where it has 00\n"
                                 "  line 4: data after the end-of-file record\n")),
              std::string::npos)
        << r.output;
}

}  // namespace

namespace {

// An image of many read blocks (about 2.9 MiB of text), read from the file
// and from a pipe: the same report, defects on their lines to the end.
TEST(McsinfoImage, ALargeImageFromAFileAndFromAPipe) {
    SKIP_FOR_WINDOWS_BINARIES("/dev/stdin");
    TempDir dir;
    std::string image;
    std::uint64_t lines = 0;
    const char* digits = "0123456789ABCDEF";
    // Sixteen segments of 4096 records of 16 bytes fill 1 MiB without a gap. Each segment opens
    // with a type 04 record for its upper address, and lines counts those records too, so it can
    // be used as a line number below.
    for (unsigned seg = 0; seg < 16; ++seg) {
        image += intelRecord(4, 0, std::string("000") + digits[seg]);
        ++lines;
        for (unsigned i = 0; i < 4096; ++i) {
            image += intelRecord(0, i * 16, std::string(32, digits[(seg + i) % 16]));
            ++lines;
        }
    }
    // A bad checksum on the last line but one, an empty line before the end record.
    const std::size_t last = image.size() - 2 * kRec0.size() + 42;
    // The position is that of the second checksum digit, index 42, in the record before the last.
    // It holds because the last two lines are both as long as kRec0. Writing 1 over a 0, and 0
    // over anything else, always changes the digit.
    image[last] = image[last] == '0' ? '1' : '0';
    image += "\r\n" + kEnd;
    dir.write("in.mcs", image);
    Result file = runMcsinfo(dir, {"in.mcs"});
    EXPECT_EQ(file.status, 1);
    // The first line names the input and so differs between file and pipe. rest starts at the
    // newline that ends it, which is why the comparison at the end skips one character.
    const std::string rest = file.output.substr(file.output.find('\n'));
    // The end record adds one record, and together with the blank line it adds two lines. The
    // blank line is therefore line lines + 1, and the damaged record is line lines - 1.
    EXPECT_NE(rest.find(crlf("Records: " + std::to_string(lines + 1) + " in " + std::to_string(lines + 2) + " lines")),
              std::string::npos)
        << rest;
    EXPECT_NE(rest.find("line " + std::to_string(lines - 1) + ": checksum"), std::string::npos) << rest;
    EXPECT_NE(rest.find("Note: 1 blank line (line " + std::to_string(lines + 1) + ")"), std::string::npos) << rest;
    // The status of a pipeline is that of its last command, so this is mcsinfo's own status and
    // not that of cat.
    Result pipe = runCommand(dir.path(), "(cat in.mcs | \"" MCSINFO_BIN "\" /dev/stdin)");
    EXPECT_EQ(pipe.status, 1);
    EXPECT_EQ(pipe.output, crlf("File: /dev/stdin\n") + rest.substr(1));
}

}  // namespace
