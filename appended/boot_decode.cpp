// Decoding a boot image stream from the bytes that stand in the PROM
// (the layout: appended/boot_stream.h).
#include <algorithm>

#include "appended/boot_stream.h"
#include "hex.h"

namespace appended {

namespace {

// The first three bytes are widened before the shift: as an int, a byte of 80 or more shifted by
// 24 would run into the sign bit.
std::uint32_t be32(const std::uint8_t* b) {
    return std::uint32_t{b[0]} << 24 | std::uint32_t{b[1]} << 16 | std::uint32_t{b[2]} << 8 | b[3];
}

}  // namespace

StreamDecoder::StreamDecoder(std::vector<std::uint8_t> promSync, bool keepBlocks)
    : sync_(std::move(promSync)), keepBlocks_(keepBlocks), part_(sync_.empty() ? Part::Header : Part::Sync) {}

StreamDecoder StreamDecoder::afterSync(std::size_t syncBytes, bool keepBlocks) {
    StreamDecoder d({}, keepBlocks);
    d.taken_ = syncBytes;
    return d;
}

std::size_t StreamDecoder::feed(const std::uint8_t* p, std::size_t n) {
    std::size_t i = 0;
    while (i < n && !over_) {
        switch (part_) {
        case Part::Sync:
            if (p[i] != sync_[got_]) {
                // The wrong byte is not taken, so taken() is its offset.
                over_ = true;
                stop_ = Stop::NotSync;
                return i;
            }
            ++i;
            ++taken_;
            if (++got_ == sync_.size()) {
                got_ = 0;
                part_ = Part::Header;
            }
            break;
        case Part::Header:
            head_[got_++] = reverseBits(p[i++]);
            ++taken_;
            if (got_ == kHeaderBytes) headerRead();
            break;
        case Part::Data: {
            // The smaller of the two is at most n - i, so it fits a size_t even where left_ does
            // not.
            const std::uint64_t k = std::min<std::uint64_t>(left_, n - i);
            i += static_cast<std::size_t>(k);
            taken_ += k;
            left_ -= k;
            if (left_ == 0) part_ = Part::Header;
            break;
        }
        case Part::Padding:
            if (p[i] != 0) {
                // A byte other than 00 belongs to what follows the stream. stop_ stays None,
                // because the terminator has been read.
                over_ = true;
                return i;
            }
            ++i;
            // With the terminator at offset 20 the stream ends at 28 and fillEnd() is 32; at
            // offset 24 it ends at 32 and fillEnd() is 48.
            if (++taken_ == fillEnd()) over_ = true;
            break;
        }
    }
    return i;
}

void StreamDecoder::headerRead() {
    got_ = 0;
    const std::uint64_t header = taken_ - kHeaderBytes;
    const std::uint32_t address = be32(head_), length = be32(head_ + kFieldBytes);
    if (address == 0 && length == 0) {  // the terminator; an empty block at load address 0 reads as one too
        terminator_ = header;
        part_ = Part::Padding;
        return;
    }
    ++blockCount_;
    if (keepBlocks_) blocks_.push_back(DecodedBlock{address, length, header});
    left_ = length;
    part_ = length > 0 ? Part::Data : Part::Header;
}

void StreamDecoder::end() {
    if (over_) return;
    over_ = true;
    if (!complete()) stop_ = Stop::Ended;
}

StreamDecoder decodeStream(const std::uint8_t* p, std::size_t n, std::vector<std::uint8_t> promSync) {
    StreamDecoder d(std::move(promSync));
    d.feed(p, n);
    d.end();
    return d;
}

}  // namespace appended
