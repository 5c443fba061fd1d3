// The lines of an image read in blocks and taken apart on worker threads.
// Each worker sorts the lines of a block into runs of sound data records,
// one right behind the other, and stretches of other lines that the main
// thread takes apart itself. Blocks come back in file order, so what is made
// of them does not depend on the threads' timing. At most twice as many
// blocks as workers are in flight: memory stays bounded.
// A regular file is read by the workers themselves, each its block at its
// offset (a block holds the lines that begin in it), so the bytes stay in
// the cache of the core that takes them apart. Anything else (a pipe), and
// every file on Windows, is read front to back by the main thread, which
// hands on whole lines.
#pragma once
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "file_buffer.h"
#include "intelhex/hex_records.h"
#include "text_rules.h"

namespace mcsinfo {

// Lines of a block that follow each other. A run: sound type 00 records with
// data, each right behind the one before in one 64 KiB segment, with the
// same line end; its data stand together in the block's data. Lines: lines
// that the reader of the block takes apart with hexrec::nextLine. Long: the one
// line longer than any record, as the block's longRecord.
struct Span {
    enum Kind { Run, Lines, Long };
    Kind kind = Lines;
    hexrec::LineEnd end = hexrec::LineEnd::None;  // a run's
    std::uint64_t lines = 0;
    std::size_t text = 0;   // where its first line begins in the block's text
    unsigned offset = 0;    // a run's first load offset
    std::size_t bytes = 0;  // a run's data bytes
    std::size_t data = 0;   // where they begin in the block's data
};

struct LineBlock {
    FileBuffer text;
    std::size_t begin = 0, len = 0;  // the block's lines: text[begin, len)
    std::vector<unsigned char> data;
    std::vector<Span> spans;
    hexrec::Record longRecord;
    std::uint64_t at = 0;      // read by a worker: the block's offset in the file
    bool past = false;         // read by a worker: the file ends before at
    std::uint64_t origin = 0;  // read by a worker: the offset in the file of text[0]; else 0
    std::size_t total = 0;     // read front to back: the end of the bytes read into text
    std::uint64_t lines = 0;   // the block's lines up to a Ctrl-Z
    bool ended = false;        // a Ctrl-Z ended the file
    // Ended: where that Ctrl-Z stands (origin + its place in text, which the
    // bytes of a long line may pass), and whether it stands before any
    // character of its line (a line that lines does not count).
    std::uint64_t ctrlZ = 0;
    bool ctrlZStartsLine = false;
    std::string readError;     // the read of this block failed
    std::exception_ptr error;  // what stopped the worker
    bool done = false;         // the worker is through (guarded by the reader's lock)
};

class BlockReader {
public:
    // workers >= 1; block: the bytes read at once. A file that cannot be
    // opened or whose start is no text: Failure; a thread that cannot be
    // started: std::system_error.
    BlockReader(const std::string& path, unsigned workers, std::size_t block);
    ~BlockReader();
    BlockReader(const BlockReader&) = delete;
    BlockReader& operator=(const BlockReader&) = delete;

    // The next block in file order, valid until the next call; nullptr at
    // the end. A read that failed or a worker's failure: Failure.
    const LineBlock* next();
    bool bom() const { return start_ > 0; }  // a UTF-8 byte-order mark stood before line 1
    // What stands behind the Ctrl-Z that ended the last block next() gave,
    // read on to the end of the file, wherever the blocks were cut; next()
    // is not called again.
    text::AfterCtrlZ afterCtrlZ();

private:
    void readStart();
    std::size_t readSome(char* p, std::size_t n);
    void read(LineBlock& b);
    void readAt(LineBlock& b);
    void longLine(LineBlock& b, std::size_t start, std::size_t n);
    void work();
    void stop();  // the workers joined, the file closed

    std::string name_;
    std::FILE* file_ = nullptr;
    bool positional_ = false;  // a regular file, read by the workers
    std::uint64_t nextAt_ = 0;
    std::size_t block_;
    bool atEnd_ = false;
    std::size_t start_ = 0;    // where line 1 begins: behind a byte-order mark
    std::vector<char> first_;  // read front to back: the file's start, read first
    std::size_t firstUsed_ = 0;
    std::vector<char> carry_;  // the start of a line that the next read completes
    bool long_ = false;        // within a line longer than any record
    hexrec::LongLine longLine_;
    std::vector<std::unique_ptr<LineBlock>> slots_;
    std::size_t head_ = 0, inFlight_ = 0;
    const LineBlock* last_ = nullptr;  // the block next() gave last

    std::mutex m_;
    std::condition_variable work_, done_;
    std::deque<LineBlock*> queue_;
    bool stop_ = false;
    std::vector<std::thread> threads_;
};

}  // namespace mcsinfo
