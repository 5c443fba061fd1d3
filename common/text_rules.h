// The rules by which every tool reads a text file, whichever reader reads
// it (TextIn for the writers, the record readers of mcsinfo), so that all of
// them read the same lines from the same bytes:
// - a Ctrl-Z byte (26) ends the file, as DOS tools read it; only blanks,
//   tabs, line ends and further Ctrl-Z may follow it, for what stands behind
//   it would be lost to those tools and read by others;
// - a UTF-8 byte-order mark at the start is skipped;
// - the start of a file (up to kStartLook bytes, up to a Ctrl-Z) tells what
//   kind of text it is: UTF-16, NUL bytes, and CRs without any LF are
//   refused, and so is an ELF file (a linked program), which is never read
//   as text;
// - a CR right before an LF is part of the line end, and a CR as the file's
//   last byte is dropped (also in a file without any LF); any other CR (a
//   lone CR) is refused with the line it stands in.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace text {

constexpr char kCtrlZ = 26;
constexpr std::size_t kStartLook = 1 << 18;

// The bytes of a UTF-8 byte-order mark at the start of p[0..n): 3 or 0.
inline std::size_t bomSize(const char* p, std::size_t n) {
    return n >= 3 && p[0] == '\xEF' && p[1] == '\xBB' && p[2] == '\xBF' ? 3 : 0;
}

// True when p[0..n) begins with the ELF magic, 7F 45 4C 46: the program's
// ELF file, which only its own reader (appended/elf_file.h) reads.
inline bool startsWithElfMagic(const char* p, std::size_t n) {
    return n >= 4 && p[0] == '\x7f' && p[1] == 'E' && p[2] == 'L' && p[3] == 'F';
}

// Refuses (Failure naming name) the ELF file whose first bytes are
// p[0..n), told before anything else is looked at: its bytes may hold a
// Ctrl-Z or a CR anywhere.
void refuseElfFile(const std::string& name, const char* p, std::size_t n);

// Refuses (Failure naming name) a file whose first bytes p[0..n) (n at most
// kStartLook) are not text that the tools read; whole: they are all the file
// has. Only the bytes before a Ctrl-Z are looked at. A CR as the last byte
// of a start that is not whole may have its LF behind it.
void checkStart(const std::string& name, const char* p, std::size_t n, bool whole);

// The first CR of p[0..n) that a byte of p[0..n) other than LF follows, or
// nullptr. A CR as the last byte p[n-1] is not one: what follows is not known.
const char* loneCr(const char* p, std::size_t n);

// What stands behind a Ctrl-Z, looked at in runs.
class AfterCtrlZ {
public:
    void see(const char* p, std::size_t n);
    // Something else than blanks, tabs, line ends and Ctrl-Z stands there.
    bool lost() const { return lost_; }
    // The lines behind the Ctrl-Z's own line, up to the last one that holds
    // something lost.
    std::uint64_t linesAfter() const { return linesAfter_; }

private:
    std::uint64_t lineEnds_ = 0;
    std::uint64_t linesAfter_ = 0;
    bool lost_ = false;
};

// Why a Ctrl-Z in line (1-based) with something lost behind it is refused,
// for the refusal and for mcsinfo's defect.
std::string ctrlZReason(std::uint64_t line, const AfterCtrlZ& after);

// The refusal of a Ctrl-Z in line (1-based) of the file named name, with
// what stands behind it.
[[noreturn]] void failCtrlZ(const std::string& name, std::uint64_t line, const AfterCtrlZ& after);

// What a lone CR is, for the refusal and for mcsinfo's defect.
extern const char* const kLoneCrReason;

// The refusal of a lone CR in line (1-based) of the file named name.
[[noreturn]] void failLoneCr(const std::string& name, std::uint64_t line);

}  // namespace text
