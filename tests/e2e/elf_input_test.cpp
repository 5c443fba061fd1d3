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

// Gives ELF files to the tools and judges the result in one of two ways. A sound file goes through
// mcsboot beside a memory file of the same contents, and the two new MCS files must be equal; a
// refused one must give the expected message and leave the folder unchanged. The files come from
// real tool chains or from an elf::Layout that elf::build turns into bytes, which the refusal
// cases then cut or patch. Each case works in its own folder, with this image as the input MCS
// file.
const std::string kImage = workedImageBody() + endOfFileRecord();

// Replaces every occurrence from left to right. The search goes on behind the inserted text, so a
// replacement that contains the searched text is not replaced again. The searched text must not be
// empty: it would be found again and again, and the loop would not end.
std::string replaced(std::string s, const std::string& from, const std::string& to) {
    for (std::size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
        s.replace(at, from.size(), to);
    return s;
}

// mcsboot on app.elf, and on the memory file that objcopy writes for it,
// give the same new MCS file and the same report.
void expectAsObjcopyRecipe(const TempDir& dir, const std::string& objcopy, const std::string& what) {
    // The caller must have put app.elf into the folder. A failed ASSERT leaves only this helper,
    // and the caller runs on, perhaps without an elf.mcs.
    dir.write("in.mcs", kImage);
    Result conv = runCommand(dir.path(), objcopy + " -O verilog app.elf app.mem 2>&1");
    ASSERT_EQ(conv.status, 0) << what << ": " << conv.output;
    // objcopy can end with status 0 and still write no block. The comparison below would then say
    // nothing about load addresses.
    ASSERT_NE(dir.read("app.mem").find('@'), std::string::npos) << what << ": objcopy wrote no block";
    Result mem = runMcsboot(dir, {"app.mem", "in.mcs", "mem.mcs"});
    ASSERT_EQ(mem.status, 0) << what << ": " << mem.output;
    Result elf = runMcsboot(dir, {"app.elf", "in.mcs", "elf.mcs"});
    EXPECT_EQ(elf.status, 0) << what;
    // The two reports may differ only in the file names, so those of the memory file run are
    // exchanged before the comparison; the rest must agree to the byte.
    EXPECT_EQ(elf.output, replaced(replaced(mem.output, "app.mem", "app.elf"), "mem.mcs", "elf.mcs")) << what;
    // On failure the memory file is printed too, since its @ lines show where objcopy placed each
    // block.
    EXPECT_EQ(dir.read("elf.mcs"), dir.read("mem.mcs")) << what << "\n" << dir.read("app.mem");
}

// One way to build a program. The build command runs in the folder that holds the sources. The
// objcopy must be one that knows the target, because its memory file is what the result is
// measured against.
struct ToolChain {
    const char* what;
    std::vector<std::pair<std::string, std::string>> files;  // sources: name, text
    std::string build;                                       // writes app.elf
    std::string objcopy;
    std::string header;  // what readelf -h says of the file's class and byte order
};

// The rows differ in where load addresses come from. In the powerpc script .data runs at 10000000
// but loads right behind .rodata, so its physical and virtual addresses differ, and a reader that
// took the section's own address would be found out. The riscv program starts at 80000000, an
// address with the top bit of 32 set.
const ToolChain kToolChains[] = {
    {"this machine's gcc, 64-bit little-endian",
     {{"app.c",
       "int counter = 0x12345678;\n"
       "const unsigned char table[] = {1, 2, 3, 4, 5, 6, 7, 8, 9};\n"
       "int start(void) { return counter + table[3]; }\n"}},
     "cc -O1 -nostdlib -static -no-pie -fno-asynchronous-unwind-tables -Wl,-e,start -Wl,-Ttext=0x10000 "
     "-Wl,-Tdata=0x20000 -o app.elf app.c",
     "objcopy",
     "ELF64 little endian"},
    {"powerpc, 32-bit big-endian, .data in RAM loaded from flash",
     {{"app.s",
       ".section .text\n.globl _start\n_start:\n lis 3, counter@ha\n lwz 4, counter@l(3)\n blr\n"
       ".section .rodata\nmessage: .asciz \"boot\"\n"
       ".section .data\ncounter: .long 0x12345678, 0xCAFEBABE\n"
       ".section .bss\nbuffer: .space 64\n"},
      {"link.ld",
       "ENTRY(_start)\nSECTIONS {\n"
       "  .text 0x00100000 : { *(.text) }\n"
       "  .rodata : { *(.rodata) }\n"
       "  .data 0x10000000 : AT(LOADADDR(.rodata) + SIZEOF(.rodata)) { *(.data) }\n"
       "  .bss : { *(.bss) }\n}\n"}},
     "powerpc-linux-gnu-as -o app.o app.s && powerpc-linux-gnu-ld -T link.ld -o app.elf app.o",
     "powerpc-linux-gnu-objcopy",
     "ELF32 big endian"},
    {"riscv rv32, 32-bit little-endian",
     {{"app.s",
       ".section .text\n.globl _start\n_start:\n lui a0, %hi(counter)\n lw a1, %lo(counter)(a0)\n ret\n"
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
        // The parentheses make 2>&1 hold for the whole build. Without them only the last command
        // of "as ... && ld ..." would have its messages caught, and a failing assembler would
        // leave nothing to show.
        Result built = runCommand(dir.path(), "(" + t.build + ") 2>&1");
        ASSERT_EQ(built.status, 0) << built.output;
        Result h = runCommand(dir.path(), "readelf -h app.elf");
        // "ELF64 little endian" is split into "ELF64" and "little endian", which readelf prints on
        // separate lines. This makes sure that the tool chain really gave the width and byte order
        // that the row is there for.
        for (const std::string& word : {t.header.substr(0, 5), t.header.substr(6)})
            EXPECT_NE(h.output.find(word), std::string::npos) << word << "\n" << h.output;
        expectAsObjcopyRecipe(dir, t.objcopy, t.what);

        Result v = runMcsinfo(dir, {"--verify-boot", "app.elf", "elf.mcs"});
        EXPECT_EQ(v.status, 0) << v.output << v.err;
        EXPECT_NE(v.output.find("the boot image of app.elf stands at "), std::string::npos) << v.output;
        // The way back: the memory file extracted from the new image, run through mcsboot on the
        // same input, must give that image again. This shows that no block or address was lost on
        // the way.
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

// Puts a file together from its two tables and 64 counting bytes that stand from kDataAt on. As
// each byte's value is its distance from there, a block taken from a wrong offset has wrong
// contents and not just a wrong address. Width, byte order and the other switches are left for the
// caller to set.
elf::Layout layout(std::vector<elf::Segment> segments, std::vector<elf::Section> sections) {
    elf::Layout s;
    s.segments = std::move(segments);
    s.sections = std::move(sections);
    s.data = elf::counting(0x40);
    return s;
}
// Short, so that the table rows below stay readable. The offset is 1024, as the refusal messages
// further down show.
constexpr std::uint64_t D = kDataAt;

// A layout for one load address rule. Width and byte order are not part of it, since the test runs
// each row in all four forms.
struct Crafted {
    const char* what;
    elf::Layout layout;
};

// A segment row gives type, file offset, virtual address, physical address, size in the file and
// size in memory; a section row gives name, type, flags, address, file offset and size. In the
// first row .a at 1000 lies at the start of the segment and loads at 9000. Where one physical
// address is given elsewhere, those of 0 stand: .a loads at 0 and .b, 10 hex into its segment, at
// 10, right behind it. In the row with both at 0 and none given, the sections keep 1000 and 2000.
const Crafted kLoadRules[] = {
    {"a section in a segment loads at the segment's physical address",
     layout({{kLoad, D, 0x1000, 0x9000, 0x20, 0x20}}, {{".a", kProgBits, kAlloc, 0x1000, D, 0x10}})},
    {"a section in no segment loads at its own address",
     layout({{kLoad, D, 0x1000, 0x9000, 0x10, 0x10}},
          {{".a", kProgBits, kAlloc, 0x1000, D, 0x10}, {".b", kProgBits, kAlloc, 0x3000, D + 0x10, 8}})},
    {"a section whose file bytes lie outside the segment is not in it",
     layout({{kLoad, D, 0x1000, 0x9000, 0x10, 0x20}},
          {{".a", kProgBits, kAlloc, 0x1000, D, 8}, {".b", kProgBits, kAlloc, 0x1010, D + 0x30, 8}})},
    {"a section whose addresses lie outside the segment is not in it",
     layout({{kLoad, D, 0x1000, 0x9000, 0x20, 0x20}},
          {{".a", kProgBits, kAlloc, 0x1000, D, 8}, {".b", kProgBits, kAlloc, 0x3010, D + 0x10, 8}})},
    {"a section that sticks out of the segment is not in it",
     layout({{kLoad, D, 0x1000, 0x9000, 0x10, 0x10}}, {{".a", kProgBits, kAlloc, 0x1008, D + 8, 0x10}})},
    {"the first segment that holds a section counts",
     layout({{kLoad, D, 0x1000, 0x9000, 0x20, 0x20}, {kLoad, D, 0x1000, 0x5000, 0x20, 0x20}},
          {{".a", kProgBits, kAlloc, 0x1000, D, 8}})},
    {"a segment that is not PT_LOAD moves nothing",
     layout({{kNote, D, 0x1000, 0x4000, 0x10, 0x10}, {kLoad, D, 0x1000, 0x9000, 0x10, 0x10}},
          {{".a", kProgBits, kAlloc, 0x1000, D, 0x10}})},
    {"physical addresses all 0 in two segments count as not given",
     layout({{kLoad, D, 0x1000, 0, 0x10, 0x10}, {kLoad, D + 0x10, 0x2000, 0, 8, 8}},
          {{".a", kProgBits, kAlloc, 0x1000, D, 0x10}, {".b", kProgBits, kAlloc, 0x2000, D + 0x10, 8}})},
    {"a segment without file bytes that takes room in memory is one of the two",
     layout({{kLoad, D, 0x1000, 0, 0x10, 0x10}, {kLoad, D + 0x10, 0x5000, 0, 0, 0x10}},
          {{".a", kProgBits, kAlloc, 0x1000, D, 0x10}})},
    {"a physical address of 0 in the only segment stands",
     layout({{kLoad, D, 0x1000, 0, 0x10, 0x10}}, {{".a", kProgBits, kAlloc, 0x1000, D, 0x10}})},
    {"an empty segment is not one of the two", layout({{kLoad, D, 0x1000, 0, 0x10, 0x10}, {kLoad, D, 0x5000, 0, 0, 0}},
                                                    {{".a", kProgBits, kAlloc, 0x1000, D, 0x10}})},
    {"one physical address given, of any program header, and those of 0 stand",
     layout({{kLoad, D, 0x1000, 0, 0x10, 0x10},
           {kLoad, D + 0x10, 0x2000, 0, 0x18, 0x18},
           {kNote, D + 0x30, 0x3000, 0x4000, 0, 0}},
          {{".a", kProgBits, kAlloc, 0x1000, D, 0x10}, {".b", kProgBits, kAlloc, 0x2010, D + 0x20, 8}})},
    {"sections of every kind with contents, in address order; none without",
     layout({{kLoad, D, 0x1000, 0x9000, 0x30, 0x40}},
          {{".init_array", 14, kAlloc | elf::kWrite, 0x1018, D + 0x18, 8},
           {".note", elf::kNoteSection, kAlloc, 0x1000, D, 8},
           {".proc", 0x70000001, kAlloc, 0x1010, D + 0x10, 8},
           {".bss", elf::kNoBits, kAlloc | elf::kWrite, 0x1030, D + 0x30, 0x10},
           {".comment", kProgBits, 0, 0, D + 0x20, 0x10},
           {".null", 0, kAlloc, 0x1020, D + 0x20, 8},
           {".empty", kProgBits, kAlloc, 0x1000, D, 0}})},
    {"a section that ends at FFFFFFFF",
     layout({{kLoad, D, 0xFFFFFFF0, 0xFFFFFFF0, 0x10, 0x10}}, {{".top", kProgBits, kAlloc, 0xFFFFFFF0, D, 0x10}})},
    {"the section count and the name table's index kept in section 0", [] {
         // .a lies in the segment and loads at 9000; .b, at 3000, is outside its addresses and
         // stays there. Both must still be found when the counts are kept elsewhere.
         elf::Layout s = layout({{kLoad, D, 0x1000, 0x9000, 0x20, 0x20}},
                            {{".a", kProgBits, kAlloc, 0x1000, D, 0x10}, {".b", kProgBits, kAlloc, 0x3000, D + 0x10, 8}});
         // layout() has no parameter for this switch, so the row is made by a lambda that is
         // called on the spot.
         s.countsInSectionZero = true;
         return s;
     }()},
};

TEST(ElfInput, SectionsLoadWhereObjcopyPutsThemInEveryWidthAndByteOrder) {
    for (const Crafted& c : kLoadRules)
        for (int form = 0; form < 4; ++form) {
            // A copy, so that the table's row stays as it is for the next form. Bit 0 of form
            // picks 64-bit and bit 1 big-endian: 0 is 32-bit little-endian, 1 is 64-bit
            // little-endian, 2 is 32-bit big-endian and 3 is 64-bit big-endian.
            elf::Layout s = c.layout;
            s.wide = form & 1;
            s.big = form & 2;
            const std::string what = std::string(c.what) + (s.wide ? ", 64-bit" : ", 32-bit") +
                                     (s.big ? " big-endian" : " little-endian");
            SCOPED_TRACE(what);
            TempDir dir;
            dir.write("app.elf", elf::build(s).bytes);
            // This machine's own objcopy reads all four forms, so it must know 32-bit and
            // big-endian ELF files too.
            expectAsObjcopyRecipe(dir, "objcopy", what);
        }
}

// ---- refusals -----------------------------------------------------------------

// A linked program of two sections in one segment, 64-bit little-endian.
elf::Layout program() {
    // .text fills 1000 to 100F and .data 1010 to 101F, which together are the segment's 32 bytes,
    // with physical and virtual addresses equal. The built file has 4 sections: the null section,
    // these two and the name table.
    elf::Layout s = layout({{kLoad, D, 0x1000, 0x1000, 0x20, 0x20}},
                           {{".text", kProgBits, kAlloc, 0x1000, D, 0x10},
                            {".data", kProgBits, kAlloc | elf::kWrite, 0x1010, D + 0x10, 0x10}});
    // The patches below use the field offsets of 64-bit headers, so they hold only for this width.
    s.wide = true;
    return s;
}

// Where the section header of section i (1: .text, 2: .data) and its fields stand.
std::uint64_t sectionField(const elf::Image& m, int i, int field) {
    const std::uint64_t at = m.shoff + static_cast<std::uint64_t>(i) * m.sectionSize;
    // In a 64-bit section header the address stands at 16, the offset at 24 and the size at 32,
    // which is 8 + 8 * field for 1, 2 and 3. These are 8 bytes wide, while the name is 4, so a
    // caller has to patch with the width that fits.
    return at + (field == 0 ? 0 : 8 + static_cast<std::uint64_t>(field) * 8);  // 0 name; 1 addr, 2 offset, 3 size
}
// sectionField computes with these values, so they cannot be renumbered freely.
enum { kName = 0, kAddr = 1, kOffset = 2, kSize = 3 };

// A file that both tools must refuse. The same message is expected from each, behind "ERROR: "
// from mcsboot and behind "mcsinfo: " from mcsinfo.
struct Damaged {
    const char* what;
    std::string bytes;
    std::string message;  // after "ERROR: "
};

std::vector<Damaged> damagedFiles() {
    // One sound file from which the cut and patched cases are made, so that what is wrong with
    // each is the change shown in its row.
    const elf::Image m = elf::build(program());
    const std::string& b = m.bytes;
    const std::string size = std::to_string(b.size());
    const std::string shoff = std::to_string(m.shoff);
    // Overwrites n bytes at offset at with v, little-endian, in a copy; the length stays the same
    // and the sound file is kept for the next case. For example, 64 + 24 is the physical address
    // of segment 0: 64 bytes of ELF header, then 24 into the first program header.
    auto patched = [&](std::uint64_t at, std::uint64_t v, int n) {
        std::string p = b;
        elf::put(p, at, v, n, false);
        return p;
    };
    // For damage that has to be in the layout before the file is built, such as one more section
    // or no section headers. The change is a plain function pointer, so the lambdas handed in
    // cannot capture anything.
    auto with = [](elf::Layout s, void (*change)(elf::Layout&)) {
        change(s);
        return elf::build(s).bytes;
    };
    const std::string cutShort = "app.elf: the file is cut short: ";
    // Built ahead of the list because its message gives the file's size. The section is not
    // allocated, so nothing of it would be loaded; its offset, 100000 hex, is 1048576 in the
    // message.
    const std::string comment = with(program(), [](elf::Layout& s) {
        s.sections.push_back({".comment", kProgBits, 0, 0, 0x100000, 0x10});
    });
    // The same for a segment: it is appended behind the program's only one and is therefore
    // segment 1.
    const std::string note = with(program(), [](elf::Layout& s) {
        s.segments.push_back({kNote, 0x100000, 0, 0, 4, 4});
    });
    // In the first row the byte behind the magic is the line break, so the class reads as 10. The
    // huge values are there for sums that wrap: a size of 2^64 - 16 at offset 1040 would end at
    // 1024 in 64 bits, inside the file, and a table of 4 * 64 bytes at 2^64 - 64 would end at 192.
    // The ends must be checked without such a sum, and the messages give the values in full.
    return {
        {"the magic, then memory file text",
         "\x7f"
         "ELF\n@00000000\n01020304\n",
         "app.elf: ELF class 10 is neither 32-bit (1) nor 64-bit (2)"},
        {"cut in the identification", b.substr(0, 10),
         cutShort + "it ends inside its identification (16 bytes at offset 0, the file has 10)"},
        {"cut in the ELF header", b.substr(0, 40),
         cutShort + "it ends inside its ELF64 header (64 bytes at offset 0, the file has 40)"},
        {"cut in the program headers", b.substr(0, 64 + 20),
         cutShort + "its program header table (1 entry of 56 bytes at offset 64) runs past its end (84 bytes)"},
        {"cut in a segment's bytes", b.substr(0, D + 8),
         cutShort + "segment 0 (32 bytes at offset 1024) runs past its end (1032 bytes)"},
        {"cut in the section headers", b.substr(0, m.shoff + 20),
         cutShort + "its section header table (4 entries of 64 bytes at offset " + shoff + ") runs past its end (" +
             std::to_string(m.shoff + 20) + " bytes)"},
        {"a section offset past the end", patched(sectionField(m, 2, kOffset), 0x100000, 8),
         cutShort + "section .data (16 bytes at offset 1048576) runs past its end (" + size + " bytes)"},
        {"a section size that wraps around", patched(sectionField(m, 2, kSize), ~std::uint64_t(0) - 15, 8),
         cutShort + "section .data (18446744073709551600 bytes at offset 1040) runs past its end (" + size + " bytes)"},
        {"a section header table offset past the end", patched(40, ~std::uint64_t(0) - 63, 8),
         cutShort +
             "its section header table (4 entries of 64 bytes at offset 18446744073709551552) runs past "
             "its end (" +
             size + " bytes)"},
        // In section 0, as files with very many sections keep their count: 2^58 + 1 entries of 64 bytes are
        // 64 bytes more than 2^64.
        {"a section count that overflows",
         [&] {
             // A count of 0 in the ELF header sends the reader to section 0, whose size field
             // stands 32 bytes into the section header table. Two places have to change, so one
             // call of patched is not enough.
             std::string p = patched(60, 0, 2);
             elf::put(p, m.shoff + 32, (std::uint64_t(1) << 58) + 1, 8, false);
             return p;
         }(),
         cutShort + "its section header table (288230376151711745 entries of 64 bytes at offset " + shoff +
             ") runs past its end (" + size + " bytes)"},
        {"program header entries too short", patched(54, 16, 2),
         "app.elf: its program header entries are 16 bytes, fewer than the 56 of one"},
        {"a section name table that is not there", patched(62, 9, 2),
         "app.elf: its section name table is section 9, but it has 4 sections"},
        {"a section name outside the name table", patched(sectionField(m, 1, kName), 4096, 4),
         "app.elf: the name of section 1 lies outside its section name table (at 4096 of 23 bytes)"},
        {"a 64-bit address above 4 GiB", patched(sectionField(m, 2, kAddr), 0x100000000, 8),
         "app.elf: section .data (load address 100000000, 16 bytes) ends above FFFFFFFF, the top of the 32-bit "
         "address space"},
        {"a segment that reaches past FFFFFFFF", patched(64 + 24, 0xFFFFFFF8, 8),
         "app.elf: section .text (load address FFFFFFF8, 16 bytes) ends above FFFFFFFF, the top of the 32-bit "
         "address space"},
        {"sections that overlap", patched(sectionField(m, 2, kAddr), 0x1008, 8),
         "app.elf: section .data (@00001008, 16 bytes) overlaps section .text (00001000-0000100F) at their load "
         "addresses: a boot loader would write one over the other"},
        {"an object file", patched(16, elf::kRel, 2), "app.elf is an object file (ET_REL); give the linked program"},
        {"a shared object", patched(16, elf::kDyn, 2),
         "app.elf is a shared object (ET_DYN), not linked to load addresses; give the linked program (linked "
         "with -no-pie)"},
        {"a section that is not loaded, past the end", comment,
         cutShort + "section .comment (16 bytes at offset 1048576) runs past its end (" +
             std::to_string(comment.size()) + " bytes)"},
        {"a segment that is not loaded, past the end", note,
         cutShort + "segment 1 (4 bytes at offset 1048576) runs past its end (" + std::to_string(note.size()) +
             " bytes)"},
        {"no section with contents",
         with(program(),
              [](elf::Layout& s) {
                  // The sections stay allocated and keep their addresses, but have no bytes in the
                  // file any more.
                  for (elf::Section& c : s.sections) c.type = elf::kNoBits;
              }),
         "app.elf holds nothing to load: no allocated section with contents"},
        {"no section headers and no PT_LOAD segment",
         with(program(),
              [](elf::Layout& s) {
                  // Both changes are needed. Without section headers the segments are read
                  // instead, so the one PT_LOAD segment has to go as well before nothing is left
                  // to load.
                  s.sectionHeaders = false;
                  s.segments[0].type = kNote;
              }),
         "app.elf holds nothing to load: no PT_LOAD segment with bytes in the file"},
        {"an unknown byte order", patched(5, 0, 1),
         "app.elf: ELF byte order 0 is neither little-endian (1) nor big-endian (2)"},
    };
}

TEST(ElfInput, DamagedFilesAreRefusedByBothToolsWithWhatIsWrongAndNothingWritten) {
    for (const Damaged& d : damagedFiles()) {
        SCOPED_TRACE(d.what);
        TempDir dir;
        dir.write("app.elf", d.bytes);
        dir.write("in.mcs", kImage);
        const Snapshot before = snapshot(dir);
        Result r = runMcsboot(dir, {"app.elf", "in.mcs", "out.mcs"});
        EXPECT_EQ(r.status, 1);
        // The report of the file names stands before the error, so the names are printed before
        // the ELF file is refused.
        EXPECT_EQ(r.output, mcsbootReport("app.elf", "in.mcs", "out.mcs") + crlf("ERROR: " + d.message + "\n"));
        EXPECT_EQ(snapshot(dir), before);
        Result v = runMcsinfo(dir, {"--verify-boot", "app.elf", "in.mcs"});
        // Status 2 means that the check could not be made. An image that was read and does not
        // match the program ends with 1, as in the test of another build below.
        EXPECT_EQ(v.status, 2);
        EXPECT_EQ(v.err, crlf("mcsinfo: " + d.message + "\n"));
    }
}

// Linked by this machine's gcc as users link by mistake: refused before
// anything is written.
TEST(ElfInput, AnObjectFileAProgramWithoutFixedAddressesAndOneAbove4GiBAreRefused) {
    // The message is only the beginning of what is printed, since the size of .text, which follows
    // the address, depends on the compiler.
    struct Case {
        const char* what;
        std::string build, file, message;
    };
    // Ends with a space, because the rows append their own options directly. The object file row
    // does without it, as nothing is linked there.
    const std::string cc = "cc -O1 -nostdlib -fno-asynchronous-unwind-tables -Wl,-e,start ";
    const Case cases[] = {
        {"an object file", "cc -c -o app.o app.c", "app.o",
         "app.o is an object file (ET_REL); give the linked program"},
        {"a position-independent program", cc + "-pie -o app.elf app.c", "app.elf",
         "app.elf is a shared object (ET_DYN), not linked to load addresses; give the linked program (linked with "
         "-no-pie)"},
        {"a program linked above 4 GiB", cc + "-static -no-pie -Wl,-Ttext=0x100000000 -o app.elf app.c", "app.elf",
         "app.elf: section .text (load address 100000000, "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        dir.write("app.c", "int counter = 1;\nint start(void) { return counter; }\n");
        Result built = runCommand(dir.path(), c.build + " 2>&1");
        ASSERT_EQ(built.status, 0) << built.output;
        dir.write("in.mcs", kImage);
        const Snapshot before = snapshot(dir);
        Result r = runMcsboot(dir, {c.file, "in.mcs", "out.mcs"});
        EXPECT_EQ(r.status, 1);
        const std::string report = mcsbootReport(c.file, "in.mcs", "out.mcs") + "ERROR: ";
        // Compares just as many characters as the report and the expected beginning have, and
        // leaves the rest of the line open.
        EXPECT_EQ(r.output.substr(0, report.size() + c.message.size()), report + c.message);
        EXPECT_EQ(snapshot(dir), before);
    }
}

TEST(ElfInput, AFileWithoutSectionHeadersGivesTheBytesOfItsLoadSegmentsAtTheirPhysicalAddresses) {
    // Of the four segments two give blocks. The first has 10 hex bytes in the file and 20 in
    // memory, and only those in the file count. The note is not PT_LOAD, and the last has no bytes
    // in the file, so nothing may appear at 3000 or 7000.
    elf::Layout s = layout({{kLoad, D, 0x1000, 0x9000, 0x10, 0x20},
                            {kNote, D + 0x30, 0x3000, 0x3000, 4, 4},
                            {kLoad, D + 0x10, 0x2000, 0x5000, 8, 8},
                            {kLoad, D + 0x18, 0x4000, 0x7000, 0, 0x100}},
                           {});
    s.sectionHeaders = false;
    s.big = true;
    TempDir dir;
    dir.write("app.elf", elf::build(s).bytes);
    // What the segments must amount to, written by hand. The block at 5000 comes from 10 hex bytes
    // into the counting data and so begins with 10. It stands first here although its segment
    // comes later in the file: the blocks are in address order.
    dir.write("p.mem",
              "@00005000\n10 11 12 13 14 15 16 17\n"
              "@00009000\n00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F\n");
    dir.write("in.mcs", kImage);
    ASSERT_EQ(runMcsboot(dir, {"p.mem", "in.mcs", "mem.mcs"}).status, 0);
    Result r = runMcsboot(dir, {"app.elf", "in.mcs", "elf.mcs"});
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(dir.read("elf.mcs"), dir.read("mem.mcs"));
}

// One byte of .data differs: the image is not that program's.
TEST(ElfInput, VerifyBootRefusesAnImageOfAnotherBuildOfTheProgram) {
    TempDir dir;
    elf::Layout s = program();
    dir.write("app.elf", elf::build(s).bytes);
    // .data begins at 10 hex in the data, so this is its byte at offset 2, which was 12 before.
    // .text is block 1 and .data block 2, hence "block 2, offset 2" in the message expected below.
    s.data[0x12] = 0x55;
    dir.write("new.elf", elf::build(s).bytes);
    dir.write("in.mcs", kImage);
    ASSERT_EQ(runMcsboot(dir, {"app.elf", "in.mcs", "out.mcs"}).status, 0);
    // The counter-check: the program that the image was made from is accepted, so the refusal that
    // follows comes from the changed byte alone.
    EXPECT_EQ(runMcsinfo(dir, {"--verify-boot", "app.elf", "out.mcs"}).status, 0);
    Result v = runMcsinfo(dir, {"--verify-boot", "new.elf", "out.mcs"});
    EXPECT_EQ(v.status, 1);
    EXPECT_NE(v.output.find("the boot image of new.elf does not stand at the sync word at "), std::string::npos)
        << v.output;
    EXPECT_NE(v.output.find("(block 2, offset 2)"), std::string::npos) << v.output;
}

// An ELF file where a text file belongs (the arguments in another order)
// is told as what it is, not as a binary with NUL bytes.
TEST(ElfInput, AnElfFileWhereATextFileBelongsIsRefusedAsAnElfFile) {
    const std::string told =
        "app.elf is an ELF file, not text: mcsboot takes the program's ELF file as its first argument, mcsinfo "
        "after --verify-boot";
    // The runners of the three tools have the same signature, so a pointer to one of them lets all
    // cases share the loop.
    struct Case {
        const char* what;
        Result (*run)(const TempDir&, const std::vector<std::string>&);
        std::vector<std::string> args;
    };
    const Case cases[] = {
        {"mcsboot's input MCS file", runMcsboot, {"p.mem", "app.elf", "out.mcs"}},
        {"mcsdata's user data file", runMcsdata, {"app.elf", "in.mcs", "out.mcs"}},
        {"mcsinfo's image", runMcsinfo, {"app.elf"}},
        {"mcsinfo --verify-data", runMcsinfo, {"--verify-data", "app.elf", "in.mcs"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        // All cases get the same files, and each row decides which place the ELF file takes. The
        // other inputs are sound, so nothing else can be the cause of the refusal.
        dir.write("app.elf", elf::build(program()).bytes);
        dir.write("p.mem", "@00000000\n01020304\n");
        dir.write("in.mcs", kImage);
        const Snapshot before = snapshot(dir);
        Result r = c.run(dir, c.args);
        // Only "not 0" is asked for, because the tools refuse with different statuses: mcsboot
        // with 1, mcsinfo with 2.
        EXPECT_NE(r.status, 0);
        // The tools do not all print refusals to the same stream, so the text is looked for in
        // both joined together.
        EXPECT_NE((r.output + r.err).find(told), std::string::npos) << "[" << r.output << "][" << r.err << "]";
        EXPECT_EQ(snapshot(dir), before);
    }
}

}  // namespace
