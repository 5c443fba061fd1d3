// What the tools append to a PROM image, as the bytes that then stand in it:
// the boot image stream that mcsboot frames from a memory file (sync word,
// then per block its load address, its length and its data, then the
// terminator; every byte bit-reversed, the last record filled up with 00),
// and the user data that mcsdata takes from a user data file. Built by the
// same readers and framing as the writers' stages, for checking an image
// against the files it was made from.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace appended {

// One field of a boot image stream, from offset to the next field's.
struct StreamField {
    enum Kind { Sync, Address, Length, Data, Terminator, Padding };
    std::uint64_t offset = 0;  // in the stream's bytes
    Kind kind = Sync;
    std::uint64_t block = 0;  // 1-based, for Address, Length and Data
};

// A block as a boot loader loads it.
struct LoadBlock {
    std::uint32_t address = 0;
    std::uint32_t bytes = 0;
};

struct AppendedBytes {
    std::vector<std::uint8_t> bytes;  // as they stand in the PROM
    std::vector<StreamField> fields;  // boot image streams only, ascending
    std::uint64_t blocks = 0;         // of the memory file
    // What a boot loader reads from the stream, as the codec decodes it: the
    // blocks in order, up to the first header that reads as the terminator
    // (a last empty block at load address 0 is one).
    std::vector<LoadBlock> loaded;
};

// The boot image that mcsboot appends from memFile with the sync word sync
// (hex digits). A memory file that mcsboot refuses ends it with mcsboot's
// Failure. Messages name the memory file as name.
AppendedBytes bootImageFor(const std::string& memFile, const std::string& name, const std::string& sync);

// The user data that mcsdata appends from userData: bit-reversed, or as
// they stand with noswap. A file that mcsdata refuses ends it with mcsdata's
// Failure.
AppendedBytes userDataFor(const std::string& userData, const std::string& name, bool noswap);

// "the sync word", "the header of block 2 (its length)", "block 3", ...:
// the field at offset, and the offset within it.
std::string fieldAt(const AppendedBytes& a, std::uint64_t offset, std::uint64_t& within);

}  // namespace appended
