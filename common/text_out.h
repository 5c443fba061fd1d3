// Writing text files, the text-file layer's writing half (text_in.h is its
// reading half). Files are opened in binary mode and the text convention is
// applied here, so the tools write the same bytes on every system: a "\n"
// written goes out as CR LF, a "\r" as a lone CR.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "file_buffer.h"

class TextOut {
public:
    // Fresh: path becomes a new regular file of its own, whatever stood under
    // its name before (a file, a symbolic link, a device node) is removed and
    // the file is created anew, exclusively, so that a link planted there is
    // never written through. Through: path is opened for writing as it
    // stands (a device such as /dev/null, or a FIFO).
    enum class Creation { Fresh, Through };

    // Messages name the file as shownName; without one, path is taken for a
    // working file of the run in the current folder, and its messages say so.
    explicit TextOut(const std::string& path, const std::string& shownName = std::string(),
                     Creation how = Creation::Fresh);
    ~TextOut();
    TextOut(const TextOut&) = delete;
    TextOut& operator=(const TextOut&) = delete;

    void put(int c) {
        if (c == '\n') {
            raw('\r');
            raw('\n');
        } else {
            raw(static_cast<char>(c));
        }
    }
    void write(const char* s, std::size_t n);  // text, line ends translated
    // Bytes exactly as they go into the file.
    void writeRaw(const char* s, std::size_t n);
    // Text that holds no line end.
    void writePlain(const char* s, std::size_t n) {
        if (n <= kSize - used_) {
            if (n == 32) std::memcpy(buf_.get() + used_, s, 32);  // the data of a 16-byte record, inline
            else
                std::memcpy(buf_.get() + used_, s, n);
            used_ += n;
            pos_ += n;
        } else {
            writeRaw(s, n);
        }
    }
    void write(const std::string& s) { write(s.data(), s.size()); }

    std::uint64_t tell() const { return pos_; }  // position as stored in the file
    void seek(std::uint64_t pos);
    void close();  // flushes and closes; a failure is reported

    const std::string& name() const { return name_; }
    std::FILE* stream() const { return file_; }  // while open

private:
    void raw(char c) {
        if (used_ == kSize) flush();
        buf_[used_++] = c;
        ++pos_;
    }
    void flush();

    static constexpr std::size_t kSize = 1 << 18;
    std::string name_;
    std::FILE* file_;
    FileBuffer buf_;
    std::size_t used_ = 0;
    std::uint64_t pos_ = 0;
};
