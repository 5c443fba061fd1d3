// Writing text files (common/text_out.cpp): line ends, a fresh file in
// place of whatever stood under its name, and the back-fill by tell/seek.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "failure.h"
#include "support/test_support.h"
#include "text_out.h"

namespace fs = std::filesystem;

namespace {

class TextWriting : public ScratchFolder {};

TEST_F(TextWriting, WritingTurnsLineEndsIntoCrLfAndLeavesALoneCr) {
    {
        TextOut out("t.txt");
        out.write("a\nb\rc");
        out.put('\n');
        out.put('\r');
        out.put('d');
        out.close();
    }
    EXPECT_EQ(get("t.txt"), "a\r\nb\rc\r\n\rd");
}

TEST_F(TextWriting, WritingReplacesAnExistingFile) {
    // Longer than the new content, so that a file overwritten without being cut would show its old
    // tail after "new".
    put("t.txt", "an older and longer content\r\n");
    {
        TextOut out("t.txt");
        out.write("new");
        out.close();
    }
    EXPECT_EQ(get("t.txt"), "new");
}

TEST_F(TextWriting, WritingReplacesALinkAndLeavesWhatItLeadsTo) {
    put("target.txt", "kept\r\n");
    put("shared.txt", "kept too\r\n");
    fs::create_symlink("target.txt", "soft.txt");
    fs::create_hard_link("shared.txt", "hard.txt");
    // Each name needs its own proof: the symlink check tells for soft.txt, while hard.txt is never
    // a symlink and shows by a link count of 1 that it no longer shares its file with shared.txt.
    for (const char* name : {"soft.txt", "hard.txt"}) {
        TextOut out(name);
        out.write("new\n");
        out.close();
        EXPECT_FALSE(fs::is_symlink(name)) << name;
        EXPECT_EQ(fs::hard_link_count(name), 1u) << name;
        EXPECT_EQ(get(name), "new\r\n") << name;
    }
    EXPECT_EQ(get("target.txt"), "kept\r\n");
    EXPECT_EQ(get("shared.txt"), "kept too\r\n");
}

TEST_F(TextWriting, TellAndSeekFillInAPlaceholderAndCountStoredBytes) {
    {
        TextOut out("t.txt");
        out.write("AB\n");
        EXPECT_EQ(out.tell(), 4u) << "the line end is stored as two bytes";
        std::uint64_t at = out.tell();
        // Eight spaces hold the place for the eight digits written later at offset 4, so CD at
        // offset 12 is not touched.
        out.write("        ");
        out.write("CD");
        std::uint64_t end = out.tell();
        out.seek(at);
        out.write("0000001a");
        // The fill leaves the position at 12; without going back to 14, EF would overwrite CD.
        out.seek(end);
        out.write("EF\n");
        out.close();
    }
    EXPECT_EQ(get("t.txt"), "AB\r\n0000001aCDEF\r\n");
}

TEST_F(TextWriting, BackFillBehindMoreThanABufferOfOutput) {
    // No line ends in it, so stored bytes equal characters: the placeholder is at offset 1 and the
    // end at 700009.
    std::string body(700000, '7');
    {
        TextOut out("t.txt");
        out.write("S");
        std::uint64_t at = out.tell();
        out.write("        ");
        out.write(body);
        std::uint64_t end = out.tell();
        out.seek(at);
        out.write("00054321");
        out.seek(end);
        out.write("00000000");
        out.close();
    }
    EXPECT_EQ(get("t.txt"), "S00054321" + body + "00000000");
}

TEST_F(TextWriting, OpenFailuresAreReportedWithTheName) {
    try {
        // The path does not contain new.mcs, so the message can have it only from the second
        // argument, the name to report.
        TextOut out("no-such-folder/new.txt", "new.mcs");
        FAIL() << "a file in a missing folder was created";
    } catch (const Failure& f) {
        EXPECT_NE(std::string(f.what()).find("new.mcs"), std::string::npos) << f.what();
    }
}

}  // namespace
