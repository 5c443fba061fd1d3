// The ELF file reader (appended/elf_file): a fuzzed file (given the ELF
// magic when it lacks it) read by elfBlocks from memory and by the first two
// stages of mcsboot from a file, as the tool reads it. Either both refuse it
// with the same message that names the file, or the blocks keep their
// promises (each of some bytes of the file, below 2^32, in address order,
// none sharing a byte with another) and the working files are those blocks
// as memory file text and as the boot image stream.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "appended/elf_file.h"
#include "failure.h"
#include "mcsboot/stages.h"
#include "mcsboot/working_files.h"
#include "support.h"
#include "text_in.h"
#include "text_rules.h"

using namespace fuzz;

namespace {

const char* const kSync = "9F8FAFBF";

std::string hexByte(unsigned char b) {
    const char* d = "0123456789ABCDEF";
    return std::string{d[b >> 4], d[b & 15]};
}

// The memory file text of the blocks, as objcopy -O verilog lays it out.
std::string memoryText(const std::string& file, const std::vector<appended::ElfBlock>& blocks) {
    std::string t;
    char at[16];
    for (const appended::ElfBlock& b : blocks) {
        std::snprintf(at, sizeof at, "@%08X\n", static_cast<unsigned>(b.address));
        t += at;
        for (std::uint64_t i = 0; i < b.size; ++i) {
            t += hexByte(static_cast<unsigned char>(file[b.offset + i]));
            t += (i + 1) % 16 == 0 || i + 1 == b.size ? '\n' : ' ';
        }
    }
    return t;
}

// The boot image stream of the blocks.
std::string stream(const std::string& file, const std::vector<appended::ElfBlock>& blocks) {
    std::string s = kSync;
    char field[24];
    for (const appended::ElfBlock& b : blocks) {
        std::snprintf(field, sizeof field, "%08X%08x", static_cast<unsigned>(b.address), static_cast<unsigned>(b.size));
        s += field;
        for (std::uint64_t i = 0; i < b.size; ++i) s += hexByte(static_cast<unsigned char>(file[b.offset + i]));
    }
    return s + "0000000000000000";
}

void checkBlocks(const std::string& file, const std::vector<appended::ElfBlock>& blocks) {
    require(!blocks.empty(), "accepted without a block");
    std::uint64_t end = 0;
    for (const appended::ElfBlock& b : blocks) {
        require(b.size > 0, b.name + ": an empty block");
        require(b.offset <= file.size() && b.size <= file.size() - b.offset, b.name + ": bytes outside the file");
        require(b.address + b.size <= (std::uint64_t(1) << 32), b.name + ": ends above FFFFFFFF");
        require(b.address >= end, b.name + ": out of address order or sharing a byte with the block before");
        end = b.address + b.size;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string file(reinterpret_cast<const char*>(data), size);
    if (!text::startsWithElfMagic(file.data(), file.size()))
        file.insert(0,
                    "\x7f"
                    "ELF",
                    4);

    std::string refusal;
    std::vector<appended::ElfBlock> blocks;
    try {
        blocks = appended::elfBlocks(appended::ElfBytes(file), "app.elf");
    } catch (const Failure& f) {
        refusal = f.what();
        require(refusal.compare(0, 7, "app.elf") == 0, "a refusal that does not name the file: " + refusal);
    }
    if (refusal.empty()) checkBlocks(file, blocks);

    freshWorkspace();
    writeFile("app.elf", file);
    readAsInput("app.elf", "app.elf");
    std::string staged;
    int reached = 0;
    try {
        mcsboot::erase_comments_mem("app.elf");
        reached = 1;
        mcsboot::reading_mem(kSync, "app.elf");
        reached = 2;
    } catch (const Failure& f) {
        staged = f.what();
    }
    require(readFile("app.elf") == file, "the ELF file was changed");
    if (!refusal.empty()) {
        require(reached == 0 && staged == refusal,
                "erase_comments_mem did not refuse as the reader did: \"" + staged + "\", not \"" + refusal + "\"");
        require(!exists(mcsboot::kProgram2), "a refused ELF file was framed");
        return 0;
    }
    require(reached == 2, "the stages refused what the reader took: " + staged);
    require(readFile(mcsboot::kProgram) == textWrite(memoryText(file, blocks)),
            std::string(mcsboot::kProgram) + " is not the blocks as memory file text");
    require(readFile(mcsboot::kProgram2) == textWrite(stream(file, blocks)),
            std::string(mcsboot::kProgram2) + " is not the boot image stream of the blocks");
    requireOnly({"app.elf", mcsboot::kProgram, mcsboot::kProgram2}, "ELF file stages");
    return 0;
}
