// The boot image stream framed from a memory file, as hex text: the sync
// word, then for each block its load address (eight digits), its length in
// bytes (eight digits, lower case) and its data digits, then the terminator,
// sixteen "0" (a load address and a length of zero).
//
// Refused with a Failure: a block with an odd number of hex digits (its last
// byte would be incomplete, and every later byte shifted by half a byte); an
// empty block at load address 00000000 that other blocks follow (a boot
// loader reads it as the terminator and loads nothing behind it); a block
// too long for its length field.
#pragma once
#include <cstdint>
#include <string>

namespace appended {

// Where the stream is written: a working file, or text in memory.
class StreamOut {
public:
    virtual ~StreamOut() = default;
    virtual void write(const char* p, std::size_t n) = 0;
    virtual std::uint64_t tell() const = 0;
    // Writes n characters at an earlier position, over what stands there.
    virtual void overwrite(std::uint64_t at, const char* p, std::size_t n) = 0;
};

// One block of the stream, once it is closed.
struct FramedBlock {
    std::uint64_t number = 0;    // 1-based
    std::uint32_t address = 0;   // its load address
    std::uint32_t bytes = 0;     // its length
    std::uint64_t lengthAt = 0;  // where its length field stands in the stream, in characters
};

class BlockSink {
public:
    virtual ~BlockSink() = default;
    virtual void block(const FramedBlock& b) = 0;
};

// The most data digits that one block may hold: its length in bytes is
// counted from its digits in 32 bits, so a block of 2^31 bytes (2^32 digits)
// or more is refused rather than given a wrong length. A test passes a
// smaller limit to show the refusal without gigabytes of data.
constexpr std::uint64_t kBlockDigitsMax = 0xFFFFFFFFu;

// Frames the memory file at path (read by readMemoryFile) with the sync word
// sync into out, and tells blocks, if given, of every block. Messages name
// the memory file as name. The file may be the memory file itself or its
// text without comments: both give the same stream.
void frameBootImage(const std::string& path, const std::string& name, const std::string& sync, StreamOut& out,
                    BlockSink* blocks = nullptr, std::uint64_t blockDigitsMax = kBlockDigitsMax);

// Reads the memory file at path as frameBootImage() does, writing nothing:
// every refusal of the file comes here, so that a run can refuse it before
// it writes any working file. Returns the number of digits of the stream.
std::uint64_t checkMemoryFile(const std::string& path, const std::string& name, const std::string& sync);

}  // namespace appended
