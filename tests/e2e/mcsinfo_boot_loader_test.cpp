// mcsinfo as a boot loader sees the PROM: it searches for the sync word from
// the search start, reads the boot image behind the first instance it meets
// and stops at its terminator. Images that the writers built, each run
// through every mode of mcsinfo: the summary, JSON, the page, --verify-boot,
// --verify-data (alone and together) and --extract-boot, whose memory file
// mcsboot turns back into the same new MCS file.
#include <gtest/gtest.h>

#include <map>

#include "harness.h"
#include "support/images.h"

using namespace e2e;

namespace {

using Names = std::vector<std::string>;

// 64 bytes of configuration data; the sync word's PROM form F9F1F5FD does
// not occur in them, the byte 80 (the PROM form of the 1-byte sync word 01)
// once, at 00000011.
std::string bitstream() { return ela(0) + recordsOf(0, pattern(64)) + endOfFileRecord(); }

// The same with the sync word's PROM form planted at 00000010.
std::string bitstreamWithSyncWord() {
    std::string bytes = pattern(64);
    bytes.replace(16, 4, "\xF9\xF1\xF5\xFD");
    return ela(0) + recordsOf(0, bytes) + endOfFileRecord();
}

const std::map<std::string, std::string>& inputs() {
    static const std::map<std::string, std::string> files = {
        {"prom.mcs", bitstream()},
        {"stray.mcs", bitstreamWithSyncWord()},
        {"old.mem", crlf("@00000000\n01020304 05060708\n")},
        {"new.mem", crlf("@00001000\nAABBCCDD\n")},
        {"twelve.mem", crlf("@00000000\n01020304 05060708 090A0B0C\n")},
        // The sync word's bytes at the start, in the middle and at the end of
        // block 1, in the last block, and as a load address.
        {"start.mem", crlf("@00000000\n9F8FAFBF 01020304\n@00010000\nAABBCCDD\n")},
        {"middle.mem", crlf("@00000000\n01020304 9F8FAFBF 05060708\n@00010000\nAABBCCDD\n")},
        {"end.mem", crlf("@00000000\n01020304 9F8FAFBF\n@00010000\nAABBCCDD\n")},
        {"last.mem", crlf("@00000000\n01020304\n@00010000\nAABBCCDD 9F8FAFBF\n")},
        {"header.mem", crlf("@9F8FAFBF\n01020304\n")},
        // An empty last block at load address 0: the stream 16 bytes longer
        // (it filled half its last record without), and not (less than half).
        {"empty.mem", crlf("@00000000\n01020304\n@00000000\n")},
        {"empty2.mem", crlf("@00000000\n01020304 05060708 090A0B0C\n@00000000\n")},
        {"u.txt", crlf("# serial\n" + hexOf(pattern(16, 3)) + "\n")},
        {"u32.txt", crlf(hexOf(pattern(16, 3)) + hexOf(pattern(16, 4)) + "\n")},
        {"zeros.txt", crlf(std::string(32, '0') + "\n")},
    };
    return files;
}

struct Step {
    bool boot;  // mcsboot, else mcsdata
    Names args;
};

struct Case {
    const char* what;
    std::vector<Step> steps;  // the last writes f.mcs
    Names options;            // of every mcsinfo run: --sync, --search-from
    std::string loader;       // the summary's "Boot loader:" line
    std::string mem;          // --verify-boot of it: status and line
    int bootStatus;
    std::string bootSays;
    std::string user;  // --verify-data of it, if any: status and line
    int dataStatus;
    std::string dataSays;
    std::string base, made;  // mcsboot on the extracted file and base gives made; "" nothing extracted
    std::string tone;        // the page's headline
};

const char* const kReads = "Boot loader: searching from 00000000, it reads the boot image at ";

std::vector<Case> cases() {
    const std::string old40 =
        "the boot image of old.mem stands at 00000040-0000005F, 32 bytes, the last 4 of them "
        "padding behind the terminator: 1 block, 8 bytes of data";
    return {
        {"stacked: the old boot image first",
         {{true, {"old.mem", "prom.mcs", "s1.mcs"}}, {true, {"new.mem", "s1.mcs", "f.mcs"}}},
         {},
         kReads + std::string("00000040 (1 block)"),
         "new.mem",
         1,
         "a boot loader that searches from 00000000 meets the sync word first at 00000040, a boot image of 1 block "
         "that is not the one of new.mem (that one stands behind it at 00000060)",
         "",
         0,
         "",
         "prom.mcs",
         "s1.mcs",
         "caution"},
        {"stacked: the new boot image first",
         {{true, {"new.mem", "prom.mcs", "s1.mcs"}}, {true, {"old.mem", "s1.mcs", "f.mcs"}}},
         {},
         kReads + std::string("00000040 (1 block)"),
         "old.mem",
         1,
         "a boot loader that searches from 00000000 meets the sync word first at 00000040, a boot image of 1 block "
         "that is not the one of old.mem (that one stands behind it at 00000060)",
         "",
         0,
         "",
         "prom.mcs",
         "s1.mcs",
         "caution"},
        {"stacked, searched from the second",
         {{true, {"old.mem", "prom.mcs", "s1.mcs"}}, {true, {"new.mem", "s1.mcs", "f.mcs"}}},
         {"--search-from", "0x60"},
         "Boot loader: searching from 00000060, it reads the boot image at 00000060 (1 block)",
         "new.mem",
         0,
         "the boot image of new.mem stands at 00000060-0000007F, 32 bytes, the last 8 of them padding behind the "
         "terminator: 1 block, 4 bytes of data",
         "",
         0,
         "",
         "s1.mcs",
         "f.mcs",
         "ok"},
    };
}

// The sync word's bytes inside a boot image: part of it, and it verifies.
struct Nested {
    const char* mem;
    std::uint64_t at;  // the instance inside
    const char* part;
    std::size_t blocks;
};

const Nested kNested[] = {
    {"start.mem", 0x4C, "the data of block 1", 2},    {"middle.mem", 0x50, "the data of block 1", 2},
    {"end.mem", 0x50, "the data of block 1", 2},      {"last.mem", 0x5C, "the data of block 2", 2},
    {"header.mem", 0x44, "the header of block 1", 1},
};

void writeInputs(const TempDir& dir) {
    for (const auto& f : inputs()) dir.write(f.first, f.second);
}

void build(const TempDir& dir, const std::vector<Step>& steps) {
    for (const Step& s : steps) {
        Result w = s.boot ? runMcsboot(dir, s.args) : runMcsdata(dir, s.args);
        ASSERT_EQ(w.status, 0) << w.output;
        ASSERT_NE(w.output.find("Completed MCS update"), std::string::npos) << w.output;
    }
}

Names with(Names args, const Names& more) {
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

// The first line of what mcsinfo printed, without its line end.
std::string firstLine(const Result& r) { return r.output.substr(0, r.output.find("\r\n")); }

// The sync word of a case, for mcsboot's fourth argument ("" for the default).
std::string syncOf(const Names& options) {
    for (std::size_t i = 0; i + 1 < options.size(); ++i)
        if (options[i] == "--sync") return options[i + 1];
    return "";
}

// Extracts the boot image a loader reads and has mcsboot frame it again on base.
void expectRoundTrip(const TempDir& dir, const Names& options, const std::string& base, const std::string& made,
                     const std::string& what) {
    Result x = runMcsinfo(dir, with({"--extract-boot", "x.mem", "f.mcs"}, options));
    if (base.empty()) {
        EXPECT_EQ(x.status, 1) << what << x.output;
        EXPECT_FALSE(dir.exists("x.mem")) << what;
        return;
    }
    ASSERT_EQ(x.status, 0) << what << x.output << x.err;
    Names args{"x.mem", base, "again.mcs"};
    if (!syncOf(options).empty()) args.push_back(syncOf(options));
    ASSERT_EQ(runMcsboot(dir, args).status, 0) << what;
    EXPECT_EQ(dir.read("again.mcs"), dir.read(made)) << what << "\n" << dir.read("x.mem");
}

std::string headlineTone(const std::string& page) {
    const std::string open = "<p class=\"status ";
    std::size_t at = page.find(open);
    if (at == std::string::npos) return "";
    at += open.size();
    return page.substr(at, page.find('"', at) - at);
}

void runAllModes(const Case& c) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    writeInputs(dir);
    build(dir, c.steps);
    Result s = runMcsinfo(dir, with({"f.mcs"}, c.options));
    EXPECT_NE(s.output.find(crlf(c.loader + "\n")), std::string::npos) << s.output;
    Result b = runMcsinfo(dir, with({"--verify-boot", c.mem, "f.mcs"}, c.options));
    EXPECT_EQ(b.status, c.bootStatus) << b.output;
    EXPECT_EQ(firstLine(b), c.bootSays);
    if (!c.user.empty()) {
        Result d = runMcsinfo(dir, with({"--verify-data", c.user, "f.mcs"}, c.options));
        EXPECT_EQ(d.status, c.dataStatus) << d.output;
        EXPECT_EQ(d.output, crlf(c.dataSays + "\n"));
        // Both in one run: each its line, the worse status.
        Result both = runMcsinfo(dir, with({"--verify-boot", c.mem, "--verify-data", c.user, "f.mcs"}, c.options));
        EXPECT_EQ(both.status, std::max(c.bootStatus, c.dataStatus));
        EXPECT_EQ(both.output.rfind(firstLine(b) + "\r\n", 0), 0u) << both.output;
        EXPECT_NE(both.output.find(crlf(c.dataSays + "\n")), std::string::npos) << both.output;
    }
    expectRoundTrip(dir, c.options, c.base, c.made, c.what);
    Result p = runMcsinfo(dir, with({"--html", "-", "f.mcs"}, c.options));
    EXPECT_EQ(headlineTone(p.output), c.tone);
}

TEST(McsinfoBootLoader, StackedImagesAreReadAsTheLoaderReadsThem) {
    for (const Case& c : cases()) runAllModes(c);
}

// A stacked pair: the summary warns of the boot image a loader never reads,
// and JSON names the one it reads.
TEST(McsinfoBootLoader, TheSummaryAndJsonSayWhichBootImageALoaderReads) {
    TempDir dir;
    writeInputs(dir);
    build(dir, {{true, {"old.mem", "prom.mcs", "s1.mcs"}}, {true, {"new.mem", "s1.mcs", "f.mcs"}}});
    Result s = runMcsinfo(dir, {"f.mcs"});
    EXPECT_EQ(s.status, 0) << s.output;
    EXPECT_NE(s.output.find(crlf("    Warning: a boot loader that searches from 00000000 reads the boot image in "
                                 "front of this one and never this one\n")),
              std::string::npos)
        << s.output;
    EXPECT_NE(s.output.find(crlf("Warnings: 1 (see the sync word instances above)\nDefects: none\n")),
              std::string::npos);
    Result j = runMcsinfo(dir, {"--json", "f.mcs"});
    EXPECT_NE(j.output.find("\"search_from\": 0, \"boots\": 64, \"warnings\": 1"), std::string::npos) << j.output;
    EXPECT_NE(j.output.find("\"role\": \"later\""), std::string::npos);
    Result v = runMcsinfo(dir, {"--verify-boot", "old.mem", "f.mcs"});
    EXPECT_EQ(v.output,
              crlf("the boot image of old.mem stands at 00000040-0000005F, 32 bytes, the last 4 of them padding behind "
                   "the terminator: 1 block, 8 bytes of data\nWarning: behind the instance it meets first, a boot "
                   "loader that searches from 00000000 never reads 1 boot image (the first at 00000060): mcsinfo "
                   "f.mcs lists them\n"));
}

TEST(McsinfoBootLoader, TheSyncWordInsideABootImageIsPartOfIt) {
    for (const Nested& n : kNested) {
        SCOPED_TRACE(n.mem);
        TempDir dir;
        writeInputs(dir);
        build(dir, {{true, {n.mem, "prom.mcs", "f.mcs"}}});
        Result s = runMcsinfo(dir, {"f.mcs"});
        EXPECT_EQ(s.status, 0);
        EXPECT_NE(s.output.find(
                      crlf("  " + hex8(n.at) + ": inside the boot image at 00000040, in " + n.part + ": part of it\n")),
                  std::string::npos)
            << s.output;
        EXPECT_NE(s.output.find(crlf(kReads + std::string("00000040 (") + std::to_string(n.blocks) +
                                     (n.blocks == 1 ? " block)\nDefects" : " blocks)\nDefects"))),
                  std::string::npos)
            << s.output;
        Result v = runMcsinfo(dir, {"--verify-boot", n.mem, "f.mcs"});
        EXPECT_EQ(v.status, 0) << v.output;
        EXPECT_EQ(v.output.rfind("the boot image of " + std::string(n.mem) + " stands at 00000040-", 0), 0u);
        EXPECT_EQ(v.output.find("Warning"), std::string::npos) << v.output;
        expectRoundTrip(dir, {}, "prom.mcs", "f.mcs", n.mem);
        EXPECT_EQ(headlineTone(runMcsinfo(dir, {"--html", "-", "f.mcs"}).output), "ok");
    }
}

// A sync word instance in front of the boot image, in the bitstream (or a
// sync word of one byte, which the bitstream holds by chance): a loader that
// searches from the start meets it first and boots nothing; one that
// searches from behind the bitstream boots the image.
TEST(McsinfoBootLoader, AnInstanceInFrontIsWhatALoaderMeetsFirst) {
    const struct {
        const char* what;
        std::string input, sync, at;
    } cases[] = {
        {"in the bitstream", "stray.mcs", "", "00000010"},
        {"a 1-byte sync word", "prom.mcs", "01", "00000011"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        writeInputs(dir);
        Names args{"old.mem", c.input, "f.mcs"};
        if (!c.sync.empty()) args.push_back(c.sync);
        Result w = runMcsboot(dir, args);
        ASSERT_EQ(w.status, 0) << w.output;
        Names sync = c.sync.empty() ? Names{} : Names{"--sync", c.sync};
        Result s = runMcsinfo(dir, with({"f.mcs"}, sync));
        EXPECT_NE(s.output.find(crlf("Boot loader: searching from 00000000, it meets the sync word first at " + c.at +
                                     ", which does not decode as a boot image\n")),
                  std::string::npos)
            << s.output;
        EXPECT_NE(s.output.find(crlf("    Warning: a boot loader that searches from 00000000 meets this instance "
                                     "first\n")),
                  std::string::npos);
        Result v = runMcsinfo(dir, with({"--verify-boot", "old.mem", "f.mcs"}, sync));
        EXPECT_EQ(v.status, 1);
        EXPECT_EQ(firstLine(v), "a boot loader that searches from 00000000 meets the sync word first at " + c.at +
                                    ", an instance that does not decode as a boot image, not the one of old.mem "
                                    "(that one stands behind it at 00000040)");
        expectRoundTrip(dir, sync, "", "", c.what);
        EXPECT_EQ(headlineTone(runMcsinfo(dir, with({"--html", "-", "f.mcs"}, sync)).output), "caution");
        const Names behind = with(sync, {"--search-from", "40"});
        v = runMcsinfo(dir, with({"--verify-boot", "old.mem", "f.mcs"}, behind));
        EXPECT_EQ(v.status, 0) << v.output;
        EXPECT_EQ(v.output.rfind("the boot image of old.mem stands at 00000040-", 0), 0u) << v.output;
        expectRoundTrip(dir, behind, c.input, "f.mcs", c.what);
        EXPECT_EQ(headlineTone(runMcsinfo(dir, with({"--html", "-", "f.mcs"}, behind)).output), "ok");
    }
}

// The same bytes 0 are no part of the boot image of a memory file without
// an empty last block: its place ends where its own padding does.
TEST(McsinfoBootLoader, TheZerosOfUserDataBehindAnImageAreNoPartOfIt) {
    TempDir dir;
    writeInputs(dir);
    build(dir, {{true, {"new.mem", "prom.mcs", "b.mcs"}}, {false, {"zeros.txt", "b.mcs", "f.mcs"}}});
    Result v = runMcsinfo(dir, {"--verify-boot", "new.mem", "f.mcs"});
    EXPECT_EQ(v.status, 0);
    EXPECT_EQ(v.output, crlf("the boot image of new.mem stands at 00000040-0000005F, 32 bytes, the last 8 of them "
                             "padding behind the terminator: 1 block, 4 bytes of data\n"));
}

TEST(McsinfoBootLoader, ASyncWordOfTwoBytesReadsLikeAnyOther) {
    TempDir dir;
    writeInputs(dir);
    ASSERT_EQ(runMcsboot(dir, {"old.mem", "prom.mcs", "f.mcs", "9F8F"}).status, 0);
    Result v = runMcsinfo(dir, {"--sync", "9F8F", "--verify-boot", "old.mem", "f.mcs"});
    EXPECT_EQ(v.output, crlf("the boot image of old.mem stands at 00000040-0000005F, 32 bytes, the last 6 of them "
                             "padding behind the terminator: 1 block, 8 bytes of data\n"));
    expectRoundTrip(dir, {"--sync", "9F8F"}, "prom.mcs", "f.mcs", "2-byte sync word");
}

// User data where mcsdata put them, with a boot image appended behind them;
// padding and bitstream are no user data.
TEST(McsinfoBootLoader, VerifyDataFindsTheUserDataWhereMcsdataPutThem) {
    const struct {
        const char* what;
        std::vector<Step> steps;
        std::string user;
        int status;
        std::string says;
    } cases[] = {
        {"--at, then a boot image --at behind them",
         {{false, {"--at", "10000", "u.txt", "prom.mcs", "d.mcs"}},
          {true, {"--at", "20000", "old.mem", "d.mcs", "f.mcs"}}},
         "u.txt",
         0,
         "the user data of u.txt (bit-reversed) stand at 00010000-0001000F, 16 bytes, at the start of a range, behind "
         "a gap"},
        {"behind the bitstream, then a boot image right behind them",
         {{false, {"u.txt", "prom.mcs", "d.mcs"}}, {true, {"old.mem", "d.mcs", "f.mcs"}}},
         "u.txt",
         0,
         "the user data of u.txt (bit-reversed) stand at 00000040-0000004F, 16 bytes, right in front of the boot "
         "image at 00000050"},
        {"behind a boot image, its padding counted",
         {{true, {"twelve.mem", "prom.mcs", "b.mcs"}}, {false, {"zeros.txt", "b.mcs", "f.mcs"}}},
         "zeros.txt",
         0,
         "the user data of zeros.txt (bit-reversed) stand at 00000070-0000007F, 16 bytes, right behind the boot "
         "image at 00000040"},
        // 16 bytes 0 behind a stream that filled half its last record: the
        // bytes an empty last block at 0 would add, here the user data.
        {"zeros where an empty last block would stand",
         {{true, {"new.mem", "prom.mcs", "b.mcs"}}, {false, {"zeros.txt", "b.mcs", "f.mcs"}}},
         "zeros.txt",
         0,
         "the user data of zeros.txt (bit-reversed) stand at 00000060-0000006F, 16 bytes, right behind the boot "
         "image at 00000040"},
        {"zeros where only the padding is",
         {{true, {"twelve.mem", "prom.mcs", "f.mcs"}}},
         "zeros.txt",
         1,
         "the user data of zeros.txt (bit-reversed) are nowhere mcsdata puts them; closest at 00000070 (right "
         "behind the boot image at 00000040): first difference at 00000070: expected 00, found no data"},
        {"only in part",
         {{false, {"--at", "10000", "u.txt", "prom.mcs", "d.mcs"}},
          {true, {"--at", "20000", "old.mem", "d.mcs", "f.mcs"}}},
         "u32.txt",
         1,
         "the user data of u32.txt (bit-reversed) are nowhere mcsdata puts them; closest at 00010000 (at the start "
         "of a range, behind a gap): first difference at 00010010: expected "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        writeInputs(dir);
        build(dir, c.steps);
        Result d = runMcsinfo(dir, {"--verify-data", c.user, "f.mcs"});
        EXPECT_EQ(d.status, c.status) << d.output;
        EXPECT_EQ(d.output.rfind(c.says, 0), 0u) << d.output;
    }
}

// An empty block at load address 0 as the memory file's last block: a boot
// loader reads it as the terminator, every output counts the blocks in front
// of it, and the extracted memory file gives mcsboot's file back whether the
// block left its mark in the image (16 more bytes 00) or not.
TEST(McsinfoBootLoader, AnEmptyLastBlockAtZeroIsCountedAlikeAndExtracted) {
    const struct {
        const char* mem;
        std::string blocks, place, written;
    } cases[] = {
        {"empty.mem", "1 block, 4 bytes of data",
         "00000040-0000006F, 48 bytes, the last 24 of them padding behind the terminator (16 more for an empty last "
         "block at load address 00000000)",
         "@00000000\r\n01020304\r\n@00000000\r\n"},
        {"empty2.mem", "1 block, 12 bytes of data",
         "00000040-0000006F, 48 bytes, the last 16 of them padding behind the terminator",
         "@00000000\r\n01020304 05060708 090A0B0C\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mem);
        TempDir dir;
        writeInputs(dir);
        build(dir, {{true, {c.mem, "prom.mcs", "f.mcs"}}});
        Result v = runMcsinfo(dir, {"--verify-boot", c.mem, "f.mcs"});
        EXPECT_EQ(v.status, 0);
        EXPECT_EQ(v.output,
                  crlf("the boot image of " + std::string(c.mem) + " stands at " + c.place + ": " + c.blocks + "\n"));
        EXPECT_NE(runMcsinfo(dir, {"f.mcs"}).output.find(crlf(kReads + std::string("00000040 (1 block)\n"))),
                  std::string::npos);
        expectRoundTrip(dir, {}, "prom.mcs", "f.mcs", c.mem);
        EXPECT_EQ(dir.read("x.mem"), c.written);
    }
}

}  // namespace
