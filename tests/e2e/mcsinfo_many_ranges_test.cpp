// mcsinfo on an image of half a million separate ranges whose 64 KiB
// windows come from the top down: the same report as in address order, in
// a time and memory of the same order.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>

#include <unistd.h>

#include "e2e/harness.h"

namespace {

using namespace e2e;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

// 256 windows of 64 KiB, a 16-byte record at every other 16 bytes: 524,288
// ranges, about 23 MB of text.
std::string sparseImage(bool reversed) {
    std::string image;
    const std::string data(32, '5');
    for (unsigned k = 0; k < 256; ++k) {
        const unsigned w = reversed ? 255 - k : k;
        char base[5];
        std::snprintf(base, sizeof base, "%04X", w);
        image += intelRecord(4, 0, base);
        for (unsigned off = 0; off < 0x10000; off += 32) image += intelRecord(0, off, data);
    }
    return image + intelRecord(1, 0, "");
}

struct Timed {
    Result result;
    double seconds = 0;
    std::string peak;  // GNU time's maximum resident set size, KiB
};

Timed timedRun(const TempDir& dir, const std::string& image) {
    Timed t;
    const auto t0 = std::chrono::steady_clock::now();
    t.result = runCommand(dir.path(), "/usr/bin/time -f %M -o peak.txt \"" MCSINFO_BIN "\" " + image);
    t.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    t.peak = dir.read("peak.txt");
    return t;
}

// Once the ranges of such an image took minutes (each record moved all the
// ranges above it) and some 330 bytes a range; now both layouts take about
// the same time and some 25 MiB. The budgets leave room for a loaded machine;
// under the sanitizers only the reports are compared.
TEST(McsinfoManyRanges, WindowsFromTheTopDownReadAsFastAndAsSmallAsInOrder) {
    SKIP_FOR_WINDOWS_BINARIES("GNU time measures the process");
    ASSERT_EQ(access("/usr/bin/time", X_OK), 0) << "no /usr/bin/time: sh mk/prereqs.sh test installs GNU time";
    TempDir dir;
    dir.write("up.mcs", sparseImage(false));
    dir.write("down.mcs", sparseImage(true));
    const Timed up = timedRun(dir, "up.mcs"), down = timedRun(dir, "down.mcs");
    ASSERT_EQ(up.result.status, 0) << up.result.output.substr(0, 400);
    EXPECT_EQ(down.result.status, 0);
    EXPECT_NE(up.result.output.find(" in 524288 ranges\r\n"), std::string::npos) << up.result.output.substr(0, 400);
    std::string same = down.result.output;
    same.replace(0, std::string("File: down.mcs").size(), "File: up.mcs");
    EXPECT_TRUE(same == up.result.output) << "the reports differ";
    if (kSanitized) return;
    EXPECT_LT(down.seconds, 3 * up.seconds + 5) << "in address order " << up.seconds << " s";
    for (const Timed* t : {&up, &down}) EXPECT_LT(std::stoul(t->peak), 64u << 10) << "peak KiB";
}

}  // namespace
