// The memory file and the boot image stream (mcsboot/memory_stream.cpp):
// erase_comments_mem and reading_mem, each from its input file to its output
// file, in a folder of the test's own.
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

class MemoryStream : public ScratchFolder {
protected:
    // Stages 2 and 3 on a memory file; returns mcsboot::kProgram2.
    static std::string stream(const std::string& mem, const std::string& sync = "9F8FAFBF") {
        put("boot.mem", mem);
        mcsboot::erase_comments_mem("boot.mem");
        mcsboot::reading_mem(sync, "boot.mem");
        return get(mcsboot::kProgram2);
    }
};

std::string str(std::size_t n, char c) { return std::string(n, c); }

TEST_F(MemoryStream, MemoryFilesGiveTheirBootImageStreams) {
    const std::string end = "0000000000000000";
    const struct {
        const char* what;
        std::string mem;
        std::string program2;
    } cases[] = {
        // The fields of each stream stand apart.
        // clang-format off
        {"one block", "@00000000\r\n01020304\r\n", "9F8FAFBF" "00000000" "00000004" "01020304" + end},
        {"last line without a line end", "@00000000\r\n01020304", "9F8FAFBF0000000000000004" "01020304" + end},
        {"bare LF line ends", "@00000000\n01020304\n", "9F8FAFBF0000000000000004" "01020304" + end},
        {"comment and two blocks",
         "// boot code\r\n@00000000\r\n01020304\r\n05060708\r\n@00001000\r\nAABBCCDD EEFF\r\n",
         "9F8FAFBF" "00000000" "00000008" "0102030405060708" "00001000" "00000006" "AABBCCDDEEFF" + end},
        {"empty", "", "9F8FAFBF" + end},
        {"comments only", "// a\r\n/ b\r\n", "9F8FAFBF" + end},
        {"block without data", "@00000100\r\n@00000010\r\n0A0B\r\n",
         "9F8FAFBF" "00000100" "00000000" "00000010" "00000002" "0A0B" + end},
        {"empty last block at address 0", "@00000010\r\n0A0B\r\n@00000000\r\n",
         "9F8FAFBF" "00000010" "00000002" "0A0B" "00000000" "00000000" + end},
        {"26 bytes: lower-case length", "@00000000\r\n" + str(52, '0') + "\r\n",
         "9F8FAFBF" "00000000" "0000001a" + str(52, '0') + end},
        {"comment behind data", "@00000000\r\n01020304 // word\r\n",
         "9F8FAFBF" "00000000" "00000004" "01020304" + end},
        {"comment after a blank, and / second", " // x 12\r\n0/1234\r\n@00000000\r\n01\r\n",
         "9F8FAFBF" "00000000" "00000001" "01" + end},
        {"case kept, other characters skipped", "@0000abCD\r\n\tab, Cd. __-09\r\n",
         "9F8FAFBF" "0000abCD" "00000003" "abCd09" + end},
        {"Ctrl-Z ends the memory file", "@00000000\r\n0102\x1a\r\n \r\n",
         "9F8FAFBF" "00000000" "00000002" "0102" + end},
        // clang-format on
    };
    for (const auto& c : cases) EXPECT_EQ(stream(c.mem), c.program2) << c.what;
}

TEST_F(MemoryStream, TheSyncWordIsWrittenUnchanged) {
    const std::string tail =
        "00000000"
        "00000001"
        "AB"
        "0000000000000000";
    for (const std::string sync : {"9f8fafbf", "ABC", "0123456789", ""})
        EXPECT_EQ(stream("@00000000\r\nAB\r\n", sync), sync + tail) << sync;
}

TEST_F(MemoryStream, CommentLinesAreDroppedWholeAndTheRestCopiedUnchanged) {
    put("boot.mem", "// one\r\n@00000000\r\n // two\r\n0/12\r\n01 02 . 03// x\r\n/\r\n\r\nab");
    EXPECT_EQ(mcsboot::erase_comments_mem("boot.mem"), 1);
    EXPECT_EQ(get(mcsboot::kProgram), "@00000000\r\n01 02 . 03\r\n\r\nab");
}

TEST_F(MemoryStream, LinesLongerThanAPieceAreJudgedWhole) {
    // A comment line of 3000 characters: its hex digits after the first
    // piece are no data.
    std::string comment = "//" + str(2998, 'A');
    EXPECT_EQ(stream(comment + "\r\n@00000000\r\n0102\r\n"),
              "9F8FAFBF"
              "00000000"
              "00000002"
              "0102"
              "0000000000000000");
    // A data line of 3000 characters whose second piece starts with "/":
    // it stays whole, the "/" is skipped and the digits behind it count.
    std::string data = str(999, '1') + "/" + str(2001, '2');
    put("boot.mem", "@00000000\r\n" + data + "\r\n");
    mcsboot::erase_comments_mem("boot.mem");
    EXPECT_EQ(get(mcsboot::kProgram), "@00000000\r\n" + data + "\r\n");
    mcsboot::reading_mem("9F8FAFBF", "boot.mem");
    EXPECT_EQ(get(mcsboot::kProgram2),
              "9F8FAFBF"
              "00000000"
              "000005dc" +
                  str(999, '1') + str(2001, '2') + "0000000000000000");
}

TEST_F(MemoryStream, AddressesOfOneToEightDigitsAreZeroExtendedAndLongerOnesRefused) {
    const std::string end = "0000000000000000";
    // clang-format off
    EXPECT_EQ(stream("@100\r\n01020304\r\n@2000 05\r\n@ABCDEF0\r\n06\r\n"),
              "9F8FAFBF" "00000100" "00000004" "01020304" "00002000" "00000001" "05" "0ABCDEF0" "00000001" "06" + end);
    // clang-format on
    const struct {
        std::string mem;
        std::string message;
    } cases[] = {
        {"@0000001000\r\n01\r\n", "boot.mem line 1: an address of 10 digits (@0000001000); an address has at most 8"},
        {"@00000000\r\n01\r\n@00000010\r\n02\r\n@000000001\r\n",
         "boot.mem line 5: an address of 9 digits (@000000001); an address has at most 8"},
        {"@00000000\r\n01\r\n@",
         "boot.mem line 3: \"@\" without an address: an address is 1 to 8 hex digits right after the @"},
    };
    for (const auto& c : cases) {
        put("boot.mem", c.mem);
        try {
            mcsboot::erase_comments_mem("boot.mem");  // before kProgram2 is written
            ADD_FAILURE() << c.mem << ": accepted";
        } catch (const Failure& f) {
            EXPECT_EQ(f.what(), c.message);
        }
    }
}

TEST_F(MemoryStream, ABlockTooLongForItsLengthFieldIsRefusedNotCutShort) {
    // The limit at a size a test can write: 64 digits (32 bytes) pass, one
    // digit more is refused, naming the file, the block and its address. The
    // tool's own limit refuses exactly the blocks of 2^31 bytes and more,
    // whose 2^32 digits a 32-bit count would take back to zero.
    EXPECT_EQ(appended::kBlockDigitsMax / 2 + 1, std::uint64_t{1} << 31);
    put("boot.mem", "@00000000\r\n" + str(64, '1') + "\r\n@00000100\r\n" + str(64, '2') + "\r\n");
    mcsboot::erase_comments_mem("boot.mem");
    mcsboot::reading_mem("9F8FAFBF", "boot.mem", 64);
    EXPECT_EQ(get(mcsboot::kProgram2),
              "9F8FAFBF"
              "00000000"
              "00000020" +
                  str(64, '1') +
                  "00000100"
                  "00000020" +
                  str(64, '2') + "0000000000000000");
    put("boot.mem", "@00000000\r\n" + str(64, '1') + "\r\n@00000100\r\n" + str(65, '2') + "\r\n");
    mcsboot::erase_comments_mem("boot.mem");
    try {
        mcsboot::reading_mem("9F8FAFBF", "boot.mem", 64);
        FAIL() << "accepted";
    } catch (const Failure& f) {
        EXPECT_EQ(std::string(f.what()),
                  "boot.mem: block 2 (@00000100) is longer than 32 bytes, the most that one "
                  "block may hold");
    }
}

TEST_F(MemoryStream, AManyBlockStreamHasEveryLengthFilledIn) {
    // Back-fills far behind the start of the file, through buffer refills.
    std::string mem, expected = "9F8FAFBF";
    for (int b = 0; b < 300; ++b) {
        char address[16];
        std::snprintf(address, sizeof address, "%08X", (b + 1) * 0x1000);
        int bytes = (b * 37) % 700;
        std::string data = str(2 * static_cast<std::size_t>(bytes), static_cast<char>('0' + b % 10));
        mem += std::string("@") + address + "\r\n" + data + "\r\n";
        char length[16];
        std::snprintf(length, sizeof length, "%08x", bytes);
        expected += address + std::string(length) + data;
    }
    EXPECT_EQ(stream(mem), expected + "0000000000000000");
}

}  // namespace
