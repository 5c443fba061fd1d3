// The JSON writer of mcsinfo (mcsinfo/report/json.cpp): strings and containers.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "mcsinfo/report/json.h"

namespace {

using namespace mcsinfo;

TEST(Json, StringsAreEscaped) {
    EXPECT_EQ(jsonString("plain"), "\"plain\"");
    EXPECT_EQ(jsonString("a\"b\\c"), "\"a\\\"b\\\\c\"");
    EXPECT_EQ(jsonString("\n\r\t\b\f"), "\"\\n\\r\\t\\b\\f\"");
    EXPECT_EQ(jsonString(std::string("\x01\x1F\x7F", 3)), "\"\\u0001\\u001F\\u007F\"");
    EXPECT_EQ(jsonString(std::string("\0", 1)), "\"\\u0000\"");
}

// Names are UTF-8 text: valid sequences stay as they are, every other byte
// becomes the text \xNN (written in JSON with its backslash escaped).
TEST(Json, NamesKeepTheirUtf8AndShowOtherBytesByValue) {
    const struct {
        std::string in, out;
    } cases[] = {
        {"a\xC3\xA9.mcs", "a\xC3\xA9.mcs"},                                                                // é
        {"\xD0\xBE\xD0\xB1\xD1\x80\xD0\xB0\xD0\xB7.mcs", "\xD0\xBE\xD0\xB1\xD1\x80\xD0\xB0\xD0\xB7.mcs"},  // образ
        {"\xE2\x82\xAC \xF0\x9F\x98\x80", "\xE2\x82\xAC \xF0\x9F\x98\x80"},  // three and four bytes
        {"a\xE9.mcs", "a\\\\xE9.mcs"},                                       // Latin-1
        {"\x80", "\\\\x80"},                                                 // a stray continuation byte
        {"\xC3", "\\\\xC3"},                                                 // cut short at the end
        {"\xC3(", "\\\\xC3("},                                               // cut short inside
        {"\xE2\x82", "\\\\xE2\\\\x82"},                                      // cut short, each byte
        {"\xC0\xAF", "\\\\xC0\\\\xAF"},                                      // overlong
        {"\xE0\x80\xAF", "\\\\xE0\\\\x80\\\\xAF"},                           // overlong
        {"\xED\xA0\x80", "\\\\xED\\\\xA0\\\\x80"},                           // a surrogate
        {"\xF4\x90\x80\x80", "\\\\xF4\\\\x90\\\\x80\\\\x80"},                // past 10FFFF
        {"\xFF\xFE", "\\\\xFF\\\\xFE"},
    };
    for (const auto& c : cases) EXPECT_EQ(jsonString(c.in), "\"" + c.out + "\"") << c.in;
}

TEST(Json, ContainersAreSeparated) {
    Json j;
    j.beginObject().key("a").beginArray().value(std::uint64_t{1}).value(true).null().endArray();
    j.key("b").beginObject().endObject().key("c").value("x").endObject();
    EXPECT_EQ(j.text(), "{\"a\": [1, true, null], \"b\": {}, \"c\": \"x\"}");
}

}  // namespace
