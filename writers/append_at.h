// Where a writer's command line puts the appended data: --at ADDRESS or
// --align SIZE, taken out of the arguments wherever they stand, so that the
// positional arguments count and mean what they did without them.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct AppendAt {
    enum class Kind {
        Behind,   // no option: right behind the input's data
        Address,  // --at: at value
        Align,    // --align: at the first multiple of value at or above the start behind the data
    };
    Kind kind = Kind::Behind;
    std::uint64_t value = 0;
    bool given() const { return kind != Kind::Behind; }
};

// Takes --at ADDRESS and --align SIZE (also as --at=ADDRESS, --align=SIZE)
// out of args (args[0], the program, stays). ADDRESS is hex (00400000,
// 400000, 0x400000), at most FFFFFFFF and a multiple of 16; SIZE is a
// power of two as parseSize reads it. A value that is no such number, an
// option without a value, one given twice and both together end it with a
// Failure; so does any other argument that begins with "--"
// (refuseUnknownOptions).
AppendAt takeAppendAt(std::vector<std::string>& args);

// Refuses (with a Failure) an argument after args[0] that begins with "--":
// a misspelt option (--algin) would else be taken as a file or as no option.
void refuseUnknownOptions(const std::vector<std::string>& args);

// The same for a main that reports the fault behind its banner: the
// Failure's message goes to fault (left empty when there is none) and the
// request is that of no option.
AppendAt takeAppendAt(std::vector<std::string>& args, std::string& fault);

constexpr std::uint64_t kAddressTop = 0x100000000;  // one past address FFFFFFFF

// Where the appended data start: at behind, the start that the input's data
// leave (the merge's InputPlace), at the address of --at, or at the first
// multiple of the size of --align at or above behind.
inline std::uint64_t appendStart(std::uint64_t behind, const AppendAt& at) {
    switch (at.kind) {
    case AppendAt::Kind::Address:
        return at.value;
    case AppendAt::Kind::Align:
        return (behind + at.value - 1) / at.value * at.value;
    default:
        return behind;
    }
}

// The start of bytes appended bytes that at asks for, behind where the
// input leaves them (behind; dataEnd is one past the input's last data
// byte, 0 when it holds none). A Failure refuses a start under the input's
// data, and one from which the appended data pass FFFFFFFF.
std::uint64_t appendStartFor(const AppendAt& at, std::uint64_t behind, std::uint64_t dataEnd, std::uint64_t bytes);

// The report's "Appended at" line, when an option was given: the start, or
// that nothing is appended.
void sayAppendedAt(std::uint64_t start, const AppendAt& at, std::uint64_t bytes);

// The report line's value: "00400000", or "00410000 (aligned to 64 KiB)"
// (a power of two reaches a whole unit in sizeText).
std::string appendedAtText(std::uint64_t start, const AppendAt& at);
