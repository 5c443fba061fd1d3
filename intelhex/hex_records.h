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
#include "text_rules.h"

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
    // Faults of the text (common/text_rules.h), set by the readers below.
    bool loneCr = false;  // a CR that no LF follows stands in the line
    bool ctrlZ = false;   // a Ctrl-Z byte behind the line's characters ends the file
};

// The longest line that can be a record: ":", 255 bytes and 4 fields as digits.
constexpr std::size_t kLongestRecord = 1 + 2 * (4 + 255 + 1);

// Bytes read at once (the first read takes kReadBlock + kLongestRecord).
constexpr std::size_t kReadBlock = 4 << 20;

// Room for the bytes of any line taken apart, and the characters that may
// be read behind a line's end when it is taken apart in place.
constexpr std::size_t kRecordBytes = 288;
constexpr std::size_t kReadBehind = 32;

// The record types that Intel HEX defines, 00 to 05; readers refuse others.
inline bool knownType(unsigned type) { return type <= 5; }

// The byte count that a record of a known type has: none for the end of the
// file (01), the two bytes of a base for types 02 and 04, the four of a start
// address for types 03 and 05; -1 where any count will do (data records, and
// types no reader knows).
inline int countOfType(unsigned type) {
    static constexpr int counts[] = {-1, 0, 2, 4, 2, 4};
    return knownType(type) ? counts[type] : -1;
}

// The line has the fields of a record: a sound one, or one whose checksum
// is wrong. Any other line holds no record that a reader could take.
inline bool hasFields(const Record& r) { return r.form == Form::Ok || r.form == Form::BadChecksum; }

// What is wrong with the line as a record, as every tool words it: the
// fault of its form, or an unknown record type; "" for a sound record of a
// known type and for an empty line (which every reader passes over).
std::string fault(const Record& r);

// Takes one line (without its line end) apart into r; bytes must hold
// kRecordBytes.
void parseRecord(const char* text, std::size_t n, Record& r, unsigned char* bytes);
// The same for a line behind which kReadBehind more characters may be read.
void parseRecordInPlace(const char* text, std::size_t n, Record& r, unsigned char* bytes);

// A sound data record of 16 bytes with a CR LF line end, the line nearly
// every image is made of, takes this many characters.
constexpr std::size_t kDataLine = 45;

// The lines at text[0..n) that are sound data records of 16 bytes ending in
// CR LF, one after another from the first: how many, up to the first line
// that is none or does not end within n (kReadBehind more characters may be
// read behind text + n); the highest load offset among them in top.
std::size_t dataLines(const char* text, std::size_t n, unsigned& top);

// The bytes of pairs digit pairs at d, and their sum; false when one is no
// hex digit. The method of machines without SSE2, eight digits at a time;
// callable for the tests that hold it against the fast one.
bool decodeDigitsPortable(const char* d, std::size_t pairs, unsigned char* out, unsigned& sum);

// The line of text[0..n), the characters before its LF (lf) or before the
// end of the file, taken apart into r by the text rules that the writers
// read by (common/text_rules.h): a CR before the LF belongs to the line end,
// a CR as the file's last byte is dropped, any other CR is a lone CR; a
// Ctrl-Z ends the line and the file (r.ctrlZ when characters stand before
// it). False: a Ctrl-Z ends the file before the line has a character, so
// there is no line. kReadBehind characters may be read behind text + n.
bool takeLine(const char* text, std::size_t n, bool lf, Record& r, unsigned char* bytes);

// The line at p (before e; kReadBehind characters may be read behind e)
// taken apart into r with its line end, by takeLine; returns where the next
// one begins, nullptr when a Ctrl-Z ends the file before the line has a
// character. guess, where the LF of the line before stood from its start,
// is tried first (lines tend to have the length of the line before, and a
// sound record holds no LF) and is updated.
const char* nextLine(const char* p, const char* e, std::size_t& guess, Record& r, unsigned char* bytes);

// A line longer than any record, read part by part: how long it is, and
// what ends it (an LF, a Ctrl-Z or the end of the file).
class LongLine {
public:
    void start(bool colon);
    // Takes the next n bytes of the file, the line's from the first on;
    // returns how many of them belong to it, its LF included.
    std::size_t take(const char* p, std::size_t n);
    bool done() const { return lf_ || ctrlZ_; }  // an LF or a Ctrl-Z ended it
    bool ctrlZ() const { return ctrlZ_; }        // a Ctrl-Z ended it, and the file
    // The line as a record; one that is not done ended with the file.
    void into(Record& r) const;

private:
    bool colon_ = false, cr_ = false, loneCr_ = false, lf_ = false, ctrlZ_ = false;
    std::size_t length_ = 0;
};

// Reads an Intel HEX file line by line, by the text rules: a UTF-8
// byte-order mark is skipped, a start that is no text (UTF-16, NUL, CRs
// alone) is refused, a Ctrl-Z ends the file.
class Reader {
public:
    explicit Reader(const std::string& path);  // a file that cannot be opened, or no text: Failure
    ~Reader();
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

    // The next line as a record; false at the end of the file.
    bool next(Record& r);
    const std::string& name() const { return name_; }
    bool bom() const { return bom_; }  // a UTF-8 byte-order mark stood before line 1

    // The line of the Ctrl-Z that ended the file, 0 if none did: the last
    // line next() gave (whose ctrlZ is set), or the one behind it when the
    // Ctrl-Z stands before any character of its line.
    std::uint64_t ctrlZLine() const { return ctrlZLine_; }
    // What stands behind that Ctrl-Z, read on to the end of the file; once
    // next() has returned false.
    text::AfterCtrlZ afterCtrlZ();

private:
    void readStart();
    bool fill();  // more bytes behind what is left; false at the end of the file
    // A line that takeLine() took (line), or none; a Ctrl-Z that ends the
    // file is the first at or behind buf_[from].
    bool taken(bool line, Record& r, std::size_t from);

    std::string name_;
    std::FILE* file_ = nullptr;
    FileBuffer buf_;
    std::size_t pos_ = 0, len_ = 0;
    bool atEnd_ = false;
    std::uint64_t line_ = 0;
    std::size_t guess_ = 0;  // where the last line's LF stood from its start
    bool bom_ = false;
    std::uint64_t ctrlZLine_ = 0;
    std::size_t ctrlZAt_ = 0;  // where that Ctrl-Z stands in buf_
    unsigned char bytes_[kRecordBytes];
};

}  // namespace hexrec
