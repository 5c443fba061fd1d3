// mcsboot as users meet it: the worked merge of a memory file with two blocks.
#include <gtest/gtest.h>

#include "harness.h"

using namespace e2e;

namespace {

const std::string kImage = crlf(
    ":020000040000FA\n"
    ":100000000123456789ABCDEF0123456789ABCDEF70\n"
    ":10001000FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF0\n"
    ":00000001FF\n");

TEST(McsbootRun, AppendsTheBitReversedBootImageBeforeTheEndRecord) {
    TempDir dir;
    dir.write("in.mcs", kImage);
    dir.write("p.mem", "// boot code\n@00000000\n01020304\n05060708\n@00001000\nAABBCCDD EEFF\n");
    Result r = runMcsboot(dir, {"p.mem", "in.mcs", "out.mcs"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.output, mcsbootBanner() +
                            crlf("Input MEM File: p.mem\nInput MCS File: in.mcs\nOutput MCS File: out.mcs\n"
                                 "SYNCWORD: 9F8FAFBF\n\nCompleted MCS update\n\r"));
    // Stream 9F8FAFBF 00000000 00000008 0102030405060708 00001000 00000006
    // AABBCCDDEEFF 0000000000000000, every byte bit-reversed, 32 digits a record.
    EXPECT_EQ(dir.read("out.mcs"), kImage.substr(0, kImage.size() - 13) +
                                       crlf(":10002000F9F1F5FD00000000000000108040C02044\n"
                                            ":10003000A060E010000008000000006055DD33BB48\n"
                                            ":1000400077FF00000000000000000000000000003A\n"
                                            ":00000001FF\n"));
    EXPECT_EQ(independentCheck(dir.file("out.mcs")), "");
    EXPECT_EQ(bytesAt(dir.file("out.mcs"), 0x20, 4), "\xF9\xF1\xF5\xFD");
    EXPECT_EQ(dir.list(), (std::vector<std::string>{"in.mcs", "out.mcs", "p.mem"}));
}

}  // namespace
