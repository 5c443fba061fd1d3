// A memory file made from a program's ELF file as mcstools(5) says, with
// objcopy -O verilog: a small program built by the machine's compiler at
// fixed addresses, converted, appended by mcsboot; every section's bytes then
// stand in the boot image at its load address, and mcsinfo verifies the image
// against the file and extracts a memory file that gives the same image.
#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "harness.h"
#include "support/images.h"  // reversed

using namespace e2e;

namespace {

struct Section {
    std::string name;
    std::uint64_t address = 0;
    std::uint64_t size = 0;
};

// The sections that are loaded and hold bytes in the file, from readelf -SW.
std::vector<Section> loadedSections(const std::string& readelf) {
    std::vector<Section> s;
    std::istringstream in(readelf);
    std::string line;
    const std::regex row(R"(\]\s+(\S+)\s+PROGBITS\s+([0-9a-f]+)\s+[0-9a-f]+\s+([0-9a-f]+)\s+\S+\s+(\S*A\S*)\s)");
    for (std::smatch m; std::getline(in, line);)
        if (std::regex_search(line, m, row))
            s.push_back({m[1], std::stoull(m[2], nullptr, 16), std::stoull(m[3], nullptr, 16)});
    return s;
}

TEST(ElfMemoryFile, EverySectionStandsInTheBootImageAtItsLoadAddress) {
    TempDir dir;
    if (runCommand(dir.path(), "objcopy --help").output.find("verilog") == std::string::npos)
        GTEST_SKIP() << "objcopy has no verilog output";
    Result cc = linkProgram(dir);
    ASSERT_EQ(cc.status, 0) << cc.output;
    Result conv = runCommand(dir.path(), "objcopy -O verilog app.elf app.mem 2>&1");
    ASSERT_EQ(conv.status, 0) << conv.output;
    Result elf = runCommand(dir.path(), "readelf -SW app.elf");
    ASSERT_EQ(elf.status, 0);
    const std::vector<Section> sections = loadedSections(elf.output);
    ASSERT_GE(sections.size(), 2u) << elf.output;  // .text and .data at least

    dir.write("in.mcs", workedImageBody() + endOfFileRecord());
    Result boot = runMcsboot(dir, {"app.mem", "in.mcs", "out.mcs"});
    ASSERT_EQ(boot.status, 0) << dir.read("app.mem") << boot.output;
    Result json = runMcsinfo(dir, {"--json", "out.mcs"});
    const std::vector<BootBlock> blocks = jsonBootBlocks(json.output);
    ASSERT_FALSE(blocks.empty()) << json.output;

    for (const Section& s : sections) {
        SCOPED_TRACE(s.name);
        ASSERT_EQ(runCommand(dir.path(), "objcopy -O binary -j " + s.name + " app.elf sec.bin").status, 0);
        const std::string bytes = dir.read("sec.bin");
        ASSERT_EQ(bytes.size(), s.size);
        const BootBlock* in = nullptr;
        for (const BootBlock& b : blocks)
            if (b.address <= s.address && s.address + s.size <= b.address + b.length) in = &b;
        ASSERT_NE(in, nullptr) << "no block holds the section";
        const std::string prom = bytesAt(dir.file("out.mcs"), in->start + (s.address - in->address), s.size);
        EXPECT_EQ(prom, reversed(bytes));
    }
    EXPECT_EQ(runMcsinfo(dir, {"--verify-boot", "app.mem", "out.mcs"}).status, 0);
    ASSERT_EQ(runMcsinfo(dir, {"--extract-boot", "x.mem", "out.mcs"}).status, 0);
    ASSERT_EQ(runMcsboot(dir, {"x.mem", "in.mcs", "again.mcs"}).status, 0);
    EXPECT_EQ(dir.read("again.mcs"), dir.read("out.mcs"));
}

}  // namespace
