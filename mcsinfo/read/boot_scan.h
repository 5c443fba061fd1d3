// The search for the bit-reversed sync word in the data, and the decoding of
// the boot image stream behind each instance. Fed the data in address order,
// in runs; a run that does not continue the one before starts after a gap.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "mcsinfo/read/report.h"

namespace mcsinfo {

// Sets the role of every image as a boot loader that searches from `from`
// meets it: the first at or after it is the one it reads; instances within
// a complete image that it meets are part of that image; the rest behind
// are later boot images or strays. images in address order.
void placeBootImages(std::vector<BootImage>& images, std::uint64_t from);

class BootScan {
public:
    // At most maxListed instances are listed and decoded; the rest are counted.
    BootScan(std::vector<std::uint8_t> pattern, std::size_t maxListed);
    ~BootScan();
    void feed(std::uint64_t address, const std::uint8_t* p, std::size_t n);
    void finish();  // the end of the data

    std::vector<std::uint64_t> instances;
    std::vector<BootImage> images;  // one per listed instance
    std::uint64_t notListed = 0;

private:
    struct Decoder;
    void found(std::uint64_t address);
    void feedDecoders(std::uint64_t address, const std::uint8_t* p, std::size_t n);
    // The padding as far as the decoder took it, from the run [address, runEnd) at p.
    void padded(Decoder& d, std::uint64_t address, const std::uint8_t* p, std::uint64_t runEnd);
    void extraRecord(Decoder& d, const std::uint8_t* p, std::uint64_t n);  // bytes behind the padding
    void terminator(Decoder& d);                                           // the decoder read it
    void followerDone(Decoder& f);                                         // a follower read a terminator
    void takeBlocks(const Decoder& d, BootImage& img);
    void endDecoders(bool gap);

    std::vector<std::uint8_t> pattern_;
    std::size_t maxListed_;
    std::uint64_t next_ = 0;  // the address the next run continues at
    bool started_ = false;
    std::vector<std::uint8_t> carry_;  // the last bytes before next_, shorter than the pattern
    std::vector<std::unique_ptr<Decoder>> active_;
};

}  // namespace mcsinfo
