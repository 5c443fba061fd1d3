// mcsinfo end to end, on images that mcsboot and mcsdata made: the boot
// images it finds are the ones framed, verification holds for the files the
// image was made from and names the first difference for any other, and an
// extracted memory file gives mcsboot's new MCS file back byte for byte.
#include <gtest/gtest.h>

#include <cstdio>
#include <regex>

#include "harness.h"
#include "support/images.h"

using namespace e2e;

namespace {

using Names = std::vector<std::string>;

struct MemBlock {
    std::uint32_t address;
    std::string bytes;
};

// A memory file: comments, then each block's "@" line and its data in words.
std::string memFile(const std::vector<MemBlock>& blocks) {
    std::string t = "// made by the test\n";
    for (const MemBlock& b : blocks) {
        t += "@" + hex8(b.address) + "\n";
        std::string h = hexOf(b.bytes);
        for (std::size_t i = 0; i < h.size(); i += 8) t += h.substr(i, 8) + (i % 32 == 24 ? "\n" : " ");
        t += "\n// next\n";
    }
    return crlf(t);
}

// An image of n 16-byte records from offset 0, data pattern(., seed), with
// extended linear address records at each segment.
std::string image(std::size_t records, unsigned seed = 0) {
    std::string s, bytes = pattern(16 * records, seed);
    for (std::size_t i = 0; i < records; ++i) {
        if (i % 4096 == 0) {
            char up[8];
            std::snprintf(up, sizeof up, "%04X", static_cast<unsigned>(i / 4096));
            s += intelRecord(4, 0, up);
        }
        s += intelRecord(0, static_cast<unsigned>((16 * i) & 0xFFFF), hexOf(bytes.substr(16 * i, 16)));
    }
    return s;
}

// How every output names the place of a boot image from sync up to its
// terminator's end: with the padding that fills its last record.
std::string bootRange(std::uint64_t sync, std::uint64_t end) {
    const std::uint64_t padded = sync + (end - sync) + (16 - (end - sync) % 16);
    const std::uint64_t pad = padded - end;
    return hex8(sync) + "-" + hex8(padded - 1) + ", " + std::to_string(padded - sync) + " bytes, the last " +
           (pad == 1 ? std::string("one") : std::to_string(pad) + " of them") + " padding behind the terminator";
}

// The lines mcsinfo gives for a complete boot image framed from blocks at
// sync (the sync word's length in bytes: syncLen).
std::string framed(std::uint64_t sync, std::size_t syncLen, const std::vector<MemBlock>& blocks) {
    std::string t = "  " + hex8(sync) + ": boot image, " + std::to_string(blocks.size()) +
                    (blocks.size() == 1 ? " block\n" : " blocks\n");
    std::uint64_t at = sync + syncLen;
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        std::uint64_t n = blocks[i].bytes.size();
        t += "    block " + std::to_string(i + 1) + ": load address " + hex8(blocks[i].address) + ", ";
        if (n) t += "data " + hex8(at + 8) + "-" + hex8(at + 8 + n - 1) + ", ";
        t += std::to_string(n) + (n == 1 ? " byte\n" : " bytes\n");
        at += 8 + n;
    }
    t += "    terminator at " + hex8(at) + "; the image takes " + bootRange(sync, at + 8) + ";";
    return crlf(t);
}

struct Shape {
    const char* name;
    std::vector<MemBlock> blocks;
    std::size_t inputRecords;  // of the input image
    std::string sync;          // "" for the default
};

std::vector<Shape> shapes() {
    return {
        {"one block", {{0x00000000, pattern(64, 1)}}, 2, ""},
        {"many blocks",
         {{0x00000000, pattern(48, 2)},
          {0x00010000, pattern(12, 3)},
          {0x20000000, pattern(1, 4)},
          {0x30000000, pattern(100, 5)},
          {0xFFFFFFF0, pattern(16, 6)}},
         2,
         ""},
        {"blocks across 64 KiB segments", {{0x00400000, pattern(70000, 7)}, {0x00500000, pattern(33, 8)}}, 4094, ""},
        {"a sync word of our own", {{0x00001000, pattern(40, 9)}}, 3, "A1B2C3D4"},
        {"a short sync word", {{0x00001000, pattern(40, 9)}}, 3, "5AC3"},
    };
}

struct Made {
    TempDir dir;
    std::string mcs;  // the new MCS file
};

// mcsboot appends the shape's boot image to its input: in.mcs, boot.mem, new.mcs.
void make(Made& m, const Shape& s, const std::string& input) {
    m.dir.write("in.mcs", input + endOfFileRecord());
    m.dir.write("boot.mem", memFile(s.blocks));
    Names args{"boot.mem", "in.mcs", "new.mcs"};
    if (!s.sync.empty()) args.push_back(s.sync);
    Result r = runMcsboot(m.dir, args);
    ASSERT_EQ(r.status, 0) << r.output;
    m.mcs = m.dir.read("new.mcs");
}

Names withSync(Names args, const Shape& s) {
    if (!s.sync.empty()) {
        args.push_back("--sync");
        args.push_back(s.sync);
    }
    return args;
}

// The data ranges of the summary, and those the independent reader sees.
std::vector<std::string> ourRanges(const std::string& text) {
    std::vector<std::string> out;
    std::regex re("  data     ([0-9A-F]{8})-([0-9A-F]{8})");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), re); it != std::sregex_iterator(); ++it)
        out.push_back(std::to_string(std::stoull((*it)[1], nullptr, 16)) + "-" +
                      std::to_string(std::stoull((*it)[2], nullptr, 16)));
    return out;
}

std::vector<std::string> independentRanges(const TempDir& dir, const std::string& name) {
    Result r = runCommand(dir.path(), "srec_info " + name + " -Intel");
    std::vector<std::string> out;
    std::regex re("([0-9A-F]+) - ([0-9A-F]+)");
    for (auto it = std::sregex_iterator(r.output.begin(), r.output.end(), re); it != std::sregex_iterator(); ++it)
        out.push_back(std::to_string(std::stoull((*it)[1], nullptr, 16)) + "-" +
                      std::to_string(std::stoull((*it)[2], nullptr, 16)));
    return out;
}

// The new MCS file with the byte at address changed to value (its record's
// checksum made good again), in a single-offset-space image of the first
// segment only when address < 64 KiB; records are found by their offset
// under the latest type 04 record.
std::string withByte(const std::string& mcs, std::uint64_t address, unsigned char value) {
    std::string out;
    std::uint64_t base = 0;
    std::size_t pos = 0;
    while (pos < mcs.size()) {
        std::size_t e = mcs.find("\r\n", pos);
        std::string line = mcs.substr(pos, e - pos);
        pos = e + 2;
        unsigned count = std::stoul(line.substr(1, 2), nullptr, 16);
        unsigned offset = std::stoul(line.substr(3, 4), nullptr, 16);
        unsigned type = std::stoul(line.substr(7, 2), nullptr, 16);
        std::string data = line.substr(9, 2 * count);
        if (type == 4) base = std::stoull(data, nullptr, 16) << 16;
        if (type == 0 && address >= base + offset && address < base + offset + count) {
            char d[4];
            std::snprintf(d, sizeof d, "%02X", value);
            data.replace(2 * (address - base - offset), 2, d);
        }
        out += intelRecord(type, offset, data);
    }
    return out;
}

// The length of the framed stream in the PROM, filled up to whole records
// (a further record of 00 when it fills its last one exactly).
std::uint64_t streamBytes(std::size_t syncLen, const std::vector<MemBlock>& blocks) {
    std::uint64_t n = syncLen + 8;
    for (const MemBlock& b : blocks) n += 8 + b.bytes.size();
    return n;
}

TEST(McsinfoRoundTrip, FindsTheBlocksAsFramedAndVerifiesThem) {
    for (const Shape& s : shapes()) {
        Made m;
        make(m, s, image(s.inputRecords));
        const std::uint64_t sync = 16 * s.inputRecords;
        const std::size_t syncLen = s.sync.empty() ? 4 : s.sync.size() / 2;

        Result info = runMcsinfo(m.dir, withSync({"new.mcs"}, s));
        EXPECT_EQ(info.status, 0) << s.name << info.output << info.err;
        EXPECT_NE(info.output.find(framed(sync, syncLen, s.blocks)), std::string::npos)
            << s.name << "\n"
            << info.output << "\nwanted:\n"
            << framed(sync, syncLen, s.blocks);
        EXPECT_NE(info.output.find(crlf("): 1 instance\n")), std::string::npos) << s.name;
        EXPECT_EQ(ourRanges(info.output), independentRanges(m.dir, "new.mcs")) << s.name;

        Result v = runMcsinfo(m.dir, withSync({"--verify-boot", "boot.mem", "new.mcs"}, s));
        std::uint64_t data = 0;
        for (const MemBlock& b : s.blocks) data += b.bytes.size();
        EXPECT_EQ(v.status, 0) << s.name << v.output;
        EXPECT_EQ(v.output,
                  crlf("the boot image of boot.mem stands at " +
                       bootRange(sync, sync + streamBytes(syncLen, s.blocks)) + ": " + std::to_string(s.blocks.size()) +
                       (s.blocks.size() == 1 ? " block, " : " blocks, ") + std::to_string(data) + " bytes of data\n"))
            << s.name;
    }
}

TEST(McsinfoRoundTrip, ExtractedMemoryFilesGiveTheSameNewMcsFile) {
    for (const Shape& s : shapes()) {
        Made m;
        make(m, s, image(s.inputRecords));
        Result x = runMcsinfo(m.dir, withSync({"--extract-boot=out.mem", "new.mcs"}, s));
        EXPECT_EQ(x.status, 0) << s.name << x.output << x.err;
        Names args{"out.mem", "in.mcs", "again.mcs"};
        if (!s.sync.empty()) args.push_back(s.sync);
        ASSERT_EQ(runMcsboot(m.dir, args).status, 0) << s.name;
        EXPECT_EQ(m.dir.read("again.mcs"), m.mcs) << s.name;
        const std::string mem = m.dir.read("out.mem");
        EXPECT_EQ(mem.substr(0, 11), "@" + hex8(s.blocks[0].address) + "\r\n") << s.name;
        EXPECT_EQ(mem.find('\n'), mem.find("\r\n") + 1) << s.name;
    }
}

TEST(McsinfoRoundTrip, ExtractingOntoTheImageItselfIsRefused) {
    Made m;
    make(m, shapes()[0], image(2));
    Result x = runMcsinfo(m.dir, {"--extract-boot", "./new.mcs", "new.mcs"});
    EXPECT_EQ(x.status, 2);
    EXPECT_EQ(x.err, "mcsinfo: --extract-boot ./new.mcs would replace the image new.mcs; name another file\r\n");
    EXPECT_EQ(m.dir.read("new.mcs"), m.mcs);
}

TEST(McsinfoRoundTrip, AChangedByteIsTheFirstDifference) {
    const Shape s = shapes()[1];  // many blocks
    const std::uint64_t sync = 32;
    // Block 4 begins behind the sync word and the blocks before it.
    std::uint64_t block4 = sync + 4;
    for (int k = 0; k < 3; ++k) block4 += 8 + s.blocks[k].bytes.size();
    block4 += 8;
    {  // one byte of the memory file
        Made m;
        make(m, s, image(2));
        std::vector<MemBlock> other = s.blocks;
        const unsigned char was = static_cast<unsigned char>(other[3].bytes[7]);
        other[3].bytes[7] = static_cast<char>(was ^ 0x41);
        m.dir.write("other.mem", memFile(other));
        Result v = runMcsinfo(m.dir, {"new.mcs", "--verify-boot", "other.mem"});
        EXPECT_EQ(v.status, 1) << v.output;
        char want[160];
        std::snprintf(want, sizeof want, "first difference at %s: expected %02X, found %02X (block 4, offset 7)\r\n",
                      hex8(block4 + 7).c_str(), reversedByte(static_cast<unsigned char>(was ^ 0x41)),
                      reversedByte(was));
        EXPECT_EQ(v.output,
                  "the boot image of other.mem does not stand at the sync word at 00000020: " + std::string(want));
    }
    {  // one byte of the new MCS file
        Made m;
        make(m, s, image(2));
        const std::uint64_t at = block4 - 8 + 5;  // in block 4's length field
        m.dir.write("new.mcs", withByte(m.mcs, at, 0x77));
        Result v = runMcsinfo(m.dir, {"--verify-boot=boot.mem", "new.mcs"});
        EXPECT_EQ(v.status, 1) << v.output;
        EXPECT_NE(v.output.find("first difference at " + hex8(at) + ": expected " +
                                hexOf(std::string(1, static_cast<char>(reversedByte(0x00)))) +
                                ", found 77 (the header of block 4 (its length), offset 1)"),
                  std::string::npos)
            << v.output;
    }
}

// A boot loader that searches from the start meets the sync word in the
// configuration data first and boots nothing: verify says so, and holds
// for a loader that starts its search behind the bitstream.
TEST(McsinfoRoundTrip, ASyncWordInTheConfigurationDataIsMetFirstAndFailsTheVerification) {
    const Shape s = shapes()[0];
    // The input's second record holds the sync word as it stands in the PROM.
    std::string input = intelRecord(4, 0, "0000") + intelRecord(0, 0, hexOf(pattern(16, 0))) +
                        intelRecord(0, 16, "0011F9F1F5FD66778899AABBCCDDEEFF");
    Made m;
    make(m, s, input);
    Result info = runMcsinfo(m.dir, {"new.mcs"});
    EXPECT_EQ(info.status, 0) << info.output;
    EXPECT_NE(info.output.find(crlf("): 2 instances\n  00000012: does not decode as a boot image: the data end, last "
                                    "byte at 0000007F, inside block 1")),
              std::string::npos)
        << info.output;
    EXPECT_NE(info.output.find(
                  crlf("    Warning: a boot loader that searches from 00000000 meets this instance first\n") +
                  framed(0x20, 4, s.blocks)),
              std::string::npos)
        << info.output;
    EXPECT_NE(info.output.find(crlf("Boot loader: searching from 00000000, it meets the sync word first at 00000012, "
                                    "which does not decode as a boot image\nWarnings: 2")),
              std::string::npos)
        << info.output;
    Result v = runMcsinfo(m.dir, {"--verify-boot", "boot.mem", "new.mcs"});
    EXPECT_EQ(v.status, 1) << v.output;
    EXPECT_EQ(v.output.substr(0, v.output.find("\r\n")),
              "a boot loader that searches from 00000000 meets the sync word first at 00000012, an instance that does "
              "not decode as a boot image, not the one of boot.mem (that one stands behind it at 00000020)");
    v = runMcsinfo(m.dir, {"--verify-boot", "boot.mem", "--search-from", "20", "new.mcs"});
    EXPECT_EQ(v.status, 0) << v.output;
    EXPECT_EQ(v.output.rfind("the boot image of boot.mem stands at 00000020-", 0), 0u) << v.output;
}

TEST(McsinfoRoundTrip, AnEmptyBlockAtAddressZeroEndsTheImageAndIsSaidSo) {
    // The image that mcsboot wrote before it refused such a memory file: the
    // stream framed as it stands, an empty block at load address 0 first.
    const std::vector<MemBlock> blocks{{0x00000000, ""}, {0x00010000, pattern(20, 3)}};
    std::string stream = "\x9F\x8F\xAF\xBF";
    for (const MemBlock& b : blocks) {
        for (int i = 0; i < 4; ++i) stream += static_cast<char>(b.address >> (24 - 8 * i));
        for (int i = 0; i < 4; ++i) stream += static_cast<char>(b.bytes.size() >> (24 - 8 * i));
        stream += b.bytes;
    }
    stream += std::string(8, '\0');
    stream.resize(stream.size() + 16 - stream.size() % 16, '\0');
    std::string mcs = image(2);
    for (std::size_t i = 0; i < stream.size(); i += 16) {
        std::string record;
        for (std::size_t k = i; k < i + 16; ++k) record += static_cast<char>(reversedByte(stream[k]));
        mcs += intelRecord(0, static_cast<unsigned>(0x20 + i), hexOf(record));
    }
    TempDir dir;
    dir.write("new.mcs", mcs + endOfFileRecord());
    dir.write("boot.mem", memFile(blocks));
    Result info = runMcsinfo(dir, {"new.mcs"});
    EXPECT_EQ(info.status, 0) << info.output;
    EXPECT_NE(info.output.find(crlf("  00000020: boot image, 0 blocks\n    terminator at 00000024; the image takes "
                                    "00000020-0000002C, 13 bytes, the last one padding behind the terminator;")),
              std::string::npos)
        << info.output;
    EXPECT_NE(info.output.find("Note: an empty block at load address 0 reads as the terminator at 00000024, and a "
                               "boot loader stops there too; behind it 1 more block follows, up to a terminator "
                               "at 00000048"),
              std::string::npos)
        << info.output;
    // The memory file is refused as mcsboot refuses it: the image does not
    // verify against it.
    Result v = runMcsinfo(dir, {"--verify-boot", "boot.mem", "new.mcs"});
    EXPECT_EQ(v.status, 2);
    EXPECT_EQ(v.err, crlf("mcsinfo: boot.mem: block 1 (@00000000) is empty and blocks follow it: a boot loader reads "
                          "an empty block at address 0 as the end of the boot image\n"));
}

TEST(McsinfoRoundTrip, UserDataVerifyBitReversedOrAsTheyStand) {
    const std::string bytes = pattern(40, 11);
    std::string user = "# serial\n" + hexOf(bytes.substr(0, 13)) + "\n" + hexOf(bytes.substr(13)) + "\n";
    for (bool noswap : {false, true}) {
        TempDir dir;
        dir.write("in.mcs", image(3) + endOfFileRecord());
        dir.write("user.txt", crlf(user));
        Names args{"user.txt", "in.mcs", "new.mcs"};
        if (noswap) args.push_back("-noswap");
        ASSERT_EQ(runMcsdata(dir, args).status, 0);
        Names check{"--verify-data", "user.txt", "new.mcs"};
        if (noswap) check.push_back("--noswap");
        Result v = runMcsinfo(dir, check);
        EXPECT_EQ(v.status, 0) << v.output;
        EXPECT_EQ(v.output,
                  crlf(std::string("the user data of user.txt (") + (noswap ? "as they stand" : "bit-reversed") +
                       ") stand at 00000030-00000057, 40 bytes, at the end of the data\n"));
        // The other reading, and a changed byte, are differences.
        Names wrong{"--verify-data", "user.txt", "new.mcs"};
        if (!noswap) wrong.push_back("--noswap");
        EXPECT_EQ(runMcsinfo(dir, wrong).status, 1);
        std::string changed = bytes;
        changed[39] = static_cast<char>(changed[39] ^ 1);
        dir.write("other.txt", crlf(hexOf(changed) + "\n"));
        check[1] = "other.txt";
        v = runMcsinfo(dir, check);
        EXPECT_EQ(v.status, 1);
        unsigned char e = static_cast<unsigned char>(changed[39]), f = static_cast<unsigned char>(bytes[39]);
        if (!noswap) e = reversedByte(e), f = reversedByte(f);
        char want[96];
        std::snprintf(want, sizeof want,
                      "first difference at 00000057: expected %02X, found %02X (byte 39 of the user data)", e, f);
        EXPECT_NE(v.output.find(want), std::string::npos) << v.output;
    }
}

// User data longer than all the image's data: their last byte, or that
// there are none, and status 1.
TEST(McsinfoRoundTrip, UserDataLongerThanTheDataStandNowhere) {
    TempDir dir;
    dir.write("user.txt", crlf(hexOf(pattern(40, 11)) + "\n"));
    const struct {
        std::string image;
        const char* says;
    } cases[] = {
        {image(2), "the data's last byte at 0000001F is too low for the 40 bytes of user data of user.txt\n"},
        {"", "the image holds no data, so not the 40 bytes of user data of user.txt\n"},
    };
    for (const auto& c : cases) {
        dir.write("in.mcs", c.image + endOfFileRecord());
        Result v = runMcsinfo(dir, {"--verify-data", "user.txt", "in.mcs"});
        EXPECT_EQ(v.status, 1) << c.says;
        EXPECT_EQ(v.output, crlf(c.says));
    }
}

// A gap behind a boot image and its padding: its range, and where the data
// go on.
TEST(McsinfoRoundTrip, WhatStandsBehindABootImageIsNamedByItsAddresses) {
    const Shape s = shapes()[0];
    Made m;
    make(m, s, image(2));
    const std::string eof = endOfFileRecord();
    m.dir.write("gap.mcs",
                m.mcs.substr(0, m.mcs.size() - eof.size()) + intelRecord(0, 0x1000, hexOf(pattern(16, 3))) + eof);
    Result info = runMcsinfo(m.dir, {"gap.mcs"});
    EXPECT_EQ(info.status, 0) << info.output;
    EXPECT_NE(info.output.find(framed(0x20, 4, s.blocks) + " behind it a gap 00000080-00000FFF, 3968 bytes, "
                                                           "then data at 00001000\r\n"),
              std::string::npos)
        << info.output;
}

TEST(McsinfoRoundTrip, RecordsOutOfAddressOrderGiveTheSameBootImage) {
    const Shape s = shapes()[1];
    Made m;
    make(m, s, image(2));
    // The data records of the one segment, last first; the end record stays last.
    std::vector<std::string> lines;
    for (std::size_t p = 0; p < m.mcs.size();) {
        std::size_t e = m.mcs.find("\r\n", p) + 2;
        lines.push_back(m.mcs.substr(p, e - p));
        p = e;
    }
    std::string shuffled = lines.front();
    for (std::size_t i = lines.size() - 2; i >= 1; --i) shuffled += lines[i];
    shuffled += lines.back();
    m.dir.write("shuffled.mcs", shuffled);
    Result a = runMcsinfo(m.dir, {"new.mcs"}), b = runMcsinfo(m.dir, {"shuffled.mcs"});
    EXPECT_EQ(b.status, 0) << b.output;
    EXPECT_EQ(b.output.substr(b.output.find("Data:")), a.output.substr(a.output.find("Data:")));
    EXPECT_EQ(runMcsinfo(m.dir, {"--verify-boot", "boot.mem", "shuffled.mcs"}).status, 0);
    ASSERT_EQ(runMcsinfo(m.dir, {"--extract-boot", "x.mem", "shuffled.mcs"}).status, 0);
    ASSERT_EQ(runMcsboot(m.dir, {"x.mem", "in.mcs", "again.mcs"}).status, 0);
    EXPECT_EQ(m.dir.read("again.mcs"), m.mcs);
}

}  // namespace
