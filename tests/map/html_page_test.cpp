#include <gtest/gtest.h>

#include "html_page.h"
#include "markup.h"
#include "shapes.h"
#include "svg_map.h"
#include "svg_text.h"

namespace {

using namespace mcsinfo;
using maptest::count;

TEST(HtmlPage, StandsAloneWithSummaryMapBlocksAndRanges) {
    Report r = shapes::oneBootImage();
    std::string page = htmlPage(r);
    EXPECT_EQ(page, htmlPage(r));
    EXPECT_EQ(page.rfind("<!DOCTYPE html>\n", 0), 0u);
    // Nothing from elsewhere: no script, style sheet, image or font to fetch.
    for (const char* outside : {"<script", "<link", "<img", "src=", "@import", "url(http"})
        EXPECT_EQ(page.find(outside), std::string::npos) << outside;
    EXPECT_EQ(count(page, "http"), 1u);  // the SVG name space, which is no address to fetch
    EXPECT_NE(page.find("@media (prefers-color-scheme: dark)"), std::string::npos);
    // The map inline, without the XML declaration of the standalone file.
    EXPECT_NE(page.find("<div class=\"map\">\n" + svgElement(r) + "</div>"), std::string::npos);
    EXPECT_EQ(page.find("<?xml"), std::string::npos);
    EXPECT_NE(page.find("<p class=\"status ok\">No defect.</p>"), std::string::npos);
    EXPECT_NE(page.find("<dt>Line ends</dt><dd>CR LF</dd>"), std::string::npos);
    // A row per block, in the colour the map gives it.
    EXPECT_EQ(count(page, "<span class=\"swatch\""), 3u);
    EXPECT_NE(page.find("background:" + blockColour(1) + "\"></span>2</td><td><code>0x00010000</code></td>"
                        "<td class=\"n\">12 bytes</td><td><code>0x000002D4 to 0x000002DF</code></td>"),
              std::string::npos);
    EXPECT_NE(page.find("<td><code>0x00000000</code></td><td><code>0x000002FF</code></td><td class=\"n\">768 bytes</td>"),
              std::string::npos);
    EXPECT_EQ(page.find("<h2>Verification</h2>"), std::string::npos);  // not asked for
}

TEST(HtmlPage, DefectsStandWithTheirLineNumbersAndTheStatusSaysSo) {
    Report r = shapes::pastPromEnd();
    r.defects.push_back({0, "no end-of-file record"});
    std::string page = htmlPage(r);
    EXPECT_NE(page.find("<tr><td class=\"n\">41234</td><td>data past --prom-size 0x100000 at 0x00100000</td></tr>"),
              std::string::npos);
    EXPECT_NE(page.find("<tr><td class=\"n\">file</td><td>no end-of-file record</td></tr>"), std::string::npos);
    EXPECT_NE(page.find("<p class=\"status warn\">2 defects.</p>"), std::string::npos);
    EXPECT_NE(page.find("the data do not fit: 688 bytes past its end"), std::string::npos);
}

TEST(HtmlPage, VerificationResultsAreShownWhenAskedFor) {
    Report r = shapes::userData();
    std::string page = htmlPage(r);
    EXPECT_NE(page.find("<p class=\"ok\">The user data (--verify-data): holds.</p>"), std::string::npos);
    EXPECT_NE(page.find("<p>" + escapeText(r.verification.message) + "</p>"), std::string::npos);
    r.verification.holds = false;
    r.verification.message = "first difference at 00000284: expected 0A, found <0B>";
    page = htmlPage(r);
    EXPECT_NE(page.find("<p class=\"warn\">The user data (--verify-data): fails.</p>"), std::string::npos);
    EXPECT_NE(page.find("expected 0A, found &lt;0B&gt;"), std::string::npos);
    EXPECT_NE(page.find("<p class=\"status warn\">The verification fails.</p>"), std::string::npos);
}

TEST(HtmlPage, UndecodableSyncWordsAreListedWithTheWarning) {
    std::string page = htmlPage(shapes::straySyncWord());
    EXPECT_NE(page.find("<tr class=\"warn\"><td class=\"n\">1</td><td><code>0x0013A5C0</code></td><td>no</td>"),
              std::string::npos);
    EXPECT_NE(page.find("A boot loader that searches for the sync word from the start of the PROM finds it first."),
              std::string::npos);
    EXPECT_NE(page.find("<span class=\"warn\">1 that do not decode</span>"), std::string::npos);
}

TEST(HtmlPage, LongListsShowTheirEndsAndCountTheRest) {
    Report r = shapes::fragmented(20000);
    for (std::uint64_t i = 0; i < 1500; ++i) r.defects.push_back({i + 1, "wrong checksum"});
    std::string page = htmlPage(r);
    std::size_t table = page.find("<table class=\"ranges\">");
    ASSERT_NE(table, std::string::npos);
    std::string ranges = page.substr(table, page.find("</table>", table) - table);
    EXPECT_EQ(count(ranges, "<tr>"), 1 + kRangeRowsShown + 1);  // head, rows, the line that counts the rest
    EXPECT_NE(ranges.find("18000 ranges are not listed here"), std::string::npos);
    EXPECT_NE(ranges.find("<td class=\"n\">20000</td><td><code>" + hexAddress(r.ranges.back().start)), std::string::npos);
    EXPECT_NE(page.find("500 further defects are not listed here."), std::string::npos);
}

TEST(HtmlPage, TheFileNameIsEscapedEverywhere) {
    Report r = shapes::oneBootImage();
    r.file = "<script>alert(1)</script>&.mcs";
    std::string page = htmlPage(r);
    EXPECT_EQ(page.find("<script"), std::string::npos);
    EXPECT_NE(page.find("<title>PROM image &lt;script&gt;alert(1)&lt;/script&gt;&amp;.mcs</title>"), std::string::npos);
}

}  // namespace
