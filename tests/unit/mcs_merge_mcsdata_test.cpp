// The merge (writers/mcs_merge.cpp) with the settings of mcsdata: the data
// stream is one line of digits, 32 digits a record, the last bytes in one
// shorter record; type 04 and type 02 records set the base of the input's
// data as for mcsboot.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "failure.h"
#include "mcsdata/stages.h"
#include "support/test_support.h"

namespace fs = std::filesystem;

namespace {

// An extended linear address record for upper, then n data records of 16
// bytes FF from offset 0 on.
std::string segment(unsigned upper, unsigned n) {
    char u[8];
    std::snprintf(u, sizeof u, "%04X", upper);
    std::string s = intelRecord(4, 0, u);
    for (unsigned i = 0; i < n; ++i) s += intelRecord(0, 16 * i, std::string(32, 'F'));
    return s;
}

const std::string kEnd = ":00000001FF\r\n";

// The worked input: data up to offset 0020 under upper address 0000.
const std::string kBody =
    ":020000040000FA\r\n"
    ":100000000123456789ABCDEF0123456789ABCDEF70\r\n"
    ":10001000FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF0\r\n";

class MergeMcsdata : public ScratchFolder {
protected:
    // Runs the merge on image and the stream file content; returns the new
    // MCS file, or "REFUSED: " and the message.
    static std::string merge(const std::string& image, const std::string& stream) {
        put("in.mcs", image);
        put("stream.txt", stream);
        std::remove("out.mcs");
        ::testing::internal::CaptureStdout();
        try {
            mcsdata::populateMCS("in.mcs", "stream.txt", "out.mcs");
        } catch (const Failure& f) {
            std::string said = ::testing::internal::GetCapturedStdout();
            EXPECT_EQ(said, "");
            EXPECT_FALSE(fs::exists("out.mcs")) << "a refused merge left a new MCS file";
            for (const auto& e : fs::directory_iterator("."))
                EXPECT_EQ(e.path().filename().string().find(".part"), std::string::npos) << e.path();
            return std::string("REFUSED: ") + f.what();
        }
        EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Completed MCS update\r\n\r");
        return get("out.mcs");
    }
};

TEST_F(MergeMcsdata, TheWorkedRecords) {
    const struct {
        const char* what;
        std::string stream;
        std::string record;
    } cases[] = {
        {"no-swap", "0123456789ABCDEF0123456789ABCDEF", ":100020000123456789ABCDEF0123456789ABCDEF50"},
        {"swap", "80C4A2E691D5B3F780C4A2E691D5B3F7", ":1000200080C4A2E691D5B3F780C4A2E691D5B3F718"},
        {"lower case", "0123456789abcdef0123456789abcdef", ":100020000123456789abcdef0123456789abcdef50"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(merge(kBody + kEnd, c.stream + "\r\n"), kBody + c.record + "\r\n" + kEnd) << c.what;
}

TEST_F(MergeMcsdata, TheLastBytesGoIntoOneShorterRecord) {
    const std::string d15 = "00112233445566778899AABBCCDDEE";
    const std::string d31 = "000102030405060708090A0B0C0D0E0F101112131415161718191A1B1C1D1E";
    const std::string d40 = "00070E151C232A31383F464D545B626970777E858C939AA1A8AFB6BDC4CBD2D9E0E7EEF5FC030A11";
    const struct {
        const char* what;
        std::string stream;
        std::string appended;
    } cases[] = {
        {"16 bytes", "5A5A5A5A5A5A5A5A5A5A5A5A5A5A5A5A\r\n", ":100020005A5A5A5A5A5A5A5A5A5A5A5A5A5A5A5A30\r\n"},
        {"15 bytes", d15 + "\r\n", ":0F00200000112233445566778899AABBCCDDEED8\r\n"},
        {"31 bytes", d31 + "\r\n",
         ":10002000000102030405060708090A0B0C0D0E0F58\r\n"
         ":0F003000101112131415161718191A1B1C1D1E68\r\n"},
        {"40 bytes", d40 + "\r\n",
         ":1000200000070E151C232A31383F464D545B626988\r\n"
         ":1000300070777E858C939AA1A8AFB6BDC4CBD2D978\r\n"
         ":08004000E0E7EEF5FC030A11F4\r\n"},
        {"one byte", "a5\r\n", ":01002000a53A\r\n"},
        {"stream without its line end", d15, ":0F00200000112233445566778899AABBCCDDEED8\r\n"},
        {"no data", "\r\n", ""},
        {"empty stream file", "", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(merge(kBody + kEnd, c.stream), kBody + c.appended + kEnd) << c.what;
}

TEST_F(MergeMcsdata, AShorterRecordAfterAFilledSegmentComesAfterItsAddressRecord) {
    const std::string d15 = "00112233445566778899AABBCCDDEE";
    const std::string d31 = "000102030405060708090A0B0C0D0E0F101112131415161718191A1B1C1D1E";
    // Data up to FFF0: the first record fills the segment, the shorter one
    // opens the next.
    std::string body = segment(3, 4095);
    EXPECT_EQ(merge(body + kEnd, d31 + "\r\n"), body +
                                                    ":10FFF000000102030405060708090A0B0C0D0E0F89\r\n"
                                                    ":020000040004F6\r\n"
                                                    ":0F000000101112131415161718191A1B1C1D1E98\r\n" +
                                                    kEnd);
    // 15 bytes at FFF0 fit the segment: no address record after them.
    EXPECT_EQ(merge(body + kEnd, d15 + "\r\n"), body + ":0FFFF00000112233445566778899AABBCCDDEE09\r\n" + kEnd);
    // Data that end exactly at the top of the segment: its address record
    // follows at once.
    EXPECT_EQ(merge(body + kEnd, std::string(32, '0') + "\r\n"),
              body + ":10FFF0000000000000000000000000000000000001\r\n:020000040004F6\r\n" + kEnd);
    // The input fills its segment: the address record comes first.
    body = segment(3, 4096);
    EXPECT_EQ(merge(body + kEnd, d15 + "\r\n"),
              body + ":020000040004F6\r\n:0F00000000112233445566778899AABBCCDDEEF8\r\n" + kEnd);
}

TEST_F(MergeMcsdata, AType02RecordIsCopiedAndSetsTheBase) {
    // The last record lies at 10000 + 0010: the appended data follow at 10020,
    // behind a type 02 base of 0 and the address record of 10000.
    const std::string body =
        ":020000040000FA\r\n"
        ":100000000123456789ABCDEF0123456789ABCDEF70\r\n"
        ":020000021000EC\r\n"
        ":10001000FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF0\r\n";
    EXPECT_EQ(merge(body + kEnd, "0123456789ABCDEF0123456789ABCDEF\r\n"),
              body + ":020000020000FC\r\n:020000040001F9\r\n:100020000123456789ABCDEF0123456789ABCDEF50\r\n" + kEnd);
}

TEST_F(MergeMcsdata, ACount02Type01LineIsTheEndOfFileRecord) {
    // What follows it is not copied.
    EXPECT_EQ(merge(kBody + ":020000010000FD\r\n:10003000FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFE0\r\n" + kEnd,
                    "0123456789ABCDEF0123456789ABCDEF\r\n"),
              kBody + ":100020000123456789ABCDEF0123456789ABCDEF50\r\n:020000010000FD\r\n");
}

TEST_F(MergeMcsdata, RefusesWhatWouldMakeAnInvalidRecord) {
    const struct {
        const char* what;
        std::string stream;
    } cases[] = {
        {"odd digit count", "0123456789ABCDEF0\r\n"},
        {"odd digit count past a full record", "0123456789ABCDEF0123456789ABCDEF012\r\n"},
        {"no hex digit in a full record", "0123456789ABCDEF!123456789ABCDEF\r\n"},
        {"no hex digit in the shorter record", "0123456789ABCDEF0123456789ABCDEF01!3\r\n"},
        {"no hex digit in a lone shorter record", "01!3\r\n"},
    };
    for (const auto& c : cases) {
        std::string r = merge(kBody + kEnd, c.stream);
        EXPECT_EQ(r.rfind("REFUSED: ", 0), 0u) << c.what << ": " << r;
        EXPECT_NE(r.find("stream.txt"), std::string::npos) << c.what << ": " << r;
    }
}

TEST_F(MergeMcsdata, AppendedDataStartBehindTheHighestInputData) {
    const std::string d16 = "0123456789ABCDEF0123456789ABCDEF";
    const std::string d8 = "0011223344556677";
    const std::string esa1000 = ":020000021000EC\r\n";
    const std::string esa0 = ":020000020000FC\r\n";
    const struct {
        const char* what;
        std::string image;     // without the end-of-file record
        std::string appended;  // for 24 bytes of user data: d16, then d8
    } cases[] = {
        {"type 02 record after the data",
         kBody.substr(0, 17 + 45) + esa1000 + intelRecord(0, 0x20, std::string(32, 'F')),
         esa0 + ":020000040001F9\r\n" + intelRecord(0, 0x30, d16) + intelRecord(0, 0x40, d8)},
        {"type 02 data above data at offset 0",
         ":100000000123456789ABCDEF0123456789ABCDEF70\r\n:020000020002FA\r\n" + intelRecord(0, 0, std::string(32, 'F')),
         esa0 + ":020000040000FA\r\n" + intelRecord(0, 0x30, d16) + intelRecord(0, 0x40, d8)},
        {"type 02, a crossing between the appended records", esa1000 + segment(0, 4095).substr(17),
         esa0 + ":020000040001F9\r\n" + intelRecord(0, 0xFFF0, d16) + ":020000040002F8\r\n" + intelRecord(0, 0, d8)},
        {"a record of 32 bytes", intelRecord(0, 0x10, std::string(64, 'F')),
         intelRecord(0, 0x30, d16) + intelRecord(0, 0x40, d8)},
        {"data that end inside a 16-byte unit", kBody + intelRecord(0, 0x20, "FF"),
         intelRecord(0, 0x30, d16) + intelRecord(0, 0x40, d8)},
        {"segments out of order", segment(1, 2) + segment(0, 3),
         ":020000040001F9\r\n" + intelRecord(0, 0x20, d16) + intelRecord(0, 0x30, d8)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(merge(c.image + kEnd, d16 + d8 + "\r\n"), c.image + c.appended + kEnd) << c.what;
    // Data that end at FFFFFFE1: 16 bytes fit below the top at FFFFFFF0,
    // 24 do not.
    const std::string top = segment(0xFFFF, 4094) + intelRecord(0, 0xFFE0, "01");
    EXPECT_EQ(merge(top + kEnd, d16 + "\r\n"), top + intelRecord(0, 0xFFF0, d16) + kEnd);
    EXPECT_NE(merge(top + kEnd, d16 + d8 + "\r\n").find("FFFFFFFF"), std::string::npos);
}

TEST_F(MergeMcsdata, RefusesARecordWhoseAddressFieldsAreNoHex) {
    for (const std::string& line :
         {std::string(":1000X000") + std::string(34, 'F') + "\r\n", std::string(":020000021X00EC\r\n")}) {
        std::string r = merge(kBody + line + kEnd, "0123456789ABCDEF\r\n");
        EXPECT_EQ(r.rfind("REFUSED: in.mcs line 4: no record: a character that is no hex digit in column ", 0), 0u)
            << r;
    }
}

TEST_F(MergeMcsdata, RefusesAnInputWithoutEndOfFileRecord) {
    for (const std::string& image : {kBody, std::string()}) {
        std::string r = merge(image, "0123456789ABCDEF\r\n");
        EXPECT_EQ(r.rfind("REFUSED: ", 0), 0u) << r;
        EXPECT_NE(r.find("in.mcs"), std::string::npos) << r;
    }
}

}  // namespace
