// mcsinfo on images of many separate ranges out of address order: half a
// million whose 64 KiB windows come from the top down, and a quarter of a
// million records shuffled one by one: the same report as in address order,
// in a time and memory of the same order.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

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

// 262,144 records of 16 bytes, one at every other 16 bytes from address 0
// (8 MiB of address space), in address order or shuffled one by one, an
// extended linear address record wherever the segment changes.
std::string gappedImage(bool shuffled) {
    std::vector<unsigned> order(262144);
    for (unsigned i = 0; i < order.size(); ++i) order[i] = i;
    if (shuffled) std::shuffle(order.begin(), order.end(), std::mt19937(5));
    std::vector<std::string> at(0x10000 / 32);  // the data record at each offset, made once
    for (unsigned i = 0; i < at.size(); ++i) at[i] = intelRecord(0, 32 * i, std::string(32, 'A'));
    std::string image;
    unsigned segment = 0;
    for (unsigned k : order) {
        const unsigned a = 32 * k;
        if (a >> 16 != segment) {
            segment = a >> 16;
            char base[5];
            std::snprintf(base, sizeof base, "%04X", segment);
            image += intelRecord(4, 0, base);
        }
        image += at[(a & 0xFFFF) / 32];
    }
    return image + intelRecord(1, 0, "");
}

// The report from its line "Data: ..." to the highest address: the ranges.
std::string rangesPart(const std::string& report) {
    const std::size_t from = report.find("Data: "), to = report.find("Highest address: ");
    return from == std::string::npos || to == std::string::npos ? "" : report.substr(from, to - from);
}

struct Timed {
    Result result;
    double seconds = 0;
    std::string peak;  // GNU time's maximum resident set size, KiB
    double cpu = 0;    // its user and system seconds, all threads
};

Timed timedRun(const TempDir& dir, const std::string& image) {
    Timed t;
    const auto t0 = std::chrono::steady_clock::now();
    t.result = runCommand(dir.path(), "/usr/bin/time -f '%M %U %S' -o peak.txt \"" MCSINFO_BIN "\" " + image);
    t.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    const std::string said = dir.read("peak.txt");
    double user = 0, system = 0;
    char peak[32] = "";
    if (std::sscanf(said.c_str(), "%31s %lf %lf", peak, &user, &system) == 3) t.cpu = user + system;
    t.peak = peak;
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

// Records shuffled one by one took 3 to 3.6 times as long as in address
// order (each rewrote a chunk of 128 coded ranges); now about 1.6 times,
// and the ranges are those of the ascending image. The processor time of
// the best of two runs is held to 2.5 times, which the machine's load
// moves far less than the wall-clock time.
TEST(McsinfoManyRanges, RecordsShuffledOneByOneReadAsFastAndAsSmallAsInOrder) {
    SKIP_FOR_WINDOWS_BINARIES("GNU time measures the process");
    if (access("/usr/bin/time", X_OK) != 0) GTEST_SKIP() << "no /usr/bin/time (GNU time)";
    TempDir dir;
    dir.write("up.mcs", gappedImage(false));
    dir.write("mixed.mcs", gappedImage(true));
    Timed up = timedRun(dir, "up.mcs"), mixed = timedRun(dir, "mixed.mcs");
    const Timed up2 = timedRun(dir, "up.mcs"), mixed2 = timedRun(dir, "mixed.mcs");
    up.cpu = std::min(up.cpu, up2.cpu), mixed.cpu = std::min(mixed.cpu, mixed2.cpu);
    ASSERT_EQ(up.result.status, 0) << up.result.output.substr(0, 400);
    EXPECT_EQ(mixed.result.status, 0) << mixed.result.output.substr(0, 400);
    EXPECT_NE(up.result.output.find("Data: 4194304 bytes in 262144 ranges\r\n"), std::string::npos)
        << up.result.output.substr(0, 400);
    EXPECT_TRUE(rangesPart(mixed.result.output) == rangesPart(up.result.output)) << "the ranges differ";
    if (kSanitized) return;
    ASSERT_GT(up.cpu, 0) << "GNU time gave no processor time";
    EXPECT_LT(mixed.cpu, 2.5 * up.cpu + 0.05) << "in address order " << up.cpu << " s";
    for (const Timed* t : {&up, &mixed}) EXPECT_LT(std::stoul(t->peak), 64u << 10) << "peak KiB";
}

}  // namespace
