#include "hex_records.h"

#include <cstring>

#include "failure.h"
#include "hex.h"

namespace hexrec {

namespace {

constexpr std::size_t kBlock = 4 << 20;  // bytes read at once
constexpr char kCtrlZ = 26;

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
    // Every character after the ":" must be a hex digit; the pairs give bytes.
    std::size_t pairs = (n - 1) / 2;
    unsigned sum = 0;
    unsigned bad = 0;
    for (std::size_t i = 0; i < pairs; ++i) {
        unsigned hi = kHexValue[static_cast<unsigned char>(text[1 + 2 * i])];
        unsigned lo = kHexValue[static_cast<unsigned char>(text[2 + 2 * i])];
        bad |= hi | lo;
        unsigned b = (hi << 4) | lo;
        bytes[i] = static_cast<unsigned char>(b);
        sum += b;
    }
    if ((n - 1) % 2) bad |= kHexValue[static_cast<unsigned char>(text[n - 1])];
    if (bad > 15) {
        for (std::size_t i = 1; i < n; ++i)
            if (!isHexDigit(static_cast<unsigned char>(text[i]))) {
                r.column = i + 1;
                break;
            }
        r.form = Form::NotHex;
        return;
    }
    if (n < 11) {
        r.form = Form::TooShort;
        return;
    }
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
