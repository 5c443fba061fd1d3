// The boot image stream both ways (appended/boot_stream.h): what the
// encoder writes from a memory file, decoded back from the bytes as they
// stand in the PROM, fed whole and in runs cut anywhere; where a stream does
// not decode; the padding and the byte count; the sync word's forms.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "appended/boot_stream.h"
#include "appended/expected_bytes.h"
#include "appended/sync_word.h"
#include "hex.h"
#include "support/test_support.h"

namespace {

using appended::StreamDecoder;
using Bytes = std::vector<std::uint8_t>;

const Bytes kSync = appended::syncInProm(appended::kDefaultSync);

// The bytes of a stream as they stand in the PROM, from the stream's own
// bytes: each bit-reversed.
Bytes prom(const Bytes& plain) {
    Bytes b;
    for (std::uint8_t x : plain) b.push_back(reverseBits(x));
    return b;
}

// What a decoder saw, for comparing two of them.
std::string summary(const StreamDecoder& d) {
    std::string s = "over " + std::to_string(d.over()) + ", complete " + std::to_string(d.complete()) + ", stop " +
                    std::to_string(static_cast<int>(d.stop())) + ", part " +
                    std::to_string(static_cast<int>(d.part())) + ", taken " + std::to_string(d.taken());
    for (const auto& b : d.blocks())
        s += "; @" + std::to_string(b.address) + " " + std::to_string(b.length) + " at " + std::to_string(b.header);
    if (d.complete()) s += "; terminator " + std::to_string(d.terminator());
    return s + "; missing " + std::to_string(d.missing());
}

// Decodes p fed in the runs that the cuts make, then ended.
StreamDecoder decodeInRuns(const Bytes& p, const std::vector<std::size_t>& cuts, const Bytes& sync = kSync) {
    StreamDecoder d(sync);
    std::size_t from = 0;
    for (std::size_t to : cuts) {
        d.feed(p.data() + from, to - from);
        from = to;
    }
    d.feed(p.data() + from, p.size() - from);
    d.end();
    return d;
}

class BootStream : public ScratchFolder {
protected:
    static appended::AppendedBytes encode(const std::string& mem) {
        put("boot.mem", mem);
        return appended::bootImageFor("boot.mem", "boot.mem", appended::kDefaultSync);
    }
};

TEST_F(BootStream, WhatTheEncoderWritesDecodesToItsBlocksTerminatorAndPadding) {
    struct Loaded {
        std::uint32_t address, length;
    };
    const struct {
        const char* what;
        std::string mem;
        std::vector<Loaded> blocks;  // as a boot loader reads them
    } cases[] = {
        {"no block", "// nothing\n", {}},
        {"one block of four bytes", "@00000000\n01020304\n", {{0, 4}}},
        {"a stream that fills its last record exactly", "@00000000\n0102030405060708090A0B0C\n", {{0, 12}}},
        {"three blocks, one empty, digits in lower case",
         "@0000FF00\nab cd\n@00001000\n@8000000a\n" + std::string(600, '7') + "\n",
         {{0xFF00, 2}, {0x1000, 0}, {0x8000000A, 300}}},
        {"a block longer than a record", "@FFFF0000\n" + std::string(2 * 300, 'E') + "\n", {{0xFFFF0000, 300}}},
    };
    for (const auto& c : cases) {
        const appended::AppendedBytes x = encode(c.mem);
        const StreamDecoder d = appended::decodeStream(x.bytes.data(), x.bytes.size(), kSync);
        SCOPED_TRACE(c.what);
        EXPECT_TRUE(d.over());
        ASSERT_TRUE(d.complete());
        EXPECT_EQ(d.stop(), StreamDecoder::Stop::None);
        ASSERT_EQ(d.blocks().size(), c.blocks.size());
        std::vector<std::uint64_t> headers;
        for (const auto& f : x.fields)
            if (f.kind == appended::StreamField::Address) headers.push_back(f.offset);
        for (std::size_t k = 0; k < c.blocks.size(); ++k) {
            EXPECT_EQ(d.blocks()[k].address, c.blocks[k].address) << k;
            EXPECT_EQ(d.blocks()[k].length, c.blocks[k].length) << k;
            EXPECT_EQ(d.blocks()[k].header, headers[k]) << k;
        }
        const auto terminator = std::find_if(x.fields.begin(), x.fields.end(), [](const appended::StreamField& f) {
            return f.kind == appended::StreamField::Terminator;
        });
        ASSERT_NE(terminator, x.fields.end());
        EXPECT_EQ(d.terminator(), terminator->offset);
        // The padding is all there and all of it is read: the stream is over
        // where the encoded bytes end.
        EXPECT_EQ(d.paddingEnd(), x.bytes.size());
        EXPECT_EQ(d.fillEnd(), x.bytes.size());
        EXPECT_EQ(x.bytes.size(), appended::encodedBytes(terminator->offset + appended::kTerminatorBytes));
        EXPECT_EQ(x.bytes.size() % appended::kRecordBytes, 0u);

        // Fed a byte at a time, and in two runs cut at every place: the same.
        std::vector<std::size_t> every;
        for (std::size_t i = 1; i < x.bytes.size(); ++i) every.push_back(i);
        EXPECT_EQ(summary(decodeInRuns(x.bytes, every)), summary(d));
        for (std::size_t i = 0; i <= x.bytes.size(); ++i)
            ASSERT_EQ(summary(decodeInRuns(x.bytes, {i})), summary(d)) << "cut at " << i;
        // Started behind a sync word found by a search: the same offsets.
        StreamDecoder behind = StreamDecoder::afterSync(kSync.size());
        behind.feed(x.bytes.data() + kSync.size(), x.bytes.size() - kSync.size());
        behind.end();
        EXPECT_EQ(summary(behind), summary(d));
    }
}

TEST_F(BootStream, BytesBehindTheStreamAreNotTaken) {
    // The padding ends the stream: what follows is the next thing in the PROM.
    Bytes p = encode("@00000010\n0102\n").bytes;
    const std::size_t size = p.size();
    p.insert(p.end(), {0x00, 0x00, 0x55});
    StreamDecoder d(kSync);
    EXPECT_EQ(d.feed(p.data(), p.size()), size);
    EXPECT_TRUE(d.over());
    EXPECT_EQ(d.paddingEnd(), size);
}

TEST(BootStreamDecode, StreamsThatDoNotDecodeStopWhereAndWhyTheyDo) {
    using Part = StreamDecoder::Part;
    using Stop = StreamDecoder::Stop;
    const Bytes header = prom({0x00, 0x00, 0x10, 0x00, 0x00, 0x00, 0x00, 0x04});  // @00001000, 4 bytes
    const Bytes data = {1, 2, 3, 4};
    const Bytes end = prom({0, 0, 0, 0, 0, 0, 0, 0});
    auto join = [](std::initializer_list<Bytes> parts) {
        Bytes b;
        for (const Bytes& p : parts) b.insert(b.end(), p.begin(), p.end());
        return b;
    };
    const struct {
        const char* what;
        Bytes bytes;
        Stop stop;
        Part part;
        std::uint64_t taken, blocks, missing;
    } cases[] = {
        {"not the sync word", {0xF9, 0xF1, 0xF5, 0xFE}, Stop::NotSync, Part::Sync, 3, 0, 0},
        {"the bytes end inside the sync word", {0xF9, 0xF1}, Stop::Ended, Part::Sync, 2, 0, 0},
        {"inside a header", join({kSync, Bytes(header.begin(), header.begin() + 5)}), Stop::Ended, Part::Header, 9, 0,
         0},
        {"right behind the sync word", kSync, Stop::Ended, Part::Header, 4, 0, 0},
        {"inside a block", join({kSync, header, {1}}), Stop::Ended, Part::Data, 13, 1, 3},
        {"right behind a block", join({kSync, header, data}), Stop::Ended, Part::Header, 16, 1, 0},
        {"inside the terminator", join({kSync, header, data, {0, 0, 0}}), Stop::Ended, Part::Header, 19, 1, 0},
        // Complete, the padding short: over all the same.
        {"a byte other than 00 in the padding", join({kSync, header, data, end, {0, 7}}), Stop::None, Part::Padding, 25,
         1, 0},
        {"the bytes end in the padding", join({kSync, header, data, end, {0}}), Stop::None, Part::Padding, 25, 1, 0},
    };
    for (const auto& c : cases) {
        const StreamDecoder d = appended::decodeStream(c.bytes.data(), c.bytes.size(), kSync);
        SCOPED_TRACE(c.what);
        EXPECT_TRUE(d.over());
        EXPECT_EQ(d.stop(), c.stop);
        EXPECT_EQ(d.part(), c.part);
        EXPECT_EQ(d.complete(), c.part == Part::Padding);
        EXPECT_EQ(d.taken(), c.taken);
        EXPECT_EQ(d.blockCount(), c.blocks);
        EXPECT_EQ(d.missing(), c.missing);
    }
}

TEST(BootStreamDecode, AnEmptyBlockAtLoadAddressZeroReadsAsTheTerminator) {
    // As a boot loader reads it; a second decoder without a sync word reads
    // on from behind it, and blocks are then only counted when asked so.
    const Bytes zero = prom({0, 0, 0, 0, 0, 0, 0, 0});
    Bytes p = kSync;
    p.insert(p.end(), zero.begin(), zero.end());
    const Bytes behind = prom({0x00, 0x00, 0x20, 0x00, 0x00, 0x00, 0x00, 0x00});  // @00002000, empty
    p.insert(p.end(), behind.begin(), behind.end());
    p.insert(p.end(), zero.begin(), zero.end());
    const StreamDecoder d = appended::decodeStream(p.data(), 12, kSync);
    EXPECT_TRUE(d.complete());
    EXPECT_EQ(d.terminator(), 4u);
    EXPECT_EQ(d.blockCount(), 0u);
    StreamDecoder follower({}, false);
    follower.feed(p.data() + 12, p.size() - 12);
    follower.end();
    EXPECT_TRUE(follower.complete());
    EXPECT_EQ(follower.blockCount(), 1u);
    EXPECT_TRUE(follower.blocks().empty());
    EXPECT_EQ(follower.terminator(), 8u);
}

TEST(BootStreamLayout, TheLastRecordIsFilledUpAndAnExactFillGetsARecordOfZeros) {
    const struct {
        std::uint64_t stream, padding, encoded;
    } cases[] = {{0, 16, 16}, {1, 15, 16}, {12, 4, 16}, {15, 1, 16}, {16, 16, 32}, {17, 15, 32}, {128, 16, 144}};
    for (const auto& c : cases) {
        EXPECT_EQ(appended::paddingBytes(c.stream), c.padding) << c.stream;
        EXPECT_EQ(appended::encodedBytes(c.stream), c.encoded) << c.stream;
        EXPECT_EQ(appended::paddingDigits(2 * c.stream), 2 * c.padding) << c.stream;
        EXPECT_EQ((2 * c.stream + 1 + appended::paddingDigits(2 * c.stream + 1)) % 32, 0u) << c.stream;
    }
}

TEST(SyncWordForms, TheDefaultItsBytesAndItsFormInThePromComeFromOnePlace) {
    EXPECT_STREQ(appended::kDefaultSync, "9F8FAFBF");
    EXPECT_EQ(appended::syncBytes("9F8FAFBF"), (Bytes{0x9F, 0x8F, 0xAF, 0xBF}));
    EXPECT_EQ(appended::syncInProm("9f8fafbf"), (Bytes{0xF9, 0xF1, 0xF5, 0xFD}));
    EXPECT_EQ(appended::syncInPromText("9f8fafbf"), "F9F1F5FD");
    EXPECT_EQ(appended::syncInPromText("0180"), "8001");
    // A character that is no hex digit stands as "!", which no digit matches.
    EXPECT_EQ(appended::syncInPromText("9G8F"), "!9F1");
}

}  // namespace
