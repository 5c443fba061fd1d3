// Memory files as srec_cat writes them, at every width of -VMem: at 8 bits
// its addresses count bytes, and the file is read to the bytes it was made
// from; at 16 to 128 bits they count words, each line a block that overlaps
// the one before as bytes, and both mcsboot and mcsinfo refuse the file
// with the cause. (objcopy -O verilog at its default width: see
// elf_memory_file_test.cpp.)
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "harness.h"
#include "support/images.h"  // pattern, reversed

using namespace e2e;

namespace {

TEST(MemoryFileWidths, SrecCatVMemIsReadToItsBytesAtEightBitsAndRefusedAtWordAddresses) {
    const std::uint64_t base = 0x1000;
    const std::string bytes = pattern(96, 3);
    for (int width : {8, 16, 32, 64, 128}) {
        SCOPED_TRACE("-VMem " + std::to_string(width));
        TempDir dir;
        dir.write("fw.bin", bytes);
        dir.write("in.mcs", workedImageBody() + endOfFileRecord());
        Result conv = runCommand(dir.path(), "srec_cat fw.bin -binary -offset 0x1000 -o fw.mem -VMem " +
                                                 std::to_string(width) + " 2>&1");
        ASSERT_EQ(conv.status, 0) << conv.output;
        Result boot = runMcsboot(dir, {"fw.mem", "in.mcs", "out.mcs"});
        Result verify = runMcsinfo(dir, {"--verify-boot", "fw.mem", "in.mcs"});
        if (width > 8) {
            EXPECT_EQ(boot.status, 1) << dir.read("fw.mem") << boot.output;
            const std::size_t at = boot.output.find("ERROR: ");
            ASSERT_NE(at, std::string::npos) << boot.output;
            const std::string message = boot.output.substr(at + 7);
            EXPECT_EQ(message.rfind("fw.mem: block 2 (@", 0), 0u) << message;
            EXPECT_NE(message.find("these look like word addresses, as srec_cat -VMem " + std::to_string(width) +
                                   " writes them; write byte addresses (srec_cat -VMem 8"),
                      std::string::npos)
                << message;
            EXPECT_FALSE(dir.exists("out.mcs"));
            EXPECT_EQ(verify.status, 2);
            EXPECT_EQ(verify.err, "mcsinfo: " + message);
            continue;
        }
        ASSERT_EQ(boot.status, 0) << dir.read("fw.mem") << boot.output;
        const std::vector<BootBlock> blocks = jsonBootBlocks(runMcsinfo(dir, {"--json", "out.mcs"}).output);
        ASSERT_GT(blocks.size(), 1u);  // a block on every line
        const std::string image = bytesAt(dir.file("out.mcs"), blocks.front().start,
                                          blocks.back().start + blocks.back().length - blocks.front().start);
        std::string loaded(bytes.size(), '\0');
        std::uint64_t next = base;
        for (const BootBlock& b : blocks) {
            ASSERT_EQ(b.address, next) << "blocks in order, each where the one before ends";
            loaded.replace(b.address - base, b.length,
                           reversed(image.substr(b.start - blocks.front().start, b.length)));
            next += b.length;
        }
        EXPECT_EQ(next, base + bytes.size());
        EXPECT_EQ(loaded, bytes);
        EXPECT_EQ(runMcsinfo(dir, {"--verify-boot", "fw.mem", "out.mcs"}).status, 0);
    }
}

}  // namespace
