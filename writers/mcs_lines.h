// The input MCS file as the writers read it: line by line by the text rules
// (text_in.h), each line taken apart in place into its record by the one
// record reader (hex_records.h), its text kept for the byte-exact copy.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "intelhex/hex_records.h"
#include "text_in.h"
#include "text_out.h"

// Who reads the input MCS file, for the message that a wrong order of the
// command line's arguments brings: what the other input is, and the usage.
struct ArgumentOrder {
    const char* otherInput;  // "the memory file"
    const char* usage;       // "mcsboot <input.mem> <input.mcs> <new.mcs> [SYNCWORD]"
};

class McsLines {
public:
    McsLines(const std::string& path, const ArgumentOrder& order);

    // The next line, taken apart; false at the end of the file. A line
    // longer than a piece is taken by its first piece.
    bool next();
    const hexrec::Record& record() const { return r_; }
    const char* text() const { return text_; }
    std::size_t size() const { return size_; }
    std::uint64_t number() const { return r_.line; }
    const std::string& name() const { return in_.name(); }
    // "prom.mcs line 3: "
    std::string where() const;

    // Refuses the line, with its number and what is wrong, unless it is a
    // sound record of a known type or a blank line: what no reader takes
    // must not reach the new MCS file. Text before any record (a memory file
    // or user data file in this place) is refused with the order of the
    // arguments.
    void require() {
        if (r_.form == hexrec::Form::Ok && hexrec::knownType(r_.type)) {  // nearly every line
            records_ = true;
            return;
        }
        refuse();
    }

    // The sound data records of 16 bytes with a CR LF line end that follow
    // the line taken last, as many as stand one after another in the read
    // buffer, taken at once (they need no require()) and copied to out when
    // given, as copyTo() copies: how many, where their text stands (valid
    // until the next read) and their highest load offset. Nearly every line
    // of an image goes this way; a line that does not, next() takes.
    struct DataRun {
        const char* text = nullptr;
        std::size_t lines = 0;
        unsigned top = 0;
    };
    DataRun takeDataRun(TextOut* out);

    // Copies the line through to out, whole; it may be held back until
    // another line goes elsewhere or flush().
    void copyTo(TextOut& out) { in_.copyLine(out); }
    // Passes over the rest of the line, for a reading that copies nothing.
    void skipLine() { in_.skipLine(); }
    // Writes the lines copied so far that are still held back.
    void flush() { in_.flushCopied(); }
    // Reads what follows the last line taken, to the end, for its text faults.
    void readRest() { in_.skipRest(); }

private:
    void refuse();

    TextIn in_;
    const ArgumentOrder& order_;
    hexrec::Record r_;
    unsigned char bytes_[hexrec::kRecordBytes];
    const char* text_ = nullptr;
    std::size_t size_ = 0;
    bool records_ = false;  // a line that begins as a record was met
};

// Refuses an input MCS file whose first line that is not blank is no record
// at all, with the order of the arguments (McsLines::require); reads no
// further. The writers ask before they read their other input, which may
// then be the MCS file.
void checkFirstLine(const std::string& path, const ArgumentOrder& order);
