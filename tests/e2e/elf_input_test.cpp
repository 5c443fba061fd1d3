// The program's ELF file handed to mcsboot and mcsinfo --verify-boot in
// place of its memory file. Its blocks must be those that objcopy -O verilog
// writes for it, so the two ways to the PROM give the same new MCS file byte
// for byte: ELF files linked by three tool chains (64-bit little-endian,
// 32-bit big-endian with .data loaded from flash, 32-bit little-endian), and
// files put together by hand for the load address rules that no linker
// script shows (the installed objcopy is the judge of those). Damaged files
// are refused with what is wrong, before anything is written.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "harness.h"
#include "support/elf_image.h"
#include "support/runs.h"

using namespace e2e;

namespace {

const std::string kImage = workedImageBody() + endOfFileRecord();

std::string replaced(std::string s, const std::string& from, const std::string& to) {
    for (std::size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
        s.replace(at, from.size(), to);
    return s;
}

// mcsboot on app.elf, and on the memory file that objcopy writes for it,
// give the same new MCS file and the same report.
void expectAsObjcopyRecipe(const TempDir& dir, const std::string& objcopy, const std::string& what) {
    dir.write("in.mcs", kImage);
    Result conv = runCommand(dir.path(), objcopy + " -O verilog app.elf app.mem 2>&1");
    ASSERT_EQ(conv.status, 0) << what << ": " << conv.output;
    ASSERT_NE(dir.read("app.mem").find('@'), std::string::npos) << what << ": objcopy wrote no block";
    Result mem = runMcsboot(dir, {"app.mem", "in.mcs", "mem.mcs"});
    ASSERT_EQ(mem.status, 0) << what << ": " << mem.output;
    Result elf = runMcsboot(dir, {"app.elf", "in.mcs", "elf.mcs"});
    EXPECT_EQ(elf.status, 0) << what;
    EXPECT_EQ(elf.output, replaced(replaced(mem.output, "app.mem", "app.elf"), "mem.mcs", "elf.mcs")) << what;
    EXPECT_EQ(dir.read("elf.mcs"), dir.read("mem.mcs")) << what << "\n" << dir.read("app.mem");
}

struct ToolChain {
    const char* what;
    std::vector<std::pair<std::string, std::string>> files;  // sources: name, text
    std::string build;                                       // writes app.elf
    std::string objcopy;
    std::string header;  // what readelf -h says of the file's class and byte order
};

const ToolChain kToolChains[] = {
    {"this machine's gcc, 64-bit little-endian",
     {{"app.c", "int counter = 0x12345678;\n"
                "const unsigned char table[] = {1, 2, 3, 4, 5, 6, 7, 8, 9};\n"
                "int start(void) { return counter + table[3]; }\n"}},
     "cc -O1 -nostdlib -static -no-pie -fno-asynchronous-unwind-tables -Wl,-e,start -Wl,-Ttext=0x10000 "
     "-Wl,-Tdata=0x20000 -o app.elf app.c",
     "objcopy",
     "ELF64 little endian"},
    {"powerpc, 32-bit big-endian, .data in RAM loaded from flash",
     {{"app.s", ".section .text\n.globl _start\n_start:\n lis 3, counter@ha\n lwz 4, counter@l(3)\n blr\n"
                ".section .rodata\nmessage: .asciz \"boot\"\n"
                ".section .data\ncounter: .long 0x12345678, 0xCAFEBABE\n"
                ".section .bss\nbuffer: .space 64\n"},
      {"link.ld", "ENTRY(_start)\nSECTIONS {\n"
                  "  .text 0x00100000 : { *(.text) }\n"
                  "  .rodata : { *(.rodata) }\n"
                  "  .data 0x10000000 : AT(LOADADDR(.rodata) + SIZEOF(.rodata)) { *(.data) }\n"
                  "  .bss : { *(.bss) }\n}\n"}},
     "powerpc-linux-gnu-as -o app.o app.s && powerpc-linux-gnu-ld -T link.ld -o app.elf app.o",
     "powerpc-linux-gnu-objcopy",
     "ELF32 big endian"},
    {"riscv rv32, 32-bit little-endian",
     {{"app.s", ".section .text\n.globl _start\n_start:\n lui a0, %hi(counter)\n lw a1, %lo(counter)(a0)\n ret\n"
                ".section .rodata\n.asciz \"rv32\"\n"
                ".section .data\ncounter: .word 0x12345678\n"}},
     "riscv64-unknown-elf-as -march=rv32i -mabi=ilp32 -o app.o app.s && "
     "riscv64-unknown-elf-ld -m elf32lriscv -Ttext=0x80000000 -o app.elf app.o",
     "riscv64-unknown-elf-objcopy",
     "ELF32 little endian"},
};

TEST(ElfInput, EachToolChainsProgramGivesTheImageOfItsObjcopyMemoryFileAndVerifiesAndExtracts) {
    for (const ToolChain& t : kToolChains) {
        SCOPED_TRACE(t.what);
        TempDir dir;
        for (const auto& f : t.files) dir.write(f.first, f.second);
        Result built = runCommand(dir.path(), "(" + t.build + ") 2>&1");
        ASSERT_EQ(built.status, 0) << built.output;
        Result h = runCommand(dir.path(), "readelf -h app.elf");
        for (const std::string& word : {t.header.substr(0, 5), t.header.substr(6)})
            EXPECT_NE(h.output.find(word), std::string::npos) << word << "\n" << h.output;
        expectAsObjcopyRecipe(dir, t.objcopy, t.what);

        Result v = runMcsinfo(dir, {"--verify-boot", "app.elf", "elf.mcs"});
        EXPECT_EQ(v.status, 0) << v.output << v.err;
        EXPECT_NE(v.output.find("the boot image of app.elf stands at "), std::string::npos) << v.output;
        Result x = runMcsinfo(dir, {"--extract-boot", "x.mem", "elf.mcs"});
        ASSERT_EQ(x.status, 0) << x.err;
        // .data is loaded from flash: no block stands at its RAM address.
        EXPECT_EQ(dir.read("x.mem").find("@10000000"), std::string::npos) << dir.read("x.mem");
        ASSERT_EQ(runMcsboot(dir, {"x.mem", "in.mcs", "again.mcs"}).status, 0);
        EXPECT_EQ(dir.read("again.mcs"), dir.read("elf.mcs"));
    }
}

// ---- the load address rules, against objcopy --------------------------------

using elf::kAlloc;
using elf::kDataAt;
using elf::kLoad;
using elf::kNote;
using elf::kProgBits;

elf::Spec spec(std::vector<elf::Segment> segments, std::vector<elf::Section> sections) {
    elf::Spec s;
    s.segments = std::move(segments);
    s.sections = std::move(sections);
    s.data = elf::counting(0x40);
    return s;
}
constexpr std::uint64_t D = kDataAt;

struct Crafted {
    const char* what;
    elf::Spec spec;
};

const Crafted kLoadRules[] = {
    {"a section in a segment loads at the segment's physical address",
     spec({{kLoad, D, 0x1000, 0x9000, 0x20, 0x20}}, {{".a", kProgBits, kAlloc, 0x1000, D, 0x10}})},
    {"a section in no segment loads at its own address",
     spec({{kLoad, D, 0x1000, 0x9000, 0x10, 0x10}},
          {{".a", kProgBits, kAlloc, 0x1000, D, 0x10}, {".b", kProgBits, kAlloc, 0x3000, D + 0x10, 8}})},
    {"a section whose file bytes lie outside the segment is not in it",
     spec({{kLoad, D, 0x1000, 0x9000, 0x10, 0x20}},
          {{".a", kProgBits, kAlloc, 0x1000, D, 8}, {".b", kProgBits, kAlloc, 0x1010, D + 0x30, 8}})},
    {"a section whose addresses lie outside the segment is not in it",
     spec({{kLoad, D, 0x1000, 0x9000, 0x20, 0x20}},
          {{".a", kProgBits, kAlloc, 0x1000, D, 8}, {".b", kProgBits, kAlloc, 0x3010, D + 0x10, 8}})},
    {"a section that sticks out of the segment is not in it",
     spec({{kLoad, D, 0x1000, 0x9000, 0x10, 0x10}}, {{".a", kProgBits, kAlloc, 0x1008, D + 8, 0x10}})},
    {"the first segment that holds a section counts",
     spec({{kLoad, D, 0x1000, 0x9000, 0x20, 0x20}, {kLoad, D, 0x1000, 0x5000, 0x20, 0x20}},
          {{".a", kProgBits, kAlloc, 0x1000, D, 8}})},
    {"a segment that is not PT_LOAD moves nothing",
     spec({{kNote, D, 0x1000, 0x4000, 0x10, 0x10}, {kLoad, D, 0x1000, 0x9000, 0x10, 0x10}},
          {{".a", kProgBits, kAlloc, 0x1000, D, 0x10}})},
    {"physical addresses all 0 in two segments count as not given",
     spec({{kLoad, D, 0x1000, 0, 0x10, 0x10}, {kLoad, D + 0x10, 0x2000, 0, 8, 8}},
          {{".a", kProgBits, kAlloc, 0x1000, D, 0x10}, {".b", kProgBits, kAlloc, 0x2000, D + 0x10, 8}})},
    {"a segment without file bytes that takes room in memory is one of the two",
     spec({{kLoad, D, 0x1000, 0, 0x10, 0x10}, {kLoad, D + 0x10, 0x5000, 0, 0, 0x10}},
          {{".a", kProgBits, kAlloc, 0x1000, D, 0x10}})},
    {"a physical address of 0 in the only segment stands",
     spec({{kLoad, D, 0x1000, 0, 0x10, 0x10}}, {{".a", kProgBits, kAlloc, 0x1000, D, 0x10}})},
    {"an empty segment is not one of the two",
     spec({{kLoad, D, 0x1000, 0, 0x10, 0x10}, {kLoad, D, 0x5000, 0, 0, 0}},
          {{".a", kProgBits, kAlloc, 0x1000, D, 0x10}})},
    {"one physical address given, of any program header, and those of 0 stand",
     spec({{kLoad, D, 0x1000, 0, 0x10, 0x10}, {kLoad, D + 0x10, 0x2000, 0, 0x18, 0x18},
           {kNote, D + 0x30, 0x3000, 0x4000, 0, 0}},
          {{".a", kProgBits, kAlloc, 0x1000, D, 0x10}, {".b", kProgBits, kAlloc, 0x2010, D + 0x20, 8}})},
    {"sections of every kind with contents, in address order; none without",
     spec({{kLoad, D, 0x1000, 0x9000, 0x30, 0x40}},
          {{".init_array", 14, kAlloc | elf::kWrite, 0x1018, D + 0x18, 8},
           {".note", elf::kNoteSection, kAlloc, 0x1000, D, 8},
           {".proc", 0x70000001, kAlloc, 0x1010, D + 0x10, 8},
           {".bss", elf::kNoBits, kAlloc | elf::kWrite, 0x1030, D + 0x30, 0x10},
           {".comment", kProgBits, 0, 0, D + 0x20, 0x10},
           {".null", 0, kAlloc, 0x1020, D + 0x20, 8},
           {".empty", kProgBits, kAlloc, 0x1000, D, 0}})},
    {"a section that ends at FFFFFFFF",
     spec({{kLoad, D, 0xFFFFFFF0, 0xFFFFFFF0, 0x10, 0x10}}, {{".top", kProgBits, kAlloc, 0xFFFFFFF0, D, 0x10}})},
};

TEST(ElfInput, SectionsLoadWhereObjcopyPutsThemInEveryWidthAndByteOrder) {
    for (const Crafted& c : kLoadRules)
        for (int form = 0; form < 4; ++form) {
            elf::Spec s = c.spec;
            s.wide = form & 1;
            s.big = form & 2;
            const std::string what = std::string(c.what) + (s.wide ? ", 64-bit" : ", 32-bit") +
                                     (s.big ? " big-endian" : " little-endian");
            SCOPED_TRACE(what);
            TempDir dir;
            dir.write("app.elf", elf::build(s).bytes);
            expectAsObjcopyRecipe(dir, "objcopy", what);
        }
}

}  // namespace
