// mcsinfo reads an image by the text rules of the writers: a Ctrl-Z ends
// the file wherever it stands (a defect when it stands inside a line or
// text follows it, for the writers refuse that), a
// byte-order mark is skipped and listed, a lone CR is a defect of its line,
// a start that is no text is refused. The same on one thread and in blocks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mcsinfo/read/image_reader.h"
#include "support/failures.h"
#include "support/test_support.h"

namespace {

using namespace mcsinfo;

// Joins a few sound records with stray bytes between them, reads the text with and without
// workers, and compares the defects and the count of data bytes with fixed lists. The records are
// whole lines; where a stray byte has to follow a record directly, noLineEnd() takes the line end
// off first. One test covers faults that are listed while the reading goes on to a report, the
// other those that make readImage fail. The messages are compared word for word, so a change of
// wording has to be made here too.
const std::string kSeg = intelRecord(4, 0, "0000");
const std::string kData = intelRecord(0, 0, "01020304");
const std::string kMore = intelRecord(0, 4, "05060708");
const std::string kEof = intelRecord(1, 0, "");
const std::string kCtrlZ = "a Ctrl-Z byte here ends the file for mcsboot and mcsdata";
const std::string kBom = "a UTF-8 byte-order mark before line 1: mcsboot and mcsdata skip it, other readers may not";
const std::string kLoneCr = "a CR without LF inside the line; save the file with LF or CR LF line ends";
const std::string kNoEof = "no end-of-file record";

// The writers' reason for a Ctrl-Z in line with text behind it.
std::string lost(int line, const std::string& behind) {
    return "a Ctrl-Z at line " + std::to_string(line) + " ends the file for DOS tools, and " + behind +
           "; remove the Ctrl-Z, or what follows it";
}

std::vector<std::string> defects(const Report& r) {
    std::vector<std::string> d;
    for (const Defect& x : r.defects) d.push_back(std::to_string(x.line) + ": " + x.message);
    return d;
}

class ImageTextFaults : public ScratchFolder {};

TEST_F(ImageTextFaults, AreListedAtTheirLinesAndTheReadingEndsAtACtrlZ) {
    const struct {
        const char* what;
        std::string text;
        std::vector<std::string> defects;
        std::uint64_t dataBytes;
    } cases[] = {
        // What follows a Ctrl-Z is lost to DOS tools and read by others:
        // listed with the writers' reason, at the line of the Ctrl-Z.
        {"a Ctrl-Z inside a line",
         kSeg + kData + "note\x1A here\r\n" + kMore + kEof,
         {"3: no record: the line does not begin with \":\"", "3: " + lost(3, "2 more lines follow it"),
          "0: " + kNoEof},
         4},
        {"a Ctrl-Z right behind a record",
         kSeg + noLineEnd(kData) + "\x1A\r\n" + kMore + kEof,
         {"2: " + lost(2, "2 more lines follow it"), "0: " + kNoEof},
         4},
        {"a Ctrl-Z right behind the end-of-file record", kSeg + kData + noLineEnd(kEof) + "\x1A", {"3: " + kCtrlZ}, 4},
        {"a Ctrl-Z behind the end-of-file record, blanks, line ends and Ctrl-Z behind it",
         kSeg + kData + noLineEnd(kEof) + "\x1A \r\n\t\x1A\n\n",
         {"3: " + kCtrlZ},
         4},
        {"a Ctrl-Z inside a line longer than any record",
         kSeg + kData + std::string(700, 'x') + "\x1A" + std::string(700, 'y') + "\r\n" + kEof,
         {"3: no record: the line does not begin with \":\"", "3: " + lost(3, "1 more line follows it"),
          "0: " + kNoEof},
         4},
        {"a Ctrl-Z at the start of a line, records behind it",
         kSeg + kData + "\x1A" + kMore + kEof,
         {"3: " + lost(3, "1 more line follows it"), "0: " + kNoEof},
         4},
        {"a Ctrl-Z at the start of a line, only line ends behind it",
         kSeg + kData + "\x1A\r\n\r\n",
         {"0: " + kNoEof},
         4},
        {"a CR and a Ctrl-Z at the start of a line",
         kSeg + kData + kEof + "\r\x1A" + kMore,
         {"4: " + lost(4, "text follows it on that line")},
         4},
        {"a byte-order mark", "\xEF\xBB\xBF" + kSeg + kData + kEof, {"0: " + kBom}, 4},
        {"lone CRs between records",
         kSeg + noLineEnd(kData) + "\r" + kMore + "\r" + kEof,
         {"2: " + kLoneCr, "3: " + kLoneCr, "0: " + kNoEof},
         0},
        {"a lone CR inside a line longer than any record",
         kSeg + kData + std::string(700, 'x') + "\r" + std::string(700, 'y') + "\r\n" + kEof,
         {"3: " + kLoneCr},
         4},
        {"a CR as the file's last byte is dropped", kSeg + kData + noLineEnd(kEof) + "\r", {}, 4},
    };
    for (const auto& c : cases) {
        put("in.mcs", c.text);
        for (unsigned workers : {0u, 2u})
            for (std::size_t block : {std::size_t{7}, kReaderBlock}) {
                Report r = readImage("in.mcs", Options(), workers, block);
                EXPECT_EQ(defects(r), c.defects) << c.what << ", " << workers << " workers, block " << block;
                EXPECT_EQ(r.dataBytes, c.dataBytes) << c.what;
            }
    }
}

// The writers drop a CR that ends the file; behind the last line end it
// leaves no line, and so no blank line, for the report to count.
TEST_F(ImageTextFaults, ACrThatEndsTheFileBehindItsLastLineEndIsNoLine) {
    const struct {
        std::string text;
        std::uint64_t lines, blanks;
    } cases[] = {
        {kSeg + kData + kEof + "\r", 3, 0},
        {kSeg + kData + "\r\n" + kEof + "\r", 4, 1},
        {kSeg + kData + "\n\r", 3, 1},
    };
    for (const auto& c : cases) {
        put("in.mcs", c.text);
        for (unsigned workers : {0u, 2u})
            for (std::size_t block : {std::size_t{7}, kReaderBlock}) {
                Report r = readImage("in.mcs", Options(), workers, block);
                EXPECT_EQ(r.lines, c.lines) << c.lines << " lines, " << workers << " workers, block " << block;
                EXPECT_EQ(r.blankLines, c.blanks) << c.lines << " lines, " << workers << " workers, block " << block;
            }
    }
}

TEST_F(ImageTextFaults, AStartThatIsNoTextIsRefusedWithTheWritersMessage) {
    const std::string asText = "; save it as ASCII or UTF-8 text";
    // The last text has no LF at all and is refused as a whole. A lone CR in a file that does have
    // LF line ends is only a defect of its line, as in the test above.
    const struct {
        std::string text, message;
    } cases[] = {
        {"\xFF\xFE:\0" + std::string("0\0", 2), "in.mcs is UTF-16 text" + asText},
        {kSeg + std::string("\0", 1) + kEof, "in.mcs holds NUL bytes, as UTF-16 text or a binary file does" + asText},
        {noLineEnd(kSeg) + "\r" + noLineEnd(kEof) + "\r",
         "in.mcs has lines that end in CR alone, without LF; save it with LF or CR LF line ends"},
    };
    for (const auto& c : cases) {
        put("in.mcs", c.text);
        for (unsigned workers : {0u, 2u}) {
            // The NUL of the second text stands behind the 15 characters of the first record, so
            // in blocks of 7 bytes it comes no earlier than the third. The refusal must not depend
            // on finding it in the first block.
            EXPECT_EQ(failureOf([workers] { readImage("in.mcs", Options(), workers, 7); }, "read"), c.message)
                << workers << " workers";
        }
    }
}

}  // namespace
