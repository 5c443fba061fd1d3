// The user data stages of mcsdata (mcsdata/user_data.cpp), which turn a user
// data file into the hex text stream of the merge: erase_comments, clean and
// swapprog, in a folder of the test's own.
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "failure.h"
#include "mcsdata/stages.h"
#include "mcsdata/working_files.h"
#include "support/test_support.h"

namespace fs = std::filesystem;

namespace {

// Runs user files through the three stages and compares the working files they leave, byte for
// byte. Each test writes its input with put() and reads results with get(). The stages hand data
// on through files: kProgram holds what erase_comments kept, kProgram2 the bare digits after
// clean, and kProgram3 what swapprog makes of kProgram2. The calls must keep that order, except
// where a test writes kProgram2 itself.
class UserData : public ScratchFolder {};

TEST_F(UserData, EraseCommentsDropsOnlyLinesThatBeginWithAHash) {
    // A is a hex digit, so a tail of this line taken for a line of its own would show up as data.
    const std::string longComment = "#" + std::string(3200, 'A') + "\n";
    // A data line of 3001 characters whose second piece (from character 999
    // on) begins with a blank: judged as one line, by its start.
    const std::string longData = std::string(999, '1') + " " + std::string(2001, '2') + "\n";
    // Line ends come out as CR LF whatever the input used, but a last line without one gets none.
    // The inputs hold an even number of data digits, because erase_comments throws on an odd
    // count.
    const struct {
        const char* what;
        std::string user;
        std::string programTxt;
    } cases[] = {
        {"worked example", "#board serial and revision\n01 23 45 67 89 AB CD EF\n#second group\nfe dc ba 98\n",
         "01 23 45 67 89 AB CD EF\r\nfe dc ba 98\r\n"},
        {"last line without line end", "#c\n01\nab", "01\r\nab"},
        {"last line with line end", "ab\n", "ab\r\n"},
        {"last line a comment without line end", "ab\n#c", "ab\r\n"},
        {"empty file", "", ""},
        {"comments only", "#a\n#b\n", ""},
        {"empty lines are data lines", "\n\n#c\n\n", "\r\n\r\n\r\n"},
        {"CR LF read as one line end", "a\r\n#b\r\nc\r\n", "a\r\nc\r\n"},
        {"long comment line dropped whole", longComment + "12\n", "12\r\n"},
        {"long data line kept whole", longData + "#c\n", longData.substr(0, longData.size() - 1) + "\r\n"},
        {"Ctrl-Z ends the file", "01\n\x1A\n \r\n", "01\r\n"},
    };
    for (const auto& c : cases) {
        put("user.txt", c.user);
        EXPECT_EQ(mcsdata::erase_comments("user.txt"), 1) << c.what;
        EXPECT_EQ(get(mcsdata::kProgram), c.programTxt) << c.what;
    }
}

TEST_F(UserData, CleanKeepsTheHexDigitsAsFoundOnOneLine) {
    // The digits end in one CR LF, even when there are none. Byte 255 as a signed char equals EOF
    // (-1), so its case catches a reader that confuses the two. Its literal is split because a hex
    // escape would take in the digits behind it.
    const struct {
        const char* what;
        std::string user;
        std::string program2;
    } cases[] = {
        {"worked example", "#board serial and revision\n01 23 45 67 89 AB CD EF\n#second group\nfe dc ba 98\n",
         "0123456789ABCDEFfedcba98\r\n"},
        {"case kept", "aB,cD.\n", "aBcD\r\n"},
        {"a byte over two lines", "0\n1\n", "01\r\n"},
        {"LF line ends", "01\n23\n", "0123\r\n"},
        {"CR LF line ends", "01\r\n23\r\n", "0123\r\n"},
        {"Ctrl-Z ends the data",
         "01\x1A"
         "\n",
         "01\r\n"},
        {"byte 255 skipped",
         "0\xFF"
         "1\xFF\n\xFF"
         "23",
         "0123\r\n"},
        {"no data digit", "#only a comment\n,:-\n", "\r\n"},
        {"empty file", "", "\r\n"},
    };
    for (const auto& c : cases) {
        put("user.txt", c.user);
        // Words such as #board contain hex digits (b, a, d), so comment lines must be gone before
        // the digits are collected.
        mcsdata::erase_comments("user.txt");
        mcsdata::clean("user.txt");
        EXPECT_EQ(get(mcsdata::kProgram2), c.program2) << c.what;
    }
}

TEST_F(UserData, EraseCommentsRefusesAnOddDigitCount) {
    // The third input has five data digits; counting the 5 in its comment would make six and let
    // it pass.
    for (const char* user : {"012\n", "a", "01 23 4\n#5\n"}) {
        put("user.txt", user);
        try {
            mcsdata::erase_comments("user.txt");  // before kProgram2 is written
            ADD_FAILURE() << "accepted " << user;
        } catch (const Failure& f) {
            std::string what = f.what();
            EXPECT_NE(what.find("user.txt"), std::string::npos) << what;
            EXPECT_NE(what.find("odd"), std::string::npos) << what;
        }
    }
}

TEST_F(UserData, SwapprogReversesTheBitsOfEveryByte) {
    // Two digits are one byte: 23 is 0010 0011, reversed 1100 0100, so C4. The bytes keep their
    // order, and the output is upper case even for ab, which becomes D5.
    const struct {
        std::string program2;
        std::string program3;
    } cases[] = {
        {"0123456789ABCDEFfedcba98\r\n", "80C4A2E691D5B3F77F3B5D19\r\n"},
        {"ab\r\n", "D5\r\n"},
        {"0F10FF00\r\n", "F008FF00\r\n"},
        {"\r\n", "\r\n"},
    };
    for (const auto& c : cases) {
        put(mcsdata::kProgram2, c.program2);
        mcsdata::swapprog();
        EXPECT_EQ(get(mcsdata::kProgram3), c.program3) << c.program2;
    }
}

TEST_F(UserData, TheWorkedExampleThroughAllThreeStages) {
    put("user.txt", "#board serial and revision\n01 23 45 67 89 AB CD EF\n#second group\nfe dc ba 98\n");
    mcsdata::erase_comments("user.txt");
    mcsdata::clean("user.txt");
    mcsdata::swapprog();
    EXPECT_EQ(get(mcsdata::kProgram), "01 23 45 67 89 AB CD EF\r\nfe dc ba 98\r\n");
    EXPECT_EQ(get(mcsdata::kProgram2), "0123456789ABCDEFfedcba98\r\n");
    EXPECT_EQ(get(mcsdata::kProgram3), "80C4A2E691D5B3F77F3B5D19\r\n");
}

TEST_F(UserData, LongDataStaysOneStreamLine) {
    // 3000 digits over lines of 1500 characters each: one line of digits.
    std::string digits;
    for (int i = 0; i < 1500; ++i) digits += "0123456789abcdef"[i % 16];
    put("user.txt", digits + "\n" + digits + "\n");
    mcsdata::erase_comments("user.txt");
    mcsdata::clean("user.txt");
    mcsdata::swapprog();
    EXPECT_EQ(get(mcsdata::kProgram2), digits + digits + "\r\n");
    std::string swapped = get(mcsdata::kProgram3);
    // 3000 digits and the CR LF. The size is asserted first because substr throws when its start
    // lies past the end.
    ASSERT_EQ(swapped.size(), 3002u);
    EXPECT_EQ(swapped.substr(0, 16), "80C4A2E691D5B3F7");
    EXPECT_EQ(swapped.substr(2984), "B3F780C4A2E691D5\r\n");  // ... cdef0123456789ab
}

}  // namespace
