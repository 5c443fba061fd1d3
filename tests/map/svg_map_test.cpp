#include <gtest/gtest.h>

#include "markup.h"
#include "shapes.h"
#include "svg_map.h"
#include "svg_text.h"

namespace {

using namespace mcsinfo;
using namespace maptest;

constexpr std::size_t kMegabyte = 1000 * 1000;
const char* const kWarning = "#e4003a";

TEST(SvgMap, RangesFarApartAreOneElementEachWithTheirExactAddresses) {
    Report r = shapes::base("spread.mcs", {{0, 0x1000}, {0x20000, 0x20010}, {0x80000, 0x90000}, {0xFFFF0, 0x100000}});
    std::string svg = svgMap(r);
    std::string whole = strip(svg, "whole");
    auto ranges = tags(whole, "range");
    ASSERT_EQ(ranges.size(), 4u);
    for (const Range& g : r.ranges) {
        std::string e = element(whole, "range", "data-start=\"" + hexAddress(g.start) + "\"");
        EXPECT_NE(e.find("<title>data " + spanText(g.start, g.end) + "</title>"), std::string::npos) << e;
    }
    // Three gaps between them and one in front of none: the first range starts at 0.
    EXPECT_EQ(tags(whole, "gap").size(), 3u);
    EXPECT_NE(element(whole, "gap", "data-start=\"0x00001000\"").find(spanText(0x1000, 0x20000)), std::string::npos);
    // The strip ends at the highest address rounded up to a power of two: no unused end here.
    EXPECT_NE(svg.find("Whole PROM: 0x00000000 to 0x000FFFFF (1 MiB)"), std::string::npos);
    EXPECT_TRUE(tags(whole, "unused").empty());
}

TEST(SvgMap, TheStripRunsToThePromSizeWithTheUnusedEndAndRoundTicks) {
    Report r = shapes::base("small.mcs", {{0, 0x2F0}});
    std::string svg = svgMap(r);
    EXPECT_NE(svg.find("Whole PROM: 0x00000000 to 0x000003FF (1 KiB)"), std::string::npos);
    EXPECT_NE(element(strip(svg, "whole"), "unused").find(spanText(0x2F0, 0x400)), std::string::npos);
    for (const char* t : {">0x0<", ">0x80<", ">0x200<", ">0x380<", ">0x400<"}) EXPECT_NE(svg.find(t), std::string::npos) << t;

    r.promSize = 4 << 20;
    svg = svgMap(r);
    EXPECT_NE(svg.find("Whole PROM: 0x00000000 to 0x003FFFFF (4 MiB)"), std::string::npos);
    EXPECT_NE(element(strip(svg, "whole"), "unused").find(spanText(0x2F0, 4 << 20)), std::string::npos);
    for (const char* t : {">0x80000<", ">0x200000<", ">0x400000<"}) EXPECT_NE(svg.find(t), std::string::npos) << t;
    EXPECT_EQ(svg.find(">0x40000<"), std::string::npos);  // no more than eight steps
}

TEST(SvgMap, EachBlockHasAnElementInItsOwnColourWithLoadAddressAndLength) {
    Report r = shapes::oneBootImage();
    std::string svg = svgMap(r);
    EXPECT_EQ(svg, svgMap(r));
    std::string zoom = strip(svg, "zoom");
    auto blocks = tags(zoom, "block");
    ASSERT_EQ(blocks.size(), 3u);
    const BootImage& b = r.bootImages[0];
    for (std::size_t i = 0; i < 3; ++i) {
        std::string e = element(zoom, "block", "data-block=\"" + std::to_string(i + 1) + "\"");
        EXPECT_NE(e.find("fill=\"" + blockColour(i) + "\""), std::string::npos) << e;
        EXPECT_NE(e.find("load address " + hexAddress(b.blocks[i].address) + ", " + byteCount(b.blocks[i].length)),
                  std::string::npos)
            << e;
        EXPECT_NE(e.find(spanText(b.blocks[i].start, b.blocks[i].start + b.blocks[i].length)), std::string::npos) << e;
    }
    EXPECT_NE(blockColour(0), blockColour(1));
    EXPECT_NE(blockColour(0), blockColour(8));  // the second eight are tints
    EXPECT_EQ(blockColour(0), blockColour(16));
    // The sync word, the terminator and, behind it, no padding: the stream fills its records.
    EXPECT_NE(element(zoom, "sync-word").find(spanText(0x280, 0x284)), std::string::npos);
    EXPECT_NE(element(zoom, "terminator").find(spanText(0x2F8, 0x300)), std::string::npos);
    EXPECT_TRUE(tags(zoom, "padding").empty());
    // Labels: all three blocks are wide enough for theirs inside.
    for (const char* label : {">@00000000<", ">64 bytes<", ">@00010000<", ">12 bytes<", ">@FFFFFFF0<"})
        EXPECT_NE(svg.find(label), std::string::npos) << label;
    EXPECT_NE(svg.find("Appended part, zoomed: from the sync word of the last boot image"), std::string::npos);
}

TEST(SvgMap, ABlockTooNarrowForItsLabelGetsItBesideWithALeaderLine) {
    Report r = shapes::straySyncWord();
    std::string zoom = strip(svgMap(r), "zoom");
    std::string wide = element(zoom, "block", "data-block=\"1\"");
    std::string narrow = element(zoom, "block", "data-block=\"2\"");
    EXPECT_EQ(wide.find("<line"), std::string::npos) << wide;
    EXPECT_NE(narrow.find("<line"), std::string::npos) << narrow;
    // The label stands in a box of the block's colour, below the strip.
    std::size_t at = zoom.find(">@00010000<");
    ASSERT_NE(at, std::string::npos);
    std::string before = zoom.substr(0, at);
    EXPECT_NE(before.substr(before.rfind("<rect")).find("stroke=\"" + blockColour(1) + "\""), std::string::npos);
    // Padding behind the terminator, to the end of the record.
    EXPECT_NE(element(zoom, "padding").find(spanText(r.bootImages[1].end, r.bootImages[1].paddingEnd)),
              std::string::npos);
}

TEST(SvgMap, AnUndecodableSyncWordIsMarkedInTheWarningColourOnBothStrips) {
    Report r = shapes::straySyncWord();
    std::string svg = svgMap(r);
    std::string whole = strip(svg, "whole");
    std::string mark = element(whole, "sync-stray");
    EXPECT_NE(mark.find("fill=\"" + std::string(kWarning) + "\""), std::string::npos) << mark;
    EXPECT_NE(mark.find("sync word at 0x0013A5C0 that does not decode"), std::string::npos) << mark;
    EXPECT_NE(mark.find("finds it first"), std::string::npos) << mark;
    EXPECT_EQ(sum(tags(whole, "sync-stray"), "data-count"), 1u);
    // In front of the zoomed part: told at its head.
    std::string before = element(svg, "sync-stray-before");
    EXPECT_NE(before.find("1 sync word instance in front of this part does not decode (at 0x0013A5C0)"),
              std::string::npos);

    // One inside the boot image's data is marked on the zoomed strip itself,
    // and then no boot loader finds it first.
    BootImage inside;
    inside.syncAddress = r.bootImages[1].blocks[0].start + 0x100;
    inside.note = "the bytes behind it are no block";
    r.bootImages.push_back(inside);
    std::sort(r.bootImages.begin(), r.bootImages.end(),
              [](const BootImage& a, const BootImage& b) { return a.syncAddress < b.syncAddress; });
    svg = svgMap(r);
    std::string zoomMark = element(strip(svg, "zoom"), "sync-stray");
    EXPECT_NE(zoomMark.find(hexAddress(inside.syncAddress)), std::string::npos) << zoomMark;
    EXPECT_EQ(zoomMark.find("finds it first"), std::string::npos) << zoomMark;
    EXPECT_EQ(sum(tags(strip(svg, "whole"), "sync-stray"), "data-count"), 2u);
}

TEST(SvgMap, DataPastThePromSizeAreDrawnOnBothStripsAndTold) {
    Report r = shapes::pastPromEnd();
    std::string svg = svgMap(r);
    std::string past = element(strip(svg, "whole"), "past-end");
    EXPECT_EQ(attribute(past, "data-start"), "0x00100000");
    EXPECT_EQ(attribute(past, "data-end"), hexAddress(r.ranges.back().end));
    EXPECT_NE(past.find("688 bytes of data, up to 0x001002AF"), std::string::npos) << past;
    EXPECT_NE(svg.find(">PROM end 0x100000<"), std::string::npos);
    EXPECT_NE(svg.find("Does not fit: 688 bytes of data past the PROM end 0x00100000."), std::string::npos);
    EXPECT_NE(element(strip(svg, "zoom"), "past-end").find(spanText(0x100000, r.ranges.back().end)), std::string::npos);
    EXPECT_NE(svg.find("1 defect in the image; the first on line 41234"), std::string::npos);

    r.promSize = 2 << 20;  // it fits
    svg = svgMap(r);
    EXPECT_EQ(svg.find("class=\"past-end\""), std::string::npos);
    EXPECT_EQ(svg.find("Does not fit"), std::string::npos);
}

TEST(SvgMap, UserDataMatchedByVerifyDataAreZoomed) {
    Report r = shapes::userData();
    std::string zoom = strip(svgMap(r), "zoom");
    EXPECT_NE(element(zoom, "user-data").find("user data matched by --verify-data: " + spanText(0x280, 0x290)),
              std::string::npos);
    r.verification.holds = false;
    r.verification.message = "the data do not end with the user data of u.txt: first difference at 00000284";
    std::string svg = svgMap(r);
    EXPECT_NE(element(strip(svg, "zoom"), "user-data").find("they differ"), std::string::npos);
    EXPECT_NE(svg.find("Verification fails: the data do not end"), std::string::npos);
}

// 128 MiB images cut up in many ways: whatever the fragmentation, every
// range is counted in exactly one element and the file stays small.
TEST(SvgMap, FragmentedImagesStayUnderOneMegabyteWithEveryRangeCounted) {
    const std::uint64_t span = std::uint64_t(128) << 20;
    const std::uint64_t join = span / 1104 * 2 + 1;  // about two pixels of the whole strip
    struct Case {
        const char* name;
        std::uint64_t length, stride;
    } cases[] = {
        {"records 128 bytes apart", 16, 128},
        {"just over two pixels apart", 16, join + 64},
        {"just under two pixels apart", 16, join - 64},
        {"one pixel apart", 16, join / 2},
        {"long runs with wide gaps", 1 << 20, 3 << 20},
    };
    for (const Case& c : cases) {
        std::vector<Range> ranges;
        for (std::uint64_t at = 0; at + c.length <= span; at += c.stride) ranges.push_back({at, at + c.length});
        Report r = shapes::base("fragmented.mcs", ranges);
        r.promSize = span;
        std::string svg = svgMap(r);
        EXPECT_LT(svg.size(), kMegabyte) << c.name;
        std::string whole = strip(svg, "whole");
        EXPECT_EQ(sum(tags(whole, "range"), "data-ranges"), ranges.size()) << c.name;
        EXPECT_LE(tags(whole, "range").size(), 600u) << c.name;
    }
    Report r = shapes::fragmented(20000);
    std::string svg = svgMap(r);
    EXPECT_LT(svg.size(), kMegabyte);
    EXPECT_EQ(sum(tags(strip(svg, "whole"), "range"), "data-ranges"), 20000u);
    EXPECT_NE(svg.find("fill-opacity"), std::string::npos);  // sparse groups drawn paler
    EXPECT_NE(svg.find("data (paler: ranges with gaps too small to draw)"), std::string::npos);
}

TEST(SvgMap, ThousandsOfBlocksOrSyncWordsStayBoundedAndCounted) {
    Report blocks = shapes::manyBlocks(5000);
    std::string svg = svgMap(blocks);
    EXPECT_LT(svg.size(), kMegabyte);
    std::string zoom = strip(svg, "zoom");
    EXPECT_EQ(sum(tags(zoom, "block"), "data-blocks"), 5001u);
    EXPECT_LT(tags(zoom, "block").size(), 1200u);
    EXPECT_NE(svg.find("labels left out where the pieces stand too close"), std::string::npos);

    Report strays = shapes::manyStrays(3000);
    svg = svgMap(strays);
    EXPECT_LT(svg.size(), kMegabyte);
    EXPECT_EQ(sum(tags(strip(svg, "whole"), "sync-stray"), "data-count"), 3000u);
    EXPECT_LT(tags(strip(svg, "whole"), "sync-stray").size(), 200u);
}

TEST(SvgMap, FileNamesAndMessagesAreEscaped) {
    Report r = shapes::userData();
    r.file = "a<b>&\"c\x01\xFF.mcs";
    r.verification.message = "user data of <x&y>";
    std::string svg = svgMap(r);
    EXPECT_NE(svg.find("Memory map of a&lt;b&gt;&amp;&quot;c\xEF\xBF\xBD\xEF\xBF\xBD.mcs"), std::string::npos);
    EXPECT_NE(svg.find("user data of &lt;x&amp;y&gt;"), std::string::npos);
    EXPECT_EQ(svg.find("a<b>"), std::string::npos);
    EXPECT_EQ(svg.find('\x01'), std::string::npos);
}

TEST(SvgMap, AnImageWithoutDataIsAnUnusedStripAlone) {
    Report r = shapes::base("empty.mcs", {});
    std::string svg = svgMap(r);
    EXPECT_NE(element(strip(svg, "whole"), "unused").find(spanText(0, 0x10000)), std::string::npos);
    EXPECT_TRUE(tags(svg, "range").empty());
    EXPECT_TRUE(strip(svg, "zoom").empty());
    EXPECT_EQ(svg.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg ", 0), 0u);
    EXPECT_EQ(svgElement(r).rfind("<svg ", 0), 0u);
}

}  // namespace
