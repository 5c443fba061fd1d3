#include <gtest/gtest.h>

#include "mcsinfo/address_text.h"
#include "mcsinfo/map/html_page.h"
#include "mcsinfo/map/svg_map.h"
#include "mcsinfo/report/wording.h"
#include "shapes.h"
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
    // Its header (the darker part in the map) and its data, as ranges.
    EXPECT_NE(page.find(
                  "background:" + blockColour(1) +
                  "\"></span>2</td><td><code>00010000</code></td><td class=\"n\">12 bytes</td>"
                  "<td><code>000002CC-000002D3, 8 bytes</code></td><td><code>000002D4-000002DF, 12 bytes</code></td>"),
              std::string::npos);
    EXPECT_NE(page.find("the darker part at its front is the block's header, its load address and its length"),
              std::string::npos);
    EXPECT_NE(page.find("<td><code>00000000</code></td><td><code>000002FF</code></td><td class=\"n\">768 bytes</td>"),
              std::string::npos);
    // The image's place as every output names it, the padding counted.
    const std::string place = "00000280-000002FF, 128 bytes";
    EXPECT_NE(page.find("<td>yes</td><td class=\"n\">3</td><td>" + place + "</td>"), std::string::npos);
    EXPECT_NE(page.find("the image takes " + place + ".</p>"), std::string::npos);
    EXPECT_NE(page.find("<dt>Boot loader</dt><dd>searching from 00000000, it reads the boot image at 00000280 (3 "
                        "blocks)</dd>"),
              std::string::npos);
    EXPECT_EQ(page.find("<h2>Verification</h2>"), std::string::npos);  // not asked for
}

TEST(HtmlPage, DefectsStandWithTheirLineNumbersAndTheStatusSaysSo) {
    Report r = shapes::pastPromEnd();
    // Line number 0 stands for a defect of the file as a whole, and the page then writes "file"
    // where the number would be.
    r.defects.push_back({0, "no end-of-file record"});
    std::string page = htmlPage(r);
    EXPECT_NE(page.find(
                  "<tr><td class=\"n\">41234</td><td>data past the PROM size (1048576 bytes): at 00100000</td></tr>"),
              std::string::npos);
    EXPECT_NE(page.find("<tr><td class=\"n\">file</td><td>no end-of-file record</td></tr>"), std::string::npos);
    EXPECT_NE(page.find("<p class=\"status warn\">2 defects.</p>"), std::string::npos);
    // The boot image starts 80 hex bytes before the end of the PROM and is 328 hex bytes long, 330
    // when filled up to whole records. So 330 - 80 = 2B0 hex, 688 bytes, lie past the end.
    EXPECT_NE(page.find("the data do not fit: 688 bytes past its end"), std::string::npos);
    EXPECT_NE(page.find("<dt>PROM size</dt><dd>1 MiB (1048576 bytes, 8 Mbit), "), std::string::npos);
    // A size below 1 KiB is written in bytes alone, without the exact count in brackets; 512 bytes
    // are 4096 bits, hence 4 Kbit.
    r.promSize = 512;
    EXPECT_NE(htmlPage(r).find("<dt>PROM size</dt><dd>512 bytes (4 Kbit), "), std::string::npos);
}

// Blank lines are no defect: a note under the defects, as the text report has it.
TEST(HtmlPage, BlankLinesAreANoteUnderTheDefects) {
    Report r = shapes::pastPromEnd();
    r.blankLines = 12;
    for (std::uint64_t line = 3; line < 13; ++line) r.blankListed.push_back(line);
    const std::string page = htmlPage(r);
    const std::string note =
        "<p>Note: 12 blank lines (lines 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, ...): every reader passes over them; mcsboot "
        "and mcsdata copy them as they stand.</p>";
    const std::size_t at = page.find(note);
    ASSERT_NE(at, std::string::npos) << page;
    EXPECT_GT(at, page.find("<h2>Defects</h2>"));
    EXPECT_NE(page.find("<p class=\"status warn\">1 defect.</p>"), std::string::npos);
}

TEST(HtmlPage, VerificationResultsAreShownWhenAskedFor) {
    Report r = shapes::userData();
    std::string page = htmlPage(r);
    EXPECT_NE(page.find("<p class=\"ok\">The user data (--verify-data): holds.</p>"), std::string::npos);
    EXPECT_NE(page.find("<p>" + escapeText(r.dataCheck.message) + "</p>"), std::string::npos);
    r.dataCheck.holds = false;
    r.dataCheck.message = "first difference at 00000284: expected 0A, found <0B>";
    page = htmlPage(r);
    EXPECT_NE(page.find("<p class=\"warn\">The user data (--verify-data): fails.</p>"), std::string::npos);
    EXPECT_NE(page.find("expected 0A, found &lt;0B&gt;"), std::string::npos);
    EXPECT_NE(page.find("<p class=\"status warn\">No defect; the verification fails.</p>"), std::string::npos);
}

TEST(HtmlPage, UndecodableSyncWordsAreListedWithTheWarning) {
    std::string page = htmlPage(shapes::straySyncWord());
    EXPECT_NE(page.find("<tr class=\"caution\"><td class=\"n\">1</td><td><code>0013A5C0</code></td><td>no</td>"),
              std::string::npos);
    EXPECT_NE(page.find("The instance that a boot loader that searches from 00000000 meets first."), std::string::npos);
    EXPECT_NE(page.find("Behind the boot image that a boot loader that searches from 00000000 reads: never read."),
              std::string::npos);
    EXPECT_NE(page.find("<span class=\"caution\">1 that does not decode</span>"), std::string::npos);
}

// The headline says all that the page finds, in the colour of the worst:
// never a green "No defect." above instances of the sync word that do not
// decode, which the page lists in amber.
TEST(HtmlPage, TheHeadlineNamesDefectsVerificationAndWarnings) {
    auto failing = [](Report r) {
        r.dataCheck.asked = true;
        r.dataCheck.holds = false;
        return r;
    };
    auto withDefects = [](Report r) {
        r.defects = {{3, "wrong checksum"}, {0, "no end-of-file record"}};
        return r;
    };
    Report twoStrays = shapes::manyStrays(2);
    const struct {
        const char* what;
        Report report;
        const char* headline;
    } cases[] = {
        {"sound", shapes::oneBootImage(), "<p class=\"status ok\">No defect.</p>"},
        // The stray that a boot loader meets first, and the boot image behind it that it never reads.
        {"a stray", shapes::straySyncWord(), "<p class=\"status caution\">No defect; 2 warnings.</p>"},
        {"two strays", twoStrays, "<p class=\"status caution\">No defect; 3 warnings.</p>"},
        {"two complete boot images", shapes::stacked(), "<p class=\"status caution\">No defect; 1 warning.</p>"},
        {"a boot image inside a block", shapes::nested(), "<p class=\"status ok\">No defect.</p>"},
        {"verified", shapes::userData(), "<p class=\"status ok\">No defect; the verification holds.</p>"},
        {"defects, a failed check and strays", withDefects(failing(twoStrays)),
         "<p class=\"status warn\">2 defects and the verification fails; 3 warnings.</p>"},
    };
    for (const auto& c : cases) {
        std::string page = htmlPage(c.report);
        std::size_t at = page.find("<p class=\"status");
        ASSERT_NE(at, std::string::npos) << c.what;
        EXPECT_EQ(page.substr(at, page.find('\n', at) - at), c.headline) << c.what;
    }
    // What the warnings are, in words, under the headline.
    EXPECT_NE(htmlPage(twoStrays).find("<p class=\"caution\">The instance of the sync word that a boot loader that "
                                       "searches from 00000000 meets first, at 00000100, does not decode as a boot "
                                       "image (see Boot images).</p>\n<p class=\"caution\">Behind the instance it "
                                       "meets first, a boot loader that searches from 00000000 never reads 1 more "
                                       "boot image and 1 stray instance of the sync word (see Boot images).</p>"),
              std::string::npos);
    EXPECT_NE(htmlPage(shapes::stacked()).find("never reads 1 more boot image (see Boot images)"), std::string::npos);
}

// Outside the map every address is written one way: eight hex digits, no
// 0x, a range as its first and last address with its size.
TEST(HtmlPage, AddressesStandWithoutPrefixAndRangesWithTheirSize) {
    for (const Report& r : {shapes::oneBootImage(), shapes::straySyncWord(), shapes::userData(), shapes::pastPromEnd(),
                            shapes::manyStrays(3)}) {
        std::string page = htmlPage(r);
        // Cuts out the inline map, which has its own way of writing addresses. Only the first svg
        // element is removed, so a second one in the page would be held to the rules below.
        page.erase(page.find("<svg"), page.find("</svg>") - page.find("<svg"));
        // The text behind << is evaluated only when the check fails. That matters here: with no
        // "0x" in the page, find gives npos and substr would throw.
        EXPECT_EQ(page.find("0x"), std::string::npos) << r.file << ": " << page.substr(page.find("0x") - 80, 160);
        EXPECT_EQ(page.find(" to 0"), std::string::npos) << r.file;
        EXPECT_EQ(page.find("ends at"), std::string::npos) << r.file;
    }
}

TEST(HtmlPage, LongListsShowTheirEndsAndCountTheRest) {
    Report r = shapes::fragmented(20000);
    // Line numbers start at 1 because 0 would mean the whole file. Of these 1500 defects the page
    // lists 1000 and counts the other 500.
    for (std::uint64_t i = 0; i < 1500; ++i) r.defects.push_back({i + 1, "wrong checksum"});
    std::string page = htmlPage(r);
    std::size_t table = page.find("<table class=\"ranges\">");
    ASSERT_NE(table, std::string::npos);
    // Only the text of this table is kept, so that rows of other tables do not get into the count.
    std::string ranges = page.substr(table, page.find("</table>", table) - table);
    // 20000 ranges less the 18000 counted as not listed leave 2000 rows, so the table has 2002 in
    // all. Only a plain "<tr>" is counted: a class on these rows would change the result.
    EXPECT_EQ(count(ranges, "<tr>"), 1 + kRangeRowsShown + 1);  // head, rows, the line that counts the rest
    EXPECT_NE(ranges.find("18000 ranges are not listed here"), std::string::npos);
    // The last range must still have its own row, with its true number, so the rows left out are
    // not the ones at the end.
    EXPECT_NE(ranges.find("<td class=\"n\">20000</td><td><code>" + hex8(r.ranges.back().start)), std::string::npos);
    EXPECT_NE(page.find("500 further defects are not listed here."), std::string::npos);
}

TEST(HtmlPage, TheFileNameIsEscapedEverywhere) {
    Report r = shapes::oneBootImage();
    r.file = "<script>alert(1)</script>&.mcs";
    std::string page = htmlPage(r);
    // The name must be escaped wherever it is used, the inline map included; one raw use anywhere
    // in the page fails here.
    EXPECT_EQ(page.find("<script"), std::string::npos);
    EXPECT_NE(page.find("<title>PROM image &lt;script&gt;alert(1)&lt;/script&gt;&amp;.mcs</title>"), std::string::npos);
}

}  // namespace
