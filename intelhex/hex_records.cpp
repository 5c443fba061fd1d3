#include "intelhex/hex_records.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "failure.h"
#include "hex.h"
#include "intelhex/mcs_record.h"
#include "paths.h"
#include "text_rules.h"

namespace hexrec {

namespace {

constexpr std::size_t kBlock = kReadBlock;
constexpr char kCtrlZ = text::kCtrlZ;

}  // namespace

namespace {

#if defined(__SSE2__)
// The values of sixteen characters, and in valid a lane of ones for each
// that is a hex digit (nibbles() without the bit mask). Unsigned: v - '0'
// is a digit's value, (v | 20) - 57 a letter's, and the smaller of the two
// the value of either.
inline __m128i digitValues(__m128i v, __m128i& valid) {
    const __m128i digit = _mm_sub_epi8(v, _mm_set1_epi8('0'));
    const __m128i letter = _mm_sub_epi8(_mm_or_si128(v, _mm_set1_epi8(0x20)), _mm_set1_epi8('a' - 10));
    const __m128i isDigit = _mm_cmpeq_epi8(_mm_min_epu8(digit, _mm_set1_epi8(9)), digit);
    const __m128i isLetter = _mm_cmpeq_epi8(_mm_max_epu8(_mm_min_epu8(letter, _mm_set1_epi8(15)), _mm_set1_epi8(10)),
                                            letter);
    valid = _mm_or_si128(isDigit, isLetter);
    return _mm_min_epu8(digit, letter);
}

// The values of sixteen characters, and in bad a bit for each that is no
// hex digit. Characters of 80 and above compare as negative: no digit.
inline __m128i nibbles(__m128i v, unsigned& bad) {
    __m128i valid;
    const __m128i values = digitValues(v, valid);
    bad = ~static_cast<unsigned>(_mm_movemask_epi8(valid)) & 0xFFFFu;
    return values;
}

// Pairs of nibbles, high one first, as bytes in the low half of each lane.
inline __m128i pairs(__m128i v) {
    const __m128i low = _mm_set1_epi16(0x00FF);
    return _mm_or_si128(_mm_slli_epi16(_mm_and_si128(v, low), 4), _mm_srli_epi16(v, 8));
}

// The bytes of the 2 * pairs digits at d (32 characters may be read), 16 at
// a time; their sum in sum. False when one of the digits is no hex digit.
bool decodeDigits(const char* d, std::size_t pairCount, unsigned char* out, unsigned& sum) {
    const __m128i index = _mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    __m128i sums = _mm_setzero_si128();
    for (std::size_t i = 0; i < pairCount; i += 16) {
        std::size_t k = pairCount - i < 16 ? pairCount - i : 16;  // bytes of this step
        unsigned badA = 0, badB = 0;
        __m128i a = nibbles(_mm_loadu_si128(reinterpret_cast<const __m128i*>(d + 2 * i)), badA);
        // A tail of up to 8 bytes (the last 5 of a 16-byte record) needs one load.
        __m128i b = k > 8 ? nibbles(_mm_loadu_si128(reinterpret_cast<const __m128i*>(d + 2 * i + 16)), badB)
                          : _mm_setzero_si128();
        std::uint32_t bad = badA | (badB << 16);
        if (k < 16) bad &= (std::uint32_t{1} << (2 * k)) - 1;
        if (bad) return false;
        __m128i bytes = _mm_packus_epi16(pairs(a), pairs(b));
        bytes = _mm_and_si128(bytes, _mm_cmplt_epi8(index, _mm_set1_epi8(static_cast<char>(k))));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), bytes);
        sums = _mm_add_epi64(sums, _mm_sad_epu8(bytes, _mm_setzero_si128()));
    }
    sum = static_cast<unsigned>(_mm_cvtsi128_si32(sums) + _mm_cvtsi128_si32(_mm_srli_si128(sums, 8)));
    return true;
}
#endif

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

bool decodeDigitsPortable(const char* d, std::size_t pairCount, unsigned char* out, unsigned& sum) {
    std::size_t i = 0;
    std::uint64_t lanes = 0;
    sum = 0;
    for (; 2 * i + 8 <= 2 * pairCount; i += 4) {
        std::uint32_t four;
        if (!wordBytes(d + 2 * i, four, lanes)) return false;
        std::memcpy(out + i, &four, 4);
    }
    for (; i < pairCount; ++i) {
        unsigned hi = static_cast<unsigned>(char2int(d[2 * i]));
        unsigned lo = static_cast<unsigned>(char2int(d[2 * i + 1]));
        if ((hi | lo) > 15) return false;
        out[i] = static_cast<unsigned char>((hi << 4) | lo);
        sum += out[i];
    }
    sum += static_cast<unsigned>((lanes & 0xFFFF) + ((lanes >> 16) & 0xFFFF) + ((lanes >> 32) & 0xFFFF) +
                                 (lanes >> 48));
    return true;
}

namespace {

#if !defined(__SSE2__)
bool decodeDigits(const char* d, std::size_t pairCount, unsigned char* out, unsigned& sum) {
    return decodeDigitsPortable(d, pairCount, out, sum);
}
#endif

}  // namespace

namespace {

#if defined(__SSE2__)
// A sound data record of 16 bytes, the line nearly every image is made of:
// its 42 digits in three loads. False for any other line, which the general
// way takes apart.
inline bool sixteenBytes(const char* text, Record& r, unsigned char* bytes) {
    const char* d = text + 1;
    unsigned badA = 0, badB = 0, badC = 0;
    const __m128i a = nibbles(_mm_loadu_si128(reinterpret_cast<const __m128i*>(d)), badA);
    const __m128i b = nibbles(_mm_loadu_si128(reinterpret_cast<const __m128i*>(d + 16)), badB);
    const __m128i c = nibbles(_mm_loadu_si128(reinterpret_cast<const __m128i*>(d + 32)), badC);
    if (badA | badB | (badC & 0x3FFu)) return false;
    const __m128i head = _mm_packus_epi16(pairs(a), pairs(b));  // count, offset, type, data 0-11
    const __m128i keep = _mm_setr_epi8(-1, -1, -1, -1, -1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    const __m128i tail = _mm_and_si128(_mm_packus_epi16(pairs(c), _mm_setzero_si128()), keep);  // data 12-15, checksum
    _mm_storeu_si128(reinterpret_cast<__m128i*>(bytes), head);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(bytes + 16), tail);
    if (bytes[0] != 0x10) return false;
    const __m128i s = _mm_add_epi64(_mm_sad_epu8(head, _mm_setzero_si128()), _mm_sad_epu8(tail, _mm_setzero_si128()));
    const unsigned sum = static_cast<unsigned>(_mm_cvtsi128_si32(s) + _mm_cvtsi128_si32(_mm_srli_si128(s, 8)));
    r.count = 0x10;
    r.offset = (unsigned{bytes[1]} << 8) | bytes[2];
    r.type = bytes[3];
    r.checksum = bytes[20];
    r.expected = checksumOf(sum - r.checksum);
    r.form = (sum & 0xFFu) == 0 ? Form::Ok : Form::BadChecksum;
    return true;
}
#else
inline bool sixteenBytes(const char*, Record&, unsigned char*) { return false; }
#endif

#if defined(__SSE2__)
// dataLines() for one line: its load offset, or -1 when it is no sound data
// record of 16 bytes ending in CR LF. Reads 48 characters. The bytes are
// never formed: their sum is 16 times that of the pairs' first digits plus
// that of their second digits, and the fields are read off the digits.
inline int dataLine(const char* p) {
    const char* d = p + 1;
    __m128i va, vb, vc;
    const __m128i a = digitValues(_mm_loadu_si128(reinterpret_cast<const __m128i*>(d)), va);
    const __m128i b = digitValues(_mm_loadu_si128(reinterpret_cast<const __m128i*>(d + 16)), vb);
    const __m128i c = digitValues(_mm_loadu_si128(reinterpret_cast<const __m128i*>(d + 32)), vc);
    // The last load holds 10 digits: data 12-15 and the checksum.
    const __m128i ten = _mm_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 0, 0, 0, 0, 0, 0);
    const __m128i valid = _mm_and_si128(_mm_and_si128(va, vb),
                                        _mm_or_si128(vc, _mm_andnot_si128(ten, _mm_set1_epi8(-1))));
    const __m128i t = _mm_add_epi8(_mm_add_epi8(a, b), _mm_and_si128(c, ten));  // at most 45 a lane
    const __m128i sf = _mm_sad_epu8(_mm_and_si128(t, _mm_set1_epi16(0x00FF)), _mm_setzero_si128());
    const __m128i sa = _mm_sad_epu8(t, _mm_setzero_si128());
    const unsigned firsts = static_cast<unsigned>(_mm_cvtsi128_si32(sf) + _mm_cvtsi128_si32(_mm_srli_si128(sf, 8)));
    const unsigned all = static_cast<unsigned>(_mm_cvtsi128_si32(sa) + _mm_cvtsi128_si32(_mm_srli_si128(sa, 8)));
    const unsigned sum = 15 * firsts + all;
    // Digits 1-4 (count, offset high) and 5-8 (offset low, type), a byte each.
    const std::uint32_t head = static_cast<std::uint32_t>(_mm_cvtsi128_si32(a));
    const std::uint32_t next = static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(a, 4)));
    const bool sound = (_mm_movemask_epi8(valid) == 0xFFFF) & (p[0] == ':') & (p[43] == '\r') & (p[44] == '\n') &
                       ((head & 0xFFFFu) == 0x0001u) & ((next >> 16) == 0) & ((sum & 0xFFu) == 0);
    if (!sound) return -1;
    return static_cast<int>(((head >> 16) & 0xFFu) << 12 | (head >> 24) << 8 | (next & 0xFFu) << 4 |
                            ((next >> 8) & 0xFFu));
}
#else
inline int dataLine(const char* p) {
    unsigned char bytes[24];
    unsigned sum = 0;
    if (p[0] != ':' || p[43] != '\r' || p[44] != '\n' || !decodeDigitsPortable(p + 1, 21, bytes, sum)) return -1;
    if (bytes[0] != 0x10 || bytes[3] != 0 || (sum & 0xFFu) != 0) return -1;
    return static_cast<int>((unsigned{bytes[1]} << 8) | bytes[2]);
}
#endif

}  // namespace

void parseRecordInPlace(const char* text, std::size_t n, Record& r, unsigned char* bytes) {
    r.length = n;
    r.data = bytes + 4;
    if (n == 11 + 2 * 16 && text[0] == ':' && sixteenBytes(text, r, bytes)) return;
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
    const std::size_t digits = n - 1;
    unsigned sum = 0;
    bool bad = !decodeDigits(text + 1, digits / 2, bytes, sum);
    if (digits % 2 && !isHEX(text[n - 1])) bad = true;
    if (bad) {
        for (std::size_t k = 1; k < n; ++k)
            if (!isHEX(text[k])) {
                r.column = k + 1;
                break;
            }
        r.form = Form::NotHex;
        return;
    }
    if (n < 11) {
        r.form = Form::TooShort;
        return;
    }
    const std::size_t pairCount = digits / 2;
    r.count = bytes[0];
    r.offset = (unsigned{bytes[1]} << 8) | bytes[2];
    r.type = bytes[3];
    if (n != 11 + 2 * std::size_t{r.count}) {
        r.form = Form::LengthMismatch;
        return;
    }
    r.checksum = bytes[pairCount - 1];
    r.expected = checksumOf(sum - r.checksum);
    r.form = (sum & 0xFFu) == 0 ? Form::Ok : Form::BadChecksum;
}

std::size_t dataLines(const char* text, std::size_t n, unsigned& top) {
    std::size_t lines = 0;
    int high = -1;
    for (; n >= kDataLine; n -= kDataLine, text += kDataLine, ++lines) {
        const int offset = dataLine(text);
        if (offset < 0) break;
        if (offset > high) high = offset;
    }
    top = high < 0 ? 0 : static_cast<unsigned>(high);
    return lines;
}

void parseRecord(const char* text, std::size_t n, Record& r, unsigned char* bytes) {
    char padded[kLongestRecord + 1 + kReadBehind] = {};
    std::size_t k = n < kLongestRecord + 1 ? n : kLongestRecord + 1;
    std::memcpy(padded, text, k);
    parseRecordInPlace(padded, k, r, bytes);
    if (n > kLongestRecord) {
        r.length = n;
        if (r.form != Form::NoColon && r.form != Form::Empty) r.form = Form::TooLong;
    }
}

namespace {

// takeLine for a line that is no sound record as it stands (a sound record
// holds no CR and no Ctrl-Z).
bool textFaults(const char* text, std::size_t n, bool lf, Record& r, unsigned char* bytes) {
    std::size_t k = r.lineEnd == LineEnd::CrLf ? n - 1 : n;
    if (const void* z = std::memchr(text, kCtrlZ, n)) {
        k = static_cast<std::size_t>(static_cast<const char*>(z) - text);
        r.lineEnd = LineEnd::None;
        lf = false;
        r.ctrlZ = true;
    }
    if (!lf && k > 0 && text[k - 1] == '\r') --k;  // the file's last byte
    if (!lf && k == 0) return false;               // a Ctrl-Z or that CR left no character: no line
    if (k != r.length) parseRecordInPlace(text, k, r, bytes);
    r.loneCr = std::memchr(text, '\r', k) != nullptr;
    return true;
}

}  // namespace

bool takeLine(const char* text, std::size_t n, bool lf, Record& r, unsigned char* bytes) {
    const bool cr = lf && n > 0 && text[n - 1] == '\r';
    r.lineEnd = !lf ? LineEnd::None : cr ? LineEnd::CrLf : LineEnd::Lf;
    r.loneCr = r.ctrlZ = false;
    parseRecordInPlace(text, cr ? n - 1 : n, r, bytes);
    return r.form == Form::Ok || textFaults(text, n, lf, r, bytes);
}

std::string fault(const Record& r) {
    switch (r.form) {
    case Form::Ok:
        return knownType(r.type) ? "" : "unknown record type " + hex2(r.type);
    case Form::Empty:
        return "";
    case Form::NoColon:
        return "no record: the line does not begin with \":\"";
    case Form::NotHex:
        return "no record: a character that is no hex digit in column " + std::to_string(r.column);
    case Form::TooShort:
        return "no record: " + std::to_string(r.length) + " characters, fewer than a record has";
    case Form::TooLong:
        return "no record: " + std::to_string(r.length) + " characters, more than a record has";
    case Form::LengthMismatch:
        // Every record has an even number of digits behind its ":".
        return "no record: " + std::to_string(r.length) + " characters" +
               (r.length % 2 == 0 ? ", an odd number of hex digits," : "") + " where the count field (" +
               hex2(r.count) + ") calls for " + std::to_string(11 + 2 * r.count);
    case Form::BadChecksum:
        return "checksum " + hex2(r.checksum) + " where the record calls for " + hex2(r.expected);
    }
    return "";
}

const char* nextLine(const char* p, const char* e, std::size_t& guess, Record& r, unsigned char* bytes) {
    if (guess > 0 && static_cast<std::size_t>(e - p) > guess && p[guess] == '\n') {
        const bool cr = p[guess - 1] == '\r';
        parseRecordInPlace(p, cr ? guess - 1 : guess, r, bytes);
        if (r.form == Form::Ok) {
            r.lineEnd = cr ? LineEnd::CrLf : LineEnd::Lf;
            r.loneCr = r.ctrlZ = false;
            return p + guess + 1;
        }
    }
    const void* nl = std::memchr(p, '\n', static_cast<std::size_t>(e - p));
    if (!nl) return takeLine(p, static_cast<std::size_t>(e - p), false, r, bytes) ? e : nullptr;
    const std::size_t i = static_cast<std::size_t>(static_cast<const char*>(nl) - p);
    guess = i;
    return takeLine(p, i, true, r, bytes) ? p + i + 1 : nullptr;
}

void LongLine::start(bool colon) {
    *this = LongLine();
    colon_ = colon;
}

std::size_t LongLine::take(const char* p, std::size_t n) {
    const void* nl = std::memchr(p, '\n', n);
    std::size_t stop = nl ? static_cast<std::size_t>(static_cast<const char*>(nl) - p) : n;
    if (const void* z = std::memchr(p, kCtrlZ, stop)) {
        stop = static_cast<std::size_t>(static_cast<const char*>(z) - p);
        ctrlZ_ = true;
    }
    lf_ = nl && !ctrlZ_;
    // A CR that ended the part before is lone unless an LF or a Ctrl-Z
    // follows it; within this part every CR but the last is.
    if (cr_ && stop > 0) loneCr_ = true;
    if (stop > 0) {
        if (text::loneCr(p, stop)) loneCr_ = true;
        cr_ = p[stop - 1] == '\r';
    }
    length_ += stop;
    return done() ? stop + 1 : n;
}

void LongLine::into(Record& r) const {
    r.lineEnd = !lf_ ? LineEnd::None : cr_ ? LineEnd::CrLf : LineEnd::Lf;
    r.form = colon_ ? Form::TooLong : Form::NoColon;
    r.length = cr_ ? length_ - 1 : length_;  // the CR of the line end, or the file's last byte
    r.loneCr = loneCr_;
    r.ctrlZ = ctrlZ_;
}

Reader::Reader(const std::string& path) : name_(path), buf_(newFileBuffer(kBlock + kLongestRecord + 8 + kReadBehind)) {
    file_ = openFile(path, "rb");
    if (!file_) fail(systemError("cannot open", path));
    try {
        readStart();
    } catch (...) {
        std::fclose(file_);
        throw;
    }
}

// The start tells what kind of text the file is.
void Reader::readStart() {
    fill();
    const bool whole = atEnd_ && len_ < text::kStartLook;
    text::checkStart(name_, buf_.get(), len_ < text::kStartLook ? len_ : text::kStartLook, whole);
    pos_ = text::bomSize(buf_.get(), len_);
    bom_ = pos_ > 0;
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

// A line that takeLine() took (line), or no line: a Ctrl-Z before any
// character of the line, or the CR that ends the file; a Ctrl-Z in the line
// ends the file behind it.
bool Reader::taken(bool line, Record& r, std::size_t from) {
    if (!line || r.ctrlZ) {
        if (const void* z = std::memchr(buf_.get() + from, kCtrlZ, len_ - from)) {
            ctrlZAt_ = static_cast<std::size_t>(static_cast<const char*>(z) - buf_.get());
            ctrlZLine_ = line_ + 1;
        }
        pos_ = len_;
        atEnd_ = true;
    }
    if (!line) return false;
    r.line = ++line_;
    return true;
}

text::AfterCtrlZ Reader::afterCtrlZ() {
    text::AfterCtrlZ after;
    if (ctrlZLine_ == 0) return after;
    after.see(buf_.get() + ctrlZAt_ + 1, len_ - ctrlZAt_ - 1);
    for (;;) {
        const std::size_t got = std::fread(buf_.get(), 1, kBlock, file_);
        after.see(buf_.get(), got);
        if (got < kBlock) {
            if (std::ferror(file_)) fail(systemError("cannot read", name_));
            break;
        }
    }
    ctrlZAt_ = len_ = 0;  // read: the buffer holds other bytes now
    return after;
}

bool Reader::next(Record& r) {
    if (pos_ == len_ && !fill()) return false;
    if (buf_[pos_] == kCtrlZ) return taken(false, r, pos_);
    // The line end within reach: the buffer holds at least the longest
    // record behind pos_ unless the file ends sooner.
    const char* start = buf_.get() + pos_;
    const void* nl = std::memchr(start, '\n', len_ - pos_);
    if (!nl && len_ - pos_ <= kLongestRecord + 1 && fill()) {
        start = buf_.get() + pos_;
        nl = std::memchr(start, '\n', len_ - pos_);
    }
    if (nl) {
        const char* end = static_cast<const char*>(nl) + 1;
        const char* q = nextLine(start, end, guess_, r, bytes_);
        const std::size_t from = pos_;
        pos_ += static_cast<std::size_t>(end - start);
        return taken(q != nullptr, r, from);
    }
    // The last line, without a line end, or one that a Ctrl-Z ends.
    const std::size_t left = len_ - pos_;
    if (left <= kLongestRecord + 1 || std::memchr(start, kCtrlZ, left)) {
        const std::size_t from = pos_;
        pos_ = len_;
        return taken(takeLine(start, left, false, r, bytes_), r, from);
    }
    // A line longer than any record, read on to what ends it.
    LongLine line;
    line.start(*start == ':');
    for (;;) {
        pos_ += line.take(buf_.get() + pos_, len_ - pos_);
        if (line.done() || !fill()) break;
    }
    line.into(r);
    return taken(true, r, pos_ - 1);  // a Ctrl-Z that ended it was the last byte taken
}

}  // namespace hexrec
