#include "mcsinfo/read/boot_scan.h"

#include <algorithm>
#include <cstring>

#include "appended/boot_stream.h"
#include "hex.h"
#include "mcsinfo/address_text.h"

namespace mcsinfo {

// One boot image stream being decoded by the codec's decoder, from the
// sync word found at images[index].syncAddress on. A follower decodes, on
// trial, what stands behind a terminator: if that is further blocks up to a
// terminator, the image was ended early by an empty block at load address 0.
// Behind the padding, `extra` counts a record of bytes 0 that an empty last
// block at load address 0 adds (see emptyLast).
struct BootScan::Decoder {
    explicit Decoder(appended::StreamDecoder d) : dec(std::move(d)) {}
    appended::StreamDecoder dec;
    std::size_t index = 0;    // into images
    bool follower = false;    // decodes behind the terminator of images[index]
    std::uint64_t next = 0;   // the address of the next byte it takes
    std::uint64_t extra = 0;  // bytes 0 still to come of the record an empty last block adds
    bool done = false;
};

BootScan::BootScan(std::vector<std::uint8_t> pattern, std::size_t maxListed)
    : pattern_(std::move(pattern)), maxListed_(maxListed) {}

BootScan::~BootScan() = default;

void BootScan::found(std::uint64_t address) {
    if (instances.size() >= maxListed_) {
        ++notListed;
        return;
    }
    instances.push_back(address);
    images.push_back(BootImage{});
    images.back().syncAddress = address;
    auto d = std::make_unique<Decoder>(appended::StreamDecoder::afterSync(pattern_.size()));
    d->index = images.size() - 1;
    d->next = address + pattern_.size();
    active_.push_back(std::move(d));
}

void BootScan::feed(std::uint64_t address, const std::uint8_t* p, std::size_t n) {
    if (n == 0) return;
    if (started_ && address != next_) {
        endDecoders(true);
        carry_.clear();
    }
    started_ = true;
    const std::size_t L = pattern_.size();
    // Instances that begin in the carried bytes and end in this run.
    if (!carry_.empty()) {
        std::vector<std::uint8_t> joint(carry_);
        joint.insert(joint.end(), p, p + std::min(n, L - 1));
        for (std::size_t k = 0; k < carry_.size() && k + L <= joint.size(); ++k)
            if (std::memcmp(joint.data() + k, pattern_.data(), L) == 0) found(address - carry_.size() + k);
    }
    // Instances within the run.
    const std::uint8_t first = pattern_[0];
    const std::uint8_t* q = p;
    const std::uint8_t* end = p + n;
    while (static_cast<std::size_t>(end - q) >= L) {
        const void* hit = std::memchr(q, first, static_cast<std::size_t>(end - q) - L + 1);
        if (!hit) break;
        q = static_cast<const std::uint8_t*>(hit);
        if (std::memcmp(q, pattern_.data(), L) == 0) found(address + static_cast<std::uint64_t>(q - p));
        ++q;
    }
    feedDecoders(address, p, n);
    // The bytes an instance may begin in and end in the next run.
    std::size_t keep = L - 1;
    if (n >= keep) {
        carry_.assign(p + n - keep, p + n);
    } else {
        carry_.insert(carry_.end(), p, p + n);
        if (carry_.size() > keep) carry_.erase(carry_.begin(), carry_.end() - static_cast<std::ptrdiff_t>(keep));
    }
    next_ = address + n;
}

void BootScan::feedDecoders(std::uint64_t address, const std::uint8_t* p, std::size_t n) {
    const std::uint64_t runEnd = address + n;
    for (std::size_t k = 0; k < active_.size(); ++k) {  // terminators add followers behind k
        Decoder& d = *active_[k];                       // held by pointer: stays where it is when followers are added
        if (d.done || d.next >= runEnd) continue;
        if (d.extra) {
            extraRecord(d, p + (d.next - address), runEnd - d.next);
            continue;
        }
        const bool wasComplete = d.dec.complete();
        d.next += d.dec.feed(p + (d.next - address), static_cast<std::size_t>(runEnd - d.next));
        if (d.follower) {
            if (d.dec.complete()) followerDone(d);
            else if (d.dec.over())
                d.done = true;
            continue;
        }
        if (!wasComplete && d.dec.complete()) terminator(d);
        if (d.dec.complete()) padded(d, address, p, runEnd);
    }
    active_.erase(std::remove_if(active_.begin(), active_.end(),
                                 [](const std::unique_ptr<Decoder>& d) { return d->done; }),
                  active_.end());
}

// mcsboot fills the last record of a stream with 1 to 16 bytes 0. A stream
// whose last block is empty at load address 0 holds 8 more bytes 0 in front
// of them (its header, which a boot loader reads as the terminator): the
// same bytes as without it where the stream filled less than half its last
// record, one more record of 0 where it filled half or more. That record
// counts as the stream's when it stands there whole.
void BootScan::padded(Decoder& d, std::uint64_t address, const std::uint8_t* p, std::uint64_t runEnd) {
    BootImage& img = images[d.index];
    img.paddingEnd = img.syncAddress + d.dec.paddingEnd();
    if (!d.dec.over()) return;
    const bool filled = d.dec.paddingEnd() == d.dec.fillEnd();
    if (!filled || d.dec.fillEnd() - (d.dec.terminator() + appended::kTerminatorBytes) > 8) {
        d.done = true;
        return;
    }
    d.extra = appended::kRecordBytes;
    if (d.next < runEnd) extraRecord(d, p + (d.next - address), runEnd - d.next);
}

void BootScan::extraRecord(Decoder& d, const std::uint8_t* p, std::uint64_t n) {
    for (std::uint64_t i = 0; i < n && d.extra; ++i, ++d.next, --d.extra)
        if (p[i] != 0) {
            d.done = true;
            return;
        }
    if (d.extra) return;
    BootImage& img = images[d.index];
    img.paddingEnd = d.next;
    img.emptyLast = true;
    d.done = true;
}

void BootScan::terminator(Decoder& d) {
    BootImage& img = images[d.index];
    img.complete = true;
    img.terminator = img.syncAddress + d.dec.terminator();
    img.end = img.terminator + appended::kTerminatorBytes;
    img.paddingEnd = img.end;
    takeBlocks(d, img);
    if (img.blocks.empty())
        img.note =
            "the terminator stands right behind the sync word: no block, or an empty block at load "
            "address 0, which reads as the terminator";
    // What stands behind the terminator, decoded on trial.
    auto f = std::make_unique<Decoder>(appended::StreamDecoder({}, false));
    f->index = d.index;
    f->follower = true;
    f->next = img.end;
    active_.push_back(std::move(f));
}

void BootScan::followerDone(Decoder& f) {
    f.done = true;
    if (f.dec.blockCount() == 0) return;
    BootImage& parent = images[f.index];
    const std::uint64_t blocks = f.dec.blockCount();
    parent.note = "an empty block at load address 0 reads as the terminator at " + hex8(parent.terminator) +
                  ", and a boot loader stops there too; behind it " + std::to_string(blocks) +
                  (blocks == 1 ? " more block follows" : " more blocks follow") + ", up to a terminator at " +
                  hex8(parent.end + f.dec.terminator());
}

void BootScan::takeBlocks(const Decoder& d, BootImage& img) {
    for (const appended::DecodedBlock& b : d.dec.blocks())
        img.blocks.push_back(Block{b.address, b.length, img.syncAddress + b.header + appended::kHeaderBytes});
}

void BootScan::endDecoders(bool gap) {
    for (auto& dp : active_) {
        Decoder& d = *dp;
        if (d.follower || d.done || d.dec.complete()) continue;
        d.dec.end();
        BootImage& img = images[d.index];
        takeBlocks(d, img);
        img.end = d.next;
        std::string where = d.dec.part() == appended::StreamDecoder::Part::Data
                                ? "inside block " + std::to_string(img.blocks.size()) + " (" +
                                      std::to_string(d.dec.missing()) + " of its bytes missing)"
                                : "inside the header of block " + std::to_string(img.blocks.size() + 1);
        img.note = (gap ? "the data break off, a gap at " + hex8(d.next)
                        : "the data end, last byte at " + hex8(d.next - 1)) +
                   ", " + where + ": no terminator";
    }
    active_.clear();
}

void BootScan::finish() { endDecoders(false); }

namespace {

// The part of the complete image b that address a stands in.
std::string partAt(const BootImage& b, std::uint64_t a) {
    for (std::size_t k = 0; k < b.blocks.size(); ++k) {
        const Block& x = b.blocks[k];
        const std::string n = std::to_string(k + 1);
        if (a >= x.start - 8 && a < x.start) return "the header of block " + n;
        if (a >= x.start && a < x.start + x.length) return "the data of block " + n;
    }
    if (a < b.terminator) return "the sync word";
    if (a < b.end) return "the terminator";
    return "the padding behind the terminator";
}

}  // namespace

void placeBootImages(std::vector<BootImage>& images, std::uint64_t from) {
    bool met = false;
    const BootImage* outer = nullptr;  // the last image that others may stand in
    for (BootImage& b : images) {
        if (b.syncAddress < from) {
            b.role = BootRole::Before;
            continue;
        }
        if (outer && b.syncAddress < outer->paddingEnd) {
            b.role = BootRole::Inside;
            b.container = outer->syncAddress;
            b.where = partAt(*outer, b.syncAddress);
            continue;
        }
        b.role = !met ? BootRole::Boots : b.complete ? BootRole::Later : BootRole::Stray;
        met = true;
        // A loader that meets an instance that does not decode reads no
        // image there: what follows its sync word stands on its own.
        outer = b.complete ? &b : nullptr;
    }
}

}  // namespace mcsinfo
