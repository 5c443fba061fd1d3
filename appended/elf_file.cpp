/*
 * Turns a linked ELF program into memory file text: an address line for each block to load, then
 * its bytes in hex. elfBlocks() reads the headers through one Fields object, which bounds each
 * read by the file's size and puts numbers together in the file's byte order. It takes the blocks
 * from the sections, or from the PT_LOAD segments when there is no section table, and sorts them
 * by load address. The order of its steps matters: readHeader() sets the byte order for later
 * reads, and takeExtendedCounts() settles the counts before a table is walked. readElfFile()
 * writes text once that list stands, so a file whose headers are refused yields none.
 */
#include "appended/elf_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>

#include "appended/block_overlap.h"
#include "appended/line_scan.h"  // shown
#include "failure.h"
#include "hex.h"
#include "paths.h"

namespace appended {

namespace {

// Header field values.
constexpr unsigned kClass32 = 1, kClass64 = 2;
constexpr unsigned kLittle = 1, kBig = 2;
constexpr unsigned kTypeRel = 1, kTypeExec = 2, kTypeDyn = 3, kTypeCore = 4;
constexpr std::uint32_t kLoad = 1;                         // PT_LOAD
constexpr std::uint32_t kNull = 0, kNoBits = 8;            // SHT_NULL, SHT_NOBITS
constexpr std::uint64_t kAlloc = 2;                        // SHF_ALLOC
// These two values in the ELF header mean that the real number stands in section header 0;
// takeExtendedCounts() fetches it.
constexpr std::uint32_t kXIndex = 0xFFFF, kXNum = 0xFFFF;  // SHN_XINDEX, PN_XNUM
constexpr std::uint64_t kTop = std::uint64_t(1) << 32;     // a load address is below it

// The sizes of the headers of a 32-bit and a 64-bit file.
struct Layout {
    // The least that an entry must hold. The step from entry to entry is the file's own phentsize
    // or shentsize, which may be larger.
    std::size_t header, segment, section;
};
constexpr Layout kLayout32{52, 32, 40}, kLayout64{64, 56, 64};

// Fields of both widths are held in 64 bits, so that the code behind readHeader() serves 32-bit
// and 64-bit files alike. phnum, shnum and shstrndx are final after takeExtendedCounts().
struct Header {
    bool wide = false;  // 64-bit
    bool big = false;   // big-endian
    unsigned type = 0;
    std::uint64_t phoff = 0, shoff = 0;
    std::uint64_t phentsize = 0, phnum = 0, shentsize = 0, shnum = 0, shstrndx = 0;
};

struct Segment {
    std::uint64_t number = 0;  // in the program header table, from 0
    std::uint32_t type = 0;
    std::uint64_t offset = 0, vaddr = 0, paddr = 0, filesz = 0, memsz = 0;
};

struct Section {
    std::uint32_t name = 0, type = 0, link = 0, info = 0;
    std::uint64_t flags = 0, addr = 0, offset = 0, size = 0;
};

// A file's fields, read in its byte order.
class Fields {
public:
    // Both are kept by reference and must outlive this object.
    Fields(const ElfSource& in, const std::string& name) : in_(in), name_(name) {}

    const std::string& name() const { return name_; }
    std::uint64_t fileSize() const { return in_.size(); }

    // Reads n bytes at offset into buf_, refusing a file that ends before:
    // what names what stands there.
    const unsigned char* load(std::uint64_t offset, std::size_t n, const std::string& what) {
        // Compared in two steps, because offset + n could wrap around for a large offset from the
        // file. The subtraction is reached when offset is at most the size.
        if (offset > in_.size() || n > in_.size() - offset)
            fail(name_ + ": the file is cut short: it ends inside " + what + " (" + std::to_string(n) +
                 " bytes at offset " + std::to_string(offset) + ", the file has " + std::to_string(in_.size()) + ")");
        // There is one buffer for every load, so a returned pointer holds until the next call;
        // callers take their values out before they load again.
        buf_.resize(n);
        if (n > 0) in_.read(offset, buf_.data(), n);
        return buf_.data();
    }

    void order(bool big) { big_ = big; }
    // Joins bytes from the most significant down. The bytes 34 12 in a little-endian file: k is 1,
    // then 0, and v goes from 12 to 1234 (hex). The caller must have loaded offset + bytes bytes
    // at p.
    std::uint64_t at(const unsigned char* p, std::size_t offset, std::size_t bytes) const {
        std::uint64_t v = 0;
        for (std::size_t i = 0; i < bytes; ++i) {
            const std::size_t k = big_ ? i : bytes - 1 - i;
            v = v << 8 | p[offset + k];
        }
        return v;
    }

private:
    const ElfSource& in_;
    const std::string& name_;
    std::vector<unsigned char> buf_;
    bool big_ = false;
};

Header readHeader(Fields& f) {
    // These are single bytes, so they can be read before the byte order is known. They decide how
    // long the header is and how its numbers are read, and are used up before the next load
    // replaces them.
    const unsigned char* id = f.load(0, 16, "its identification");
    Header h;
    if (id[4] != kClass32 && id[4] != kClass64)
        fail(f.name() + ": ELF class " + std::to_string(id[4]) + " is neither 32-bit (1) nor 64-bit (2)");
    if (id[5] != kLittle && id[5] != kBig)
        fail(f.name() + ": ELF byte order " + std::to_string(id[5]) +
             " is neither little-endian (1) nor big-endian (2)");
    h.wide = id[4] == kClass64;
    h.big = id[5] == kBig;
    f.order(h.big);
    const Layout& l = h.wide ? kLayout64 : kLayout32;
    const unsigned char* p = f.load(0, l.header, h.wide ? "its ELF64 header" : "its ELF32 header");
    h.type = static_cast<unsigned>(f.at(p, 16, 2));
    // The entry address, phoff and shoff follow each other from byte 24, each w bytes wide. So
    // phoff stands at 28 or 32, shoff at 32 or 40, and the six 2-byte fields from e_phentsize on
    // begin at 42 or 54, counted after e_flags (4) and e_ehsize (2).
    const std::size_t w = h.wide ? 8 : 4;  // an address or an offset
    h.phoff = f.at(p, 24 + w, w);
    h.shoff = f.at(p, 24 + 2 * w, w);
    const std::size_t rest = 24 + 3 * w + 4 + 2;  // behind e_flags and e_ehsize
    h.phentsize = f.at(p, rest, 2);
    h.phnum = f.at(p, rest + 2, 2);
    h.shentsize = f.at(p, rest + 4, 2);
    h.shnum = f.at(p, rest + 6, 2);
    h.shstrndx = f.at(p, rest + 8, 2);
    return h;
}

// The cases have no break: they rely on fail() not returning.
void refuseType(const Fields& f, unsigned type) {
    switch (type) {
    case kTypeExec:
        return;
    case kTypeRel:
        fail(f.name() + " is an object file (ET_REL); give the linked program");
    case kTypeDyn:
        fail(f.name() +
             " is a shared object (ET_DYN), not linked to load addresses; give the linked program (linked with "
             "-no-pie)");
    case kTypeCore:
        fail(f.name() + " is a core file (ET_CORE); give the linked program");
    default:
        fail(f.name() + " is of ELF type " + std::to_string(type) +
             ", not a linked program (ET_EXEC); give the linked program");
    }
}

// Refuses a table of count entries of entsize bytes at offset that does not
// lie in the file, or whose entries are shorter than least bytes.
void checkTable(const Fields& f, std::uint64_t offset, std::uint64_t count, std::uint64_t entsize, std::size_t least,
                const std::string& what) {
    // Without entries, offset and entsize mean nothing and are not looked at.
    if (count == 0) return;
    // This also keeps entsize above 0 for the division below.
    if (entsize < least)
        fail(f.name() + ": its " + what + " entries are " + std::to_string(entsize) + " bytes, fewer than the " +
             std::to_string(least) + " of one");
    const std::uint64_t size = f.fileSize();
    // Divides instead of multiplying, since count * entsize could wrap. With 100 bytes left behind
    // offset and entries of 40, 100 / 40 = 2 entries fit and a count of 3 is refused.
    if (offset > size || count > (size - offset) / entsize)
        fail(f.name() + ": the file is cut short: its " + what + " table (" + std::to_string(count) +
             (count == 1 ? " entry of " : " entries of ") + std::to_string(entsize) + " bytes at offset " +
             std::to_string(offset) + ") runs past its end (" + std::to_string(size) + " bytes)");
}

// Entry i must lie in a table that checkTable() has accepted; then the sum for its position cannot
// wrap. Behind name and type come four fields of w bytes, so link stands at 24 in a 32-bit file
// and at 40 in a 64-bit one.
Section readSection(Fields& f, const Header& h, std::uint64_t i) {
    const Layout& l = h.wide ? kLayout64 : kLayout32;
    const unsigned char* p = f.load(h.shoff + i * h.shentsize, l.section, "its section headers");
    const std::size_t w = h.wide ? 8 : 4;
    Section s;
    s.name = static_cast<std::uint32_t>(f.at(p, 0, 4));
    s.type = static_cast<std::uint32_t>(f.at(p, 4, 4));
    s.flags = f.at(p, 8, w);
    s.addr = f.at(p, 8 + w, w);
    s.offset = f.at(p, 8 + 2 * w, w);
    s.size = f.at(p, 8 + 3 * w, w);
    s.link = static_cast<std::uint32_t>(f.at(p, 8 + 4 * w, 4));
    s.info = static_cast<std::uint32_t>(f.at(p, 12 + 4 * w, 4));
    return s;
}

// The two widths are read apart because the 64-bit entry has its flags at byte 4, before the
// offset, while the 32-bit entry has them near its end. The number is left for the caller to set.
Segment readSegment(Fields& f, const Header& h, std::uint64_t i) {
    const unsigned char* p = f.load(h.phoff + i * h.phentsize, h.wide ? kLayout64.segment : kLayout32.segment,
                                    "its program headers");
    Segment s;
    s.type = static_cast<std::uint32_t>(f.at(p, 0, 4));
    if (h.wide) {
        s.offset = f.at(p, 8, 8);
        s.vaddr = f.at(p, 16, 8);
        s.paddr = f.at(p, 24, 8);
        s.filesz = f.at(p, 32, 8);
        s.memsz = f.at(p, 40, 8);
    } else {
        s.offset = f.at(p, 4, 4);
        s.vaddr = f.at(p, 8, 4);
        s.paddr = f.at(p, 12, 4);
        s.filesz = f.at(p, 16, 4);
        s.memsz = f.at(p, 20, 4);
    }
    return s;
}

// The counts behind e_phnum, e_shnum and e_shstrndx: a file with very many
// of them keeps them in section header 0.
void takeExtendedCounts(Fields& f, Header& h) {
    // No section table: a count of 0 makes elfBlocks() go by the segments.
    if (h.shoff == 0) {
        h.shnum = 0;
        return;
    }
    if (h.shnum != 0 && h.phnum != kXNum && h.shstrndx != kXIndex) return;
    // One entry is checked here, as the real count is not known before it is read; sectionBlocks()
    // checks the whole table later.
    checkTable(f, h.shoff, 1, h.shentsize, h.wide ? kLayout64.section : kLayout32.section, "section header");
    const Section first = readSection(f, h, 0);
    // Section header 0 describes no section. Its size field carries the number of sections, its
    // info field the number of program headers, its link field the index of the name table.
    if (h.shnum == 0) h.shnum = first.size;
    if (h.phnum == kXNum) h.phnum = first.info;
    if (h.shstrndx == kXIndex) h.shstrndx = first.link;
}

// Compares differences, since start + size could wrap. Start 120 and size 20 in an outer range at
// 100 of size 40 (hex): 20 lies in, and 40 - 20 leaves just the 20 needed. An empty range at the
// outer end counts as within.
bool within(std::uint64_t start, std::uint64_t size, std::uint64_t outerStart, std::uint64_t outerSize) {
    return start >= outerStart && start - outerStart <= outerSize && size <= outerSize - (start - outerStart);
}

// Refuses a file in which the size bytes at offset that what names do not lie.
void checkBytes(const Fields& f, const std::string& what, std::uint64_t offset, std::uint64_t size) {
    if (!within(offset, size, 0, f.fileSize()))
        fail(f.name() + ": the file is cut short: " + what + " (" + std::to_string(size) + " bytes at offset " +
             std::to_string(offset) + ") runs past its end (" + std::to_string(f.fileSize()) + " bytes)");
}

// The PT_LOAD segments, with their load addresses: the physical ones, or
// the virtual ones when no program header gives a physical address and two
// or more of them take room in memory. The file bytes of every segment are
// checked to lie in the file.
std::vector<Segment> loadSegments(Fields& f, const Header& h) {
    checkTable(f, h.phoff, h.phnum, h.phentsize, h.wide ? kLayout64.segment : kLayout32.segment, "program header");
    std::vector<Segment> loads;
    bool anyPhysical = false;
    std::uint64_t taking = 0;
    for (std::uint64_t i = 0; i < h.phnum; ++i) {
        Segment s = readSegment(f, h, i);
        s.number = i;
        // Done before the type is looked at, so a file cut short in a segment that is not loaded
        // is refused too.
        checkBytes(f, "segment " + std::to_string(i), s.offset, s.filesz);
        anyPhysical = anyPhysical || s.paddr != 0;
        if (s.type != kLoad) continue;
        if (s.memsz != 0) ++taking;
        loads.push_back(s);
    }
    // Two segments that both give physical address 0 would land on each other, so the field is
    // taken as not filled in. With a single one, 0 may be a real load address and stays.
    if (!anyPhysical && taking >= 2)
        for (Segment& s : loads) s.paddr = s.vaddr;
    return loads;
}

// The load address of a block at address (of size bytes), refused when it
// ends above FFFFFFFF.
std::uint32_t loadAddress(const Fields& f, const std::string& what, std::uint64_t address, std::uint64_t size) {
    // The first test keeps the subtraction from wrapping. A block of 16 bytes at FFFFFFF0 ends
    // exactly at the top and passes; one of 17 is refused.
    if (address >= kTop || size > kTop - address)
        fail(f.name() + ": " + what + " (load address " + hex8(address) + ", " + std::to_string(size) +
             " bytes) ends above FFFFFFFF, the top of the 32-bit address space");
    return static_cast<std::uint32_t>(address);
}

// Section names, from the section name table.
class Names {
public:
    // readSection() needs a checked table, so sectionBlocks() calls checkTable() first. Where the
    // file has no name table with bytes, given_ stays false and of() falls back to section
    // numbers.
    Names(Fields& f, const Header& h) : f_(f) {
        if (h.shstrndx == 0) return;  // none
        if (h.shstrndx >= h.shnum)
            fail(f.name() + ": its section name table is section " + std::to_string(h.shstrndx) + ", but it has " +
                 std::to_string(h.shnum) + " sections");
        const Section t = readSection(f, h, h.shstrndx);
        if (t.type != kNoBits) {
            checkBytes(f, "its section name table", t.offset, t.size);
            offset_ = t.offset;
            size_ = t.size;
            given_ = true;
        }
    }

    std::string of(const Section& s, std::uint64_t i) {
        const std::string number = "section " + std::to_string(i);
        if (!given_) return number;
        if (s.name >= size_)
            fail(f_.name() + ": the name of " + number + " lies outside its section name table (at " +
                 std::to_string(s.name) + " of " + std::to_string(size_) + " bytes)");
        // A name may be very long, so no more than kShownMax + 1 bytes are loaded. If no 00 is
        // among them, find() returns the end and len is n.
        const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(size_ - s.name, kShownMax + 1));
        const unsigned char* p = f_.load(offset_ + s.name, n, "its section name table");
        const std::size_t len = static_cast<std::size_t>(std::find(p, p + n, 0) - p);
        if (len == 0) return number;
        return "section " + shown(reinterpret_cast<const char*>(p), len);
    }

private:
    Fields& f_;
    bool given_ = false;
    std::uint64_t offset_ = 0, size_ = 0;
};

std::vector<ElfBlock> sectionBlocks(Fields& f, const Header& h, const std::vector<Segment>& loads) {
    checkTable(f, h.shoff, h.shnum, h.shentsize, h.wide ? kLayout64.section : kLayout32.section, "section header");
    Names names(f, h);
    std::vector<ElfBlock> blocks;
    for (std::uint64_t i = 1; i < h.shnum; ++i) {
        const Section s = readSection(f, h, i);
        // Skipped before checkBytes(): a section like .bss has a size but no bytes in the file,
        // and could be refused as cut short.
        if (s.type == kNull || s.type == kNoBits) continue;  // no bytes in the file
        ElfBlock b;
        b.name = names.of(s, i);
        checkBytes(f, b.name, s.offset, s.size);
        // Tested after the name and the bytes, so damage in a section that is not loaded, such as
        // debug data, still refuses the file.
        if (!(s.flags & kAlloc) || s.size == 0) continue;
        // Kept as the load address when no PT_LOAD segment holds the section.
        std::uint64_t address = s.addr;
        for (const Segment& p : loads)
            if (within(s.offset, s.size, p.offset, p.filesz) && within(s.addr, s.size, p.vaddr, p.memsz)) {
                // Moves the section by the segment's distance between virtual and physical
                // address: address 20000100 in a segment at virtual 20000000 and physical 08000000
                // loads at 08000100.
                address = s.addr - p.vaddr + p.paddr;
                // A sum smaller than paddr has wrapped around; kTop makes loadAddress() refuse it.
                if (address < p.paddr) address = kTop;  // beyond 64 bits: above FFFFFFFF
                break;
            }
        b.address = loadAddress(f, b.name, address, s.size);
        b.offset = s.offset;
        b.size = s.size;
        blocks.push_back(b);
    }
    return blocks;
}

std::vector<ElfBlock> segmentBlocks(const Fields& f, const std::vector<Segment>& loads) {
    std::vector<ElfBlock> blocks;
    for (const Segment& s : loads) {
        // Goes by filesz, not memsz: the part of a segment beyond its file bytes has nothing to
        // write.
        if (s.filesz == 0) continue;
        ElfBlock b;
        b.name = "segment " + std::to_string(s.number);
        b.address = loadAddress(f, b.name, s.paddr, s.filesz);
        b.offset = s.offset;
        b.size = s.filesz;
        blocks.push_back(b);
    }
    return blocks;
}

// The last address is inclusive, so b.size must not be 0; sectionBlocks() and segmentBlocks()
// leave empty blocks out.
std::string span(const ElfBlock& b) { return hex8(b.address) + "-" + hex8(b.address + b.size - 1); }

// Sorted by load address; refused where two share a byte.
void order(const Fields& f, std::vector<ElfBlock>& blocks) {
    // Must come before the check: blocks are added in sorted order, so that o.index is also an
    // index into blocks. Blocks at the same address keep their order in the file, which decides
    // the one named as overlapped.
    std::stable_sort(blocks.begin(), blocks.end(),
                     [](const ElfBlock& a, const ElfBlock& b) { return a.address < b.address; });
    OverlapCheck check;
    for (const ElfBlock& b : blocks) {
        const Overlapped o = check.add(b.address, b.size);
        if (o.found)
            fail(f.name() + ": " + b.name + " (@" + hex8(b.address) + ", " + std::to_string(b.size) +
                 " bytes) overlaps " + blocks[o.index].name + " (" + span(blocks[o.index]) +
                 ") at their load addresses: a boot loader would write one over the other");
    }
}

// An ELF file read where it stands.
class ElfFile : public ElfSource {
public:
    ElfFile(const std::string& path, const std::string& name) : name_(name) {
        errno = 0;
        file_ = openFile(path, "rb");
        if (!file_) fail(systemError("cannot open", name));
        std::error_code e;
        size_ = std::filesystem::file_size(pathOf(path), e);
        if (e) fail(name + ": cannot read its size: " + e.message());
    }
    // file_ is set here, since the constructor fails without it. Copying is ruled out because two
    // objects would close the same file.
    ~ElfFile() override { std::fclose(file_); }
    ElfFile(const ElfFile&) = delete;
    ElfFile& operator=(const ElfFile&) = delete;

    std::uint64_t size() const override { return size_; }
    void read(std::uint64_t offset, void* out, std::size_t n) const override {
        // Cleared because fread() may come up short at the end of the file without setting errno,
        // and an older error would then be reported as the reason.
        errno = 0;
#ifdef _WIN32
        const int moved = _fseeki64(file_, static_cast<__int64>(offset), SEEK_SET);
#else
        // Every read seeks first, so reads may come in any order. The offset is passed in a wide
        // type, as a plain long may end at 2 GiB.
        const int moved = fseeko(file_, static_cast<off_t>(offset), SEEK_SET);
#endif
        if (moved != 0 || std::fread(out, 1, n, file_) != n) fail(systemError("cannot read", name_));
    }

private:
    std::string name_;
    std::FILE* file_ = nullptr;
    std::uint64_t size_ = 0;
};

// A block's bytes as memory file text, in runs of whole lines.
void writeBlock(const ElfSource& in, const ElfBlock& b, const TextSink& keep) {
    char at[16];
    std::snprintf(at, sizeof at, "@%08X\n", static_cast<unsigned>(b.address));
    // Ten characters: the @, eight digits and the line end. loadAddress() has kept the address
    // within 32 bits, so there are no more digits.
    keep(at, 10);
    // kChunk is a multiple of kLine, so counting i afresh in each chunk still breaks lines at
    // every 16th byte of the block. A block of 20 bytes gives a line of 16 and one of 4.
    constexpr std::size_t kLine = 16, kChunk = kLine * 4096;
    std::vector<unsigned char> bytes(kChunk);
    std::string text;
    for (std::uint64_t done = 0; done < b.size;) {
        const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(kChunk, b.size - done));
        in.read(b.offset + done, bytes.data(), n);
        text.clear();
        for (std::size_t i = 0; i < n; ++i) {
            text += static_cast<char>(hex2char(bytes[i] >> 4));
            text += static_cast<char>(hex2char(bytes[i] & 15));
            text += (i + 1) % kLine == 0 || i + 1 == n ? '\n' : ' ';
        }
        keep(text.data(), text.size());
        done += n;
    }
}

}  // namespace

bool isElfFile(const std::string& path) {
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(openFile(path, "rb"), &std::fclose);
    if (!file) return false;
    char magic[4];
    const std::size_t n = std::fread(magic, 1, 4, file.get());
    // n is passed along because a file may have fewer than four bytes, and the rest of magic is
    // then not set.
    return text::startsWithElfMagic(magic, n);
}

// Checks no bounds itself: offset + n must lie within bytes_. Fields::load() compares with size()
// before it reads.
void ElfBytes::read(std::uint64_t offset, void* out, std::size_t n) const {
    std::memcpy(out, bytes_.data() + offset, n);
}

std::vector<ElfBlock> elfBlocks(const ElfSource& in, const std::string& name) {
    Fields f(in, name);
    Header h = readHeader(f);
    refuseType(f, h.type);
    takeExtendedCounts(f, h);
    const std::vector<Segment> loads = loadSegments(f, h);
    // Sections come first because they give finer blocks with names for the messages; segments
    // serve a file whose section table was stripped.
    std::vector<ElfBlock> blocks = h.shnum > 0 ? sectionBlocks(f, h, loads) : segmentBlocks(f, loads);
    if (blocks.empty())
        fail(name + " holds nothing to load: " +
             (h.shnum > 0 ? "no allocated section with contents" : "no PT_LOAD segment with bytes in the file"));
    order(f, blocks);
    return blocks;
}

void readElfFile(const std::string& path, const std::string& name, const TextSink& keep) {
    ElfFile in(path, name);
    for (const ElfBlock& b : elfBlocks(in, name)) writeBlock(in, b, keep);
}

}  // namespace appended
