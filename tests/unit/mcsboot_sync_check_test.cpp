// The sync word check (mcsboot/sync_check.cpp): checkMCS on input MCS files
// in a folder of the test's own, its warnings counted.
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

class SyncCheck : public ScratchFolder {
protected:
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

std::string dataRecord(const std::string& data) { return intelRecord(0, 0, data); }

const std::string kEnd = ":00000001FF\r\n";

TEST_F(SyncCheck, TheSwappedSyncWordIsFoundByCharacterAcrossRecords) {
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
        {"in a start linear address record", intelRecord(5, 0, "F9F1F5FD") + kEnd, 0},
        {"in an extended address record", intelRecord(4, 0, "F9F1") + intelRecord(4, 0, "F5FD") + kEnd, 0},
        {"after the end-of-file record", kEnd + dataRecord("F9F1F5FD"), 1},
        {"no data records", ":020000040000FA\r\n" + kEnd, 0},
        {"count 0", intelRecord(0, 0, "") + kEnd, 0},
        {"only the count's digits are data", dataRecord("F9F1") + dataRecord("F5") + kEnd, 0},
        {"blank lines", "\r\n" + dataRecord("F9F1") + "\r\n" + dataRecord("F5FD") + kEnd, 1},
    };
    for (const auto& c : cases) EXPECT_EQ(warnings(c.mcs), c.warnings) << c.what;
}

// The check reads the input MCS file first: a line that no reader takes is
// refused there, before any warning, as the merge would refuse it. Lines
// after the end-of-file record are looked at for their data only.
TEST_F(SyncCheck, ALineThatIsNoSoundRecordIsRefusedBeforeAnyWarning) {
    const std::string instance = dataRecord("F9F1F5FD");
    const struct {
        const char* what;
        std::string mcs;
        std::string message;
    } cases[] = {
        {"shorter than its count", instance + ":10000000F9F1\r\n" + kEnd,
         "in.mcs line 2: no record: 13 characters where the count field (10) calls for 43"},
        {"a count field of no hex digits", instance + ":!!000000F9F1F5FD\r\n" + kEnd,
         "in.mcs line 2: no record: a character that is no hex digit in column 2"},
        {"a wrong checksum", instance + ":04000000F9F1F5FD00\r\n" + kEnd,
         "in.mcs line 2: checksum 00 where the record calls for 20"},
        {"over-long", instance + ":04000005" + str(3000, 'A') + "\r\n" + kEnd,
         "in.mcs line 2: no record: 3009 characters, more than a record has"},
        {"no end-of-file record", instance, "in.mcs: no end-of-file record; nothing would be appended"},
        {"empty", "", "in.mcs: no end-of-file record; nothing would be appended"},
    };
    for (const auto& c : cases) {
        put("in.mcs", c.mcs);
        testing::internal::CaptureStdout();
        std::string message;
        try {
            mcsboot::checkMCS("in.mcs", "9F8FAFBF");
        } catch (const Failure& f) {
            message = f.what();
        }
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << c.what;
        EXPECT_EQ(message.substr(0, c.message.size()), c.message) << c.what;
    }
    // Behind the end-of-file record nothing is refused, and sound data
    // records still count.
    EXPECT_EQ(warnings(kEnd + ":10000000F9F1\r\n" + instance), 1);
}

TEST_F(SyncCheck, TheSyncWordGivesThePatternOfItsCompleteBytePairs) {
    const std::string data = dataRecord("F9F1F5FD0000000000") + kEnd;
    EXPECT_EQ(warnings(data, "9F8FAFBF"), 1);
    EXPECT_EQ(warnings(data, "9f8fafbf"), 1);    // the pattern is upper case whatever the sync word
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

TEST_F(SyncCheck, TheCheckCountsAsAPlainScanOnLargeRandomImages) {
    // Periodic and self-overlapping patterns, short and long sync words, over
    // data made mostly of the pattern's own characters, with instances cut
    // by record ends and lying across every block and buffer boundary.
    const char* syncs[] = {"9F8FAFBF", "FFFFFFFF", "F0F0F0F0", "9F9F9F9F",  "11111111",
                           "9F8F9F8F", "9F8FAF",   "9F",       "9F8FAFBF00"};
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
                        else if (r % 100 == 0)
                            field += pattern.substr(0, next() % pattern.size());
                        else
                            field += "0123456789ABCDEF"[r % 16];
                    } else {
                        if (r % 700 == 0) {
                            char c = next() % 2 ? pattern[0] : pattern[next() % pattern.size()];
                            field += std::string(next() % 300, c) + pattern;
                        } else
                            field += "0123456789ABCDEF"[r % 16];
                    }
                }
                field.resize(2 * bytes);
                mcs += dataRecord(field);
                if (next() % 7 == 0) mcs += intelRecord(4, 0, field.substr(0, 4));  // no data
                data += field;
            }
            mcs += ":00000001FF\r\n";
            EXPECT_EQ(warnings(mcs, sync), plainScan(data, pattern)) << sync << " round " << round;
        }
    }
}

// The sync word check after a long run of one character: found by
// fuzz_sync, where 454 warnings were printed for 455 instances. A run of F
// (erased PROM) ends in the F that starts an instance of F9F1F5FD; the count
// that the run leaves must carry on into the next characters of the block.
// Data records of 16 bytes holding digits (filled up with 0).
std::string image(std::string digits) {
    digits.resize((digits.size() + 31) / 32 * 32, '0');
    std::string mcs;
    for (std::size_t at = 0; at < digits.size(); at += 32) mcs += dataRecord(digits.substr(at, 32));
    return mcs + ":00000001FF\r\n";
}

TEST_F(SyncCheck, AnInstanceRightAfterARunOfItsFirstCharacter) {
    // Runs of F of every length around the check's block of 1024 characters,
    // after a few other characters that shift where the blocks begin.
    for (std::size_t shift = 0; shift < 4; ++shift) {
        for (std::size_t run = 1000; run < 1060; ++run) {
            const std::string digits = std::string(shift, '0') + std::string(run, 'F') + "9F1F5FD" + "00";
            EXPECT_EQ(warnings(image(digits)), plainScan(digits, "F9F1F5FD"))
                << "shift " << shift << ", run of " << run << " F";
        }
    }
}

}  // namespace
