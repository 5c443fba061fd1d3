// A reader of Intel HEX records for tools that check an image rather than
// copy it: the file is read raw, in large blocks, so that every line keeps
// its number and its own line end, and each line is taken apart into the
// fields of a record with every fault it has named.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "file_buffer.h"

namespace hexrec {

// What a line is, as a record. Ok and BadChecksum lines have their fields.
enum class Form {
    Ok,
    Empty,           // nothing before the line end
    NoColon,         // the first character is not ":"
    NotHex,          // a character that is no hex digit (column given)
    TooShort,        // fewer than the 11 characters of the shortest record
    LengthMismatch,  // the line's length disagrees with its count field
    BadChecksum,     // the bytes do not sum to 0
    TooLong,         // longer than any record can be: not taken apart
};

enum class LineEnd { None, CrLf, Lf };

struct Record {
    std::uint64_t line = 0;  // 1-based
    LineEnd lineEnd = LineEnd::None;
    Form form = Form::Empty;
    std::size_t column = 0;               // NotHex: 1-based column of the character
    std::size_t length = 0;               // characters before the line end
    unsigned count = 0;                   // the count field
    unsigned offset = 0;                  // the load offset field
    unsigned type = 0;                    // the record type field
    unsigned checksum = 0;                // the checksum field
    unsigned expected = 0;                // the checksum that the other bytes call for
    const unsigned char* data = nullptr;  // count bytes, valid until the next read
};

// The longest line that can be a record: ":", 255 bytes and 4 fields as digits.
constexpr std::size_t kLongestRecord = 1 + 2 * (4 + 255 + 1);

// Bytes read at once (the first read takes kReadBlock + kLongestRecord).
constexpr std::size_t kReadBlock = 4 << 20;

// Room for the bytes of any line taken apart, and the characters that may
// be read behind a line's end when it is taken apart in place.
constexpr std::size_t kRecordBytes = 288;
constexpr std::size_t kReadBehind = 32;

// Takes one line (without its line end) apart into r; bytes must hold
// kRecordBytes.
void parseRecord(const char* text, std::size_t n, Record& r, unsigned char* bytes);
// The same for a line behind which kReadBehind more characters may be read.
void parseRecordInPlace(const char* text, std::size_t n, Record& r, unsigned char* bytes);

// The bytes of pairs digit pairs at d, and their sum; false when one is no
// hex digit. The method of machines without SSE2, eight digits at a time;
// callable for the tests that hold it against the fast one.
bool decodeDigitsPortable(const char* d, std::size_t pairs, unsigned char* out, unsigned& sum);

// Reads an Intel HEX file line by line. A Ctrl-Z byte at the start of a
// line ends the file, as the text convention of our tools has it.
class Reader {
public:
    explicit Reader(const std::string& path);  // a file that cannot be opened: Failure
    ~Reader();
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

    // The next line as a record; false at the end of the file.
    bool next(Record& r);
    const std::string& name() const { return name_; }

private:
    bool fill();  // more bytes behind what is left; false at the end of the file

    std::string name_;
    std::FILE* file_ = nullptr;
    FileBuffer buf_;
    std::size_t pos_ = 0, len_ = 0;
    bool atEnd_ = false;
    std::uint64_t line_ = 0;
    std::size_t guess_ = 0;  // where the last line's LF stood from its start
    unsigned char bytes_[kRecordBytes];
};

}  // namespace hexrec
