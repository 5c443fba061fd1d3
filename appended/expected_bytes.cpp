/*
 * Runs the shared readers and framing into strings in memory, then packs the hex digit pairs into
 * the bytes a PROM holds. For a boot image it also derives where each field starts from the
 * positions the framing reports, and decodes the finished bytes to learn what gets loaded. fieldAt
 * relies on that field list, which is empty for user data and otherwise begins at offset 0 and
 * strictly ascends.
 */
#include "appended/expected_bytes.h"

#include <algorithm>

#include "appended/boot_stream.h"
#include "appended/sync_word.h"
#include "appended/user_data_file.h"
#include "hex.h"

namespace appended {

namespace {

// The stream as hex text in memory, and its blocks as they close.
class TextStream : public StreamOut, public BlockSink {
public:
    void write(const char* p, std::size_t n) override { text.append(p, n); }
    std::uint64_t tell() const override { return text.size(); }
    void overwrite(std::uint64_t at, const char* p, std::size_t n) override {
        text.replace(static_cast<std::size_t>(at), n, p, n);
    }
    void block(const FramedBlock& b) override { blocks.push_back(b); }

    std::string text;
    std::vector<FramedBlock> blocks;
};

std::uint8_t byteAt(const std::string& digits, std::size_t i) { return pairValue(digits[i], digits[i + 1]); }

}  // namespace

AppendedBytes bootImageFor(const std::string& memFile, const std::string& name, const std::string& sync) {
    TextStream s;
    frameBootImage(memFile, name, sync, s, &s);
    AppendedBytes a;
    // Two digits make one byte, "01" becoming 80 once its bits are reversed; a lone last digit is
    // passed over.
    for (std::size_t i = 0; i + 1 < s.text.size(); i += 2) a.bytes.push_back(reverseBits(byteAt(s.text, i)));
    a.blocks = s.blocks.size();
    a.fields.push_back({0, StreamField::Sync, 0});
    for (const FramedBlock& b : s.blocks) {
        // Positions in the hex text count two characters to a byte: a lengthAt of 16 is byte 8.
        const std::uint64_t length = b.lengthAt / 2;
        a.fields.push_back({length - kFieldBytes, StreamField::Address, b.number});
        a.fields.push_back({length, StreamField::Length, b.number});
        a.fields.push_back({length + kFieldBytes, StreamField::Data, b.number});
    }
    // This offset and the next need the size before the resize below, which moves the end past the
    // padding.
    a.fields.push_back({a.bytes.size() - kTerminatorBytes, StreamField::Terminator, 0});
    a.fields.push_back({a.bytes.size(), StreamField::Padding, 0});
    a.bytes.resize(encodedBytes(a.bytes.size()), 0);
    // What a boot loader reads of it, as the codec decodes it.
    const StreamDecoder read = decodeStream(a.bytes.data(), a.bytes.size(), syncInProm(sync));
    for (const DecodedBlock& b : read.blocks()) a.loaded.push_back({b.address, b.length});
    // Fields that came out empty (a block without data) give way to the next.
    std::vector<StreamField> kept;
    // The last field stays even when empty: with a full last record, Padding starts at the size of
    // the bytes and no byte falls to it.
    for (std::size_t i = 0; i < a.fields.size(); ++i)
        if (i + 1 == a.fields.size() || a.fields[i + 1].offset > a.fields[i].offset) kept.push_back(a.fields[i]);
    a.fields = kept;
    return a;
}

AppendedBytes userDataFor(const std::string& userData, const std::string& name, bool noswap) {
    std::string digits;
    readUserData(userData, name, TextSink(), [&](const char* p, std::size_t n) { digits.append(p, n); });
    AppendedBytes a;
    for (std::size_t i = 0; i + 1 < digits.size(); i += 2) {
        std::uint8_t b = byteAt(digits, i);
        a.bytes.push_back(noswap ? b : reverseBits(b));
    }
    return a;
}

std::string fieldAt(const AppendedBytes& a, std::uint64_t offset, std::uint64_t& within) {
    within = offset;
    if (a.fields.empty()) return "the user data";
    // Finds the first field that starts after offset, so the one before it holds offset. With
    // fields at 0, 4 and 8, offset 6 gives the field at 4 and 2 within it. The field at 0 keeps it
    // - 1 valid.
    auto it = std::upper_bound(a.fields.begin(), a.fields.end(), offset,
                               [](std::uint64_t v, const StreamField& f) { return v < f.offset; });
    const StreamField& f = *(it - 1);
    within = offset - f.offset;
    std::string b = std::to_string(f.block);
    switch (f.kind) {
    case StreamField::Sync:
        return "the sync word";
    case StreamField::Address:
        return "the header of block " + b + " (its load address)";
    case StreamField::Length:
        return "the header of block " + b + " (its length)";
    case StreamField::Data:
        return "block " + b;
    case StreamField::Terminator:
        return "the terminator";
    case StreamField::Padding:
        return "the padding of the last record";
    }
    return "";
}

}  // namespace appended
