#include "appended.h"

#include <algorithm>
#include <cstdio>
#include <functional>

#include "bit_order.h"
#include "failure.h"
#include "files.h"
#include "hex.h"
#include "textfile.h"

namespace {

using CharSink = std::function<void(const char*, std::size_t)>;

// The text of path without its comment lines, as the tools copy it: a line
// is judged by its first piece and kept or dropped whole.
void uncommented(const std::string& path, bool (*isComment)(const char*, std::size_t), const CharSink& sink) {
    if (!canOpenForReading(path)) fail(systemError("cannot open", path));
    TextIn in(path);
    char piece[kPieceMax + 1];
    while (std::size_t n = in.piece(piece, kPieceMax)) {
        bool keep = !isComment(piece, n);
        if (keep) sink(piece, n);
        if (piece[n - 1] != '\n')
            in.restOfLine([&](const char* p, std::size_t k) {
                if (keep) sink(p, k);
            });
    }
}

bool isMemComment(const char* s, std::size_t n) { return s[0] == '/' || (n > 1 && s[1] == '/'); }
bool isUserComment(const char* s, std::size_t) { return s[0] == '#'; }

// A hex text stream as the bytes it gives once every pair H L is
// bit-reversed; a last digit without a partner is dropped, as the swap does.
void swappedBytes(const std::string& digits, std::vector<std::uint8_t>& out) {
    for (std::size_t i = 0; i + 1 < digits.size(); i += 2)
        out.push_back(reverseBits(static_cast<std::uint8_t>(hexValueOf(static_cast<unsigned char>(digits[i])) * 16 +
                                                            hexValueOf(static_cast<unsigned char>(digits[i + 1])))));
}

}  // namespace

AppendedBytes bootImageFor(const std::string& memFile, const std::string& sync) {
    // The stream as hex digits first, the way the memory file is framed:
    // "@" and eight characters open a block; every other hex digit is data.
    std::string text = sync;
    AppendedBytes a;
    a.fields.push_back({0, StreamField::Sync, 0});
    if (text.size() > 0) a.fields.push_back({text.size() / 2, StreamField::Loose, 0});
    std::size_t addressLeft = 0;  // address characters still to come
    std::size_t lengthAt = 0;     // where the open block's length field stands
    std::uint64_t digits = 0;     // data digits of the open block
    bool open = false;
    auto closeBlock = [&] {
        char field[16];
        std::snprintf(field, sizeof field, "%08llX", static_cast<unsigned long long>((digits / 2) & 0xFFFFFFFFu));
        text.replace(lengthAt, 8, field, 8);
    };
    uncommented(memFile, isMemComment, [&](const char* p, std::size_t n) {
        for (std::size_t i = 0; i < n; ++i) {
            char c = p[i];
            if (addressLeft > 0) {
                if (!isHexDigit(static_cast<unsigned char>(c)))
                    fail(memFile + ": the address of block " + std::to_string(a.blocks) +
                         " is not eight hex digits");
                text += c;
                if (--addressLeft == 0) {
                    lengthAt = text.size();
                    a.fields.push_back({lengthAt / 2, StreamField::Length, a.blocks});
                    text += "        ";
                    a.fields.push_back({text.size() / 2, StreamField::Data, a.blocks});
                }
            } else if (c == '@') {
                if (open) closeBlock();
                ++a.blocks;
                open = true;
                digits = 0;
                addressLeft = 8;
                a.fields.push_back({text.size() / 2, StreamField::Address, a.blocks});
            } else if (isHexDigit(static_cast<unsigned char>(c))) {
                text += c;
                if (open) ++digits;
            }
        }
    });
    if (addressLeft > 0) fail(memFile + ": the memory file ends inside the address of block " + std::to_string(a.blocks));
    if (open) closeBlock();
    a.fields.push_back({text.size() / 2, StreamField::Terminator, 0});
    text += "0000000000000000";
    swappedBytes(text, a.bytes);
    // The last record is filled up with 00; a stream that fills it exactly
    // gets a further record of 00.
    a.fields.push_back({a.bytes.size(), StreamField::Padding, 0});
    a.bytes.resize(a.bytes.size() + (16 - a.bytes.size() % 16), 0);
    // Fields that came out empty (no loose digits) give way to the next.
    std::vector<StreamField> kept;
    for (std::size_t i = 0; i < a.fields.size(); ++i)
        if (i + 1 == a.fields.size() || a.fields[i + 1].offset > a.fields[i].offset) kept.push_back(a.fields[i]);
    a.fields = kept;
    return a;
}

AppendedBytes userDataFor(const std::string& userData, bool noswap) {
    std::string digits;
    uncommented(userData, isUserComment, [&](const char* p, std::size_t n) {
        for (std::size_t i = 0; i < n; ++i)
            if (isHexDigit(static_cast<unsigned char>(p[i]))) digits += p[i];
    });
    if (digits.size() % 2 != 0)
        fail(userData + ": the user data hold an odd number of hex digits (" + std::to_string(digits.size()) + ")");
    AppendedBytes a;
    if (noswap) {
        for (std::size_t i = 0; i < digits.size(); i += 2)
            a.bytes.push_back(static_cast<std::uint8_t>(hexValueOf(static_cast<unsigned char>(digits[i])) * 16 +
                                                        hexValueOf(static_cast<unsigned char>(digits[i + 1]))));
    } else {
        swappedBytes(digits, a.bytes);
    }
    return a;
}

std::string fieldAt(const AppendedBytes& a, std::uint64_t offset, std::uint64_t& within) {
    within = offset;
    if (a.fields.empty()) return "the user data";
    auto it = std::upper_bound(a.fields.begin(), a.fields.end(), offset,
                               [](std::uint64_t v, const StreamField& f) { return v < f.offset; });
    const StreamField& f = *(it - 1);
    within = offset - f.offset;
    std::string b = std::to_string(f.block);
    switch (f.kind) {
        case StreamField::Sync: return "the sync word";
        case StreamField::Loose: return "the digits before the first block";
        case StreamField::Address: return "the header of block " + b + " (its load address)";
        case StreamField::Length: return "the header of block " + b + " (its length)";
        case StreamField::Data: return "block " + b;
        case StreamField::Terminator: return "the terminator";
        case StreamField::Padding: return "the padding of the last record";
    }
    return "";
}
