#include <gtest/gtest.h>

#include "mcsinfo/report/wording.h"
#include "sizes.h"

namespace {

using namespace mcsinfo;

TEST(Markup, EscapingMakesAnyFileNameSafeForXmlAndHtml) {
    const struct {
        std::string in, out;
    } cases[] = {
        {"prom.mcs", "prom.mcs"},
        {"a<b>&\"c'.mcs", "a&lt;b&gt;&amp;&quot;c&#39;.mcs"},
        {"tab\there\x01\x7F", "tab\xEF\xBF\xBDhere\xEF\xBF\xBD\xEF\xBF\xBD"},  // no control character in XML 1.0
        {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80",
         "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80"},  // valid UTF-8 stays
        {"\xFF"
         "a",
         "\xEF\xBF\xBD"
         "a"},                                                                     // no UTF-8 at all
        {"\xE2\x82", "\xEF\xBF\xBD\xEF\xBF\xBD"},                                  // cut short
        {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},                                  // overlong "/"
        {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},                  // a surrogate
        {"\xEF\xBF\xBE", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},                  // U+FFFE is no XML character
        {"\xF4\x90\x80\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // past U+10FFFF
    };
    for (const auto& c : cases) EXPECT_EQ(escapeText(c.in), c.out) << c.in;
}

TEST(Markup, SizesAreWrittenExactlyOrPlainlyRounded) {
    const struct {
        std::uint64_t n;
        const char* text;
    } sizes[] = {{0, "0 bytes"},
                 {1023, "1023 bytes"},
                 {1024, "1 KiB"},
                 {1536, "1.5 KiB"},
                 {(1 << 20) + 688, "1.0 MiB"},
                 {128u << 20, "128 MiB"},
                 {(1u << 30) * 3 / 2, "1.5 GiB"}};
    for (const auto& s : sizes) EXPECT_EQ(sizeText(s.n), s.text) << s.n;
    EXPECT_EQ(percentText(768, 1024), "75.0 %");
    EXPECT_EQ(percentText(1, 1 << 30), "< 0.1 %");
    EXPECT_EQ(percentText(1049264, 1 << 20), "100.0 %");  // 100.065 %
    // Rounded down, as sizes are: one byte short of a full PROM is not full.
    EXPECT_EQ(percentText(4095, 4096), "99.9 %");
    EXPECT_EQ(percentText(5, 0), "-");
}

}  // namespace
