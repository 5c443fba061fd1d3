// The bit-order swap and the 32-digit lines of mcsboot
// (mcsboot/record_stages.cpp): swapprog and format4MCS, in a folder of the
// test's own.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "failure.h"
#include "mcsboot/stages.h"
#include "mcsboot/working_files.h"
#include "support/test_support.h"

namespace fs = std::filesystem;

namespace {

class SwapLines : public ScratchFolder {
protected:
    // Stages 4 and 5 on a boot image stream; returns mcsboot::kProgramMcsFormat.
    static std::string lines(const std::string& program2) {
        put(mcsboot::kProgram2, program2);
        mcsboot::swapprog();
        mcsboot::format4MCS();
        return get(mcsboot::kProgramMcsFormat);
    }
};

std::string str(std::size_t n, char c) { return std::string(n, c); }

TEST_F(SwapLines, TheSwappedStreamIsEveryByteBitReversedAndOneLineEnd) {
    const struct {
        std::string program2, swapped;
    } cases[] = {
        {"9F8FAFBF", "F9F1F5FD\r\n"},
        {"ab0000001a", "D500000058\r\n"},  // lower case in, upper case out
        {"01020", "8040\r\n"},             // the last character without a partner is dropped
        {"0\n@0", "!00!\r\n"},             // no hex digit: "!"
        {"", "\r\n"},
    };
    for (const auto& c : cases) {
        put(mcsboot::kProgram2, c.program2);
        mcsboot::swapprog();
        EXPECT_EQ(get(mcsboot::kProgramSwapped), c.swapped) << c.program2;
    }
}

TEST_F(SwapLines, TheStreamIsCutInto32DigitLinesTheLastFilledWithZeros) {
    const std::string zeros = str(32, '0');
    const struct {
        const char* what;
        std::string program2;
        std::string lines;
    } cases[] = {
        // The fields of each stream stand apart.
        // clang-format off
        {"H = 24: empty memory file", "9F8FAFBF0000000000000000", "F9F1F5FD0000000000000000" + str(8, '0') + "\r\n"},
        {"H = 48: one block of four bytes", "9F8FAFBF" "00000000" "00000004" "01020304" "0000000000000000",
         "F9F1F5FD00000000000000208040C020\r\n" "0000000000000000" + str(16, '0') + "\r\n"},
        {"H = 62: eleven bytes", "9F8FAFBF" "00000000" "0000000b" "0102030405060708090A0B" "0000000000000000",
         "F9F1F5FD00000000000000D08040C020\r\n" "A060E0109050D0000000000000000000\r\n"},
        {"H = 64: twelve bytes, then a line of zeros",
         "9F8FAFBF" "00000000" "0000000c" "0102030405060708090A0B0C" "0000000000000000",
         "F9F1F5FD00000000000000308040C020\r\n" "A060E0109050D0300000000000000000\r\n" + zeros + "\r\n"},
        // clang-format on
    };
    for (const auto& c : cases) EXPECT_EQ(lines(c.program2), c.lines) << c.what;
}

TEST_F(SwapLines, ALongStreamKeepsItsOrder) {
    std::string program2, expected;
    for (int i = 0; i < 20000; ++i) {
        program2 += "01";  // bit-reversed: 80
        expected += "80";
    }
    std::string got = lines(program2);
    std::string joined;
    std::size_t at = 0, count = 0;
    while (at < got.size()) {
        std::size_t nl = got.find("\r\n", at);
        ASSERT_EQ(nl - at, 32u) << "line " << count;
        joined += got.substr(at, 32);
        at = nl + 2;
        ++count;
    }
    EXPECT_EQ(count, 40000u / 32 + 1);
    EXPECT_EQ(joined, expected + str(32 - 40000 % 32, '0'));
}

}  // namespace
