// The stages of mcsboot one by one, each from its input file to its output
// file, in a folder of the test's own: the memory file and the boot image
// stream, the bit-order swap and the 32-digit lines, the sync word check.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "failure.h"
#include "mcsboot/stages.h"
#include "mcsboot/working_files.h"
#include "scratch_folder.h"

namespace fs = std::filesystem;

namespace {

class McsbootStage : public ScratchFolder {
protected:
    // Stages 2 and 3 on a memory file; returns mcsboot::kProgram2.
    static std::string stream(const std::string& mem, const std::string& sync = "9F8FAFBF") {
        put("boot.mem", mem);
        mcsboot::erase_comments_mem("boot.mem");
        mcsboot::reading_mem(sync, "boot.mem");
        return get(mcsboot::kProgram2);
    }
    // Stages 4 and 5 on a boot image stream; returns mcsboot::kProgramMcsFormat.
    static std::string lines(const std::string& program2) {
        put(mcsboot::kProgram2, program2);
        mcsboot::swapprog();
        mcsboot::format4MCS();
        return get(mcsboot::kProgramMcsFormat);
    }
    // Stage 1; returns the number of warnings printed.
    static int warnings(const std::string& mcs, const std::string& sync = "9F8FAFBF") {
        put("in.mcs", mcs);
        testing::internal::CaptureStdout();
        int removed = mcsboot::checkMCS("in.mcs", sync);
        std::fflush(stdout);
        std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(removed, 0);
        EXPECT_FALSE(fs::exists(mcsboot::kCheckMcs));
        const std::string warning = "Error: Instance of syncword found in input MCS file\r\n\r";
        int count = 0;
        std::size_t at = 0;
        while ((at = out.find(warning, at)) != std::string::npos) {
            ++count;
            at += warning.size();
        }
        EXPECT_EQ(out.size(), count * warning.size()) << "nothing else is printed: " << out;
        return count;
    }
};

std::string str(std::size_t n, char c) { return std::string(n, c); }

// ---- erase_comments_mem and reading_mem ------------------------------------

TEST_F(McsbootStage, MemoryFilesGiveTheirBootImageStreams) {
    const std::string end = "0000000000000000";
    const struct {
        const char* what;
        std::string mem;
        std::string program2;
    } cases[] = {
        {"one block", "@00000000\r\n01020304\r\n", "9F8FAFBF" "00000000" "00000004" "01020304" + end},
        {"last line without a line end", "@00000000\r\n01020304", "9F8FAFBF0000000000000004" "01020304" + end},
        {"bare LF line ends", "@00000000\n01020304\n", "9F8FAFBF0000000000000004" "01020304" + end},
        {"comment and two blocks",
         "// boot code\r\n@00000000\r\n01020304\r\n05060708\r\n@00001000\r\nAABBCCDD EEFF\r\n",
         "9F8FAFBF" "00000000" "00000008" "0102030405060708" "00001000" "00000006" "AABBCCDDEEFF" + end},
        {"empty", "", "9F8FAFBF" + end},
        {"comments only", "// a\r\n/ b\r\n", "9F8FAFBF" + end},
        {"block without data", "@00000000\r\n@00000010\r\n0A0B\r\n",
         "9F8FAFBF" "00000000" "00000000" "00000010" "00000002" "0A0B" + end},
        {"26 bytes: lower-case length", "@00000000\r\n" + str(52, '0') + "\r\n",
         "9F8FAFBF" "00000000" "0000001a" + str(52, '0') + end},
        {"odd digit count", "@00000000\r\n0102030\r\n", "9F8FAFBF" "00000000" "00000003" "0102030" + end},
        {"comment behind data", "@00000000\r\n01020304 // word\r\n",
         "9F8FAFBF" "00000000" "00000004" "01020304d" + end},
        {"loose digits", "12\r\n@00000000\r\n0102\r\n", "9F8FAFBF" "12" "00000000" "00000002" "0102" + end},
        {"no block", "01020304\r\n", "9F8FAFBF" "01020304" + end},
        {"comment after a blank, and / second", " // x 12\r\n0/1234\r\n@00000000\r\n01\r\n",
         "9F8FAFBF" "00000000" "00000001" "01" + end},
        {"case kept, other characters skipped", "@0000abCD\r\n\tab, Cd; zz-09\r\n",
         "9F8FAFBF" "0000abCD" "00000003" "abCd09" + end},
        {"Ctrl-Z ends the memory file", "@00000000\r\n0102\x1a" "0304\r\n",
         "9F8FAFBF" "00000000" "00000002" "0102" + end},
    };
    for (const auto& c : cases) EXPECT_EQ(stream(c.mem), c.program2) << c.what;
}

TEST_F(McsbootStage, TheSyncWordIsWrittenUnchanged) {
    const std::string tail = "00000000" "00000001" "AB" "0000000000000000";
    for (const std::string sync : {"9f8fafbf", "ABC", "0123456789", ""})
        EXPECT_EQ(stream("@00000000\r\nAB\r\n", sync), sync + tail) << sync;
}

TEST_F(McsbootStage, CommentLinesAreDroppedWholeAndTheRestCopiedUnchanged) {
    put("boot.mem", "// one\r\n@00000000\r\n // two\r\n0/12\r\n01 02 # x\r\n/\r\n\r\nlast");
    EXPECT_EQ(mcsboot::erase_comments_mem("boot.mem"), 1);
    EXPECT_EQ(get(mcsboot::kProgram), "@00000000\r\n01 02 # x\r\n\r\nlast");
}

TEST_F(McsbootStage, LinesLongerThanAPieceAreJudgedWhole) {
    // A comment line of 3000 characters: its hex digits after the first
    // piece are no data.
    std::string comment = "//" + str(2998, 'A');
    EXPECT_EQ(stream(comment + "\r\n@00000000\r\n0102\r\n"),
              "9F8FAFBF" "00000000" "00000002" "0102" "0000000000000000");
    // A data line of 3000 characters whose second piece starts with "/":
    // it stays whole, the "/" is skipped and the digits behind it count.
    std::string data = str(999, '1') + "/" + str(2000, '2');
    put("boot.mem", "@00000000\r\n" + data + "\r\n");
    mcsboot::erase_comments_mem("boot.mem");
    EXPECT_EQ(get(mcsboot::kProgram), "@00000000\r\n" + data + "\r\n");
    mcsboot::reading_mem("9F8FAFBF", "boot.mem");
    EXPECT_EQ(get(mcsboot::kProgram2),
              "9F8FAFBF" "00000000" "000005db" + str(999, '1') + str(2000, '2') + "0000000000000000");
}

TEST_F(McsbootStage, AnAddressThatIsNotEightHexDigitsIsRefused) {
    const struct {
        const char* what;
        std::string mem;
        std::string shown;  // what the message quotes of the address
    } cases[] = {
        {"short address: the line end", "@100\r\n01020304\r\n", "@100\\n"},
        {"@ inside the address", "@00@00000\r\n0102\r\n", "@00@"},
        {"blank inside the address", "@0000 000\r\n", "@0000 "},
        {"file ends inside the address", "@0000", "@0000"},
        {"file ends right after @", "@00000000\r\n01\r\n@", "@"},
    };
    for (const auto& c : cases) {
        put("boot.mem", c.mem);
        mcsboot::erase_comments_mem("boot.mem");
        try {
            mcsboot::reading_mem("9F8FAFBF", "boot.mem");
            ADD_FAILURE() << c.what << ": accepted";
        } catch (const Failure& f) {
            std::string m = f.what();
            EXPECT_NE(m.find("boot.mem"), std::string::npos) << c.what << ": " << m;
            EXPECT_NE(m.find(c.shown), std::string::npos) << c.what << ": " << m;
        }
    }
}

TEST_F(McsbootStage, TheBlockNumberIsNamedInTheAddressMessage) {
    put("boot.mem", "@00000000\r\n01\r\n@00000010\r\n02\r\n@0001\r\n");
    mcsboot::erase_comments_mem("boot.mem");
    try {
        mcsboot::reading_mem("9F8FAFBF", "boot.mem");
        FAIL() << "accepted";
    } catch (const Failure& f) {
        EXPECT_NE(std::string(f.what()).find("block 3"), std::string::npos) << f.what();
    }
}

TEST_F(McsbootStage, ABlockTooLongForItsLengthFieldIsRefusedNotCutShort) {
    // The limit at a size a test can write: 64 digits (32 bytes) pass, one
    // digit more is refused, naming the file, the block and its address. The
    // tool's own limit refuses exactly the blocks of 2^31 bytes and more,
    // whose 2^32 digits a 32-bit count would take back to zero.
    EXPECT_EQ(mcsboot::kBlockDigitsMax / 2 + 1, std::uint64_t{1} << 31);
    put("boot.mem", "@00000000\r\n" + str(64, '1') + "\r\n@00000100\r\n" + str(64, '2') + "\r\n");
    mcsboot::erase_comments_mem("boot.mem");
    mcsboot::reading_mem("9F8FAFBF", "boot.mem", 64);
    EXPECT_EQ(get(mcsboot::kProgram2), "9F8FAFBF" "00000000" "00000020" + str(64, '1') + "00000100" "00000020" +
                                       str(64, '2') + "0000000000000000");
    put("boot.mem", "@00000000\r\n" + str(64, '1') + "\r\n@00000100\r\n" + str(65, '2') + "\r\n");
    mcsboot::erase_comments_mem("boot.mem");
    try {
        mcsboot::reading_mem("9F8FAFBF", "boot.mem", 64);
        FAIL() << "accepted";
    } catch (const Failure& f) {
        EXPECT_EQ(std::string(f.what()), "boot.mem: block 2 (@00000100) is longer than 32 bytes, the most that one "
                                         "block may hold");
    }
}

TEST_F(McsbootStage, AManyBlockStreamHasEveryLengthFilledIn) {
    // Back-fills far behind the start of the file, through buffer refills.
    std::string mem, expected = "9F8FAFBF";
    for (int b = 0; b < 300; ++b) {
        char address[16];
        std::snprintf(address, sizeof address, "%08X", b * 0x1000);
        int bytes = (b * 37) % 700;
        std::string data = str(2 * static_cast<std::size_t>(bytes), static_cast<char>('0' + b % 10));
        mem += std::string("@") + address + "\r\n" + data + "\r\n";
        char length[16];
        std::snprintf(length, sizeof length, "%08x", bytes);
        expected += address + std::string(length) + data;
    }
    EXPECT_EQ(stream(mem), expected + "0000000000000000");
}

// ---- swapprog and format4MCS -----------------------------------------------

TEST_F(McsbootStage, TheSwappedStreamIsEveryByteBitReversedAndOneLineEnd) {
    const struct {
        std::string program2, swapped;
    } cases[] = {
        {"9F8FAFBF", "F9F1F5FD\r\n"},
        {"ab0000001a", "D500000058\r\n"},  // lower case in, upper case out
        {"01020", "8040\r\n"},              // the last character without a partner is dropped
        {"0\n@0", "!00!\r\n"},              // no hex digit: "!"
        {"", "\r\n"},
    };
    for (const auto& c : cases) {
        put(mcsboot::kProgram2, c.program2);
        mcsboot::swapprog();
        EXPECT_EQ(get(mcsboot::kProgramSwapped), c.swapped) << c.program2;
    }
}

TEST_F(McsbootStage, TheStreamIsCutInto32DigitLinesTheLastFilledWithZeros) {
    const std::string zeros = str(32, '0');
    const struct {
        const char* what;
        std::string program2;
        std::string lines;
    } cases[] = {
        {"H = 24: empty memory file", "9F8FAFBF0000000000000000", "F9F1F5FD0000000000000000" + str(8, '0') + "\r\n"},
        {"H = 48: one block of four bytes", "9F8FAFBF" "00000000" "00000004" "01020304" "0000000000000000",
         "F9F1F5FD00000000000000208040C020\r\n" "0000000000000000" + str(16, '0') + "\r\n"},
        {"H = 62: eleven bytes", "9F8FAFBF" "00000000" "0000000b" "0102030405060708090A0B" "0000000000000000",
         "F9F1F5FD00000000000000D08040C020\r\n" "A060E0109050D0000000000000000000\r\n"},
        {"H = 64: twelve bytes, then a line of zeros",
         "9F8FAFBF" "00000000" "0000000c" "0102030405060708090A0B0C" "0000000000000000",
         "F9F1F5FD00000000000000308040C020\r\n" "A060E0109050D0300000000000000000\r\n" + zeros + "\r\n"},
    };
    for (const auto& c : cases) EXPECT_EQ(lines(c.program2), c.lines) << c.what;
}

TEST_F(McsbootStage, ALongStreamKeepsItsOrder) {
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

// ---- checkMCS ----------------------------------------------------------------

std::string dataRecord(const std::string& data) {
    char head[16];
    std::snprintf(head, sizeof head, ":%02X000000", static_cast<unsigned>(data.size() / 2));
    return head + data + "00\r\n";  // the checksum is never looked at
}

const std::string kEnd = ":00000001FF\r\n";

TEST_F(McsbootStage, TheSwappedSyncWordIsFoundByCharacterAcrossRecords) {
    const struct {
        const char* what;
        std::string mcs;
        int warnings;
    } cases[] = {
        {"once", dataRecord("00F9F1F5FD000000") + kEnd, 1},
        {"across two records", dataRecord("0000F9F1") + dataRecord("F5FD0000") + kEnd, 1},
        {"twice in a row", dataRecord("F9F1F5FDF9F1F5FD") + kEnd, 2},
        {"at the second digit of a byte", dataRecord("0F9F1F5FD0") + kEnd, 1},
        {"seven characters only", dataRecord("F9F1F5F0F9F1F5FE") + kEnd, 0},
        {"a broken start is not retried", dataRecord("FF9F1F5FD0") + kEnd, 0},
        {"lower case", dataRecord("f9f1f5fd") + kEnd, 0},
        {"in a start linear address record", ":04000005F9F1F5FD00\r\n" + kEnd, 0},
        {"in an extended address record", ":02000004F9F100\r\n:02000004F5FD00\r\n" + kEnd, 0},
        {"after the end-of-file record", kEnd + dataRecord("F9F1F5FD"), 1},
        {"no data records", ":020000040000FA\r\n" + kEnd, 0},
        {"empty file", "", 0},
        {"count 0", ":00000000F9F1F5FD\r\n" + kEnd, 0},
        {"only the count's digits are data", ":02000000F9F1F5FD00\r\n" + kEnd, 0},
        {"lines too short to have a type", ":0\r\n\r\n:1000\r\n" + kEnd, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(warnings(c.mcs), c.warnings) << c.what;
}

TEST_F(McsbootStage, ADataRecordShorterThanItsCountGivesTheCharactersItHas) {
    // Count 10 but only "F9F1" before the line end: the line end and the
    // next line are not taken, so the instance still spans the two records.
    EXPECT_EQ(warnings(":10000000F9F1\r\n" + dataRecord("F5FD0000") + kEnd), 1);
    // The characters it has run up to the line end, the checksum's place included.
    EXPECT_EQ(warnings(":10000000F9F1F5FD\r\n" + kEnd), 1);
    // A last line without a line end.
    EXPECT_EQ(warnings(dataRecord("0000F9F1") + ":10000000F5FD"), 1);
    // A count field that is no hex digits announces more than the line holds.
    EXPECT_EQ(warnings(":!!000000F9F1F5FD\r\n" + kEnd), 1);
}

TEST_F(McsbootStage, TheSyncWordGivesThePatternOfItsCompleteBytePairs) {
    const std::string data = dataRecord("F9F1F5FD0000000000") + kEnd;
    EXPECT_EQ(warnings(data, "9F8FAFBF"), 1);
    EXPECT_EQ(warnings(data, "9f8fafbf"), 1);  // the pattern is upper case whatever the sync word
    EXPECT_EQ(warnings(data, "9F8FAFBF00"), 1);  // only its first four bytes count
    EXPECT_EQ(warnings(data, "12345678"), 0);
    EXPECT_EQ(warnings(data, "9F8FAFBG"), 0);  // "!" in the pattern matches no digit
    // Shorter sync words: the complete pairs only, nothing read past the end.
    EXPECT_EQ(warnings(dataRecord("F9F1F5F9F1F5") + kEnd, "9F8FAF"), 2);
    EXPECT_EQ(warnings(dataRecord("F9F1F5F9F1F5") + kEnd, "9F8FAFB"), 2);
    EXPECT_EQ(warnings(dataRecord("00F9") + kEnd, "9F"), 1);
    EXPECT_EQ(warnings(dataRecord("F9F1") + kEnd, "9"), 0);
    EXPECT_EQ(warnings(dataRecord("F9F1") + kEnd, ""), 0);
}

TEST_F(McsbootStage, AnOverLongMcsLineIsOneLineForTheCheck) {
    // A start linear address record of 3000 characters. Cut into pieces of
    // 999, its second piece would look like a data record holding F9F1F5FD.
    std::string line = ":04000005" + str(990, 'A');
    ASSERT_EQ(line.size(), 999u);
    line += ":04000000F9F1F5FD" + str(3000 - 999 - 17, 'A');
    EXPECT_EQ(warnings(line + "\r\n" + kEnd), 0);
    // A data record of 3000 characters gives its count's worth of data.
    std::string data = ":FF000000" + str(500, '0') + "F9F1F5FD" + str(2, '0') + str(2491, 'F');
    EXPECT_EQ(warnings(data + "\r\n" + kEnd), 1);
    std::string beyond = ":FF000000" + str(510, '0') + "F9F1F5FD" + str(2483, '0');
    EXPECT_EQ(warnings(beyond + "\r\n" + kEnd), 0);
}

}  // namespace

namespace {

// The check as a plain character-by-character scan: the match count goes up
// on the pattern character it points at and back to 0 on any other.
int plainScan(const std::string& data, const std::string& pattern) {
    if (pattern.empty()) return 0;
    std::size_t matched = 0;
    int found = 0;
    for (char c : data) {
        matched = c == pattern[matched] ? matched + 1 : 0;
        if (matched == pattern.size()) {
            ++found;
            matched = 0;
        }
    }
    return found;
}

std::string swappedSync(const std::string& sync) {
    const char* from = "0123456789ABCDEFabcdef";
    const char* to = "084C2A6E195D3B7F5D3B7F";
    std::string p;
    for (std::size_t k = 0; k < 4 && 2 * k + 1 < sync.size(); ++k)
        for (char c : {sync[2 * k + 1], sync[2 * k]}) p += to[std::strchr(from, c) - from];
    return p;
}

TEST_F(McsbootStage, TheCheckCountsAsAPlainScanOnLargeRandomImages) {
    // Periodic and self-overlapping patterns, short and long sync words, over
    // data made mostly of the pattern's own characters, with instances cut
    // by record ends and lying across every block and buffer boundary.
    const char* syncs[] = {"9F8FAFBF", "FFFFFFFF", "F0F0F0F0", "9F9F9F9F", "11111111", "9F8F9F8F",
                           "9F8FAF",   "9F",       "9F8FAFBF00"};
    std::uint32_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) & 0x7FFF;
    };
    for (const char* sync : syncs) {
        const std::string pattern = swappedSync(sync);
        const std::string alphabet = pattern + pattern + "0F9f";
        // Round 0: dense, the pattern's own characters. Round 1: sparse,
        // random digits with prefixes of the pattern and rare instances.
        // Round 2: sparse, long runs of one pattern character, each followed
        // by the pattern: whether that is an instance depends on the run's
        // length, wherever a block or buffer boundary cuts it.
        for (int round = 0; round < 3; ++round) {
            std::string data, mcs;
            while (data.size() < 150000) {
                std::size_t bytes = 1 + next() % (round == 0 ? 16 : 255);
                std::string field;
                while (field.size() < 2 * bytes) {
                    unsigned r = next();
                    if (round == 0) {
                        field += r % 40 == 0 ? pattern : std::string(1, alphabet[r % alphabet.size()]);
                    } else if (round == 1) {
                        if (r % 3001 == 0) field += pattern;
                        else if (r % 100 == 0) field += pattern.substr(0, next() % pattern.size());
                        else field += "0123456789ABCDEF"[r % 16];
                    } else {
                        if (r % 700 == 0) {
                            char c = next() % 2 ? pattern[0] : pattern[next() % pattern.size()];
                            field += std::string(next() % 300, c) + pattern;
                        }
                        else field += "0123456789ABCDEF"[r % 16];
                    }
                }
                field.resize(2 * bytes);
                char head[16];
                std::snprintf(head, sizeof head, ":%02X000000", static_cast<unsigned>(bytes));
                mcs += head + field + "00\r\n";
                if (next() % 7 == 0) mcs += ":02000004" + field.substr(0, 4) + "00\r\n";  // no data
                data += field;
            }
            mcs += ":00000001FF\r\n";
            EXPECT_EQ(warnings(mcs, sync), plainScan(data, pattern)) << sync << " round " << round;
        }
    }
}

}  // namespace
