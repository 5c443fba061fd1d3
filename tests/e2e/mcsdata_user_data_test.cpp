// mcsdata end to end: what the user data file holds reaches the new MCS file
// byte for byte, behind the highest byte of the input's data,
// bit-reversed in swap mode; an independent reader reads every new file.
#include <gtest/gtest.h>

#include <cstdio>

#include "harness.h"
#include "support/images.h"

using namespace e2e;

namespace {

using Names = std::vector<std::string>;

const std::string kBody = workedImageBody();
const std::string kEnd = endOfFileRecord();

// An extended linear address record for upper, then n data records of 16
// bytes from offset 0 on.
std::string segment(unsigned upper, unsigned n) { return ela(upper) + sameRecords(n); }

struct Outcome {
    Result result;
    std::string mcs;
};

Outcome run(const TempDir& dir, const std::string& user, const std::string& image, bool swapped,
            bool validInput = true) {
    dir.write("d.txt", user);
    dir.write("in.mcs", image);
    Names args{"d.txt", "in.mcs", "out.mcs"};
    if (!swapped) args.push_back("-noswap");
    Outcome r{runMcsdata(dir, args), ""};
    EXPECT_EQ(r.result.status, 0) << r.result.output;
    EXPECT_EQ(r.result.output, mcsdataReport("d.txt", "in.mcs", "out.mcs", swapped) + crlf("Completed MCS update\n\r"));
    r.mcs = dir.read("out.mcs");
    if (validInput) {
        EXPECT_EQ(independentCheck(dir.file("out.mcs")), "");
    }
    EXPECT_EQ(dir.list(), (Names{"d.txt", "in.mcs", "out.mcs"}));
    return r;
}

TEST(McsdataUserData, TheWorkedRecords) {
    const struct {
        const char* user;
        bool swapped;
        const char* line;
    } cases[] = {
        {"0123456789ABCDEF0123456789ABCDEF\n", false, ":100020000123456789ABCDEF0123456789ABCDEF50\n"},
        {"0123456789ABCDEF0123456789ABCDEF\n", true, ":1000200080C4A2E691D5B3F780C4A2E691D5B3F718\n"},
        {"0123456789abcdef0123456789abcdef\n", false, ":100020000123456789abcdef0123456789abcdef50\n"},
        {"0123456789abcdef0123456789abcdef\n", true, ":1000200080C4A2E691D5B3F780C4A2E691D5B3F718\n"},
    };
    const std::string bytes = "\x01\x23\x45\x67\x89\xAB\xCD\xEF\x01\x23\x45\x67\x89\xAB\xCD\xEF";
    for (const auto& c : cases) {
        TempDir dir;
        Outcome r = run(dir, crlf(c.user), kBody + kEnd, c.swapped);
        EXPECT_EQ(r.mcs, kBody + crlf(c.line) + kEnd) << c.user << c.swapped;
        EXPECT_EQ(bytesAt(dir.file("out.mcs"), 0x20, 17), (c.swapped ? reversed(bytes) : bytes) + "\xFF");
    }
}

TEST(McsdataUserData, EveryByteReachesTheProm) {
    for (std::size_t n : {1, 8, 15, 16, 17, 31, 32, 33, 40, 100}) {
        const std::string bytes = pattern(n);
        // Spread over lines of seven bytes, blank-separated, with a comment.
        std::string user = "# user data\n";
        for (std::size_t i = 0; i < n; ++i) user += hexOf(bytes.substr(i, 1)) + (i % 7 == 6 ? "\n" : " ");
        for (bool swapped : {true, false}) {
            TempDir dir;
            Outcome r = run(dir, crlf(user), kBody + kEnd, swapped);
            const std::string stored = swapped ? reversed(bytes) : bytes;
            EXPECT_EQ(r.mcs, kBody + recordsOf(0x20, stored) + kEnd) << n << " bytes, swap " << swapped;
            EXPECT_EQ(bytesAt(dir.file("out.mcs"), 0x20, n + 1), stored + "\xFF") << n << " bytes";
        }
    }
}

TEST(McsdataUserData, NoDataDigitsGiveACopyOfTheInput) {
    for (const char* user : {"", "# nothing but a comment\n#and another\n", "\n\n  \t\n",
                             "\x1A"
                             "\r\n"}) {
        for (bool swapped : {true, false}) {
            TempDir dir;
            EXPECT_EQ(run(dir, user, kBody + kEnd, swapped).mcs, kBody + kEnd) << user;
        }
    }
}

TEST(McsdataUserData, TheUserDataFileFormat) {
    // Comment only with "#" first; blanks, tabs and byte 255 are skipped;
    // a Ctrl-Z ends the data.
    const std::string user =
        "#comment 99\n ea 12\n\t01F0\nab \xFF"
        "cd\n#ff\n\x1A"
        "\n\n";
    const std::string bytes = "\xEA\x12\x01\xF0\xAB\xCD";
    for (bool swapped : {true, false}) {
        std::string first;
        for (const std::string& text : {crlf(user), user}) {  // CR LF and LF line ends
            TempDir dir;
            Outcome r = run(dir, text, kBody + kEnd, swapped);
            EXPECT_EQ(bytesAt(dir.file("out.mcs"), 0x20, 7), (swapped ? reversed(bytes) : bytes) + "\xFF");
            if (first.empty()) first = r.mcs;
            EXPECT_EQ(r.mcs, first) << "CR LF and LF differ";
        }
        // Lower case kept in no-swap mode; the checksum as for upper case.
        EXPECT_EQ(first, kBody + crlf(swapped ? ":060020005748800FD5B324\n" : ":06002000ea1201F0abcd75\n") + kEnd);
    }
}

TEST(McsdataUserData, OverLongLinesAreJudgedAsOneLine) {
    // A comment line of 3200 characters is dropped whole; a data line of
    // 3100 characters whose thousandth character is "," stays data whole.
    const std::string comment = "#" + std::string(3200, 'F') + "\n";
    const std::string data = std::string(998, '5') + " ," + std::string(2100, 'A') + "\n";
    const std::string bytes = std::string(499, '\x55') + std::string(1050, '\xAA');
    for (bool swapped : {true, false}) {
        TempDir dir;
        Outcome r = run(dir, crlf(comment + data + comment), kBody + kEnd, swapped);
        const std::string stored = swapped ? reversed(bytes) : bytes;
        EXPECT_EQ(r.mcs, kBody + recordsOf(0x20, stored) + kEnd);
        EXPECT_EQ(bytesAt(dir.file("out.mcs"), 0x20, bytes.size() + 1), stored + "\xFF");
    }
}

TEST(McsdataUserData, SegmentCrossings) {
    const std::string bytes = pattern(40);
    const std::string user = hexOf(bytes) + "\n";
    const std::string stored = reversed(bytes);
    {
        // Data up to FFF0: one record fills the segment, the rest opens the next.
        TempDir dir;
        const std::string body = segment(0, 4095);
        EXPECT_EQ(run(dir, user, body + kEnd, true).mcs, body + recordsOf(0xFFF0, stored.substr(0, 16)) +
                                                             crlf(":020000040001F9\n") +
                                                             recordsOf(0, stored.substr(16)) + kEnd);
        EXPECT_EQ(bytesAt(dir.file("out.mcs"), 0xFFF0, 41), stored + "\xFF");
    }
    {
        // The input fills its segment: the address record comes first.
        TempDir dir;
        const std::string body = segment(0x12, 4096);
        EXPECT_EQ(run(dir, user, body + kEnd, true).mcs,
                  body + crlf(":020000040013E7\n") + recordsOf(0, stored) + kEnd);
        EXPECT_EQ(bytesAt(dir.file("out.mcs"), 0x130000, 41), stored + "\xFF");
    }
    {
        // Data that end at the top of a segment: its address record follows.
        TempDir dir;
        const std::string body = segment(0x12, 4094);
        EXPECT_EQ(run(dir, hexOf(pattern(32)), body + kEnd, false).mcs,
                  body + recordsOf(0xFFE0, pattern(32)) + crlf(":020000040013E7\n") + kEnd);
        EXPECT_EQ(bytesAt(dir.file("out.mcs"), 0x12FFE0, 32), pattern(32));
    }
}

TEST(McsdataUserData, DataMayEndAtTheTopOfTheAddressSpace) {
    const std::string body = segment(0xFFFF, 4095);
    for (std::size_t n : {15, 16}) {
        TempDir dir;
        const std::string bytes = pattern(n);
        // No address record for a segment past FFFF after them.
        EXPECT_EQ(run(dir, hexOf(bytes), body + kEnd, true).mcs, body + recordsOf(0xFFF0, reversed(bytes)) + kEnd);
        EXPECT_EQ(bytesBelowTop(dir.file("out.mcs"), 16), reversed(bytes) + std::string(16 - n, '\xFF'));
    }
}

TEST(McsdataUserData, AType02RecordIsCopiedAndSetsTheBase) {
    const std::string body = crlf(
        ":020000040000FA\n"
        ":100000000123456789ABCDEF0123456789ABCDEF70\n"
        ":020000021000EC\n"
        ":10001000FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF0\n");
    TempDir dir;
    const std::string bytes = pattern(20);
    // The type 02 base is reset and the window of 10000 opened first.
    EXPECT_EQ(run(dir, hexOf(bytes), body + kEnd, false).mcs,
              body + crlf(":020000020000FC\n:020000040001F9\n") + recordsOf(0x20, bytes) + kEnd);
    // A reader places the records at 10000 + offset.
    EXPECT_EQ(bytesAt(dir.file("out.mcs"), 0x10020, 21), bytes + "\xFF");
}

TEST(McsdataUserData, TheEndOfFileRecordIsFoundByItsType) {
    // A count 02 type 01 line ends the input; what follows is not copied.
    // The line is the input's own and copied as it stands, so a reader
    // refuses the new file as it refuses the input.
    TempDir dir;
    const std::string image = kBody + crlf(":020000010000FD\n:10003000FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFE0\n") + kEnd;
    const std::string bytes = pattern(16);
    EXPECT_EQ(run(dir, hexOf(bytes), image, false, false).mcs,
              kBody + recordsOf(0x20, bytes) + crlf(":020000010000FD\n"));
    EXPECT_NE(independentCheck(dir.file("in.mcs")).find("EOF data length"), std::string::npos);
    EXPECT_NE(independentCheck(dir.file("out.mcs")).find("EOF data length"), std::string::npos);
}

}  // namespace
