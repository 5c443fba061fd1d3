#include <gtest/gtest.h>

#include "mcsinfo/address_text.h"
#include "mcsinfo/map/svg_map.h"
#include "mcsinfo/report/wording.h"
#include "shapes.h"
#include "svg_text.h"

namespace {

using namespace mcsinfo;
using namespace maptest;

constexpr std::size_t kMegabyte = 1000 * 1000;
const char* const kWarning = "#e4003a";

// True when the piece of the zoomed strip whose opening tag is `piece` has a label.
bool labelled(const std::string& zoom, const std::string& piece) {
    return count(zoom, "<g class=\"label\" data-from=\"" + attribute(piece, "data-from") + "\"") > 0;
}

TEST(SvgMap, RangesFarApartAreOneElementEachWithTheirExactAddresses) {
    Report r = shapes::base("spread.mcs", {{0, 0x1000}, {0x20000, 0x20010}, {0x80000, 0x90000}, {0xFFFF0, 0x100000}});
    std::string svg = svgMap(r);
    std::string whole = strip(svg, "whole");
    auto ranges = tags(whole, "range");
    ASSERT_EQ(ranges.size(), 4u);
    for (const Range& g : r.ranges) {
        std::string e = element(whole, "range", "data-from=\"" + hex8(g.start) + "\"");
        EXPECT_NE(e.find("<title>data " + rangeText(g.start, g.end) + "</title>"), std::string::npos) << e;
    }
    EXPECT_NE(svg.find("<title>data 00020000-0002000F, 16 bytes</title>"), std::string::npos);
    // Three gaps between them and one in front of none: the first range starts at 0.
    EXPECT_EQ(tags(whole, "gap").size(), 3u);
    EXPECT_NE(element(whole, "gap", "data-from=\"00001000\"").find("gap, no data: 00001000-0001FFFF, 126976 bytes"),
              std::string::npos);
    // The strip ends at the highest address rounded up to a power of two: no unused end here.
    EXPECT_NE(svg.find("Whole PROM: 00000000-000FFFFF, 1048576 bytes (1 MiB)"), std::string::npos);
    EXPECT_TRUE(tags(whole, "unused").empty());
}

TEST(SvgMap, TheStripRunsToThePromSizeWithTheUnusedEndAndRoundTicks) {
    Report r = shapes::base("small.mcs", {{0, 0x2F0}});
    std::string svg = svgMap(r);
    EXPECT_NE(svg.find("Whole PROM: 00000000-000003FF, 1024 bytes (1 KiB)"), std::string::npos);
    EXPECT_NE(element(strip(svg, "whole"), "unused").find("000002F0-000003FF, 272 bytes"), std::string::npos);
    // Round ticks, and at the strip's end its last byte.
    for (const char* t :
         {">00000000<", ">00000080<", ">00000200<", ">00000380<", "last byte at 000003FF</title>000003FF<"})
        EXPECT_NE(svg.find(t), std::string::npos) << t;
    EXPECT_EQ(svg.find(">00000400<"), std::string::npos);  // past the end

    r.promSize = 4 << 20;
    svg = svgMap(r);
    EXPECT_NE(svg.find("Whole PROM: 00000000-003FFFFF, 4194304 bytes (4 MiB)"), std::string::npos);
    EXPECT_NE(element(strip(svg, "whole"), "unused").find(rangeText(0x2F0, 4 << 20)), std::string::npos);
    for (const char* t : {">00080000<", ">00200000<", ">003FFFFF<"}) EXPECT_NE(svg.find(t), std::string::npos) << t;
    EXPECT_EQ(svg.find(">00040000<"), std::string::npos);  // no more than eight steps
}

TEST(SvgMap, EachBlockHasAnElementInItsOwnColourWithItsNumberLoadAddressAndLength) {
    Report r = shapes::oneBootImage();
    std::string svg = svgMap(r);
    EXPECT_EQ(svg, svgMap(r));
    std::string zoom = strip(svg, "zoom");
    auto blocks = tags(zoom, "block");
    ASSERT_EQ(blocks.size(), 3u);
    const char* const tips[] = {
        "block 1: load address 00000000, 64 bytes; its address and length at 00000284-0000028B, 8 bytes; its data "
        "at 0000028C-000002CB, 64 bytes",
        "block 2: load address 00010000, 12 bytes; its address and length at 000002CC-000002D3, 8 bytes; its data "
        "at 000002D4-000002DF, 12 bytes",
        "block 3: load address FFFFFFF0, 16 bytes; its address and length at 000002E0-000002E7, 8 bytes; its data "
        "at 000002E8-000002F7, 16 bytes",
    };
    for (std::size_t i = 0; i < 3; ++i) {
        std::string e = element(zoom, "block", "data-block=\"" + std::to_string(i + 1) + "\"");
        EXPECT_NE(e.find("fill=\"" + blockColour(i) + "\""), std::string::npos) << e;
        EXPECT_NE(e.find("<title>" + std::string(tips[i]) + "</title>"), std::string::npos) << e;
    }
    for (const char* label : {">1: @00000000<", ">64 bytes<", ">2: @00010000<", ">12 bytes<", ">3: @FFFFFFF0<"})
        EXPECT_NE(zoom.find(label), std::string::npos) << label;
    // 24 colours before one comes again.
    for (std::size_t i = 1; i < 24; ++i) EXPECT_NE(blockColour(0), blockColour(i)) << i;
    EXPECT_EQ(blockColour(0), blockColour(24));
    // The sync word, the terminator and, behind it, no padding: the stream fills its records.
    EXPECT_NE(element(zoom, "sync-word").find("00000280-00000283, 4 bytes"), std::string::npos);
    EXPECT_NE(element(zoom, "terminator").find("000002F8-000002FF, 8 bytes"), std::string::npos);
    EXPECT_TRUE(tags(zoom, "padding").empty());
}

// A bitstream of 4 MiB, a boot image of a 64 KiB, a 1000-byte and a 4-byte
// block, and 10 bytes behind it: not to scale, every piece wide enough for
// its label, the addresses under the strip where the pieces meet.
TEST(SvgMap, TinyPiecesBesideALargeBlockEachGetTheWidthOfTheirLabel) {
    Report r = shapes::realLayout(false);
    std::string svg = svgMap(r);
    std::string zoom = strip(svg, "zoom");
    EXPECT_EQ(attribute(zoom, "data-scale"), "fit");
    EXPECT_NE(svg.find("Appended part, zoomed, not to scale: from the sync word of the boot image to the end "
                       "of the data, 00400000-00410419, 66586 bytes"),
              std::string::npos);
    // Every label inside its piece, none in a row with a leader line.
    EXPECT_EQ(count(zoom, "data-row=\"inside\""), 6u);
    EXPECT_EQ(count(zoom, "class=\"leader\""), 0u);
    for (const char* label : {">sync 9F8FAFBF<", ">3: @FFFFFFF0<", ">4 bytes<", ">terminator<",
                              ">data behind the boot image<", ">10 bytes<"})
        EXPECT_NE(zoom.find(label), std::string::npos) << label;
    EXPECT_NE(element(zoom, "behind").find("data behind the boot image, 10 bytes: 00410410-00410419, 10 bytes"),
              std::string::npos);
    // The ticks stand where the pieces meet: the 4-byte block's header at 004103FC.
    EXPECT_NE(svg.find("<title>first byte at 004103FC</title>004103FC</text>"), std::string::npos);
    EXPECT_NE(svg.find("<title>last byte at 00410419</title>00410419</text>"), std::string::npos);

    // With --verify-data the data behind are the user data.
    zoom = strip(svgMap(shapes::realLayout(true)), "zoom");
    EXPECT_TRUE(tags(zoom, "behind").empty());
    EXPECT_NE(element(zoom, "user-data").find("user data matched by --verify-data: 00410410-00410419, 10 bytes"),
              std::string::npos);

    // To scale, as asked: the small pieces' labels stand in the rows.
    r.zoomScale = ZoomScale::True;
    zoom = strip(svgMap(r), "zoom");
    EXPECT_EQ(attribute(zoom, "data-scale"), "true");
    EXPECT_EQ(count(zoom, "data-row=\"inside\""), 1u);
    EXPECT_EQ(count(zoom, "class=\"leader\""), 5u);
}

TEST(SvgMap, RunsOfBlocksWithoutRoomAreOnePieceEachAndCountedInANote) {
    Report r = shapes::twoImages();
    std::string svg = svgMap(r);
    std::string zoom = strip(svg, "zoom");
    auto pieces = tags(zoom, "block");
    auto runs = tags(zoom, "blocks");
    EXPECT_EQ(sum(pieces, "data-blocks") + sum(runs, "data-blocks"), 20u);
    // The largest blocks have pieces of their own, each with its label, as
    // many as leave room for the addresses of the others under the strip.
    for (const char* own : {"1", "3", "11", "17"})
        EXPECT_FALSE(element(zoom, "block", "data-block=\"" + std::string(own) + "\"").empty()) << own;
    EXPECT_EQ(pieces.size(), 4u);
    EXPECT_EQ(count(zoom, "<g class=\"label\""),
              4u + runs.size() + 3);  // with the sync word, the terminator, the padding
    // A run says how many blocks it holds, its tooltip names them.
    std::string run = element(zoom, "blocks", "data-block=\"4\"");
    EXPECT_EQ(attribute(run, "data-blocks"), "7");
    EXPECT_NE(run.find("7 blocks drawn as one piece (nos. 4-10), 5504 bytes of data"), std::string::npos) << run;
    EXPECT_NE(run.find("block 7: load address 00060000, 8 bytes"), std::string::npos) << run;
    EXPECT_NE(zoom.find(">7 blocks<"), std::string::npos);
    EXPECT_NE(zoom.find(">nos. 4-10<"), std::string::npos);
    EXPECT_NE(svg.find("16 blocks drawn as 4 runs of blocks, each one piece labelled with how many blocks it holds"),
              std::string::npos);

    // To scale: labels left out are counted as what they are.
    r.zoomScale = ZoomScale::True;
    svg = svgMap(r);
    zoom = strip(svg, "zoom");
    std::uint64_t unlabelled = 0;
    for (const std::string& t : tags(zoom, "block"))
        if (!labelled(zoom, t)) ++unlabelled;
    for (const std::string& t : tags(zoom, "blocks"))
        if (!labelled(zoom, t)) unlabelled += std::stoull(attribute(t, "data-blocks"));
    if (unlabelled)
        EXPECT_NE(svg.find(std::to_string(unlabelled) + " blocks without a label: their tooltips name them."),
                  std::string::npos);
    else
        EXPECT_EQ(svg.find("without a label"), std::string::npos);
}

TEST(SvgMap, NoTwoLabelledBlocksShareAColour) {
    // 60 blocks, 24 colours: to scale far more of them would find room
    // for a label in a row than there are colours.
    Report r = shapes::crowded();
    for (ZoomScale scale : {ZoomScale::True, ZoomScale::Fit}) {
        r.zoomScale = scale;
        std::string zoom = strip(svgMap(r), "zoom");
        std::vector<std::string> shown;
        for (const std::string& t : tags(zoom, "block")) {
            if (!labelled(zoom, t)) continue;
            std::string e = element(zoom, "block", "data-block=\"" + attribute(t, "data-block") + "\"");
            std::string fill = e.substr(e.rfind("fill=\"") + 6, 7);
            EXPECT_EQ(std::count(shown.begin(), shown.end(), fill), 0) << "block " << attribute(t, "data-block");
            shown.push_back(fill);
        }
        // Fitted, the room left beside the addresses of every piece under
        // the strip holds three blocks of their own.
        EXPECT_GE(shown.size(), 3u);
    }
}

TEST(SvgMap, AnUndecodableSyncWordIsMarkedInTheWarningColourOnBothStrips) {
    Report r = shapes::straySyncWord();
    std::string svg = svgMap(r);
    std::string whole = strip(svg, "whole");
    std::string mark = element(whole, "sync-stray");
    EXPECT_NE(mark.find("fill=\"" + std::string(kWarning) + "\""), std::string::npos) << mark;
    EXPECT_NE(mark.find("sync word at 0013A5C0 that does not decode"), std::string::npos) << mark;
    EXPECT_NE(mark.find("The instance that a boot loader that searches from 00000000 meets first."), std::string::npos)
        << mark;
    EXPECT_EQ(sum(tags(whole, "sync-stray"), "data-count"), 1u);
    // In front of the zoomed part: told at its head.
    std::string before = element(svg, "sync-stray-before");
    EXPECT_NE(before.find("1 sync word instance in front of this part does not decode (at 0013A5C0)"),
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
    EXPECT_NE(zoomMark.find("sync word at 0028010C that does not decode"), std::string::npos) << zoomMark;
    EXPECT_EQ(zoomMark.find("finds it first"), std::string::npos) << zoomMark;
    EXPECT_EQ(sum(tags(strip(svg, "whole"), "sync-stray"), "data-count"), 2u);
}

TEST(SvgMap, DataPastThePromSizeAreDrawnOnBothStripsAndTold) {
    Report r = shapes::pastPromEnd();
    std::string svg = svgMap(r);
    std::string past = element(strip(svg, "whole"), "past-end");
    EXPECT_EQ(attribute(past, "data-from"), "00100000");
    EXPECT_EQ(attribute(past, "data-last"), "001002AF");
    EXPECT_NE(past.find("688 bytes of data, 00100000-001002AF, 688 bytes"), std::string::npos) << past;
    EXPECT_NE(svg.find(">last byte of the PROM 000FFFFF<"), std::string::npos);
    EXPECT_NE(svg.find("Does not fit: 688 bytes of data past the last byte of the PROM, 000FFFFF."), std::string::npos);
    EXPECT_NE(element(strip(svg, "zoom"), "past-end").find("00100000-001002AF, 688 bytes"), std::string::npos);
    EXPECT_NE(svg.find("1 defect in the image; the first on line 41234"), std::string::npos);

    r.promSize = 2 << 20;  // it fits
    svg = svgMap(r);
    EXPECT_EQ(svg.find("class=\"past-end\""), std::string::npos);
    EXPECT_EQ(svg.find("Does not fit"), std::string::npos);
}

TEST(SvgMap, UserDataMatchedByVerifyDataAreZoomed) {
    Report r = shapes::userData();
    std::string zoom = strip(svgMap(r), "zoom");
    EXPECT_NE(element(zoom, "user-data").find("user data matched by --verify-data: 00000280-0000028F, 16 bytes"),
              std::string::npos);
    r.dataCheck.holds = false;
    r.dataCheck.message = "the data do not end with the user data of u.txt: first difference at 00000284";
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
        {"records 128 bytes apart", 16, 128},           {"just over two pixels apart", 16, join + 64},
        {"just under two pixels apart", 16, join - 64}, {"one pixel apart", 16, join / 2},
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
    EXPECT_EQ(sum(tags(zoom, "block"), "data-blocks") + sum(tags(zoom, "blocks"), "data-blocks"), 5001u);
    EXPECT_LT(tags(zoom, "block").size() + tags(zoom, "blocks").size(), 40u);
    blocks.zoomScale = ZoomScale::True;  // to scale: a piece for each few pixels
    svg = svgMap(blocks);
    EXPECT_LT(svg.size(), kMegabyte);
    zoom = strip(svg, "zoom");
    EXPECT_EQ(sum(tags(zoom, "block"), "data-blocks") + sum(tags(zoom, "blocks"), "data-blocks"), 5001u);
    EXPECT_LT(tags(zoom, "block").size() + tags(zoom, "blocks").size(), 1200u);

    Report strays = shapes::manyStrays(3000);
    svg = svgMap(strays);
    EXPECT_LT(svg.size(), kMegabyte);
    EXPECT_EQ(sum(tags(strip(svg, "whole"), "sync-stray"), "data-count"), 3000u);
    EXPECT_LT(tags(strip(svg, "whole"), "sync-stray").size(), 200u);
}

TEST(SvgMap, FileNamesAndMessagesAreEscaped) {
    Report r = shapes::userData();
    r.file = "a<b>&\"c\x01\xFF.mcs";
    r.dataCheck.message = "user data of <x&y>";
    std::string svg = svgMap(r);
    EXPECT_NE(svg.find("Memory map of a&lt;b&gt;&amp;&quot;c\xEF\xBF\xBD\xEF\xBF\xBD.mcs"), std::string::npos);
    EXPECT_NE(svg.find("user data of &lt;x&amp;y&gt;"), std::string::npos);
    EXPECT_EQ(svg.find("a<b>"), std::string::npos);
    EXPECT_EQ(svg.find('\x01'), std::string::npos);
}

TEST(SvgMap, AnImageWithoutDataIsAnUnusedStripAlone) {
    Report r = shapes::base("empty.mcs", {});
    std::string svg = svgMap(r);
    EXPECT_NE(element(strip(svg, "whole"), "unused").find("00000000-0000FFFF, 65536 bytes"), std::string::npos);
    EXPECT_TRUE(tags(svg, "range").empty());
    EXPECT_TRUE(strip(svg, "zoom").empty());
    EXPECT_EQ(svg.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg ", 0), 0u);
    EXPECT_EQ(svgElement(r).rfind("<svg ", 0), 0u);
}

}  // namespace
