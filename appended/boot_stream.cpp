#include "appended/boot_stream.h"

#include <cstdio>
#include <cstring>

#include "appended/block_overlap.h"
#include "appended/memory_file.h"
#include "failure.h"
#include "hex.h"

namespace appended {

void lengthText(std::uint32_t bytes, char field[2 * kFieldBytes]) {
    char s[16];
    const int zeros = padzero(bytes);
    for (int i = 0; i < zeros; ++i) s[i] = '0';
    std::snprintf(s + zeros, sizeof s - static_cast<std::size_t>(zeros), "%x", bytes);
    std::memcpy(field, s, 2 * kFieldBytes);
}

namespace {

constexpr std::size_t kAddressDigits = 2 * kFieldBytes, kLengthDigits = 2 * kFieldBytes;

// The checked text of a memory file, character by character, as stream fields.
class Framer {
public:
    Framer(const std::string& name, StreamOut& out, BlockSink* blocks, std::uint64_t digitsMax)
        : name_(name), out_(out), blocks_(blocks), digitsMax_(digitsMax) {}

    void text(const char* p, std::size_t n) {
        std::size_t i = 0;
        while (i < n) {
            if (addressLeft_ > 0) {  // the reader has checked them: eight hex digits
                std::size_t k = std::min<std::size_t>(addressLeft_, n - i);
                for (std::size_t j = 0; j < k; ++j) address_[kAddressDigits - addressLeft_ + j] = p[i + j];
                put(p + i, k);
                i += k;
                addressLeft_ -= k;
                if (addressLeft_ == 0) {
                    flush();
                    lengthAt_ = out_.tell();
                    put(std::string(kLengthDigits, ' ').data(), kLengthDigits);
                }
                continue;
            }
            const char c = p[i];
            if (isHEX(c)) {  // a run of data digits, written as one
                std::size_t j = i + 1;
                while (j < n && isHEX(p[j])) ++j;
                digits_ += j - i;
                if (digits_ > digitsMax_)
                    fail(name_ + ": block " + std::to_string(block_) + " (@" + std::string(address_, kAddressDigits) +
                         ") is longer than " + std::to_string(digitsMax_ / 2) +
                         " bytes, the most that one block may hold");
                put(p + i, j - i);
                i = j;
                continue;
            }
            if (c == '@') {
                if (block_ > 0) close();
                if (emptyAtZero_)
                    fail(name_ + ": block " + std::to_string(block_) +
                         " (@00000000) is empty and blocks follow it: a boot loader reads an empty block at address "
                         "0 as the end of the boot image");
                ++block_;
                digits_ = 0;
                addressLeft_ = kAddressDigits;
            }
            ++i;
        }
    }

    void finish() {
        if (block_ > 0) close();
        const std::string terminator(2 * kTerminatorBytes, '0');
        put(terminator.data(), terminator.size());
        flush();
    }

private:
    // The stream comes in short runs (a word of digits at a time): they are
    // gathered and written in large ones.
    void put(const char* p, std::size_t n) {
        // Flushing first keeps the order of the stream. A run longer than kBufMax is still taken
        // whole, so the buffer can grow past that size.
        if (buf_.size() + n > kBufMax) flush();
        buf_.append(p, n);
    }
    void flush() {
        out_.write(buf_.data(), buf_.size());
        buf_.clear();
    }
    static constexpr std::size_t kBufMax = 1 << 14;

    void close() {
        flush();
        if (digits_ % 2 != 0)
            fail(name_ + ": block " + std::to_string(block_) + " (@" + std::string(address_, kAddressDigits) +
                 ") holds an odd number of hex digits (" + std::to_string(digits_) + "): the last byte is incomplete");
        FramedBlock b;
        b.number = block_;
        b.address = 0;
        for (char a : address_) b.address = b.address << 4 | static_cast<std::uint32_t>(char2int(a));
        b.bytes = static_cast<std::uint32_t>(digits_ / 2);
        b.lengthAt = lengthAt_;
        char field[kLengthDigits];
        lengthText(b.bytes, field);
        out_.overwrite(lengthAt_, field, kLengthDigits);
        place(b);
        emptyAtZero_ = b.bytes == 0 && b.address == 0;
        if (blocks_) blocks_->block(b);
    }

    // A block must lie below 2^32 and share no byte with an earlier one: a
    // boot loader would write it over that one.
    void place(const FramedBlock& b) {
        auto at = [&] {
            return name_ + ": block " + std::to_string(b.number) + " (@" + hex8(b.address) + ", " +
                   std::to_string(b.bytes) + (b.bytes == 1 ? " byte)" : " bytes)");
        };
        const std::uint64_t end = std::uint64_t{b.address} + b.bytes;
        if (end > 0x100000000u) fail(at() + " runs past FFFFFFFF, the last address that a boot loader can load");
        const Overlapped o = overlaps_.add(b.address, b.bytes);
        if (!o.found) return;
        const std::string earlier = o.lastIndex == o.index ? "block " + std::to_string(o.index + 1)
                                                           : "blocks " + std::to_string(o.index + 1) + " to " +
                                                                 std::to_string(o.lastIndex + 1);
        fail(at() + " overlaps " + earlier + " (" + hex8(o.address) + "-" + hex8(o.address + o.length - 1) +
             "): " + overlapCause(o, b));
    }
    // Why blocks overlap: mostly word addresses, which count words of a
    // width where a byte address counts bytes: the next block then begins
    // the earlier one's length divided by the word's bytes further on.
    static std::string overlapCause(const Overlapped& o, const FramedBlock& b) {
        for (unsigned w = 2; w <= 16 && o.lastIndex == o.index; w *= 2)
            if (o.length % w == 0 && b.address == o.address + o.length / w)
                return "these look like word addresses, as srec_cat -VMem " + std::to_string(8 * w) +
                       " writes them; write byte addresses (srec_cat -VMem 8, objcopy -O verilog without "
                       "--verilog-data-width)";
        return "a boot loader would write block " + std::to_string(b.number) + " over " +
               (o.lastIndex == o.index ? "it" : "them") + "; give each address one byte of data";
    }

    const std::string& name_;
    StreamOut& out_;
    BlockSink* blocks_;
    const std::uint64_t digitsMax_;
    std::uint64_t block_ = 0;  // the open block, 1-based; 0 before the first
    std::uint64_t digits_ = 0;
    std::size_t addressLeft_ = 0;
    char address_[kAddressDigits] = {};
    std::uint64_t lengthAt_ = 0;
    OverlapCheck overlaps_{OverlapCheck::kRuns};  // a file may have an address on every line
    bool emptyAtZero_ = false;                    // the block closed last is empty, at load address 0
    std::string buf_;                             // written as the stream, not yet handed to out_
};

}  // namespace

void frameBootImage(const std::string& path, const std::string& name, const std::string& sync, StreamOut& out,
                    BlockSink* blocks, std::uint64_t blockDigitsMax) {
    // Written before the framer starts, so that positions from tell() include it: with 8 digits
    // here, the first length field stands at character 16.
    out.write(sync.data(), sync.size());
    Framer framer(name, out, blocks, blockDigitsMax);
    readMemoryFile(path, [&](const char* p, std::size_t n) { framer.text(p, n); });
    framer.finish();
}

namespace {

// A stream that is only counted.
class NoStream : public StreamOut {
public:
    void write(const char*, std::size_t n) override { size_ += n; }
    std::uint64_t tell() const override { return size_; }
    // Overwriting replaces characters already counted, so the size stays.
    void overwrite(std::uint64_t, const char*, std::size_t) override {}

private:
    std::uint64_t size_ = 0;
};

}  // namespace

std::uint64_t checkMemoryFile(const std::string& path, const std::string& name, const std::string& sync) {
    NoStream none;
    frameBootImage(path, name, sync, none);
    return none.tell();
}

}  // namespace appended
