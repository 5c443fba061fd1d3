// The JSON writer of mcsinfo (mcsinfo/json.cpp): strings and containers.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "mcsinfo/json.h"

namespace {

using namespace mcsinfo;

TEST(Json, StringsAreEscaped) {
    EXPECT_EQ(jsonString("plain"), "\"plain\"");
    EXPECT_EQ(jsonString("a\"b\\c"), "\"a\\\"b\\\\c\"");
    EXPECT_EQ(jsonString("\n\r\t\b\f"), "\"\\n\\r\\t\\b\\f\"");
    EXPECT_EQ(jsonString(std::string("\x01\x1F\x7F", 3)), "\"\\u0001\\u001F\\u007F\"");
    EXPECT_EQ(jsonString(std::string("\0", 1)), "\"\\u0000\"");
    EXPECT_EQ(jsonString("\xE9"), "\"\xC3\xA9\"");  // a Latin-1 byte as its character
}

TEST(Json, ContainersAreSeparated) {
    Json j;
    j.beginObject().key("a").beginArray().value(std::uint64_t{1}).value(true).null().endArray();
    j.key("b").beginObject().endObject().key("c").value("x").endObject();
    EXPECT_EQ(j.text(), "{\"a\": [1, true, null], \"b\": {}, \"c\": \"x\"}");
}

}  // namespace
