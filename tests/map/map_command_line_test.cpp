// --map and --html of the built mcsinfo, run in fresh folders on images that
// mcsboot and mcsdata make from the samples of examples/.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "harness.h"

using namespace e2e;

namespace {

using Names = std::vector<std::string>;

// Reads a file of the source tree byte for byte; binary mode keeps the CR LF line ends that the
// comparisons depend on. A file that cannot be opened gives an empty string, not an error.
std::string source(const std::string& name) {
    std::ifstream in(std::string(MCS_SOURCE_DIR) + "/" + name, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// A folder with the samples and boot.mcs, the sample image with the sample
// boot image behind it, as make demo makes it.
void sampleBoot(const TempDir& dir) {
    // The samples are copied because the tests write beside them, and one tries to overwrite its
    // input; the source tree stays untouched.
    for (const char* f : {"prom.mcs", "boot.mem", "userdata.txt"}) dir.write(f, source(std::string("examples/") + f));
    // ASSERT_EQ needs a function that returns void, and it leaves only this function: the calling
    // test is marked as failed but goes on.
    ASSERT_EQ(runMcsboot(dir, {"boot.mem", "prom.mcs", "boot.mcs"}).status, 0);
}

bool has(const std::string& text, const std::string& what) { return text.find(what) != std::string::npos; }

TEST(McsinfoMap, TheMapAndThePageAreWrittenAndTheSummaryStaysAsItWas) {
    TempDir dir;
    sampleBoot(dir);
    // The summary of a run without documents is the yardstick: asking for files must not change a
    // byte of it.
    Result plain = runMcsinfo(dir, {"boot.mcs"});
    // Both ways of giving a value are used on purpose, "--map m.svg" and "--html=p.html".
    Result r = runMcsinfo(dir, {"--map", "m.svg", "--html=p.html", "boot.mcs"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.output, plain.output);
    // The full list of the folder shows that the run added the two documents and left no temporary
    // file behind.
    EXPECT_EQ(dir.list(), (Names{"boot.mcs", "boot.mem", "m.svg", "p.html", "prom.mcs", "userdata.txt"}));
    // "-" gives the same bytes on standard output, and nothing else there.
    std::string svg = dir.read("m.svg");
    // Here the option follows the image, so the order of the arguments must not matter either.
    Result out = runMcsinfo(dir, {"boot.mcs", "--map", "-"});
    EXPECT_EQ(out.status, 0);
    EXPECT_EQ(out.output, svg);
    EXPECT_EQ(runMcsinfo(dir, {"--html", "-", "boot.mcs"}).output, dir.read("p.html"));
    // Text files as all of ours: CR LF.
    EXPECT_EQ(svg.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<svg ", 0), 0u);
    // Every CR is taken out and the line ends are made anew. The result equals the map only if
    // each LF had its CR and no CR stood elsewhere.
    std::string lf;
    for (char c : svg)
        if (c != '\r') lf += c;
    EXPECT_EQ(crlf(lf), svg);
    EXPECT_TRUE(has(svg, "<title>block 2: load address 00010000, 12 bytes; its address and length at"));
    EXPECT_TRUE(has(dir.read("p.html"), "<h1>PROM image <code>boot.mcs</code></h1>"));
}

// Compares the documents byte for byte with the copies in docs/, so any change to the look of the
// map or the page fails here until those copies are written again. The image must be called
// boot.mcs, since its name appears in both documents.
TEST(McsinfoMap, TheReadmeMapAndPageAreTheOnesMakeDemoWrites) {
    TempDir dir;
    sampleBoot(dir);
    ASSERT_EQ(runMcsinfo(dir, {"--map", "map-example.svg", "--html", "page-example.html", "boot.mcs"}).status, 0);
    for (const char* f : {"map-example.svg", "page-example.html"})
        EXPECT_EQ(dir.read(f), source(std::string("docs/") + f))
            << "docs/" << f << " is out of date: make demo writes it anew";
}

// 0x200 makes a PROM of 512 bytes, whose last address is 1FF. Data that do not fit give status 1,
// unlike the status 2 of a refused call, and both documents are still written, as they show what
// is wrong.
TEST(McsinfoMap, DataPastThePromSizeGiveStatusOneAndAMapThatShowsThem) {
    TempDir dir;
    sampleBoot(dir);
    Result r = runMcsinfo(dir, {"--prom-size", "0x200", "--map", "m.svg", "--html", "p.html", "boot.mcs"});
    EXPECT_EQ(r.status, 1);
    std::string svg = dir.read("m.svg");
    EXPECT_TRUE(has(svg, "class=\"past-end\" fill=\"url(#mcsmap-past-end)\""));
    EXPECT_TRUE(has(svg, "Does not fit: 272 bytes of data past the last byte of the PROM, 000001FF."));
    EXPECT_TRUE(has(dir.read("p.html"), "the data do not fit: 272 bytes past its end"));
}

// Two shares of the PROM, which once stood side by side unnamed ("3.1 %
// used" on the map, "(100.0% of the PROM)" in the summary): how much of it
// holds data, and how far into it the data reach. Each output names the one
// it shows, worked out the same way.
TEST(McsinfoMap, EachShareOfThePromIsNamedWhereItIsShown) {
    TempDir dir;
    const std::string data(32, 'A');
    dir.write("ends.mcs", intelRecord(0, 0, data) + intelRecord(0, 0x3F0, data) + intelRecord(1, 0, ""));
    Result r = runMcsinfo(dir, {"--prom-size", "1K", "--map", "m.svg", "--html", "p.html", "ends.mcs"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(has(r.output, "last data byte at 000003FF (100.0 % of the way into the PROM), the data fit\r\n"))
        << r.output;
    EXPECT_TRUE(has(dir.read("m.svg"), ": 3.1 % of the PROM holds data.</text>"));
    EXPECT_TRUE(has(dir.read("p.html"), "8 Kbit), 3.1 % of the PROM holds data; the data fit"));
}

TEST(McsinfoMap, UserDataThatVerifyDataMatchedAreZoomed) {
    TempDir dir;
    sampleBoot(dir);
    ASSERT_EQ(runMcsdata(dir, {"userdata.txt", "prom.mcs", "data.mcs"}).status, 0);
    Result r = runMcsinfo(dir, {"--verify-data", "userdata.txt", "--map", "m.svg", "data.mcs"});
    EXPECT_EQ(r.status, 0) << r.output;
    std::string svg = dir.read("m.svg");
    EXPECT_TRUE(has(svg, "<title>user data matched by --verify-data: 00000280-"));
    EXPECT_TRUE(has(svg, "Verified: the user data of userdata.txt (bit-reversed) stand at 00000280-"));
}

// The sync word is planted behind the four bytes 00112233 of a record that starts at 0, so it
// stands at address 4. Reversing the bits of F9 F1 F5 FD gives 9F 8F AF BF. This test makes its
// own prom.mcs, because the image from sampleBoot is built from the plain sample.
TEST(McsinfoMap, ASyncWordInTheConfigurationDataIsMarked) {
    TempDir dir;
    // The bit-reversed sync word F9F1F5FD in the configuration data, then the boot image.
    dir.write("prom.mcs", intelRecord(4, 0, "0000") + intelRecord(0, 0, "00112233F9F1F5FD8899AABBCCDDEEFF") +
                              intelRecord(0, 0x10, "00112233445566778899AABBCCDDEEFF") + endOfFileRecord());
    dir.write("boot.mem", source("examples/boot.mem"));
    ASSERT_EQ(runMcsboot(dir, {"boot.mem", "prom.mcs", "boot.mcs"}).status, 0);
    runMcsinfo(dir, {"--map", "m.svg", "boot.mcs"});
    std::string svg = dir.read("m.svg");
    EXPECT_TRUE(has(svg,
                    "<g class=\"sync-stray\" data-from=\"00000004\" data-last=\"00000004\" data-count=\"1\">"
                    "<title>sync word at 00000004 that does not decode"));
    EXPECT_TRUE(has(svg, "1 sync word instance in front of this part does not decode (at 00000004)"));
}

TEST(McsinfoMap, ZoomScaleAsksForTheZoomedStripToScaleOrFitted) {
    TempDir dir;
    sampleBoot(dir);
    // To scale, the sample's sync word and first block stand too close for
    // the first byte of each to be written under them: the map fits them
    // to their labels, unless asked otherwise.
    const std::pair<const char*, const char*> cases[] = {{"auto", "data-scale=\"fit\""},
                                                         {"true", "data-scale=\"true\""},
                                                         {"fit", "data-scale=\"fit\""}};
    for (const auto& c : cases) {
        Result r = runMcsinfo(dir, {"--zoom-scale", c.first, "--map", "-", "--html", "p.html", "boot.mcs"});
        EXPECT_EQ(r.status, 0) << c.first;
        EXPECT_TRUE(has(r.output, c.second)) << c.first;
        EXPECT_TRUE(has(dir.read("p.html"), c.second)) << c.first;
    }
    // User data alone show to scale with both their ends written.
    ASSERT_EQ(runMcsdata(dir, {"userdata.txt", "prom.mcs", "data.mcs"}).status, 0);
    Result u = runMcsinfo(dir, {"--verify-data", "userdata.txt", "--map", "-", "data.mcs"});
    EXPECT_TRUE(has(u.output, "data-scale=\"true\"")) << u.output;
    Result r = runMcsinfo(dir, {"--zoom-scale=linear", "--map", "m.svg", "boot.mcs"});
    EXPECT_EQ(r.status, 2);
    EXPECT_TRUE(has(r.err, "--zoom-scale linear: auto, true or fit")) << r.err;
}

// A refused call must leave no trace: status 2, a message, nothing on standard output and no new
// file. All cases run in one folder, so a file left by one of them would also fail those after it.
// The case with "./boot.mcs" shows that comparing the names as text is not enough to tell that two
// paths lead to the same file.
TEST(McsinfoMap, WhatCannotBeWrittenOrWouldOverwriteAnInputIsRefused) {
    TempDir dir;
    sampleBoot(dir);
    const std::string image = dir.read("boot.mcs");
    const struct {
        // Only a part of the expected error text, since the check searches for it in the whole of
        // standard error.
        Names args;
        std::string message;
    } cases[] = {
        {{"--map", "boot.mcs", "boot.mcs"}, "--map boot.mcs names the same file as the image"},
        {{"--html", "./boot.mcs", "boot.mcs"}, "--html ./boot.mcs names the same file as the image"},
        {{"--html", "boot.mem", "--verify-boot", "boot.mem", "boot.mcs"}, "names the same file as --verify-boot"},
        {{"--map", "x.svg", "--html", "x.svg", "boot.mcs"}, "--map and --html name the same file: x.svg"},
        {{"--map", "-", "--html", "-", "boot.mcs"}, "would both write to standard output"},
        {{"--json", "--map", "-", "boot.mcs"}, "--json and a document on standard output"},
        {{"boot.mcs", "--map"}, "--map needs a value"},
        {{"--map", "no/such/folder/m.svg", "boot.mcs"}, "no/such/folder/m.svg"},
        {{"--map", "m.svg", "missing.mcs"}, "missing.mcs"},
    };
    for (const auto& c : cases) {
        Result r = runMcsinfo(dir, c.args);
        EXPECT_EQ(r.status, 2) << c.message;
        EXPECT_TRUE(has(r.err, c.message)) << r.err;
        EXPECT_EQ(r.output, "") << c.message;
        EXPECT_EQ(dir.list(), (Names{"boot.mcs", "boot.mem", "prom.mcs", "userdata.txt"})) << c.message;
    }
    // The list of names cannot show that a file was overwritten, so the image is compared with the
    // bytes read before the first case.
    EXPECT_EQ(dir.read("boot.mcs"), image);
}

// On Linux every write to /dev/full fails as on a full disk. With buffered output the failure may
// appear only at the flush, so the program must check that too before it reports success. Standard
// output goes to the device, so the text in r.output is the error message.
TEST(McsinfoMap, AMapThatCannotReachStandardOutputIsAFailureThatSaysSo) {
    TempDir dir;
    sampleBoot(dir);
    Result r = runCommand(dir.path(), "{ '" MCSINFO_BIN "' --map - boot.mcs > /dev/full; }");
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.output, "mcsinfo: cannot write standard output: No space left on device\r\n");
}

TEST(McsinfoMap, AnOldMapStaysUntilTheNewOneIsComplete) {
    TempDir dir;
    sampleBoot(dir);
    dir.write("m.svg", "<svg>the map of an earlier run</svg>");
    EXPECT_EQ(runMcsinfo(dir, {"--map", "m.svg", "missing.mcs"}).status, 2);
    EXPECT_EQ(dir.read("m.svg"), "<svg>the map of an earlier run</svg>");
    EXPECT_EQ(runMcsinfo(dir, {"--map", "m.svg", "boot.mcs"}).status, 0);
    EXPECT_TRUE(has(dir.read("m.svg"), "Memory map of boot.mcs"));
}

}  // namespace
