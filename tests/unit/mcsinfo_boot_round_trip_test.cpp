// Random memory files, framed as mcsboot frames them and placed in a PROM
// image behind a bitstream: mcsinfo reads the boot image a boot loader reads
// and extracts a memory file that frames into the same bytes again, wherever
// the sync word's own bytes stand in the blocks (at a block's start, in its
// middle, at its end) and with an empty last block at load address 0.
#include <gtest/gtest.h>

#include <random>

#include "appended/expected_bytes.h"
#include "common/hex.h"
#include "mcsinfo/options.h"
#include "mcsinfo/read/image_reader.h"
#include "mcsinfo/report/extract.h"
#include "mcsinfo/report/report_values.h"
#include "support/images.h"
#include "support/test_support.h"

namespace {

using namespace mcsinfo;

class BootRoundTrip : public ScratchFolder {};

const std::string kSyncBytes = "\x9F\x8F\xAF\xBF";

// A memory file of 1 to 5 blocks, far enough apart not to overlap, each of
// 0 to 40 bytes; about every third block holds the sync word's bytes at its
// start, in its middle or at its end; now and then an empty block at load
// address 0 closes it.
std::string randomMemoryFile(std::mt19937& rng) {
    std::string t = "// random\n";
    const unsigned blocks = 1 + rng() % 5;
    for (unsigned k = 0; k < blocks; ++k) {
        std::string bytes;
        const unsigned n = rng() % 41;
        for (unsigned i = 0; i < n; ++i) bytes += static_cast<char>(rng() & 0xFF);
        switch (rng() % 6) {
        case 0:
            bytes = kSyncBytes + bytes;
            break;
        case 1:
            bytes.insert(bytes.size() / 2, kSyncBytes);
            break;
        case 2:
            bytes += kSyncBytes;
            break;
        default:
            break;
        }
        t += "@" + hex8(0x10000u * (k + 1) + 4 * (rng() % 64)) + "\n" + hexOf(bytes) + "\n";
    }
    if (rng() % 4 == 0) t += "@00000000\n";
    return t;
}

// The PROM image: 48 bytes of bitstream, then the boot image as it stands.
std::string promImage(const std::vector<std::uint8_t>& stream) {
    std::string bytes = pattern(48);
    bytes.append(stream.begin(), stream.end());
    return ela(0) + recordsOf(0, bytes) + intelRecord(1, 0, "");
}

TEST_F(BootRoundTrip, TheExtractedMemoryFileFramesIntoTheSameBootImage) {
    std::mt19937 rng(27);
    int withSyncWord = 0;
    for (int i = 0; i < 300; ++i) {
        const std::string mem = randomMemoryFile(rng);
        SCOPED_TRACE(mem);
        // New names each time: the file system writes a file that replaces
        // another through to the disk, which takes milliseconds.
        const std::string n = std::to_string(i), memFile = "m" + n + ".mem", image = "p" + n + ".mcs";
        put(memFile, mem);
        const appended::AppendedBytes framed = appended::bootImageFor(memFile, memFile, "9F8FAFBF");
        put(image, promImage(framed.bytes));
        Options o;
        o.image = o.imageAt = image;
        o.extractBoot = "x" + n + ".mem";
        Report r = readImage(image, o, 0, kReaderBlock);
        ASSERT_TRUE(r.defects.empty()) << r.defects.front().message;
        withSyncWord += r.bootImages.size() > 1;
        const BootImage* met = reportValues(r).booted;
        ASSERT_NE(met, nullptr);
        EXPECT_EQ(met->syncAddress, 48u);
        ASSERT_TRUE(met->complete) << met->note;
        ASSERT_EQ(met->blocks.size(), framed.loaded.size());
        for (std::size_t k = 0; k < met->blocks.size(); ++k) {
            EXPECT_EQ(met->blocks[k].address, framed.loaded[k].address) << k;
            EXPECT_EQ(met->blocks[k].length, framed.loaded[k].bytes) << k;
        }
        for (const BootImage& b : r.bootImages) {
            if (&b == met) continue;
            EXPECT_EQ(b.role, BootRole::Inside) << hex8(b.syncAddress);
        }
        EXPECT_EQ(met->paddingEnd, 48 + framed.bytes.size());
        ASSERT_TRUE(extractBoot(o, r).written);
        EXPECT_EQ(appended::bootImageFor(o.extractBoot, o.extractBoot, "9F8FAFBF").bytes, framed.bytes)
            << get(o.extractBoot);
    }
    EXPECT_GT(withSyncWord, 100);  // the sync word's bytes stood in many of the images
}

}  // namespace
