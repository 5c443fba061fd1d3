// The program's ELF file as mcsboot's first argument, in place of a memory
// file: its blocks are what objcopy -O verilog writes for it, so that the
// ELF file and the memory file made from it give the same boot image.
//
// A block is a section that is allocated (SHF_ALLOC), has contents (not
// SHT_NOBITS) and is not empty, at its load address: a section whose file
// bytes and addresses lie within a PT_LOAD segment loads at its address
// moved by that segment's physical address (sh_addr - p_vaddr + p_paddr, the
// first such segment counting), any other at its own address. When every
// program header's physical address is 0 and two or more PT_LOAD segments
// take room in memory, the physical addresses count as not given and each
// segment loads at its virtual address, as objcopy has it. The blocks come
// in the order of their load addresses. A file without section headers gives
// the file bytes of its PT_LOAD segments at their physical addresses.
//
// 32- and 64-bit files of either byte order; every header field is read in
// the file's byte order, the bytes of the blocks are copied as they stand.
//
// Refused with a Failure that names the file: a file that is no linked
// program (an object file, a shared object, a core file), one with nothing
// to load, a block that ends above FFFFFFFF, two blocks whose bytes overlap,
// and a file that is cut short or whose tables point outside it (every
// offset, size and count is checked against the file's size).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "appended/memory_file.h"  // TextSink
#include "text_rules.h"            // startsWithElfMagic

namespace appended {

// True when the file at path can be read and begins with the ELF magic
// (text::startsWithElfMagic).
bool isElfFile(const std::string& path);

// The bytes of an ELF file, read at any offset.
class ElfSource {
public:
    virtual ~ElfSource() = default;
    virtual std::uint64_t size() const = 0;
    // Reads n bytes at offset, which the caller has checked lie in the file.
    virtual void read(std::uint64_t offset, void* out, std::size_t n) const = 0;
};

// An ELF file held in memory (the fuzz target's and the unit tests').
class ElfBytes : public ElfSource {
public:
    explicit ElfBytes(const std::string& bytes) : bytes_(bytes) {}
    std::uint64_t size() const override { return bytes_.size(); }
    void read(std::uint64_t offset, void* out, std::size_t n) const override;

private:
    const std::string& bytes_;
};

// A block of an ELF file: a section, or a segment of a file without section
// headers.
struct ElfBlock {
    std::string name;           // "section .text", or "segment 2" (counted from 0, as readelf counts them)
    std::uint32_t address = 0;  // the load address
    std::uint64_t offset = 0;   // of its bytes in the file
    std::uint64_t size = 0;     // above 0; address + size is at most 2^32
};

// The blocks of the ELF file in, in the order of their load addresses.
// Messages name the file as name.
std::vector<ElfBlock> elfBlocks(const ElfSource& in, const std::string& name);

// The ELF file at path as memory file text, handed to keep in runs: for each
// block "@" with its load address in eight digits and a line end, then its
// bytes as hex digit pairs, 16 to a line, as objcopy -O verilog writes them.
// Everything that is refused is refused before the first run is handed on.
void readElfFile(const std::string& path, const std::string& name, const TextSink& keep);

}  // namespace appended
