// Reading text files (common/text_in.cpp): line ends, Ctrl-Z, the
// end-of-file state, pieces, runs and in-place reading, through files in a
// folder of the test's own.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "failure.h"
#include "mcsboot/stages.h"
#include "mcsdata/stages.h"
#include "mcsdata/working_files.h"
#include "support/test_support.h"
#include "text_in.h"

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

TEST_F(TextReading, ReadingDropsEveryCr) {
    put("t.txt", "ab\r\ncd\ref\r\r\ng\n");
    EXPECT_EQ(chars("t.txt"), "ab\ncdef\ng\n");
}

TEST_F(TextReading, CtrlZEndsTheFile) {
    put("t.txt", std::string("ab\r\nc\x1a"
                             "de\r\n",
                             9));
    EXPECT_EQ(chars("t.txt"), "ab\nc");
    // Also far behind the first buffer load, and for pieces.
    std::string big(300000, '5');
    put("big.txt", big + "\x1a" + "tail\n");
    EXPECT_EQ(chars("big.txt"), big);
    TextIn in("big.txt");
    char piece[kPieceMax + 1];
    std::size_t total = 0;
    while (std::size_t n = in.piece(piece, kPieceMax)) total += n;
    EXPECT_EQ(total, big.size());
}

TEST_F(TextReading, CrLfSplitAcrossABufferLoadStillReadsAsOneLineEnd) {
    // Whatever size the reading buffer has: a CR LF straddles every power of
    // two from 512 to 512 KiB, and a Ctrl-Z-free lone CR sits just behind each.
    std::string text(600000, 'A');
    for (std::size_t b = 512; b < text.size(); b *= 2) {
        text[b - 1] = '\r';
        text[b] = '\n';
        text[b + 1] = '\r';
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
    // and get() over files larger than several buffer loads, with CR LF,
    // bare LF and lone CRs, long lines and short ones, and every boundary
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
            if (kind % 17 == 5) text += '\r';  // a lone CR before the line end
            text += kind % 9 == 0 ? "\n" : "\r\n";
        }
        if (shift % 3 == 1) text += "tail without a line end";
        if (shift % 3 == 2) text += "\x1a after a Ctrl-Z";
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
// CRs: every CR is dropped on reading, so they read as empty. Found by the fuzz targets:
// reading such a file character by character read past the file buffer
// (fuzz_memory: sync word CR Ctrl-Z, memory file CR) or gave a CR back as a
// character (fuzz_merge_mcsdata: a data stream of two CRs).
TEST_F(TextReading, LoadsOfCarriageReturnsReadAsEmpty) {
    // A file of CRs and no LF is refused on its first load; a later load of
    // nothing but CRs is what the faults met.
    const std::string head = "A\n" + std::string((1 << 18) - 2, 'B');
    const struct {
        std::string bytes, text;
    } cases[] = {
        {"\r\r\r\n", "\n"},
        {"\r\n\r\r", "\n"},
        {"\n\r\x1a"
         "0000",
         "\n"},
        {head + "\r", head},
        {head + "\r\r", head},
        {head + "\r\x1a"
                "0000",
         head},
        {head + "\r\rA\r", head + "A"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(readByCharacter(c.bytes), c.text) << testing::PrintToString(c.bytes.substr(0, 8));
}

TEST_F(TextReading, TheFuzzInputsAreRefusedAsFilesOfCarriageReturnsAlone) {
    // fuzz_memory: memory file "\r"; fuzz_merge_mcsdata: input MCS file
    // ":00[8F001F\r" (an end-of-file record by its type field), data stream
    // "\r\r". Both lines end in CR alone.
    readAsInput("boot.mem", "boot.mem");
    readAsInput("in.mcs", "in.mcs");
    put("boot.mem", "\r");
    EXPECT_THROW(mcsboot::erase_comments_mem("boot.mem"), Failure);
    put("in.mcs", ":00[8F001F\r");
    put(mcsdata::kProgram3, "\n");
    EXPECT_THROW(mcsdata::populateMCS("in.mcs", mcsdata::kProgram3, "out.mcs"), Failure);
    EXPECT_FALSE(std::filesystem::exists("out.mcs"));
    readAsInput("boot.mem", "");
    readAsInput("in.mcs", "");
}

}  // namespace
