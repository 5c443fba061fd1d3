// Reading text files (common/text_in.cpp): line ends, Ctrl-Z, the
// end-of-file state, pieces, runs and in-place reading, through files in a
// folder of the test's own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "failure.h"
#include "mcsboot/stages.h"
#include "mcsboot/working_files.h"
#include "mcsdata/stages.h"
#include "mcsdata/working_files.h"
#include "support/test_support.h"
#include "text_in.h"
#include "text_out.h"

namespace {

class TextReading : public ScratchFolder {
protected:
    // Every character that TextIn::get delivers, up to EOF.
    static std::string chars(const std::string& name) {
        TextIn in(name);
        std::string got;
        for (int c = in.get(); c != EOF; c = in.get()) got += static_cast<char>(c);
        return got;
    }
    // What TextIn::get() gives for a user's input file, to its end.
    static std::string readByCharacter(const std::string& bytes) {
        put("in.txt", bytes);
        readAsInput("in.txt", "in.txt");
        TextIn in("in.txt");
        readAsInput("in.txt", "");
        std::string text;
        for (int c = in.get(); !in.eof(); c = in.get()) text += static_cast<char>(c);
        return text;
    }
};

TEST_F(TextReading, CrsOfLineEndsAndAtTheEndAreDropped) {
    put("t.txt", "ab\r\ncd\r\n\r\ng\nh\r");
    EXPECT_EQ(chars("t.txt"), "ab\ncd\n\ng\nh");
    put("t.txt", std::string("ab\r\x1a\r\n \x1a", 8));
    EXPECT_EQ(chars("t.txt"), "ab");
}

// Every way of reading a file to its end: by character, by piece, by piece
// in place (copied through and passed over) and by runs.
enum class Way { Get, Piece, InPlace, Skip, Run };
void readToEnd(const std::string& name, Way way) {
    TextIn in(name);
    char p[kPieceMax + 1];
    const char* r = nullptr;
    std::size_t size = 0;
    bool lineEnd = false;
    switch (way) {
    case Way::Get:
        while (in.get() != EOF) {
        }
        break;
    case Way::Piece:
        while (in.piece(p, kPieceMax)) {
        }
        break;
    case Way::InPlace: {
        TextOut out("copy.txt");
        while (in.pieceInPlace(kPieceMax, size, lineEnd), size > 0 || lineEnd) in.copyLine(out);
        in.flushCopied();
        out.close();
        break;
    }
    case Way::Skip:
        while (in.pieceInPlace(kPieceMax, size, lineEnd), size > 0 || lineEnd) in.skipLine();
        break;
    case Way::Run:
        while (in.run(r)) {
        }
        break;
    }
}

TEST_F(TextReading, ALoneCrIsRefusedWithItsLine) {
    // Lines of 44 characters and CR LF; a load is 262144 bytes.
    std::string lines;
    while (lines.size() < 800000) lines += std::string(44, '7') + "\r\n";
    auto at = [&](std::size_t offset, const std::string& bytes) {
        std::string t = lines;
        t.replace(offset, bytes.size(), bytes);
        return t;
    };
    auto lineOf = [&](std::size_t offset) { return 1 + std::count(lines.begin(), lines.begin() + offset, '\n'); };
    const std::size_t load = 1 << 18;
    const struct {
        const char* what;
        std::string bytes;
        long line;
    } cases[] = {
        {"inside the first line", "ab\rcd\r\nef\n", 1},
        {"before a CR LF", "ab\n\r\r\n", 2},
        {"at the start of the last line", "ab\r\n\rx", 2},
        {"two CRs at the end", "ab\ncd\r\r", 2},
        {"in the middle of a later load", at(5 * load / 2 - 10, "\r"), lineOf(5 * load / 2 - 10)},
        {"as a load's last byte, the next load's first no LF", at(load - 1, "\rx"), lineOf(load - 1)},
        {"as the second load's last byte", at(2 * load - 1, "\rx"), lineOf(2 * load - 1)},
        {"before the CR at a load's end", at(load - 2, "\r\r\n"), lineOf(load - 2)},
    };
    for (const auto& c : cases)
        for (Way way : {Way::Get, Way::Piece, Way::InPlace, Way::Skip, Way::Run})
            for (bool input : {true, false}) {
                put("in.txt", c.bytes);
                if (input) readAsInput("in.txt", "in.txt");
                std::string got = "read to its end";
                try {
                    readToEnd("in.txt", way);
                } catch (const Failure& f) {
                    got = f.what();
                }
                readAsInput("in.txt", "");
                EXPECT_EQ(got, "in.txt line " + std::to_string(c.line) +
                                   ": a CR without LF inside the line; save the file with LF or CR LF line ends")
                    << c.what << ", way " << static_cast<int>(way) << (input ? ", an input" : "");
            }
}

TEST_F(TextReading, CrsThatEndLinesOrTheFileAreNoLoneCrs) {
    const std::size_t load = 1 << 18;
    std::string lines;
    while (lines.size() < 3 * load) lines += std::string(44, '7') + "\r\n";
    const std::string cases[] = {
        lines.substr(0, load - 1) + "\r\n" + lines,     // a CR LF split between two loads
        lines.substr(0, load - 1) + "\r",               // the file's last byte, a load's last
        lines.substr(0, load - 1) + "\r\x1a" + "\r\n",  // the last before a Ctrl-Z
        lines + "\r",
    };
    for (const std::string& bytes : cases)
        for (Way way : {Way::Get, Way::Piece, Way::InPlace, Way::Skip, Way::Run}) {
            put("in.txt", bytes);
            EXPECT_NO_THROW(readToEnd("in.txt", way)) << bytes.size() << ", way " << static_cast<int>(way);
        }
}

TEST_F(TextReading, CtrlZEndsTheFileWithNothingButBlanksAndLineEndsBehindIt) {
    put("t.txt", std::string("ab\r\nc\x1a"
                             "\r\n \t\n\x1a",
                             11));
    EXPECT_EQ(chars("t.txt"), "ab\nc");
    // Also far behind the first buffer load, and for pieces.
    std::string big(300000, '5');
    put("big.txt", big + "\x1a" + "\r\n");
    EXPECT_EQ(chars("big.txt"), big);
    TextIn in("big.txt");
    char piece[kPieceMax + 1];
    std::size_t total = 0;
    while (std::size_t n = in.piece(piece, kPieceMax)) total += n;
    EXPECT_EQ(total, big.size());
}

// A Ctrl-Z ended a user's file without a word: the lines behind it were
// lost. Whatever else than blanks and line ends follows it is refused, with
// the Ctrl-Z's line and what follows, also past the first buffer load.
TEST_F(TextReading, TextBehindACtrlZIsRefusedWithTheCtrlZsLine) {
    const std::string lines = "1\n2\n3\n4\n5\n6\n";
    const std::string far(600000, ' ');
    const struct {
        std::string bytes;
        std::string message;
    } cases[] = {
        {lines + "7\x1a\r\n8\r\n\r\n9\n\n",
         "t.txt: a Ctrl-Z at line 7 ends the file for DOS tools, and 3 more lines follow it"},
        {"0102\x1a"
         "0304\r\n",
         "t.txt: a Ctrl-Z at line 1 ends the file for DOS tools, and text follows it on that line"},
        {"\x1a\n\n@00000000", "t.txt: a Ctrl-Z at line 1 ends the file for DOS tools, and 2 more lines follow it"},
        {"a\n\x1a\nb", "t.txt: a Ctrl-Z at line 2 ends the file for DOS tools, and 1 more line follows it"},
        {lines + "\x1a" + far + "x",
         "t.txt: a Ctrl-Z at line 7 ends the file for DOS tools, and text follows it on that line"},
        {far + "\n\x1a\nx", "t.txt: a Ctrl-Z at line 2 ends the file for DOS tools, and 1 more line follows it"},
    };
    for (const auto& c : cases)
        for (Way way : {Way::Get, Way::Piece, Way::InPlace, Way::Run}) {
            put("t.txt", c.bytes);
            // A working file, the tools' own, ends at its Ctrl-Z.
            EXPECT_NO_THROW(readToEnd("t.txt", way));
            std::string got = "read to its end";
            readAsInput("t.txt", "t.txt");
            try {
                readToEnd("t.txt", way);
            } catch (const Failure& f) {
                got = f.what();
            }
            readAsInput("t.txt", "");
            EXPECT_EQ(got, c.message + "; remove the Ctrl-Z, or what follows it")
                << c.bytes.size() << " " << static_cast<int>(way);
        }
}

TEST_F(TextReading, CrLfSplitAcrossABufferLoadStillReadsAsOneLineEnd) {
    // Whatever size the reading buffer has: a CR LF straddles every power of
    // two from 512 to 512 KiB.
    std::string text(600000, 'A');
    for (std::size_t b = 512; b < text.size(); b *= 2) {
        text[b - 1] = '\r';
        text[b] = '\n';
    }
    put("t.txt", text);
    std::string expected;
    for (char c : text)
        if (c != '\r') expected += c;
    EXPECT_EQ(chars("t.txt"), expected);
    TextIn in("t.txt");
    char p[kPieceMax + 1];
    std::string pieces;
    while (std::size_t n = in.piece(p, kPieceMax)) {
        ASSERT_LE(n, kPieceMax);
        pieces.append(p, n);
    }
    EXPECT_EQ(pieces, expected);
}

TEST_F(TextReading, EndOfFileIsSetByTheReadThatMeetsTheEnd) {
    put("t.txt", "ab");
    TextIn in("t.txt");
    EXPECT_FALSE(in.eof());
    EXPECT_EQ(in.get(), 'a');
    EXPECT_EQ(in.get(), 'b');
    EXPECT_FALSE(in.eof()) << "the last character read is no end yet";
    EXPECT_EQ(in.get(), EOF);
    EXPECT_TRUE(in.eof());
    EXPECT_EQ(in.get(), EOF);
    EXPECT_TRUE(in.eof());
}

TEST_F(TextReading, APieceIsALineWithItsLineEnd) {
    put("t.txt", "ab\r\n\r\ncd");
    TextIn in("t.txt");
    char p[kPieceMax + 1];
    ASSERT_EQ(in.piece(p, kPieceMax), 3u);
    EXPECT_EQ(std::string(p, 3), "ab\n");
    EXPECT_FALSE(in.eof());
    ASSERT_EQ(in.piece(p, kPieceMax), 1u);
    EXPECT_EQ(p[0], '\n');
    EXPECT_FALSE(in.eof());
    // A last line without a line end: delivered, and that read met the end.
    ASSERT_EQ(in.piece(p, kPieceMax), 2u);
    EXPECT_EQ(std::string(p, 2), "cd");
    EXPECT_TRUE(in.eof());
    // A read at the end delivers nothing and leaves the buffer as it was.
    std::memcpy(p, "XYZ", 3);
    EXPECT_EQ(in.piece(p, kPieceMax), 0u);
    EXPECT_EQ(std::string(p, 3), "XYZ");
    EXPECT_TRUE(in.eof());
}

TEST_F(TextReading, APieceHoldsAtMost999Characters) {
    const struct {
        std::size_t length;  // characters before the line end
        std::vector<std::size_t> pieces;
    } cases[] = {
        {998, {999}},             // fits with its line end
        {999, {999, 1}},          // the line end comes alone
        {2500, {999, 999, 503}},  // the rest with its line end
    };
    for (const auto& c : cases) {
        put("t.txt", std::string(c.length, 'x') + "\r\nnext\r\n");
        TextIn in("t.txt");
        char p[kPieceMax + 1];
        std::vector<std::size_t> got;
        std::string line;
        for (;;) {
            std::size_t n = in.piece(p, kPieceMax);
            ASSERT_GT(n, 0u);
            got.push_back(n);
            line.append(p, n);
            if (p[n - 1] == '\n') break;
        }
        EXPECT_EQ(got, c.pieces) << c.length;
        EXPECT_EQ(line, std::string(c.length, 'x') + "\n");
        std::size_t n = in.piece(p, kPieceMax);
        EXPECT_EQ(std::string(p, n), "next\n") << c.length;
    }
}

TEST_F(TextReading, RestOfLineDeliversTheLineEndAndStopsThere) {
    std::string longLine(5000, 'y');
    put("t.txt", "ab" + longLine + "\r\nnext");
    TextIn in("t.txt");
    char p[3];
    ASSERT_EQ(in.piece(p, 2), 2u);
    std::string rest;
    in.restOfLine([&](const char* s, std::size_t n) { rest.append(s, n); });
    EXPECT_EQ(rest, longLine + "\n");
    EXPECT_FALSE(in.eof());
    ASSERT_EQ(in.piece(p, 2), 2u);
    EXPECT_EQ(std::string(p, 2), "ne");
}

TEST_F(TextReading, InPlaceReadingGivesWhatCopyingReadingGives) {
    // Pieces read in place and runs of characters, compared with piece()
    // and get() over files larger than several buffer loads, with CR LF and
    // bare LF, a CR at the end, long lines and short ones, and every boundary
    // moved by a few characters from one file to the next.
    std::uint32_t seed = 777;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) & 0x7FFF;
    };
    for (int shift = 0; shift < 12; ++shift) {
        std::string text(static_cast<std::size_t>(shift), 'S');
        while (text.size() < 900000) {
            unsigned kind = next() % 100;
            std::size_t length = kind < 3 ? 990 + next() % 1100 : next() % 60;
            for (std::size_t i = 0; i < length; ++i) text += static_cast<char>('0' + next() % 10);
            text += kind % 9 == 0 ? "\n" : "\r\n";
        }
        if (shift % 3 == 1) text += "tail without a line end";
        if (shift % 3 == 2) text += "\r\x1a\r\n \t\r\n";
        if (shift % 4 == 3) text += "\r";
        put("t.txt", text);

        TextIn inPlace("t.txt"), copying("t.txt");
        char p[kPieceMax + 1];
        std::size_t count = 0;
        for (;;) {
            std::size_t size = 0;
            bool lineEnd = false;
            const char* got = inPlace.pieceInPlace(kPieceMax, size, lineEnd);
            std::size_t n = copying.piece(p, kPieceMax);
            ASSERT_EQ(std::string(got, size) + (lineEnd ? "\n" : ""), std::string(p, n))
                << "shift " << shift << " piece " << count;
            ASSERT_EQ(inPlace.eof(), copying.eof()) << "shift " << shift << " piece " << count;
            if (n == 0) break;
            ++count;
        }

        TextIn runs("t.txt"), chars("t.txt");
        std::string byRuns, byChars;
        const char* r = nullptr;
        while (std::size_t n = runs.run(r)) byRuns.append(r, n);
        for (int c = chars.get(); c != EOF; c = chars.get()) byChars += static_cast<char>(c);
        std::string expected;
        for (char c : text.substr(0, text.find('\x1a')))
            if (c != '\r') expected += c;
        ASSERT_EQ(byChars, expected) << "shift " << shift;
        ASSERT_EQ(byRuns, expected) << "shift " << shift;
        EXPECT_TRUE(runs.eof());
    }
}

TEST_F(TextReading, OpenFailuresAreReportedWithTheName) {
    try {
        TextIn in("missing.txt");
        FAIL() << "a missing file was opened";
    } catch (const Failure& f) {
        EXPECT_NE(std::string(f.what()).find("missing.txt"), std::string::npos) << f.what();
    }
}

// Buffer loads whose only characters before the file's end (or a Ctrl-Z) are
// CRs: a CR at the end is dropped on reading, so they read as empty. Found by
// the fuzz targets: reading such a file character by character read past the
// file buffer (fuzz_memory: sync word CR Ctrl-Z, memory file CR) or gave a CR
// back as a character (fuzz_merge_mcsdata: a data stream of two CRs). More
// CRs than one are lone CRs now, and refused.
TEST_F(TextReading, LoadsOfCarriageReturnsReadAsEmpty) {
    // A file of CRs and no LF is refused on its first load; a later load of
    // nothing but CRs is what the faults met.
    const std::string head = "A\n" + std::string((1 << 18) - 2, 'B');
    const struct {
        std::string bytes, text;
    } cases[] = {
        {"\r\n\r", "\n"},
        {"\n\r\x1a"
         "\r\n",
         "\n"},
        {head + "\r", head},
        {head + "\r\x1a"
                "\n\n",
         head},
        {head + "A\r", head + "A"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(readByCharacter(c.bytes), c.text) << testing::PrintToString(c.bytes.substr(0, 8));
    EXPECT_THROW(readByCharacter(head + "\r\r"), Failure);
    EXPECT_THROW(readByCharacter("\r\n\r\r"), Failure);
}

TEST_F(TextReading, TheFuzzInputsAreRefusedAsFilesOfCarriageReturnsAlone) {
    // fuzz_memory: memory file "\r"; fuzz_merge_mcsdata: input MCS file
    // ":00[8F001F\r" (an end-of-file record by its type field), data stream
    // "\r\r". A CR that ends a file is dropped, also in a file without LF:
    // the memory file is empty; with a second line the lines end in CR alone.
    readAsInput("boot.mem", "boot.mem");
    readAsInput("in.mcs", "in.mcs");
    put("boot.mem", "\r");
    EXPECT_EQ(mcsboot::erase_comments_mem("boot.mem"), 1);
    EXPECT_EQ(get(mcsboot::kProgram), "");
    put("boot.mem", "\r\r");
    EXPECT_THROW(mcsboot::erase_comments_mem("boot.mem"), Failure);
    put("in.mcs", ":00[8F001F\r:00000001FF\r");
    put(mcsdata::kProgram3, "\n");
    EXPECT_THROW(mcsdata::populateMCS("in.mcs", mcsdata::kProgram3, "out.mcs"), Failure);
    EXPECT_FALSE(std::filesystem::exists("out.mcs"));
    readAsInput("boot.mem", "");
    readAsInput("in.mcs", "");
}

}  // namespace
