// The text-file layer: line ends, Ctrl-Z, the end-of-file state, pieces and
// the back-fill by tell/seek, through files in a folder of the test's own.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "failure.h"
#include "textfile.h"
#include "scratch_folder.h"

namespace fs = std::filesystem;

namespace {

// Fixture for tests that compare stored bytes with delivered characters. The inherited put and get
// work on the raw bytes of a file, so the CRs that TextOut adds or TextIn drops show up in the
// comparisons.
class TextFile : public ScratchFolder {
protected:
    // Every character that TextIn::get delivers, up to EOF.
    static std::string chars(const std::string& name) {
        TextIn in(name);
        std::string got;
        // The value stays an int until it has been compared with EOF. Narrowed to char first, a
        // 0xFF byte could pass for the end.
        for (int c = in.get(); c != EOF; c = in.get()) got += static_cast<char>(c);
        return got;
    }
};

TEST_F(TextFile, WritingTurnsLineEndsIntoCrLfAndLeavesALoneCr) {
    {
        TextOut out("t.txt");
        out.write("a\nb\rc");
        // The LF becomes CR LF and the CR after it goes out as it is, so the stored bytes are CR
        // LF CR. Only an LF is converted, whatever stands beside it.
        out.put('\n');
        out.put('\r');
        out.put('d');
        out.close();
    }
    EXPECT_EQ(get("t.txt"), "a\r\nb\rc\r\n\rd");
}

TEST_F(TextFile, WritingReplacesAnExistingFile) {
    // The old content is longer than the new, so bytes left over from it would show in the result.
    put("t.txt", "an older and longer content\r\n");
    {
        TextOut out("t.txt");
        out.write("new");
        out.close();
    }
    EXPECT_EQ(get("t.txt"), "new");
}

TEST_F(TextFile, WritingReplacesALinkAndLeavesWhatItLeadsTo) {
    put("target.txt", "kept\r\n");
    put("shared.txt", "kept too\r\n");
    fs::create_symlink("target.txt", "soft.txt");
    fs::create_hard_link("shared.txt", "hard.txt");
    for (const char* name : {"soft.txt", "hard.txt"}) {
        TextOut out(name);
        out.write("new\n");
        out.close();
        EXPECT_FALSE(fs::is_symlink(name)) << name;
        // A count of 1 proves that the name now belongs to a file of its own. Writing through the
        // hard link would leave the count at 2 and change shared.txt as well.
        EXPECT_EQ(fs::hard_link_count(name), 1u) << name;
        EXPECT_EQ(get(name), "new\r\n") << name;
    }
    EXPECT_EQ(get("target.txt"), "kept\r\n");
    EXPECT_EQ(get("shared.txt"), "kept too\r\n");
}

TEST_F(TextFile, ReadingDropsEveryCr) {
    put("t.txt", "ab\r\ncd\ref\r\r\ng\n");
    EXPECT_EQ(chars("t.txt"), "ab\ncdef\ng\n");
}

TEST_F(TextFile, CtrlZEndsTheFile) {
    // The literal is split after \x1a because a hex escape takes all hex digits that follow, and d
    // and e are such digits.
    put("t.txt", std::string("ab\r\nc\x1a" "de\r\n", 9));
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

TEST_F(TextFile, CrLfSplitAcrossABufferLoadStillReadsAsOneLineEnd) {
    // Whatever size the reading buffer has: a CR LF straddles every power of
    // two from 512 to 512 KiB, and a Ctrl-Z-free lone CR sits just behind each.
    std::string text(600000, 'A');
    // For b = 512 the CR is at index 511, the LF at 512 and the lone CR at 513, so a 512-byte load
    // ends between CR and LF. The last b is 524288, which keeps b + 1 inside the text.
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

TEST_F(TextFile, EndOfFileIsSetByTheReadThatMeetsTheEnd) {
    put("t.txt", "ab");
    TextIn in("t.txt");
    EXPECT_FALSE(in.eof());
    EXPECT_EQ(in.get(), 'a');
    EXPECT_EQ(in.get(), 'b');
    // Both stored characters are consumed here, yet the state is set only by the next get, which
    // finds nothing.
    EXPECT_FALSE(in.eof()) << "the last character read is no end yet";
    EXPECT_EQ(in.get(), EOF);
    EXPECT_TRUE(in.eof());
    EXPECT_EQ(in.get(), EOF);
    EXPECT_TRUE(in.eof());
}

TEST_F(TextFile, APieceIsALineWithItsLineEnd) {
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

TEST_F(TextFile, APieceHoldsAtMost999Characters) {
    // The pieces of a case add up to length + 1, as the line end counts as one character: 2500 + 1
    // = 999 + 999 + 503.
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
            // A zero here would make p[n - 1] read before the array, so the test stops at once.
            ASSERT_GT(n, 0u);
            got.push_back(n);
            line.append(p, n);
            if (p[n - 1] == '\n') break;
        }
        EXPECT_EQ(got, c.pieces) << c.length;
        EXPECT_EQ(line, std::string(c.length, 'x') + "\n");
        // The next read must begin exactly at the following line, which shows that splitting a
        // long line neither loses nor repeats anything.
        std::size_t n = in.piece(p, kPieceMax);
        EXPECT_EQ(std::string(p, n), "next\n") << c.length;
    }
}

TEST_F(TextFile, RestOfLineDeliversTheLineEndAndStopsThere) {
    std::string longLine(5000, 'y');
    put("t.txt", "ab" + longLine + "\r\nnext");
    TextIn in("t.txt");
    char p[3];
    // The limit of 2 takes just "ab" off the line, so restOfLine has to start in the middle of it.
    ASSERT_EQ(in.piece(p, 2), 2u);
    std::string rest;
    // The callback appends, so the result is the same whether the rest arrives in one call or in
    // several.
    in.restOfLine([&](const char* s, std::size_t n) { rest.append(s, n); });
    EXPECT_EQ(rest, longLine + "\n");
    EXPECT_FALSE(in.eof());
    ASSERT_EQ(in.piece(p, 2), 2u);
    EXPECT_EQ(std::string(p, 2), "ne");
}

TEST_F(TextFile, TellAndSeekFillInAPlaceholderAndCountStoredBytes) {
    {
        TextOut out("t.txt");
        out.write("AB\n");
        EXPECT_EQ(out.tell(), 4u) << "the line end is stored as two bytes";
        std::uint64_t at = out.tell();
        out.write("        ");
        out.write("CD");
        std::uint64_t end = out.tell();
        // The placeholder fills bytes 4 to 11 and "CD" bytes 12 and 13, so end is 14. The eight
        // digits cover the eight blanks exactly; a longer text would run into "CD".
        out.seek(at);
        out.write("0000001a");
        // Without the return to the end, "EF" would overwrite "CD" instead of following it.
        out.seek(end);
        out.write("EF\n");
        out.close();
    }
    EXPECT_EQ(get("t.txt"), "AB\r\n0000001aCDEF\r\n");
}

TEST_F(TextFile, BackFillBehindMoreThanABufferOfOutput) {
    std::string body(700000, '7');
    {
        TextOut out("t.txt");
        out.write("S");
        std::uint64_t at = out.tell();
        out.write("        ");
        out.write(body);
        std::uint64_t end = out.tell();
        // The position is 1, with 700008 bytes written after it, so the seek goes far back before
        // output resumes at 700009.
        out.seek(at);
        out.write("00054321");
        out.seek(end);
        out.write("00000000");
        out.close();
    }
    EXPECT_EQ(get("t.txt"), "S00054321" + body + "00000000");
}

TEST_F(TextFile, InPlaceReadingGivesWhatCopyingReadingGives) {
    // Pieces read in place and runs of characters, compared with piece()
    // and get() over files larger than several buffer loads, with CR LF,
    // bare LF and lone CRs, long lines and short ones, and every boundary
    // moved by a few characters from one file to the next.
    std::uint32_t seed = 777;
    // A generator with a fixed seed yields the same texts in each run, so a failing shift can be
    // repeated. The unsigned product wraps at 32 bits, and the results range from 0 to 32767.
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) & 0x7FFF;
    };
    for (int shift = 0; shift < 12; ++shift) {
        std::string text(static_cast<std::size_t>(shift), 'S');
        while (text.size() < 900000) {
            unsigned kind = next() % 100;
            // Three kinds in a hundred give lines of 990 to 2089 characters, on both sides of the
            // piece limit; the others have 0 to 59, empty lines included.
            std::size_t length = kind < 3 ? 990 + next() % 1100 : next() % 60;
            for (std::size_t i = 0; i < length; ++i) text += static_cast<char>('0' + next() % 10);
            if (kind % 17 == 5) text += '\r';  // a lone CR before the line end
            text += kind % 9 == 0 ? "\n" : "\r\n";
        }
        // By shift modulo 3 the text ends with a line end, with an unfinished line, or with a
        // Ctrl-Z and text that must not be delivered.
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
            // pieceInPlace reports the line end through a flag and not in its characters, so it is
            // added before comparing. An empty line gives size 0 with the flag set, the end size 0
            // without it.
            ASSERT_EQ(std::string(got, size) + (lineEnd ? "\n" : ""), std::string(p, n))
                << "shift " << shift << " piece " << count;
            ASSERT_EQ(inPlace.eof(), copying.eof()) << "shift " << shift << " piece " << count;
            // The break comes after both checks, so the read that meets the end is compared too.
            if (n == 0) break;
            ++count;
        }

        TextIn runs("t.txt"), chars("t.txt");
        std::string byRuns, byChars;
        const char* r = nullptr;
        while (std::size_t n = runs.run(r)) byRuns.append(r, n);
        for (int c = chars.get(); c != EOF; c = chars.get()) byChars += static_cast<char>(c);
        std::string expected;
        // Without a Ctrl-Z find returns npos, and substr then yields the whole text.
        for (char c : text.substr(0, text.find('\x1a')))
            if (c != '\r') expected += c;
        ASSERT_EQ(byChars, expected) << "shift " << shift;
        ASSERT_EQ(byRuns, expected) << "shift " << shift;
        EXPECT_TRUE(runs.eof());
    }
}

TEST_F(TextFile, OpenFailuresAreReportedWithTheName) {
    try {
        TextIn in("missing.txt");
        FAIL() << "a missing file was opened";
    } catch (const Failure& f) {
        EXPECT_NE(std::string(f.what()).find("missing.txt"), std::string::npos) << f.what();
    }
    try {
        // The path does not contain "new.mcs", so the message can match only if it uses the name
        // passed as second argument.
        TextOut out("no-such-folder/new.txt", "new.mcs");
        FAIL() << "a file in a missing folder was created";
    } catch (const Failure& f) {
        EXPECT_NE(std::string(f.what()).find("new.mcs"), std::string::npos) << f.what();
    }
}

TEST_F(TextFile, ConsoleOutputFollowsTheSameConvention) {
    testing::internal::CaptureStdout();
    say("Completed MCS update\n\r");
    // The CR already present is kept and the LF still gets its own, hence two CRs before the LF in
    // the expected output.
    say("%s:%d\r\n", "x", 5);
    say("File output error - cannot open %s", "a.mem");
    std::fflush(stdout);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Completed MCS update\r\n\rx:5\r\r\nFile output error - cannot open a.mem");
}

}  // namespace
