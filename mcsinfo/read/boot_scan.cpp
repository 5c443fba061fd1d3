#include "mcsinfo/read/boot_scan.h"

#include <algorithm>
#include <cstring>

#include "hex.h"
#include "mcsinfo/address_text.h"

namespace mcsinfo {

// One boot image stream being decoded: block headers (load address, then
// length, four bytes each, most significant first, every byte bit-reversed)
// and the blocks' data, up to the terminator (eight bytes 0, which is also
// what an empty block at load address 0 is). Behind the terminator it counts
// the bytes 0 that fill the stream's last record of 16 bytes. A follower decodes, on trial, what
// stands behind a terminator: if that is further blocks up to a terminator,
// the image was ended early by an empty block at load address 0.
struct BootScan::Decoder {
    enum State { Header, Data, Padding, Done };
    std::size_t index = 0;   // into images
    bool follower = false;   // decodes behind the terminator of images[index]
    std::uint64_t next = 0;  // the address of the next byte it takes
    State state = Header;
    std::uint8_t head[8] = {};
    int got = 0;
    std::uint64_t left = 0;      // data bytes of the current block still to come
    std::uint64_t padLimit = 0;  // where the filled-up last record of the stream ends
    bool longer = false;         // the bytes 0 run on to where an empty last block at 0 would take them
    std::uint64_t blocks = 0;    // a follower's non-empty blocks
    BootImage* image = nullptr;  // the image filled (a follower has its own)
    BootImage own;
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
    auto d = std::make_unique<Decoder>();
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

namespace {

std::uint64_t be32(const std::uint8_t* b) {
    return (std::uint64_t{b[0]} << 24) | (std::uint64_t{b[1]} << 16) | (std::uint64_t{b[2]} << 8) | b[3];
}

}  // namespace

void BootScan::feedDecoders(std::uint64_t address, const std::uint8_t* p, std::size_t n) {
    const std::uint64_t runEnd = address + n;
    for (std::size_t k = 0; k < active_.size(); ++k) {  // terminators add followers behind k
        Decoder& d = *active_[k];                       // held by pointer: stays where it is when followers are added
        while (d.state != Decoder::Done && d.next < runEnd) {
            if (d.state == Decoder::Data) {
                std::uint64_t take = std::min<std::uint64_t>(d.left, runEnd - d.next);
                d.next += take;
                d.left -= take;
                if (d.left == 0) d.state = Decoder::Header;
            } else if (d.state == Decoder::Padding) {
                padding(d, p[d.next - address]);
            } else {
                d.head[d.got++] = reverseBits(p[d.next - address]);
                ++d.next;
                if (d.got == 8) header(d);
            }
        }
    }
    active_.erase(std::remove_if(active_.begin(), active_.end(),
                                 [](const std::unique_ptr<Decoder>& d) { return d->state == Decoder::Done; }),
                  active_.end());
}

// mcsboot fills the last record of a stream with 1 to 16 bytes 0. A stream
// whose last block is empty at load address 0 holds 8 more bytes 0 in front
// of them (its header, which a boot loader reads as the terminator): the
// same bytes as without it where the stream filled less than half its last
// record, one more record of 0 where it filled half or more. That record
// counts as the stream's when it stands there whole.
void BootScan::padding(Decoder& d, std::uint8_t byte) {
    BootImage& img = images[d.index];
    if (byte == 0 && d.next == d.padLimit && !d.longer && d.padLimit - img.end <= 8) {
        d.longer = true;
        d.padLimit += 16;
    }
    if (byte != 0 || d.next == d.padLimit) {
        d.state = Decoder::Done;
        return;
    }
    ++d.next;
    if (!d.longer) {
        img.paddingEnd = d.next;
    } else if (d.next == d.padLimit) {
        img.paddingEnd = d.next;
        img.emptyLast = true;
    }
}

void BootScan::header(Decoder& d) {
    d.got = 0;
    const std::uint64_t load = be32(d.head), length = be32(d.head + 4);
    if (load == 0 && length == 0) {
        terminator(d);
        return;
    }
    if (d.follower) {
        if (length > 0) ++d.blocks;
    } else {
        images[d.index].blocks.push_back(Block{load, length, d.next});
    }
    d.left = length;
    d.state = length > 0 ? Decoder::Data : Decoder::Header;
}

void BootScan::terminator(Decoder& d) {
    BootImage& img = d.follower ? d.own : images[d.index];
    img.complete = true;
    img.terminator = d.next - 8;
    img.end = d.next;
    img.paddingEnd = d.next;
    if (d.follower) {
        d.state = Decoder::Done;
        if (d.blocks == 0) return;
        BootImage& parent = images[d.index];
        parent.note = "an empty block at load address 0 reads as the terminator at " + hex8(parent.terminator) +
                      ", and a boot loader stops there too; behind it " + std::to_string(d.blocks) +
                      (d.blocks == 1 ? " more block follows" : " more blocks follow") + ", up to a terminator at " +
                      hex8(img.terminator);
        return;
    }
    d.state = Decoder::Padding;
    // mcsboot fills the stream's last record: up to 16 bytes.
    d.padLimit = d.next + (16 - (d.next - img.syncAddress) % 16);
    if (img.blocks.empty())
        img.note =
            "the terminator stands right behind the sync word: no block, or an empty block at load "
            "address 0, which reads as the terminator";
    // What stands behind the terminator, decoded on trial.
    auto f = std::make_unique<Decoder>();
    f->index = d.index;
    f->follower = true;
    f->next = d.next;
    f->own.syncAddress = img.syncAddress;
    active_.push_back(std::move(f));
}

void BootScan::endDecoders(bool gap) {
    for (auto& dp : active_) {
        Decoder& d = *dp;
        if (d.follower || d.state == Decoder::Padding || d.state == Decoder::Done) continue;
        BootImage& img = images[d.index];
        img.end = d.next;
        std::string where = d.state == Decoder::Data
                                ? "inside block " + std::to_string(img.blocks.size()) + " (" + std::to_string(d.left) +
                                      " of its bytes missing)"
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
