#include "text_in.h"

#include <cerrno>
#include <cstring>
#include <utility>
#include <vector>

#include "failure.h"
#include "paths.h"
#include "text_rules.h"

namespace {

constexpr std::size_t kInSize = text::kStartLook;  // the first load is the start that tells the kind of text
constexpr char kCtrlZ = text::kCtrlZ;

// What the CRs of p[0..n) are: none, all of them followed by an LF, or not.
enum class CarriageReturns { None, BeforeLineFeeds, Other };

CarriageReturns carriageReturns(const char* p, std::size_t n) {
    if (n == 0 || !std::memchr(p, '\r', n)) return CarriageReturns::None;
    if (p[n - 1] == '\r') return CarriageReturns::Other;
    // Branch-free with byte masks over the whole block, so that the compiler
    // can vectorise it.
    unsigned char lone = 0;
    for (std::size_t i = 0; i + 1 < n; ++i) {
        unsigned char cr = p[i] == '\r' ? 0xFF : 0;
        unsigned char lf = p[i + 1] == '\n' ? 0xFF : 0;
        lone |= static_cast<unsigned char>(cr & ~lf);
    }
    return lone ? CarriageReturns::Other : CarriageReturns::BeforeLineFeeds;
}

std::vector<std::pair<std::string, std::string>>& shownNames() {
    static std::vector<std::pair<std::string, std::string>> names;
    return names;
}

const std::string* inputName(const std::string& path) {
    for (const auto& n : shownNames())
        if (n.first == path) return &n.second;
    return nullptr;
}

}  // namespace

void readAsInput(const std::string& path, const std::string& shown) {
    auto& names = shownNames();
    for (auto it = names.begin(); it != names.end(); ++it)
        if (it->first == path) {
            names.erase(it);
            break;
        }
    if (!shown.empty()) names.emplace_back(path, shown);
}

std::string shownName(const std::string& path) {
    const std::string* shown = inputName(path);
    return shown ? *shown : path;
}

TextIn::TextIn(const std::string& path)
    : name_(inputName(path) ? *inputName(path) : path),
      buf_(newFileBuffer(kInSize + kPieceReadBehind)),
      first_(inputName(path)),
      input_(first_) {
    errno = 0;
    file_ = openFile(path, "rb");
    if (!file_) fail(systemError("cannot open", path));
    unbuffered(file_);
}

TextIn::~TextIn() { std::fclose(file_); }

bool TextIn::refill() {
    flushCopied();  // the lines held back stand in the buffer that is loaded now
    while (!stopped_) {
        errno = 0;
        std::size_t n = std::fread(buf_.get(), 1, kInSize, file_);
        if (n < kInSize) {
            if (std::ferror(file_)) fail(systemError("cannot read", name_));
            stopped_ = true;
        }
        loadAt_ = readTo_;
        readTo_ += n;
        if (first_) text::refuseElfFile(name_, buf_.get(), n);
        if (const void* z = std::memchr(buf_.get(), kCtrlZ, n)) {
            const std::size_t at = static_cast<std::size_t>(static_cast<const char*>(z) - buf_.get());
            if (input_) checkAfterCtrlZ(at, n);
            n = at;
            stopped_ = true;
        }
        // The CR that ended the load before: an LF makes it a line end, the
        // end of the file drops it.
        if (crBehind_ && n > 0 && buf_[0] != '\n') loneCrAt(loadAt_ - 1);
        crBehind_ = false;
        pos_ = 0;
        len_ = n;
        if (first_) firstLoad();
        hasCR_ = std::memchr(buf_.get(), '\r', n) != nullptr;
        settled_ = !hasCR_;
        if (len_ > pos_) return true;
    }
    return false;
}

// The start of the file tells what kind of text it is (text_rules.h): a
// CR-only file is told by its first load, CRs and no LF in it.
void TextIn::firstLoad() {
    first_ = false;
    text::checkStart(name_, buf_.get(), len_, stopped_);
    pos_ = text::bomSize(buf_.get(), len_);
}

// CRs before LFs (CR LF line ends) stay in the buffer and are passed over as
// they are read. A CR as the load's last byte is dropped: the next load
// tells whether its LF follows. Any other CR is refused.
void TextIn::settle() {
    settled_ = true;
    char* p = buf_.get() + pos_;
    std::size_t n = len_ - pos_;
    if (n > 0 && p[n - 1] == '\r') {
        --len_;
        --n;
        crBehind_ = !stopped_;
    }
    switch (carriageReturns(p, n)) {
    case CarriageReturns::None:
        hasCR_ = false;
        break;
    case CarriageReturns::BeforeLineFeeds:
        break;
    case CarriageReturns::Other: {
        const char* cr = text::loneCr(p, n);
        if (!cr) cr = p + n - 1;  // a CR before the CR dropped at the end
        loneCrAt(loadAt_ + static_cast<std::uint64_t>(cr - buf_.get()));
    }
    }
}

// What stands behind the Ctrl-Z at buf_[at] of a load of n bytes: the rest
// of the load, and of the file when the load did not reach its end.
void TextIn::checkAfterCtrlZ(std::size_t at, std::size_t n) {
    text::AfterCtrlZ after;
    after.see(buf_.get() + at + 1, n - at - 1);
    if (n == kInSize) {
        std::vector<char> rest(1 << 16);
        for (;;) {
            errno = 0;
            const std::size_t k = std::fread(rest.data(), 1, rest.size(), file_);
            after.see(rest.data(), k);
            if (k < rest.size()) {
                if (std::ferror(file_)) fail(systemError("cannot read", name_));
                break;
            }
        }
    }
    if (after.lost()) text::failCtrlZ(name_, lineAt(loadAt_ + at), after);
}

// The refusal of the lone CR at offset at of the file.
void TextIn::loneCrAt(std::uint64_t at) { text::failLoneCr(name_, lineAt(at)); }

// The line of the byte at offset at of the file, counted from the file's
// start, which only a refusal pays for.
std::uint64_t TextIn::lineAt(std::uint64_t at) {
    std::uint64_t line = 1;
    errno = 0;
    if (std::fseek(file_, 0, SEEK_SET) != 0) fail(systemError("cannot read", name_));
    while (at > 0) {
        std::size_t want = at < kInSize ? static_cast<std::size_t>(at) : kInSize;
        std::size_t got = std::fread(buf_.get(), 1, want, file_);
        if (got == 0) fail(systemError("cannot read", name_));
        for (std::size_t i = 0; i < got; ++i) line += buf_[i] == '\n';
        at -= got;
    }
    return line;
}

// Once settled, a CR stands in the buffer only right before an LF, and
// together they are one line end. So max characters of text take at most
// max + 1 bytes of the buffer.
std::size_t TextIn::piece(char* out, std::size_t max) {
    std::size_t got = 0;
    while (got < max) {
        if (pos_ == len_ && !refill()) {
            eof_ = true;
            break;
        }
        if (!settled_) settle();
        const char* start = buf_.get() + pos_;
        std::size_t avail = len_ - pos_;
        std::size_t room = max - got;
        std::size_t window = avail < room + 1 ? avail : room + 1;
        if (const void* nl = std::memchr(start, '\n', window)) {
            std::size_t i = static_cast<std::size_t>(static_cast<const char*>(nl) - start);
            std::size_t chars = (i > 0 && start[i - 1] == '\r') ? i - 1 : i;
            if (chars < room) {  // the line end fits
                std::memcpy(out + got, start, chars);
                out[got + chars] = '\n';
                got += chars + 1;
                pos_ += i + 1;
            } else {  // chars == room, without a CR
                std::memcpy(out + got, start, room);
                got += room;
                pos_ += room;
            }
            break;
        }
        // No LF in the window, so no CR before its last byte.
        std::size_t take = avail < room ? avail : room;
        std::memcpy(out + got, start, take);
        got += take;
        pos_ += take;
    }
    return got;
}

// A piece that reaches the end of the buffer, or is max characters long.
const char* TextIn::pieceInPlaceAtEdge(std::size_t max, std::size_t& size, bool& lineEnd) {
    size = 0;
    lineEnd = false;
    crlfInPlace_ = false;
    if (pos_ == len_) {
        if (!refill()) {
            eof_ = true;
            return last(buf_.get(), 0, false);
        }
        if (len_ > max) return pieceInPlace(max, size, lineEnd);  // its own checks first
    }
    if (!settled_) settle();
    const char* start = buf_.get() + pos_;
    std::size_t avail = len_ - pos_;
    if (avail > max) {
        if (const void* nl = std::memchr(start, '\n', max + 1)) {
            std::size_t i = static_cast<std::size_t>(static_cast<const char*>(nl) - start);
            bool cr = i > 0 && start[i - 1] == '\r';
            if ((cr ? i - 1 : i) < max) return takeLine(start, i, cr, size, lineEnd);
        }
        pos_ += max;  // no line end within max characters
        size = max;
        return last(start, max, false);
    }
    if (const void* nl = std::memchr(start, '\n', avail)) {
        std::size_t i = static_cast<std::size_t>(static_cast<const char*>(nl) - start);
        return takeLine(start, i, i > 0 && start[i - 1] == '\r', size, lineEnd);
    }
    // The piece goes on in the next buffer load. Its part here holds no LF,
    // and so, settled, no CR either.
    if (spannedSize_ < max) {
        spanned_.reset(new char[max + kPieceReadBehind]);
        spannedSize_ = max;
    }
    char* out = spanned_.get();
    std::memcpy(out, start, avail);
    pos_ = len_;
    std::size_t room = max - avail;
    if (refill()) {
        // Usually the line ends soon in the new block, which need not be
        // settled for it: its bytes up to the LF are looked at here.
        start = buf_.get();
        std::size_t window = len_ < room + 1 ? len_ : room + 1;
        if (const void* nl = std::memchr(start, '\n', window)) {
            std::size_t i = static_cast<std::size_t>(static_cast<const char*>(nl) - start);
            std::size_t chars = (i > 0 && start[i - 1] == '\r') ? i - 1 : i;
            if (chars < room && !std::memchr(start, '\r', chars)) {
                std::memcpy(out + avail, start, chars);
                pos_ = i + 1;
                size = avail + chars;
                lineEnd = true;
                return last(out, size, true);
            }
        }
    }
    std::size_t n = avail + piece(out + avail, room);
    lineEnd = n > 0 && out[n - 1] == '\n';
    size = lineEnd ? n - 1 : n;
    return last(out, size, lineEnd);
}

std::size_t TextIn::run(const char*& text) {
    for (;;) {
        if (pos_ == len_ && !refill()) {
            eof_ = true;
            return 0;
        }
        if (!settled_) settle();
        if (pos_ < len_) break;  // a load of nothing but CRs settles to nothing
    }
    const char* start = buf_.get() + pos_;
    std::size_t avail = len_ - pos_;
    if (hasCR_) {
        if (*start == '\r') {  // passed over; its LF follows
            ++start;
            --avail;
            ++pos_;
        }
        if (const void* cr = std::memchr(start, '\r', avail))
            avail = static_cast<std::size_t>(static_cast<const char*>(cr) - start);
    }
    pos_ += avail;
    text = start;
    return avail;
}
