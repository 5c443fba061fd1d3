// The sync word check after a long run of one character: found by
// fuzz_sync, where 454 warnings were printed for 455 instances. A run of F
// (erased PROM) ends in the F that starts an instance of F9F1F5FD; the count
// that the run leaves must carry on into the next characters of the block.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "mcsboot/stages.h"

namespace fs = std::filesystem;

namespace {

// Data records of 16 bytes holding digits (filled up with 0).
std::string image(std::string digits) {
    digits.resize((digits.size() + 31) / 32 * 32, '0');
    std::string mcs;
    for (std::size_t at = 0; at < digits.size(); at += 32) mcs += ":10000000" + digits.substr(at, 32) + "00\r\n";
    return mcs + ":00000001FF\r\n";
}

// The number of instances, counted as the check counts them: character by
// character, a mismatch starting over from the first pattern character
// without trying the mismatching character again.
std::size_t instances(const std::string& digits) {
    const std::string pattern = "F9F1F5FD";
    std::size_t matched = 0, found = 0;
    for (char c : digits) {
        matched = c == pattern[matched] ? matched + 1 : 0;
        if (matched == pattern.size()) {
            ++found;
            matched = 0;
        }
    }
    return found;
}

TEST(RegressionSyncRuns, AnInstanceRightAfterARunOfItsFirstCharacter) {
    std::random_device rd;
    const fs::path dir = fs::temp_directory_path() / ("mcs-sync-runs-" + std::to_string(rd()) + std::to_string(rd()));
    ASSERT_TRUE(fs::create_directory(dir));
    const fs::path back = fs::current_path();
    fs::current_path(dir);
    // Runs of F of every length around the check's block of 1024 characters,
    // after a few other characters that shift where the blocks begin.
    for (std::size_t shift = 0; shift < 4; ++shift) {
        for (std::size_t run = 1000; run < 1060; ++run) {
            const std::string digits = std::string(shift, '0') + std::string(run, 'F') + "9F1F5FD" + "00";
            {
                std::ofstream out("in.mcs", std::ios::binary | std::ios::trunc);
                out << image(digits);
            }
            testing::internal::CaptureStdout();
            mcsboot::checkMCS("in.mcs", "9F8FAFBF");
            std::fflush(stdout);
            const std::string said = testing::internal::GetCapturedStdout();
            std::size_t warnings = 0;
            for (std::size_t at = said.find("Error: Instance"); at != std::string::npos;
                 at = said.find("Error: Instance", at + 1))
                ++warnings;
            EXPECT_EQ(warnings, instances(digits)) << "shift " << shift << ", run of " << run << " F";
        }
    }
    fs::current_path(back);
    std::error_code ec;
    fs::remove_all(dir, ec);
}

}  // namespace
