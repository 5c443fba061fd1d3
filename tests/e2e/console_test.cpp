// A console that cannot take the report: the run's status says so, since a
// script that reads the report (the sync word warning, "Completed") would
// otherwise take a silent run for a good one.
#include <gtest/gtest.h>

#include "harness.h"

using namespace e2e;

namespace {

const std::string kImage = crlf(":020000040000FA\n:10000000FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF00\n:00000001FF\n");

TEST(Console, AReportThatCannotBeWrittenEndsWithStatusOne) {
    TempDir dir;
    dir.write("in.mcs", kImage);
    dir.write("p.mem", "@00000000\n01020304\n");
    dir.write("d.txt", "00112233445566778899AABBCCDDEEFF\n");
    const struct {
        const char* tool;
        const char* args;
    } runs[] = {{MCSBOOT_BIN, " p.mem in.mcs out.mcs"}, {MCSDATA_BIN, " d.txt in.mcs out.mcs"}};
    for (const auto& run : runs) {
        std::string tool = std::string("'") + run.tool + "'";
        EXPECT_EQ(runCommand(dir.path(), "( " + tool + run.args + " > /dev/full )").status, 1) << run.tool;
        EXPECT_EQ(runCommand(dir.path(), "( " + tool + run.args + " > /dev/null )").status, 0) << run.tool;
    }
}

}  // namespace
