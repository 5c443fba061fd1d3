#include "mcsinfo/read/line_blocks.h"

#include <cerrno>
#include <cstring>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "failure.h"
#include "intelhex/placement.h"
#include "paths.h"
#include "text_rules.h"

namespace mcsinfo {

namespace {

constexpr char kCtrlZ = text::kCtrlZ;
// Room in front of where a read puts its bytes: for the carried start of a
// line, or the bytes before a worker's block. A read keeps the file's
// alignment in the buffer (a copy between mutually misaligned addresses is
// several times slower on some machines).
constexpr std::size_t kHead = 576;
static_assert(kHead % 64 == 0 && kHead > hexrec::kLongestRecord + 1, "room for a carried line");
// The most spans a block keeps apart; lines past them form one stretch.
constexpr std::size_t kMaxSpans = 4096;

// A sound data record with bytes that stay within its segment (so that no
// record of a run needs more than its place; one that runs past the end of
// its segment is a defect under a type 02 base).
bool runRecord(const hexrec::Record& r) {
    return r.form == hexrec::Form::Ok && !r.ctrlZ && hexplace::isData(r.type) && r.count > 0 &&
           hexplace::inSegment(r.offset, r.count);
}

// The Ctrl-Z at z in b's text ends the file.
void endAt(LineBlock& b, const char* z, bool startsLine) {
    b.ended = true;
    b.ctrlZ = b.origin + static_cast<std::size_t>(z - b.text.get());
    b.ctrlZStartsLine = startsLine;
}

// Sorts the lines of b into spans and gathers the runs' data.
void sortLines(LineBlock& b) {
    hexrec::Record r;
    unsigned char bytes[hexrec::kRecordBytes];
    const char* p = b.text.get() + b.begin;
    const char* e = b.text.get() + b.len;
    std::size_t used = 0, guess = 0;  // guess: as hexrec::nextLine keeps it
    std::uint64_t lines = 0;
    while (p < e) {
        if (*p == kCtrlZ) {
            endAt(b, p, true);
            break;
        }
        const char* q = hexrec::nextLine(p, e, guess, r, bytes);
        if (!q) {  // a CR and the Ctrl-Z, or the CR that ends the file: no line
            if (const void* z = std::memchr(p, kCtrlZ, static_cast<std::size_t>(e - p)))
                endAt(b, static_cast<const char*>(z), true);
            break;
        }
        Span* last = b.spans.empty() ? nullptr : &b.spans.back();
        if (runRecord(r) && b.spans.size() < kMaxSpans) {
            if (last && last->kind == Span::Run && last->end == r.lineEnd && last->offset + last->bytes == r.offset) {
                ++last->lines;
            } else {
                Span s;
                s.kind = Span::Run;
                s.end = r.lineEnd;
                s.text = static_cast<std::size_t>(p - b.text.get());
                s.offset = r.offset;
                s.data = used;
                s.lines = 1;
                b.spans.push_back(s);
                last = &b.spans.back();
            }
            if (r.count == 16) std::memcpy(b.data.data() + used, r.data, 16);  // the usual record, inline
            else
                std::memcpy(b.data.data() + used, r.data, r.count);
            used += r.count;
            last->bytes += r.count;
        } else if (last && last->kind == Span::Lines) {
            ++last->lines;
        } else {
            Span s;
            s.text = static_cast<std::size_t>(p - b.text.get());
            s.lines = 1;
            b.spans.push_back(s);
        }
        ++lines;
        if (r.ctrlZ) {
            endAt(b, static_cast<const char*>(std::memchr(p, kCtrlZ, static_cast<std::size_t>(e - p))), false);
            break;
        }
        p = q;
    }
    b.lines += lines;
}

// Where the last LF in [p, e) stands, or nullptr.
const char* lastLineEnd(const char* p, const char* e) {
    while (e > p)
        if (*--e == '\n') return e;
    return nullptr;
}

void reset(LineBlock& b) {
    b.begin = b.len = 0;
    b.spans.clear();
    b.lines = 0;
    b.origin = b.ctrlZ = 0;
    b.total = 0;
    b.ended = b.past = b.ctrlZStartsLine = false;
    b.readError.clear();
    b.error = nullptr;
    b.done = false;
}

#ifndef _WIN32
// Up to n bytes at off into p, fewer only at the end of the file; -1 when the read fails.
long long readFully(int fd, char* p, std::size_t n, std::uint64_t off) {
    std::size_t got = 0;
    while (got < n) {
        ssize_t k = ::pread(fd, p + got, n - got, static_cast<off_t>(off + got));
        if (k < 0 && errno == EINTR) continue;
        if (k < 0) return -1;
        if (k == 0) break;
        got += static_cast<std::size_t>(k);
    }
    return static_cast<long long>(got);
}
#endif

}  // namespace

BlockReader::BlockReader(const std::string& path, unsigned workers, std::size_t block) : name_(path), block_(block) {
    file_ = openFile(path, "rb");
    if (!file_) fail(systemError("cannot open", path));
#ifndef _WIN32
    struct stat st;
    positional_ = fstat(fileno(file_), &st) == 0 && S_ISREG(st.st_mode);
#endif
    try {
        readStart();
    } catch (...) {
        stop();
        throw;
    }
    const std::size_t room = kHead + block_ + hexrec::kLongestRecord + 1;
    for (unsigned i = 0; i < 2 * workers; ++i) {
        auto b = std::make_unique<LineBlock>();
        b->text = newFileBuffer(room + hexrec::kReadBehind);
        b->data.resize(room / 2 + 1);
        slots_.push_back(std::move(b));
    }
    try {
        for (unsigned i = 0; i < workers; ++i) threads_.emplace_back([this] { work(); });
    } catch (...) {  // a thread that cannot be started
        stop();
        throw;
    }
}

BlockReader::~BlockReader() { stop(); }

// The start tells what kind of text the file is. Read front to back, it is
// the first bytes that read() hands on; the workers read it again.
void BlockReader::readStart() {
    first_.resize(text::kStartLook);
    std::size_t n = std::fread(first_.data(), 1, first_.size(), file_);
    if (n < first_.size() && std::ferror(file_)) fail(systemError("cannot read", name_));
    text::checkStart(name_, first_.data(), n, n < first_.size());
    start_ = text::bomSize(first_.data(), n);
    first_.resize(n);
    firstUsed_ = start_;
    if (positional_) {  // the workers read the bytes they take
        std::vector<char>().swap(first_);
        firstUsed_ = 0;
    }
}

// Up to n bytes behind those read so far, fewer only at the end of the file.
std::size_t BlockReader::readSome(char* p, std::size_t n) {
    std::size_t k = first_.size() - firstUsed_;
    if (k > n) k = n;
    if (k > 0) std::memcpy(p, first_.data() + firstUsed_, k);
    firstUsed_ += k;
    return k < n ? k + std::fread(p + k, 1, n - k, file_) : k;
}

void BlockReader::stop() {
    {
        std::lock_guard<std::mutex> lock(m_);
        stop_ = true;
        queue_.clear();
    }
    work_.notify_all();
    for (std::thread& t : threads_)
        if (t.joinable()) t.join();
    if (file_) std::fclose(file_);
    file_ = nullptr;
}

void BlockReader::work() {
    for (;;) {
        LineBlock* b = nullptr;
        {
            std::unique_lock<std::mutex> lock(m_);
            work_.wait(lock, [this] { return stop_ || !queue_.empty(); });
            if (stop_) return;
            b = queue_.front();
            queue_.pop_front();
        }
        try {
            if (positional_) readAt(*b);
            else
                sortLines(*b);
        } catch (...) {
            b->error = std::current_exception();
        }
        {
            std::lock_guard<std::mutex> lock(m_);
            b->done = true;
        }
        done_.notify_all();
    }
}

// Fills b with the carried start of a line and the next bytes of the file,
// up to the last whole line; what follows it is carried to the next block.
void BlockReader::read(LineBlock& b) {
    char* t = b.text.get();
    reset(b);
    b.begin = kHead - carry_.size();
    if (!carry_.empty()) std::memcpy(t + b.begin, carry_.data(), carry_.size());
    carry_.clear();
    char* in = t + kHead;
    std::size_t got = readSome(in, block_);
    if (got < block_) {
        if (std::ferror(file_)) b.readError = systemError("cannot read", name_);
        atEnd_ = true;
    }
    const std::size_t total = kHead + got;
    b.total = total;
    if (long_) {  // the rest of a line longer than any record, to what ends it
        const std::size_t k = longLine_.take(in, got);
        if (!longLine_.done() && !atEnd_) {
            b.len = b.begin = total;
            return;
        }
        longLine_.into(b.longRecord);
        Span s;
        s.kind = Span::Long;
        s.lines = 1;
        b.spans.push_back(s);
        b.lines = 1;
        b.begin = kHead + k;
        long_ = false;
        if (longLine_.ctrlZ()) {
            endAt(b, t + b.begin - 1, false);
            atEnd_ = true;
            b.len = b.begin;
            return;
        }
    }
    b.len = total;
    if (atEnd_) return;
    const char* nl = lastLineEnd(t + b.begin, t + total);
    const std::size_t cut = nl ? static_cast<std::size_t>(nl - t) + 1 : b.begin;
    const std::size_t tail = total - cut;
    if (tail == 0) return;
    if (std::memchr(t + cut, kCtrlZ, tail)) {  // it ends the last line and the file: nothing behind is read
        atEnd_ = true;
        return;
    }
    b.len = cut;
    if (tail > hexrec::kLongestRecord + 1) {
        long_ = true;
        longLine_.start(t[cut] == ':');
        longLine_.take(t + cut, tail);
    } else {
        carry_.assign(t + cut, t + total);
    }
}

#ifdef _WIN32
void BlockReader::readAt(LineBlock&) {}
void BlockReader::longLine(LineBlock&, std::size_t, std::size_t) {}
#else
// A worker's block: the lines that begin in [at, at + block), read with the
// bytes before (does a line begin at at?) and the longest record behind (the
// last line whole). A line longer than that is read on to its end.
void BlockReader::readAt(LineBlock& b) {
    const std::uint64_t from = b.at < kHead ? 0 : b.at - kHead;
    const std::size_t want = static_cast<std::size_t>(b.at - from) + block_ + hexrec::kLongestRecord + 1;
    char* t = b.text.get();
    b.origin = from;
    const long long got = readFully(fileno(file_), t, want, from);
    if (got < 0) {
        b.readError = systemError("cannot read", name_);
        return;
    }
    const std::size_t n = static_cast<std::size_t>(got), rb = static_cast<std::size_t>(b.at - from);
    if (n <= rb && b.at > 0) {
        b.past = true;
        return;
    }
    const std::size_t re = n < rb + block_ ? n : rb + block_;
    std::size_t begin = rb;
    if (b.at <= start_) {  // line 1 begins behind the byte-order mark
        begin = static_cast<std::size_t>(start_ - from);
    } else if (t[rb - 1] != '\n') {
        const void* nl = std::memchr(t + rb, '\n', re - rb);
        begin = nl ? static_cast<std::size_t>(static_cast<const char*>(nl) - t) + 1 : re;
    }
    b.begin = b.len = begin;
    if (begin >= re) return;  // no line begins in the block
    // The LF that ends the last line beginning in the block.
    const void* end = std::memchr(t + re - 1, '\n', n - (re - 1));
    if (end || n < want) {
        b.len = end ? static_cast<std::size_t>(static_cast<const char*>(end) - t) + 1 : n;
        sortLines(b);
        return;
    }
    const char* nl = lastLineEnd(t + begin, t + re);
    b.len = nl ? static_cast<std::size_t>(nl - t) + 1 : begin;
    // A Ctrl-Z behind that ends the last line (and the file) within reach.
    if (std::memchr(t + b.len, kCtrlZ, n - b.len)) b.len = n;
    sortLines(b);
    if (!b.ended) longLine(b, b.len, n);
}

// The line that begins at start in b's text of n bytes and goes on past them.
void BlockReader::longLine(LineBlock& b, std::size_t start, std::size_t n) {
    const char* t = b.text.get();
    hexrec::LongLine line;
    line.start(t[start] == ':');
    std::uint64_t taken = b.origin + start + line.take(t + start, n - start);  // behind the line's last byte so far
    std::uint64_t off = b.origin + n;
    std::vector<char> more(1 << 16);
    while (!line.done()) {
        const long long got = readFully(fileno(file_), more.data(), more.size(), off);
        if (got < 0) {
            b.readError = systemError("cannot read", name_);
            return;
        }
        const std::size_t k = static_cast<std::size_t>(got);
        if (k > 0) taken = off + line.take(more.data(), k);
        if (k < more.size()) break;
        off += k;
    }
    line.into(b.longRecord);
    Span s;
    s.kind = Span::Long;
    s.lines = 1;
    b.spans.push_back(s);
    ++b.lines;
    if (line.ctrlZ()) {  // the last byte it took
        b.ended = true;
        b.ctrlZ = taken - 1;
    }
}
#endif

const LineBlock* BlockReader::next() {
    while (inFlight_ < slots_.size() && !atEnd_) {
        LineBlock* b = slots_[(head_ + inFlight_) % slots_.size()].get();
        if (positional_) {
            reset(*b);
            b->at = nextAt_;
            nextAt_ += block_;
        } else {
            read(*b);
        }
        {
            std::lock_guard<std::mutex> lock(m_);
            queue_.push_back(b);
        }
        work_.notify_one();
        ++inFlight_;
    }
    if (inFlight_ == 0) return nullptr;
    LineBlock* b = slots_[head_].get();
    {
        std::unique_lock<std::mutex> lock(m_);
        done_.wait(lock, [b] { return b->done; });
    }
    head_ = (head_ + 1) % slots_.size();
    --inFlight_;
    if (!b->readError.empty()) fail(b->readError);
    if (b->error) std::rethrow_exception(b->error);
    if (b->past) {
        atEnd_ = true;
        return nullptr;
    }
    last_ = b;
    return b;
}

text::AfterCtrlZ BlockReader::afterCtrlZ() {
    text::AfterCtrlZ after;
    std::vector<char> more(1 << 16);
#ifndef _WIN32
    if (positional_) {  // the file itself, from behind the Ctrl-Z on
        for (std::uint64_t off = last_->ctrlZ + 1;;) {
            const long long got = readFully(fileno(file_), more.data(), more.size(), off);
            if (got < 0) fail(systemError("cannot read", name_));
            after.see(more.data(), static_cast<std::size_t>(got));
            if (static_cast<std::size_t>(got) < more.size()) return after;
            off += static_cast<std::uint64_t>(got);
        }
    }
#endif
    // Read front to back: the rest of the block's bytes, those of the blocks
    // read behind it, then what the file still holds.
    const std::size_t z = static_cast<std::size_t>(last_->ctrlZ);
    after.see(last_->text.get() + z + 1, last_->total - z - 1);
    for (std::size_t i = 0; i < inFlight_; ++i) {
        const LineBlock& b = *slots_[(head_ + i) % slots_.size()];
        if (!b.readError.empty()) fail(b.readError);
        after.see(b.text.get() + kHead, b.total - kHead);
    }
    for (;;) {
        const std::size_t k = readSome(more.data(), more.size());
        after.see(more.data(), k);
        if (k < more.size()) break;
    }
    if (std::ferror(file_)) fail(systemError("cannot read", name_));
    return after;
}

}  // namespace mcsinfo
