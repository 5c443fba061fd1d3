// mcsinfo places every data record where mcsdata and mcsboot place it: on
// the new MCS file that a writer made of an input, --verify-data and
// --verify-boot find the appended bytes where the writer put them (and
// srec_cat and objcopy read them), whatever address records the input has;
// what readers place apart it lists as a defect. The inputs that the
// writers refuse for that reason it lists with the same reason.
#include <gtest/gtest.h>

#include "harness.h"
#include "support/images.h"  // hex8
#include "support/runs.h"    // snapshot

using namespace e2e;

namespace {

using Names = std::vector<std::string>;

const std::string kEnd = endOfFileRecord();
const std::string kUser = crlf("# one record\n00112233445566778899AABBCCDDEEFF\n");
const std::string kUserBytes("\x00\x11\x22\x33\x44\x55\x66\x77\x88\x99\xAA\xBB\xCC\xDD\xEE\xFF", 16);
const std::string kMem = crlf("@00000000\n01020304\n");
const std::string kRecord = std::string(32, 'C');  // 16 bytes of data

// An image of size bytes from address 0 as srec_cat writes it with records
// of block bytes (type 04 records, data records that run past a 64 KiB
// boundary), without its end-of-file record.
std::string srecImage(std::size_t size, unsigned block) {
    TempDir dir;
    std::string bin;
    for (std::size_t i = 0; i < size; ++i) bin += static_cast<char>(i * 7 + 3);
    dir.write("in.bin", bin);
    Result r = runCommand(dir.path(), "srec_cat in.bin -Binary -o in.hex -Intel -Output_Block_Size " +
                                          std::to_string(block) +
                                          " -Line_Termination CRLF -disable=exec-start-address");
    EXPECT_EQ(r.status, 0) << r.output;
    std::string text = dir.read("in.hex");
    EXPECT_EQ(text.substr(text.size() - kEnd.size()), kEnd);
    return text.substr(0, text.size() - kEnd.size());
}

struct Case {
    const char* what;
    std::string body;                  // the input up to its end-of-file record
    std::string end;                   // the line that ends it for the writers
    std::string after;                 // lines behind it
    std::uint64_t start;               // where both writers append
    std::vector<std::string> defects;  // mcsinfo's of the new MCS file, as listed
    bool othersRead;                   // srec_cat and objcopy read the new MCS file
};

std::vector<Case> cases() {
    return {
        {"an address record of count 04",
         ":0400000400010000F7\r\n" + intelRecord(0, 0, kRecord),
         kEnd,
         "",
         0x10010,
         {"line 1: a type 04 record with count 04 where it has 02"},
         false},
        {"srec_cat's records of 255 bytes, one past a 64 KiB boundary",
         srecImage(70000, 255),
         kEnd,
         "",
         70000,
         {},
         true},
        {"srec_cat's records of 48 bytes, one past a 64 KiB boundary", srecImage(70000, 48), kEnd, "", 70000, {}, true},
        {"a record past a 64 KiB boundary without address records",
         intelRecord(0, 0xFFF8, kRecord),
         kEnd,
         "",
         0x10010,
         {},
         true},
        {"a type 02 record past the end of its segment",
         intelRecord(2, 0, "1000") + intelRecord(0, 0xFFF8, kRecord),
         kEnd,
         "",
         0x20010,
         {"line 2: the record runs past the end of its 64 KiB segment (offset FFF8, 16 bytes)"},
         true},
        {"an end-of-file record of count 01",
         intelRecord(0, 0, kRecord),
         intelRecord(1, 0, "00"),
         intelRecord(0, 0x100, kRecord) + kEnd,
         0x10,
         {"line 3: a type 01 record with count 01 where it has 00"},
         false},
    };
}

std::string defectsListed(const std::vector<std::string>& defects) {
    if (defects.empty()) return "Defects: none\n";
    std::string s = "Defects: " + std::to_string(defects.size()) + "\n";
    for (const std::string& d : defects) s += "  " + d + "\n";
    return s;
}

std::string defectLine(const std::vector<std::string>& defects, const std::string& image) {
    if (defects.empty()) return "";
    return "The image has " + std::to_string(defects.size()) + (defects.size() == 1 ? " defect" : " defects") +
           ": mcsinfo " + image + " lists them\n";
}

TEST(McsinfoPlacement, VerifyDataFindsTheUserDataWhereMcsdataPutThem) {
    for (const Case& c : cases()) {
        TempDir dir;
        dir.write("in.mcs", c.body + c.end + c.after);
        dir.write("user.txt", kUser);
        Result w = runMcsdata(dir, {"user.txt", "in.mcs", "out.mcs", "-noswap"});
        ASSERT_EQ(w.status, 0) << c.what << "\n" << w.output;
        EXPECT_EQ(dir.read("out.mcs").rfind(c.body, 0), 0u) << c.what;
        if (c.othersRead) {
            EXPECT_EQ(bytesAt(dir.file("out.mcs"), c.start, 16), kUserBytes) << c.what;
        }

        Result v = runMcsinfo(dir, {"--verify-data", "user.txt", "--noswap", "out.mcs"});
        const std::string said = "the user data of user.txt (as they stand) stand at " + hex8(c.start) + "-" +
                                 hex8(c.start + 15) + ", 16 bytes, ";
        EXPECT_EQ(v.output.rfind(said, 0), 0u) << c.what << "\n" << v.output;
        const std::string defects = crlf(defectLine(c.defects, "out.mcs"));
        EXPECT_EQ(v.output.substr(v.output.find("\r\n") + 2), defects) << c.what;
        EXPECT_EQ(v.status, c.defects.empty() ? 0 : 1) << c.what;
        Result s = runMcsinfo(dir, {"out.mcs"});
        EXPECT_NE(s.output.find(crlf("\n" + defectsListed(c.defects))), std::string::npos) << c.what << "\n"
                                                                                           << s.output;
    }
}

TEST(McsinfoPlacement, VerifyBootFindsTheBootImageWhereMcsbootPutIt) {
    for (const Case& c : cases()) {
        TempDir dir;
        dir.write("in.mcs", c.body + c.end + c.after);
        dir.write("p.mem", kMem);
        Result w = runMcsboot(dir, {"p.mem", "in.mcs", "out.mcs"});
        ASSERT_EQ(w.status, 0) << c.what << "\n" << w.output;
        if (c.othersRead) {  // the sync word
            EXPECT_EQ(bytesAt(dir.file("out.mcs"), c.start, 4), "\xF9\xF1\xF5\xFD") << c.what;
        }
        Result v = runMcsinfo(dir, {"--verify-boot", "p.mem", "out.mcs"});
        EXPECT_EQ(v.output.rfind("the boot image of p.mem stands at " + hex8(c.start) + "-", 0), 0u) << c.what << "\n"
                                                                                                     << v.output;
        EXPECT_EQ(v.status, c.defects.empty() ? 0 : 1) << c.what;
    }
}

// ---- refused by the writers, listed by mcsinfo ------------------------------

TEST(McsinfoPlacement, WhatTheWritersRefuseMcsinfoListsWithTheSameReason) {
    const std::string both =
        "its data records are read at different addresses by different readers: it sets both a type 02 and a type "
        "04 base; convert it with one kind of address record";
    const struct {
        const char* what;
        std::string image;
        bool mcsdataToo;
        std::string refusal;  // the writers' message, "in.mcs line N: " and the reason
        std::vector<std::string> defects;
    } refused[] = {
        {"data under a type 04 and a type 02 base",
         intelRecord(4, 0, "0001") + intelRecord(0, 0, kRecord) + intelRecord(2, 0, "1000") +
             intelRecord(0, 0x10, kRecord) + intelRecord(0, 0x20, kRecord) + kEnd,
         true,
         "in.mcs line 4: " + both,
         {"line 4: " + both}},
        {"data under a type 02 and a type 04 base",
         intelRecord(2, 0, "1000") + intelRecord(4, 0, "0001") + intelRecord(0, 0x10, kRecord) + kEnd,
         true,
         "in.mcs line 3: " + both,
         {"line 3: " + both}},
        // A type 02 base of 0 over a type 04 base: objcopy reads the data at
        // 10000, srec_cat at 0.
        {"data under a type 04 and a type 02 base of 0",
         intelRecord(4, 0, "0001") + intelRecord(2, 0, "0000") + intelRecord(0, 0, kRecord) +
             intelRecord(2, 0, "1000") + intelRecord(0, 0x10, kRecord) + kEnd,
         true,
         "in.mcs line 3: " + both,
         {"line 3: " + both}},
        {"an end-of-file record of count 02",
         intelRecord(0, 0, kRecord) + ":020000010000FD\r\n" + intelRecord(0, 0x10, kRecord) + kEnd,
         false,
         "in.mcs line 2: an end-of-file record with a byte count of 02: readers stop here, and the appended data "
         "would be lost",
         {"line 2: a type 01 record with count 02 where it has 00", "line 3: data after the end-of-file record"}},
    };
    for (const auto& c : refused) {
        TempDir dir;
        dir.write("in.mcs", c.image);
        dir.write("p.mem", kMem);
        dir.write("user.txt", kUser);
        dir.write("out.mcs", crlf(":00000001FF\nan earlier new MCS file\n"));
        const auto before = snapshot(dir);
        for (bool mcsboot : {true, false}) {
            if (!mcsboot && !c.mcsdataToo) continue;
            const char* tool = mcsboot ? "mcsboot" : "mcsdata";
            Result r = mcsboot ? runMcsboot(dir, {"p.mem", "in.mcs", "out.mcs"})
                               : runMcsdata(dir, {"user.txt", "in.mcs", "out.mcs"});
            EXPECT_EQ(r.status, 1) << tool << ": " << c.what;
            EXPECT_TRUE(endsWith(r.output, crlf("ERROR: " + c.refusal + "\n"))) << tool << ": " << c.what << "\n"
                                                                                << r.output;
            EXPECT_EQ(r.output.find("Completed"), std::string::npos) << tool << ": " << c.what;
            EXPECT_EQ(snapshot(dir), before) << tool << ": " << c.what;  // no working file, out.mcs as it was
        }
        Result s = runMcsinfo(dir, {"in.mcs"});
        EXPECT_EQ(s.status, 1) << c.what;
        EXPECT_NE(s.output.find(crlf("\n" + defectsListed(c.defects))), std::string::npos) << c.what << "\n"
                                                                                           << s.output;
    }
}

// In a large image the reader's workers hand on runs of sound records that
// stand behind the data before: the first record of such a run that readers
// place apart is listed all the same.
TEST(McsinfoPlacement, ADisagreementInALargeImageIsListedOnItsLine) {
    std::string image = intelRecord(4, 0, "0001");
    for (unsigned i = 0; i < 4096; ++i) image += intelRecord(0, 16 * i, kRecord);
    image += intelRecord(2, 0, "2000");  // the data go on at 20000 (objcopy: 30000)
    for (unsigned i = 0; i < 4096; ++i) image += intelRecord(0, 16 * i, kRecord);
    image += kEnd;
    TempDir dir;
    dir.write("in.mcs", image);
    Result s = runMcsinfo(dir, {"in.mcs"});
    EXPECT_EQ(s.status, 1);
    EXPECT_NE(s.output.find(crlf("Defects: 1\n  line 4099: its data records are read at different addresses")),
              std::string::npos)
        << s.output;
}

}  // namespace
