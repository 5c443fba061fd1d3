// ELF files put together byte by byte, for the cases that no tool chain
// links on purpose: headers of every width and byte order, sections inside
// and outside their segments, physical addresses of 0, damaged tables. The
// layout is fixed, so that a test can cut or patch a file at a known header:
// the ELF header, the program headers behind it, the bytes of the sections
// and segments at their given offsets (from kDataAt on), the section name
// table, then the section headers (section 0 empty, the name table last).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace elf {

constexpr std::uint32_t kLoad = 1, kNote = 4;                          // p_type
constexpr std::uint32_t kProgBits = 1, kNoBits = 8, kNoteSection = 7;  // sh_type
constexpr std::uint64_t kAlloc = 2, kWrite = 1;                        // sh_flags
constexpr std::uint16_t kExec = 2, kRel = 1, kDyn = 3;                 // e_type
constexpr std::uint64_t kDataAt = 0x400;                               // where the bytes of the file begin

struct Segment {
    std::uint32_t type;
    std::uint64_t offset, vaddr, paddr, filesz, memsz;
};

struct Section {
    std::string name;
    std::uint32_t type;
    std::uint64_t flags, addr, offset, size;
};

struct Layout {
    bool wide = false;  // 64-bit
    bool big = false;   // big-endian
    std::uint16_t type = kExec;
    std::vector<Segment> segments;
    std::vector<Section> sections;
    bool sectionHeaders = true;
    // The section count and the name table's index kept in section 0, as
    // files with very many sections keep them: e_shnum 0, e_shstrndx FFFF.
    bool countsInSectionZero = false;
    std::string data;  // the bytes from kDataAt on
};

// The bytes of the file, and where its tables stand.
struct Image {
    std::string bytes;
    std::uint64_t phoff = 0, shoff = 0, names = 0;
    std::size_t headerSize = 0, segmentSize = 0, sectionSize = 0;
};

inline void put(std::string& b, std::uint64_t at, std::uint64_t v, int n, bool big) {
    if (b.size() < at + n) b.resize(at + n, '\0');
    for (int i = 0; i < n; ++i) b[at + (big ? n - 1 - i : i)] = static_cast<char>(v >> (8 * i) & 0xFF);
}

inline Image build(const Layout& s) {
    Image m;
    const int w = s.wide ? 8 : 4;
    m.headerSize = s.wide ? 64 : 52;
    m.segmentSize = s.wide ? 56 : 32;
    m.sectionSize = s.wide ? 64 : 40;
    std::string& b = m.bytes;
    b.assign(kDataAt, '\0');
    b += s.data;
    std::string names(1, '\0');
    std::vector<std::uint64_t> nameAt;
    for (const Section& c : s.sections) {
        nameAt.push_back(names.size());
        names += c.name + '\0';
    }
    const std::uint64_t tableName = names.size();
    names += ".shstrtab";
    names += '\0';
    m.names = b.size();
    b += names;
    while (b.size() % 8) b += '\0';
    const std::uint64_t count = s.sections.size() + 2;
    m.shoff = s.sectionHeaders ? b.size() : 0;
    m.phoff = s.segments.empty() ? 0 : m.headerSize;
    b.replace(0, 7,
              std::string("\x7f"
                          "ELF",
                          4) +
                  (s.wide ? '\2' : '\1') + (s.big ? '\2' : '\1') + '\1');
    put(b, 16, s.type, 2, s.big);
    put(b, 18, 0x28, 2, s.big);  // e_machine: any
    put(b, 20, 1, 4, s.big);
    put(b, 24 + w, m.phoff, w, s.big);
    put(b, 24 + 2 * w, m.shoff, w, s.big);
    const std::uint64_t rest = 24 + 3 * w + 4;  // e_ehsize
    put(b, rest, m.headerSize, 2, s.big);
    put(b, rest + 2, m.segmentSize, 2, s.big);
    put(b, rest + 4, s.segments.size(), 2, s.big);
    put(b, rest + 6, s.sectionHeaders ? m.sectionSize : 0, 2, s.big);
    const bool zero = s.countsInSectionZero;
    put(b, rest + 8, s.sectionHeaders && !zero ? count : 0, 2, s.big);
    put(b, rest + 10, !s.sectionHeaders ? 0 : zero ? 0xFFFF : count - 1, 2, s.big);
    for (std::size_t i = 0; i < s.segments.size(); ++i) {
        const Segment& p = s.segments[i];
        const std::uint64_t at = m.phoff + i * m.segmentSize;
        put(b, at, p.type, 4, s.big);
        if (s.wide) {
            put(b, at + 8, p.offset, 8, s.big);
            put(b, at + 16, p.vaddr, 8, s.big);
            put(b, at + 24, p.paddr, 8, s.big);
            put(b, at + 32, p.filesz, 8, s.big);
            put(b, at + 40, p.memsz, 8, s.big);
        } else {
            put(b, at + 4, p.offset, 4, s.big);
            put(b, at + 8, p.vaddr, 4, s.big);
            put(b, at + 12, p.paddr, 4, s.big);
            put(b, at + 16, p.filesz, 4, s.big);
            put(b, at + 20, p.memsz, 4, s.big);
        }
    }
    if (!s.sectionHeaders) return m;
    auto header = [&](std::uint64_t i, std::uint64_t name, std::uint32_t type, std::uint64_t flags, std::uint64_t addr,
                      std::uint64_t offset, std::uint64_t size, std::uint64_t link = 0) {
        const std::uint64_t at = m.shoff + i * m.sectionSize;
        put(b, at, name, 4, s.big);
        put(b, at + 4, type, 4, s.big);
        put(b, at + 8, flags, w, s.big);
        put(b, at + 8 + w, addr, w, s.big);
        put(b, at + 8 + 2 * w, offset, w, s.big);
        put(b, at + 8 + 3 * w, size, w, s.big);
        put(b, at + 8 + 4 * w, link, 4, s.big);
        put(b, at + m.sectionSize - 1, 0, 1, s.big);  // the whole header stands in the file
    };
    if (s.countsInSectionZero) header(0, 0, 0, 0, 0, 0, count, count - 1);
    else
        header(0, 0, 0, 0, 0, 0, 0);
    for (std::size_t i = 0; i < s.sections.size(); ++i) {
        const Section& c = s.sections[i];
        header(i + 1, nameAt[i], c.type, c.flags, c.addr, c.offset, c.size);
    }
    header(count - 1, tableName, 3, 0, 0, m.names, names.size());
    return m;
}

// The bytes 00 01 02 ... for the data of a file.
inline std::string counting(std::size_t n) {
    std::string d;
    for (std::size_t i = 0; i < n; ++i) d += static_cast<char>(i & 0xFF);
    return d;
}

}  // namespace elf
