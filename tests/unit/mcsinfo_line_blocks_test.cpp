// The image read in blocks on worker threads gives the report of the reader
// on one thread, byte for byte, wherever the blocks are cut: lines split at
// every offset, CR LF split between two blocks, lines longer than a block,
// Ctrl-Z, defects with their line numbers, records out of order; from a
// regular file (read by the workers) and from a pipe (read front to back).
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "hex.h"
#include "mcsinfo/read/image_reader.h"
#include "mcsinfo/report/json.h"
#include "mcsinfo/report/text_report.h"
#include "support/test_support.h"

namespace {

using namespace mcsinfo;

// Builds Intel HEX images as text and checks that cutting them into blocks changes nothing in the
// report. Small helpers make the pieces (a segment record, runs of data, a boot image), and
// awkwardImages() joins them into whole files. A report made with 0 workers and block size 0 is
// the reference; the same image is then read with workers and many block sizes, and the two
// strings must be equal. The pipe test sends the same images through a FIFO, with a writer thread
// feeding the reader.
std::string segment(unsigned seg) {
    return byteRecord(4, 0, {static_cast<std::uint8_t>(seg >> 8), static_cast<std::uint8_t>(seg)});
}

// Data records of 16 bytes from offset on, a sync word instance and a small
// boot image planted at 0x40 of segment 0.
std::string dataLines(unsigned offset, unsigned records, unsigned seed, const std::string& end = "\r\n") {
    std::string s;
    for (unsigned i = 0; i < records; ++i) {
        std::vector<std::uint8_t> d(16);
        // Neighbouring records differ by 37 in each byte, modulo 256, so data put in the wrong
        // place change the content: seed 1 starts with 37, 48, 59, the next record with 74, 85,
        // 96.
        for (unsigned k = 0; k < 16; ++k) d[k] = static_cast<std::uint8_t>((seed + i) * 37 + k * 11);
        // Each record starts where the last one ended, so one call makes one unbroken run. An
        // empty end leaves the records without line ends.
        s += byteRecord(0, offset + 16 * i, d, end);
    }
    return s;
}

// The 24 bytes are the sync word, load address 0, length 4, the data 1 to 4, and eight 00 bytes as
// terminator. They take two records, so the image runs from 0x40 to 0x57, with its terminator
// starting at 0x50.
std::string bootStream() {
    std::vector<std::uint8_t> b = {0x9F, 0x8F, 0xAF, 0xBF, 0, 0, 0, 0, 0, 0, 0, 4, 1, 2, 3, 4, 0, 0, 0, 0, 0, 0, 0, 0};
    // The PROM holds each byte with its bits reversed: 9F is stored as F9.
    for (std::uint8_t& x : b) x = reverseBits(x);
    return byteRecord(0, 0x40, std::vector<std::uint8_t>(b.begin(), b.begin() + 16)) +
           byteRecord(0, 0x50, std::vector<std::uint8_t>(b.begin() + 16, b.end()));
}

std::string report(const std::string& path, unsigned workers, std::size_t block, const Options& o = Options()) {
    // Joining both forms lets one string comparison cover the text and the JSON report.
    Report r = readImage(path, o, workers, block);
    return textReport(r) + jsonReport(r);
}

// n empty lines, CR LF.
std::string blankLines(std::size_t n) {
    std::string s;
    for (std::size_t i = 0; i < n; ++i) s += "\r\n";
    return s;
}

struct Image {
    const char* name;
    std::string text;
};

std::vector<Image> awkwardImages() {
    // This is :00000001FF and CR LF. The cases below use substr(0, 11) to take the record without
    // its line end.
    const std::string eof = byteRecord(1, 0, {});
    // 1501 characters. The longest possible record, with 255 data bytes, has 1 + 8 + 510 + 2 =
    // 521, so no record can be this long.
    const std::string longLine = ":" + std::string(1500, 'A');
    // Some cases rest on exact addresses. The rewritten records at 0x110 and 0x120 lie inside the
    // run from 0x100 to 0x12F; the one at 0xFFF0 of segment 0xFFFF ends at the top of the 32-bit
    // range; the one at 0xFFF8 runs 8 bytes past its segment.
    return {
        {"sound, two segments, a boot image", segment(0) + dataLines(0, 4, 1) + bootStream() + dataLines(0x60, 6, 2) +
                                                  segment(1) + dataLines(0, 8, 3) + eof},
        {"LF and CR LF lines mixed, a run broken by the line end",
         segment(0) + dataLines(0, 3, 1, "\n") + dataLines(0x30, 3, 2) + dataLines(0x60, 2, 3, "\n") + eof},
        {"defects: checksum, hex digit, empty, short, count",
         segment(0) + dataLines(0, 2, 1) + byteRecord(0, 0x20, {1, 2, 3}, "\r\n", 1) + ":1000300G\r\n\r\n:0000\r\n" +
             ":0400400001020304F1\r\n" + dataLines(0x50, 2, 5) + eof},
        {"lines longer than any record, with CR LF, LF and at the end",
         segment(0) + dataLines(0, 2, 1) + longLine + "\r\n" + dataLines(0x20, 2, 2) + "xyz" + longLine + "\n" +
             dataLines(0x40, 1, 3) + eof + longLine},
        {"a CR alone and a line without its line end",
         segment(0) + dataLines(0, 3, 1) + ":\r:\r\n" + dataLines(0x30, 1, 2, "")},
        {"Ctrl-Z at the start of a line ends the file",
         segment(0) + dataLines(0, 5, 1) + "\x1A" + dataLines(0x50, 5, 2) + eof},
        {"records out of order and written twice", segment(0) + dataLines(0x100, 3, 1) + bootStream() +
                                                       dataLines(0x110, 2, 4) + segment(0xFFFF) +
                                                       dataLines(0xFFF0, 1, 5) + eof},
        {"data after the end-of-file record, a record past its segment",
         segment(0) + dataLines(0, 2, 1) + byteRecord(0, 0xFFF8, std::vector<std::uint8_t>(16, 7)) + eof +
             dataLines(0x20, 2, 2)},
        {"nothing", ""},
        // The text rules: every reader of the tools reads these lines alike.
        {"a Ctrl-Z inside a line ends the file",
         segment(0) + dataLines(0, 5, 1) + "note\x1A here\r\n" + dataLines(0x50, 5, 2) + eof},
        {"a Ctrl-Z right behind a record, and behind a CR", segment(0) + dataLines(0, 3, 1) +
                                                                dataLines(0x30, 1, 2, "\x1A") + eof + segment(0) +
                                                                dataLines(0, 2, 3, "\r") + "\x1A" + eof},
        {"a Ctrl-Z behind a CR at the start of a line", segment(0) + dataLines(0, 3, 1) + "\r\x1A" + eof},
        {"a Ctrl-Z inside a line longer than any record",
         segment(0) + dataLines(0, 2, 1) + longLine + "\r\n" + longLine + "\r\x1A" + longLine + "\n" + eof},
        {"a Ctrl-Z inside a record that ends the file",
         segment(0) + dataLines(0, 2, 1) + eof.substr(0, 11) + "\x1A\r\n" + dataLines(0x20, 2, 1)},
        // What follows a Ctrl-Z is counted to the end of the file, over
        // any number of blocks.
        {"a Ctrl-Z behind the end-of-file record, blank lines and text far behind it",
         segment(0) + dataLines(0, 2, 1) + eof.substr(0, 11) + "\x1A" + std::string(100, ' ') + "\r\n\t\n" +
             blankLines(200) + "x\r\n\x1A\r\n"},
        {"a Ctrl-Z behind the end-of-file record, only blanks and line ends behind it",
         segment(0) + dataLines(0, 2, 1) + eof + "\x1A" + std::string(100, ' ') + blankLines(200)},
        {"a byte-order mark", "\xEF\xBB\xBF" + segment(0) + dataLines(0, 4, 1) + bootStream() + eof},
        {"a byte-order mark and a Ctrl-Z", "\xEF\xBB\xBF\x1A" + segment(0) + eof},
        {"lone CRs: between records, at a line's start, two before an LF", segment(0) + dataLines(0, 2, 1, "\r") +
                                                                               dataLines(0x20, 2, 2) + "\rx\r\n" +
                                                                               dataLines(0x40, 1, 3, "\r\r\n") + eof},
        {"lone CRs in lines longer than any record", segment(0) + dataLines(0, 2, 1) + longLine + "\r" + longLine +
                                                         "\r\n" + dataLines(0x20, 2, 2) + longLine + "\r\r\n" + eof},
        {"CRs at the end of the file", segment(0) + dataLines(0, 2, 1) + eof.substr(0, 11) + "\r"},
        {"two CRs at the end of the file", segment(0) + dataLines(0, 2, 1) + eof.substr(0, 11) + "\r\r"},
        {"a CR at the end of a line longer than any record that ends the file",
         segment(0) + dataLines(0, 2, 1) + longLine + "\r"},
    };
}

class BlockReading : public ScratchFolder {};

TEST_F(BlockReading, EveryCutOfTheBlocksGivesTheReportOfOneThread) {
    // A 16-byte data record takes 45 characters with CR LF, so sizes 1 to 90 move the cut through
    // two such lines. 520 to 523 surround the longest record, 521 characters or 523 with CR LF,
    // and 1499 to 1501 the long line.
    const std::vector<std::size_t> blocks = [] {
        std::vector<std::size_t> b;
        for (std::size_t k = 1; k <= 90; ++k) b.push_back(k);
        for (std::size_t k : {520u, 521u, 522u, 523u, 575u, 576u, 577u, 1499u, 1500u, 1501u, 4096u}) b.push_back(k);
        return b;
    }();
    for (const Image& im : awkwardImages()) {
        put("in.mcs", im.text);
        const std::string one = report("in.mcs", 0, 0);
        for (std::size_t block : blocks)
            for (unsigned workers : {1u, 3u})
                ASSERT_EQ(one, report("in.mcs", workers, block)) << im.name << ", block " << block;
    }
}

TEST_F(BlockReading, APromSizeCrossedWithinARunIsFoundOnItsLine) {
    put("in.mcs", segment(0) + dataLines(0, 8, 1) + byteRecord(1, 0, {}));
    Options o;
    o.promSize = 0x48;
    const std::string one = report("in.mcs", 0, 0, o);
    // Checks the reference itself, since two reports that both missed the crossing would also be
    // equal.
    EXPECT_NE(one.find("line 6"), std::string::npos) << one;
    for (std::size_t block : {7u, 45u, 1000u}) EXPECT_EQ(one, report("in.mcs", 2, block, o)) << block;
}

// About 5 MiB of text, many blocks of the usual size: defects far apart keep
// their line numbers.
TEST_F(BlockReading, DefectsInALargeImageKeepTheirLineNumbers) {
    std::string text;
    std::uint64_t line = 0;
    std::vector<std::uint64_t> bad;
    for (unsigned seg = 0; seg < 30; ++seg) {
        text += segment(seg);
        ++line;
        for (unsigned i = 0; i < 4096; ++i) {
            std::vector<std::uint8_t> d(16, static_cast<std::uint8_t>(seg + i));
            bool planted = (seg * 4096 + i) % 40000 == 39999;
            text += byteRecord(0, 16 * i, d, "\r\n", planted ? 1 : 0);
            // line counts the lines already written, so the current one is line + 1.
            if (planted) bad.push_back(line + 1);
            ++line;
        }
    }
    text += byteRecord(1, 0, {});
    put("big.mcs", text);
    Report r = readImage("big.mcs", Options(), 4, kReaderBlock);
    // Asserted before the loop, which indexes both lists by the same number.
    ASSERT_EQ(r.defects.size(), bad.size());
    for (std::size_t i = 0; i < bad.size(); ++i) EXPECT_EQ(r.defects[i].line, bad[i]);
    EXPECT_EQ(r.lines, line + 1);
    EXPECT_EQ(report("big.mcs", 0, 0), report("big.mcs", 4, kReaderBlock));
    // 4099 is 91 lines of 45 characters plus 4, so within a segment each cut falls 4 characters
    // further into a line.
    EXPECT_EQ(report("big.mcs", 0, 0), report("big.mcs", 3, 4099));
}

#ifndef _WIN32
// A FIFO is read front to back by the main thread.
std::string reportOfPipe(const std::string& text, unsigned workers, std::size_t block) {
    // mkfifo fails if the name exists, and this function runs many times in one folder.
    std::remove("pipe");
    EXPECT_EQ(mkfifo("pipe", 0600), 0);
    // Opening a FIFO for writing waits until a reader opens it, so writing on this thread would
    // block before report() could start.
    std::thread writer([&text] {
        std::FILE* f = std::fopen("pipe", "wb");
        if (!f) return;
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
    });
    std::string got = report("pipe", workers, block);
    // Needed before the return: the thread uses text by reference, and destroying a thread not yet
    // joined ends the program.
    writer.join();
    return got;
}

// (Records out of order have their data read once more: not from a pipe.)
TEST_F(BlockReading, AnImageFromAPipeGivesTheReportOfOneThread) {
    for (const Image& im : awkwardImages()) {
        // The case is picked by its name, so the words "out of order" must stay in it.
        if (std::string(im.name).find("out of order") != std::string::npos) continue;
        const std::string one = reportOfPipe(im.text, 0, 0);
        EXPECT_NE(one.find("Records:"), std::string::npos) << one;
        for (std::size_t block : {1u, 2u, 5u, 13u, 44u, 45u, 46u, 521u, 523u, 1501u, 65536u})
            ASSERT_EQ(one, reportOfPipe(im.text, 2, block)) << im.name << ", block " << block;
    }
}
#endif

}  // namespace
