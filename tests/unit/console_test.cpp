// Console output (common/console.cpp): printf-style, through the same text
// convention as files.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "console.h"

namespace {

TEST(Console, ConsoleOutputFollowsTheSameConvention) {
    testing::internal::CaptureStdout();
    say("Completed MCS update\n\r");
    say("%s:%d\r\n", "x", 5);
    say("File output error - cannot open %s", "a.mem");
    std::fflush(stdout);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Completed MCS update\r\n\rx:5\r\r\nFile output error - cannot open a.mem");
}

}  // namespace
