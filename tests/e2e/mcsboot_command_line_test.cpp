// mcsboot's command line: argument counts, the sync word argument and input
// files that cannot be opened.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

#include "harness.h"
#include "support/runs.h"

using namespace e2e;

namespace {

// Runs mcsboot in fresh temporary folders and compares exit status, console text and folder
// content with exact expectations. Runs that should complete are checked in several ways: the new
// file against kImage with the expected records spliced in by withAppended, an independent
// reader's verdict, and the 32 bytes which that reader finds at 0x20 against bytesOf. Runs that
// should stop early must leave the folder as it was. kImage and kMem are shared inputs and stay
// constant, so a differing result comes from the arguments or files of the case.
const std::string kImage = workedImageBody() + endOfFileRecord();
// One block of four bytes: with sync word, address, length, data and an 8-byte terminator the
// stream is 4 + 4 + 4 + 4 + 8 = 24 bytes, which zeros fill up to two 16-byte records.
const std::string kMem = crlf("@00000000\n01020304\n");
// The boot image stream of kMem, 9F8FAFBF 00000000 00000004 01020304 and the
// terminator, bit-reversed and cut into records at offset 0020.
const std::string kAppended = crlf(
    ":10002000F9F1F5FD00000000000000208040C02034\n"
    ":1000300000000000000000000000000000000000C0\n");

// Puts records between the image body and its end record, since the end-of-file record has to stay
// last.
std::string withAppended(const std::string& records) {
    // 13 is the length of the end record, 11 characters and CR LF; another line end in
    // endOfFileRecord would make this cut wrong.
    return kImage.substr(0, kImage.size() - 13) + records + crlf(":00000001FF\n");
}

// The data bytes of 16-byte data records.
std::string bytesOf(const std::string& records) {
    std::string bytes;
    // Steps from line to line. Every record must end in \n: without one, find gives npos, npos + 1
    // wraps to 0 and the loop starts over.
    for (std::size_t at = 0; at < records.size(); at = records.find('\n', at) + 1)
        for (std::size_t i = 9; i < 41; i += 2)
            bytes += static_cast<char>(std::stoul(records.substr(at + i, 2), nullptr, 16));
    return bytes;
}

TEST(McsbootCommandLine, AWrongArgumentCountGivesTheUsageBannerAndStatus0) {
    // Three and four arguments are the valid counts, so the cases lie on both sides of them. The
    // longer ones begin with four valid arguments: the count alone must stop the run.
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"p.mem"},
        {"p.mem", "in.mcs"},
        {"p.mem", "in.mcs", "out.mcs", "9F8FAFBF", "extra"},
        {"p.mem", "in.mcs", "out.mcs", "9F8FAFBF", "extra", "more"},
    };
    for (const auto& args : cases) {
        TempDir dir;
        // Both inputs exist, so a missing file cannot be what stops the run.
        dir.write("p.mem", kMem);
        dir.write("in.mcs", kImage);
        auto before = snapshot(dir);
        Result r = runMcsboot(dir, args);
        EXPECT_EQ(r.status, 0) << args.size() << " arguments";
        EXPECT_EQ(r.output, mcsbootUsage() + crlf("ERROR: Invalid Command\n\r")) << args.size() << " arguments";
        EXPECT_EQ(snapshot(dir), before) << args.size() << " arguments";
    }
}

TEST(McsbootCommandLine, TheUsageBannerIsByteForByte) {
    // Spelled out once here, so that a change in the harness's copy shows too.
    TempDir dir;
    Result r = runMcsboot(dir, {});
    // 11 is the length of "Build date " with its blank; the date runs from there to the next CR.
    std::size_t at = r.output.find("Build date ") + 11;
    std::string date = r.output.substr(at, r.output.find('\r', at) - at);
    // One blank and no padding before the day: "Jan 5 2024" matches, "Jan  5 2024" does not.
    EXPECT_TRUE(
        std::regex_match(date, std::regex("(Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) [1-9][0-9]? [0-9]{4}")))
        << date;
    // The date is taken from the output itself, so this comparison cannot fail on it; its form is
    // what the pattern above checks. The line ends are written out because they differ, some
    // \r\r\n and some \r\n.
    EXPECT_EQ(r.output,
              "\r\nMCSBOOT - Corvex/PowerPC Stratum/PROM BootLoader\r\r\n"
              "MCS file update utility to append software code to MCS files.\r\r\n"
              "Version 1.1\r\nBuild date " +
                  date +
                  "\r\r\n"
                  "\r\nmcsboot <input.mem> <input.mcs> <new.mcs> [SYNCWORD]\r\r\n"
                  "\r\nExample:\r\n"
                  "mcsboot program.mem input.mcs output.mcs\r\n"
                  "or\r\n"
                  "mcsboot program.mem input.mcs output.mcs 9F8FAFBF\r\n\r\n"
                  "If a SYNCWORD is not specifed a default SYNCWORD of 9F8FAFBF will be used.\r\n"
                  "Note that the SYNCWORD must be 8 HEX characters and must be in CAPITOL letters.\r\n\r\n\r\n"
                  "ERROR: Invalid Command\r\n\r");
}

TEST(McsbootCommandLine, ThreeArgumentsUseTheDefaultSyncWord) {
    TempDir dir;
    dir.write("p.mem", kMem);
    dir.write("in.mcs", kImage);
    Result r = runMcsboot(dir, {"p.mem", "in.mcs", "out.mcs"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.output, mcsbootReport("p.mem", "in.mcs", "out.mcs") + crlf("Completed MCS update\n\r"));
    EXPECT_EQ(dir.read("out.mcs"), withAppended(kAppended));
    EXPECT_EQ(independentCheck(dir.file("out.mcs")), "");
    // The explicit length 16 keeps the zero bytes, at the first of which a plain literal would
    // end. Each byte is bit-reversed: 9F is 10011111 and becomes 11111001, F9.
    EXPECT_EQ(bytesAt(dir.file("out.mcs"), 0x20, 32),
              std::string("\xF9\xF1\xF5\xFD\x00\x00\x00\x00\x00\x00\x00\x20\x80\x40\xC0\x20", 16) +
                  std::string(16, '\0'));
    // Ties bytesOf to the bytes spelled out above, so that the tests below can rely on it.
    EXPECT_EQ(bytesOf(kAppended), bytesAt(dir.file("out.mcs"), 0x20, 32));
    EXPECT_EQ(dir.list(), (std::vector<std::string>{"in.mcs", "out.mcs", "p.mem"}));
}

TEST(McsbootCommandLine, AFourthArgumentIsPrintedAndPassedOnUnchanged) {
    // The length of the sync word shifts all that follows. With ten characters the extra 12
    // becomes 48 and pushes the last data byte, 20, into the second record; with six, everything
    // moves up one byte.
    const struct {
        const char* sync;
        std::string appended;
    } cases[] = {
        // Upper case after the swap: the same records as the default.
        {"9f8fafbf", kAppended},
        // Six characters: the stream is two shorter.
        {"9F8FAF", crlf(":10002000F9F1F500000000000000208040C0200031\n"
                        ":1000300000000000000000000000000000000000C0\n")},
        // Ten characters: the stream is two longer.
        {"9F8FAFBF12", crlf(":10002000F9F1F5FD4800000000000000208040C00C\n"
                            ":1000300020000000000000000000000000000000A0\n")},
    };
    for (const auto& c : cases) {
        TempDir dir;
        dir.write("p.mem", kMem);
        dir.write("in.mcs", kImage);
        Result r = runMcsboot(dir, {"p.mem", "in.mcs", "out.mcs", c.sync});
        EXPECT_EQ(r.status, 0) << c.sync;
        // The report shows the argument as typed, in lower case too, although the records come out
        // the same.
        EXPECT_EQ(r.output, mcsbootReport("p.mem", "in.mcs", "out.mcs", c.sync) + crlf("Completed MCS update\n\r"))
            << c.sync;
        EXPECT_EQ(dir.read("out.mcs"), withAppended(c.appended)) << c.sync;
        EXPECT_EQ(independentCheck(dir.file("out.mcs")), "") << c.sync;
        // Still 32 bytes for each length: streams of 23, 24 and 25 bytes all fill up to two
        // records.
        EXPECT_EQ(bytesAt(dir.file("out.mcs"), 0x20, 32), bytesOf(c.appended)) << c.sync;
        EXPECT_EQ(dir.list(), (std::vector<std::string>{"in.mcs", "out.mcs", "p.mem"})) << c.sync;
    }
}

TEST(McsbootCommandLine, InputFilesThatCannotBeOpenedAreNamedOnOneLine) {
    // mem and mcs tell which input is written before the run. When both are missing, both messages
    // appear, memory file first, with no line end between them: the first failure does not stop
    // the second attempt.
    const struct {
        const char* what;
        bool mem, mcs;
        std::string said;
    } cases[] = {
        {"memory file missing", false, true, "File output error - cannot open p.mem"},
        {"input MCS file missing", true, false, "File output error - cannot open in.mcs"},
        {"both missing", false, false, "File output error - cannot open p.memFile output error - cannot open in.mcs"},
    };
    for (const auto& c : cases) {
        TempDir dir;
        if (c.mem) dir.write("p.mem", kMem);
        if (c.mcs) dir.write("in.mcs", kImage);
        auto before = snapshot(dir);
        Result r = runMcsboot(dir, {"p.mem", "in.mcs", "out.mcs"});
        EXPECT_EQ(r.status, 1) << c.what;
        // Only the banner comes before the message; the report of file names and sync word is not
        // printed yet.
        EXPECT_EQ(r.output, mcsbootBanner() + c.said) << c.what;
        EXPECT_EQ(snapshot(dir), before) << c.what;
    }
}

TEST(McsbootCommandLine, AFolderIsNoInputFile) {
    TempDir dir;
    dir.write("in.mcs", kImage);
    // On Linux a folder can be opened for reading and fails only at the first read, so a
    // successful open alone would not catch this case.
    std::filesystem::create_directory(dir.file("p.mem"));
    Result r = runMcsboot(dir, {"p.mem", "in.mcs", "out.mcs"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.output, mcsbootBanner() + "File output error - cannot open p.mem");
    EXPECT_EQ(dir.list(), (std::vector<std::string>{"in.mcs", "p.mem"}));
}

TEST(McsbootCommandLine, NamesArePrintedAsTyped) {
    TempDir dir;
    std::filesystem::create_directory(dir.file("sub"));
    dir.write("sub/p.mem", kMem);
    dir.write("in.mcs", kImage);
    // Three forms of path: one with a detour, an absolute one and one into a subfolder. None may
    // be normalised in the report.
    Result r = runMcsboot(dir, {"./sub/../sub/p.mem", dir.file("in.mcs"), "sub/new.mcs"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.output, mcsbootReport("./sub/../sub/p.mem", dir.file("in.mcs"), "sub/new.mcs") +
                            crlf("Completed MCS update\n\r"));
    EXPECT_EQ(dir.read("sub/new.mcs"), withAppended(kAppended));
    EXPECT_EQ(independentCheck(dir.file("sub/new.mcs")), "");
    EXPECT_EQ(bytesAt(dir.file("sub/new.mcs"), 0x20, 32), bytesOf(kAppended));
    // The listing shows the run folder's own entries, so a working file left there would appear
    // next to sub.
    EXPECT_EQ(dir.list(), (std::vector<std::string>{"in.mcs", "sub"}));
}

}  // namespace
