// The boot image stream, both ways: its layout, its encoding from a memory
// file (mcsboot's stages and mcsinfo's verification) and its decoding from
// the bytes that stand in a PROM (mcsinfo). docs/boot-image-format.md
// describes it for the people who write boot loaders.
//
// Layout, in the stream's own bytes (before the bit order of each is
// reversed for the PROM):
//   sync word      its bytes (appended/sync_word.h; 9F 8F AF BF by default)
//   per block      load address, 4 bytes, then length in bytes, 4 bytes,
//                  both most significant byte first; then the data
//   terminator     a header of load address 0 and length 0: 8 bytes 00
//   padding        bytes 00 up to the end of the 16-byte record in which
//                  the terminator ends; a stream that fills its last record
//                  exactly gets one more record of 00
// Every byte stands in the PROM with its bit order reversed (reverseBits).
//
// mcsboot's working files hold the stream as hex text: the address field
// as the memory file wrote it, the length as eight lower-case digits.
//
// Refused with a Failure when encoding: a block with an odd number of hex
// digits (its last byte would be incomplete, and every later byte shifted
// by half a byte); an empty block at load address 00000000 that other
// blocks follow (a boot loader reads it as the terminator and loads nothing
// behind it); a block too long for its length field.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace appended {

// ---- Layout

constexpr std::size_t kFieldBytes = 4;                 // a load address, or a length
constexpr std::size_t kHeaderBytes = 2 * kFieldBytes;  // a block's header: load address, then length
constexpr std::size_t kTerminatorBytes = kHeaderBytes;
constexpr std::size_t kRecordBytes = 16;  // the stream is appended in records of this many bytes

// The bytes 00 that fill up the last record of a stream of streamBytes
// bytes: 1 to 16, a whole record when the stream fills its last exactly.
constexpr std::uint64_t paddingBytes(std::uint64_t streamBytes) { return kRecordBytes - streamBytes % kRecordBytes; }

// The bytes that a stream of streamBytes bytes takes in the PROM, its
// padding included: what mcsboot appends.
constexpr std::uint64_t encodedBytes(std::uint64_t streamBytes) { return streamBytes + paddingBytes(streamBytes); }

// The same in digits of hex text: the "0" that fill up the last record of a
// stream of digits digits.
constexpr std::uint64_t paddingDigits(std::uint64_t digits) { return 2 * paddingBytes(digits / 2) - digits % 2; }

// The length field of a block of bytes bytes as hex text: eight lower-case
// digits, into field[0..8).
void lengthText(std::uint32_t bytes, char field[2 * kFieldBytes]);

// ---- Encoding from a memory file, as hex text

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
// text without comments: both give the same stream. No padding: the stages
// fill the last record when they cut the stream into records.
void frameBootImage(const std::string& path, const std::string& name, const std::string& sync, StreamOut& out,
                    BlockSink* blocks = nullptr, std::uint64_t blockDigitsMax = kBlockDigitsMax);

// Reads the memory file at path as frameBootImage() does, writing nothing:
// every refusal of the file comes here, so that a run can refuse it before
// it writes any working file. Returns the number of digits of the stream.
std::uint64_t checkMemoryFile(const std::string& path, const std::string& name, const std::string& sync);

// ---- Decoding from the bytes as they stand in the PROM
//
// StreamDecoder reads a stream from its first byte on, as a boot loader
// does, and says what each part of it is. Feed it the bytes in order, in
// runs of any length: a whole image in memory at once, or the runs of a
// reader that goes through an image of hundreds of MiB window by window
// (a run may end anywhere, inside the sync word or a header too). It holds
// no data, only the header being read, so a block's data cost nothing
// however long it is. feed() takes a run and returns how many of its bytes
// belong to the stream; fewer than given once the stream is over (its
// padding ended, or it did not decode). Call end() where the bytes end or
// break off (a gap in the image): a stream not yet at its terminator stops
// there. decodeStream() does both for a buffer. A search that finds the
// sync word by itself feeds afterSync() the bytes behind it.
//
// Offsets count from the stream's first byte (the sync word's, or with no
// sync word the first header's): the PROM address of the first byte fed
// plus an offset is the PROM address of that part.

// A block as a boot loader reads it.
struct DecodedBlock {
    std::uint32_t address = 0;  // load address
    std::uint32_t length = 0;   // bytes of data
    std::uint64_t header = 0;   // offset of its header; its data follow at header + kHeaderBytes
};

class StreamDecoder {
public:
    // The part of the stream that the decoder reads next, or stopped in.
    enum class Part { Sync, Header, Data, Padding };
    // Why a stream is over without its terminator.
    enum class Stop {
        None,     // not over, or over after its terminator
        NotSync,  // the bytes do not begin with the sync word
        Ended,    // end() came before the terminator
    };

    // promSync: the sync word as it stands in the PROM (syncInProm); empty
    // to decode from a block header on. keepBlocks false: blocks are only
    // counted, for bytes that may hold any number of them.
    explicit StreamDecoder(std::vector<std::uint8_t> promSync, bool keepBlocks = true);
    // For a search that has found the sync word itself (it may stand in an
    // earlier run than the one in hand): a decoder that takes the bytes
    // behind it, its offsets counted from the sync word's first byte as ever.
    static StreamDecoder afterSync(std::size_t syncBytes, bool keepBlocks = true);

    std::size_t feed(const std::uint8_t* p, std::size_t n);
    void end();

    bool over() const { return over_; }  // it takes no more bytes
    Part part() const { return part_; }
    // Read up to and including its terminator (the padding may still come).
    bool complete() const { return part_ == Part::Padding; }
    Stop stop() const { return stop_; }
    // The bytes taken so far: where it stands, or where it stopped.
    std::uint64_t taken() const { return taken_; }

    const std::vector<DecodedBlock>& blocks() const { return blocks_; }
    std::uint64_t blockCount() const { return blockCount_; }
    // Stopped in a block's data: the bytes of it that did not come.
    std::uint64_t missing() const { return left_; }
    // Complete streams: the offset of the terminator; behind it the bytes 00
    // found up to paddingEnd(), which stops at fillEnd(), the end of the
    // record in which the terminator ends.
    std::uint64_t terminator() const { return terminator_; }
    std::uint64_t paddingEnd() const { return taken_; }
    std::uint64_t fillEnd() const { return encodedBytes(terminator_ + kTerminatorBytes); }

private:
    void headerRead();

    const std::vector<std::uint8_t> sync_;
    const bool keepBlocks_;
    Part part_;
    bool over_ = false;
    Stop stop_ = Stop::None;
    std::uint64_t taken_ = 0;
    std::uint8_t head_[kHeaderBytes] = {};  // the header being read, bit order restored
    std::size_t got_ = 0;                   // of head_, or of the sync word
    std::uint64_t left_ = 0;                // data bytes of the current block still to come
    std::vector<DecodedBlock> blocks_;
    std::uint64_t blockCount_ = 0;
    std::uint64_t terminator_ = 0;
};

// Decodes the stream in p[0..n), which ends where the bytes do.
StreamDecoder decodeStream(const std::uint8_t* p, std::size_t n, std::vector<std::uint8_t> promSync);

}  // namespace appended
