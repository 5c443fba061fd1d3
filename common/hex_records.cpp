#include "hex_records.h"

#include <cstring>

#include "failure.h"
#include "hex.h"

namespace hexrec {

namespace {

constexpr std::size_t kBlock = 4 << 20;  // bytes read at once
constexpr char kCtrlZ = 26;

}  // namespace

namespace {

constexpr std::uint64_t kOnes = 0x0101010101010101u;
constexpr std::uint64_t kHighs = 0x8080808080808080u;

// Eight characters as four bytes, eight at a time: false unless all eight
// are hex digits. The high bit of each lane tells digit, letter, or neither.
inline bool wordBytes(const char* p, std::uint32_t& out, std::uint64_t& lanes) {
    std::uint64_t x;
    std::memcpy(&x, p, 8);
    if (x & kHighs) return false;
    std::uint64_t digit = (x + kOnes * (0x80 - '0')) & ~(x + kOnes * (0x80 - '9' - 1)) & kHighs;
    std::uint64_t y = x | kOnes * 0x20;
    std::uint64_t letter = (y + kOnes * (0x80 - 'a')) & ~(y + kOnes * (0x80 - 'f' - 1)) & kHighs;
    if ((digit | letter) != kHighs) return false;
    std::uint64_t v = (x & kOnes * 0x0F) + (letter >> 7) * 9;
    // Lanes of 16 bits: high digit << 4 | low digit.
    std::uint64_t t = ((v & 0x00FF00FF00FF00FFu) << 4) | ((v >> 8) & 0x00FF00FF00FF00FFu);
    lanes += t;
    t = (t | (t >> 8)) & 0x0000FFFF0000FFFFu;
    t = (t | (t >> 16)) & 0xFFFFFFFFu;
    out = static_cast<std::uint32_t>(t);
    return true;
}

}  // namespace

void parseRecord(const char* text, std::size_t n, Record& r, unsigned char* bytes) {
    r.length = n;
    r.data = bytes + 4;
    if (n == 0) {
        r.form = Form::Empty;
        return;
    }
    if (text[0] != ':') {
        r.form = Form::NoColon;
        return;
    }
    if (n > kLongestRecord) {
        r.form = Form::TooLong;
        return;
    }
    // Every character after the ":" must be a hex digit; the pairs give
    // bytes. Whole words of eight characters first, the rest one by one.
    const std::size_t digits = n - 1;
    std::size_t i = 0;
    std::uint64_t lanes = 0;
    unsigned sum = 0;
    bool bad = false;
    for (; i + 8 <= digits; i += 8) {
        std::uint32_t four;
        if (!wordBytes(text + 1 + i, four, lanes)) {
            bad = true;
            break;
        }
        std::memcpy(bytes + i / 2, &four, 4);
    }
    if (!bad) {
        for (; i + 2 <= digits; i += 2) {
            unsigned hi = kHexValue[static_cast<unsigned char>(text[1 + i])];
            unsigned lo = kHexValue[static_cast<unsigned char>(text[2 + i])];
            if ((hi | lo) > 15) {
                bad = true;
                break;
            }
            unsigned b = (hi << 4) | lo;
            bytes[i / 2] = static_cast<unsigned char>(b);
            sum += b;
        }
        if (digits % 2 && !isHexDigit(static_cast<unsigned char>(text[n - 1]))) bad = true;
    }
    if (bad) {
        for (std::size_t k = 1; k < n; ++k)
            if (!isHexDigit(static_cast<unsigned char>(text[k]))) {
                r.column = k + 1;
                break;
            }
        r.form = Form::NotHex;
        return;
    }
    sum += static_cast<unsigned>((lanes & 0xFFFF) + ((lanes >> 16) & 0xFFFF) + ((lanes >> 32) & 0xFFFF) + (lanes >> 48));
    if (n < 11) {
        r.form = Form::TooShort;
        return;
    }
    const std::size_t pairs = digits / 2;
    r.count = bytes[0];
    r.offset = (unsigned{bytes[1]} << 8) | bytes[2];
    r.type = bytes[3];
    if (n != 11 + 2 * std::size_t{r.count}) {
        r.form = Form::LengthMismatch;
        return;
    }
    r.checksum = bytes[pairs - 1];
    r.expected = (256u - ((sum - r.checksum) & 0xFFu)) & 0xFFu;
    r.form = (sum & 0xFFu) == 0 ? Form::Ok : Form::BadChecksum;
}

Reader::Reader(const std::string& path) : name_(path), buf_(newFileBuffer(kBlock + kLongestRecord + 8)) {
    file_ = std::fopen(path.c_str(), "rb");
    if (!file_) fail(systemError("cannot open", path));
}

Reader::~Reader() {
    if (file_) std::fclose(file_);
}

bool Reader::fill() {
    if (atEnd_) return false;
    std::memmove(buf_.get(), buf_.get() + pos_, len_ - pos_);
    len_ -= pos_;
    pos_ = 0;
    std::size_t want = kBlock + kLongestRecord - len_;
    std::size_t got = std::fread(buf_.get() + len_, 1, want, file_);
    if (got < want) {
        if (std::ferror(file_)) fail(systemError("cannot read", name_));
        atEnd_ = true;
    }
    len_ += got;
    return got > 0;
}

bool Reader::next(Record& r) {
    if (pos_ == len_ && !fill()) return false;
    if (buf_[pos_] == kCtrlZ) {
        pos_ = len_;
        atEnd_ = true;
        return false;
    }
    r.line = ++line_;
    // Lines tend to have the length of the line before: a sound record
    // there holds no LF, so the guess is right when the record is.
    const char* at = buf_.get() + pos_;
    if (guess_ > 0 && len_ - pos_ > guess_ && at[guess_] == '\n') {
        bool cr = at[guess_ - 1] == '\r';
        parseRecord(at, cr ? guess_ - 1 : guess_, r, bytes_);
        if (r.form == Form::Ok) {
            r.lineEnd = cr ? LineEnd::CrLf : LineEnd::Lf;
            pos_ += guess_ + 1;
            return true;
        }
    }
    // The line end within reach: the buffer holds at least the longest
    // record behind pos_ unless the file ends sooner.
    const char* start = buf_.get() + pos_;
    const void* nl = std::memchr(start, '\n', len_ - pos_);
    if (!nl && len_ - pos_ <= kLongestRecord + 1 && fill()) {
        start = buf_.get() + pos_;
        nl = std::memchr(start, '\n', len_ - pos_);
    }
    if (nl) {
        std::size_t i = static_cast<std::size_t>(static_cast<const char*>(nl) - start);
        bool cr = i > 0 && start[i - 1] == '\r';
        r.lineEnd = cr ? LineEnd::CrLf : LineEnd::Lf;
        pos_ += i + 1;
        guess_ = i;
        parseRecord(start, cr ? i - 1 : i, r, bytes_);
        return true;
    }
    if (len_ - pos_ <= kLongestRecord + 1) {  // the last line, without a line end
        std::size_t n = len_ - pos_;
        pos_ = len_;
        r.lineEnd = LineEnd::None;
        parseRecord(start, n, r, bytes_);
        return true;
    }
    // A line longer than any record: skipped to its line end.
    std::size_t n = 0;
    r.lineEnd = LineEnd::None;
    for (;;) {
        const char* p = buf_.get() + pos_;
        const void* e = std::memchr(p, '\n', len_ - pos_);
        if (e) {
            std::size_t i = static_cast<std::size_t>(static_cast<const char*>(e) - p);
            n += i;
            r.lineEnd = i > 0 && p[i - 1] == '\r' ? LineEnd::CrLf : LineEnd::Lf;
            if (r.lineEnd == LineEnd::CrLf) --n;
            pos_ += i + 1;
            break;
        }
        n += len_ - pos_;
        pos_ = len_;
        if (!fill()) break;
    }
    r.form = Form::TooLong;
    r.length = n;
    return true;
}

}  // namespace hexrec
