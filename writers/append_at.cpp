#include "writers/append_at.h"

#include <cstdio>
#include <exception>

#include "console.h"
#include "failure.h"
#include "hex.h"
#include "sizes.h"

namespace {

constexpr char kAddressForms[] = "hex: 00400000, 400000 or 0x400000";

// A name that is an option's too reaches the tool as a file as ./--at.
std::string notAnAddress(const std::string& v) {
    return "--at " + v + ": not an address (" + kAddressForms + "); a file named --at is given as ./--at";
}

std::uint64_t parseAddress(const std::string& v) {
    std::string digits = v;
    takeHexPrefix(digits);
    std::uint64_t a = 0;
    const NumberFault fault = parseNumber(digits, 16, 0xFFFFFFFFu, a);
    if (fault == NumberFault::NoDigit) fail(notAnAddress(v));
    if (fault == NumberFault::TooLarge) fail("--at " + v + ": past FFFFFFFF, the top of the 32-bit address space");
    if (a % 16 != 0)
        fail("--at " + v + ": not a multiple of 16 (hex 10): the appended data go out in records of 16 bytes");
    return a;
}

std::uint64_t parseAlignment(const std::string& v) {
    std::uint64_t size = 0;
    bool bits = false;
    if (!parseSize(v, size, bits))
        fail("--align " + v + ": not a size (bytes: decimal, 0x hex, or with a K, M or G suffix)");
    // For a sector the b of "64Kb" is as often meant as bytes, and 8 KiB is
    // no 64 KiB sector.
    if (bits) fail("--align " + v + ": a size in bits; give the sector size in bytes (such as 4K, 64K or 1M)");
    if (size == 0 || (size & (size - 1)) != 0)
        fail("--align " + v + ": not a power of two (such as 16, 4K, 64K or 1M)");
    return size;
}

// The option that args[i] names ("--at", "--align"), or "" for none; value
// is what follows a "=" in it, inline whether there is one.
std::string optionOf(const std::string& arg, std::string& value, bool& inline_) {
    for (const char* name : {"--at", "--align"}) {
        const std::string n = name;
        if (arg == n) {
            inline_ = false;
            return n;
        }
        if (arg.compare(0, n.size() + 1, n + "=") == 0) {
            value = arg.substr(n.size() + 1);
            inline_ = true;
            return n;
        }
    }
    return "";
}

// The writers' options of one hyphen, -noswap and -debug, keep their place
// among the arguments; with two they are no option.
std::string unknownOption(const std::string& arg) {
    std::string t = "unknown option " + arg;
    for (const char* o : {"-noswap", "-debug"})
        if (arg == std::string("-") + o) return t + ": the option is " + o + ", with one hyphen";
    return t + ": the options are --at ADDRESS and --align SIZE; a file named " + arg + " is given as ./" + arg;
}

}  // namespace

void refuseUnknownOptions(const std::vector<std::string>& args) {
    for (std::size_t i = 1; i < args.size(); ++i)
        if (args[i].compare(0, 2, "--") == 0) fail(unknownOption(args[i]));
}

AppendAt takeAppendAt(std::vector<std::string>& args) {
    AppendAt at;
    std::string given;  // the first option taken, with its value, for messages
    std::vector<std::string> kept;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string value;
        bool inline_ = false;
        const std::string name = i == 0 ? "" : optionOf(args[i], value, inline_);
        if (name.empty()) {
            kept.push_back(args[i]);
            continue;
        }
        const char* what = name == "--at" ? "ADDRESS" : "SIZE";
        if (!inline_) {
            if (i + 1 >= args.size()) fail(name + " needs a value: " + name + " " + what);
            value = args[++i];
        }
        if (value.empty()) fail(name + " needs a value: " + name + " " + what);
        if (at.given()) {
            if (given.compare(0, name.size() + 1, name + " ") == 0)
                fail(name + " is given twice: " + given + " and " + name + " " + value + "; give it once");
            fail(given + " and " + name + " " + value +
                 ": give one of them (--at puts the appended data at an address, --align at a multiple of a size)");
        }
        given = name + " " + value;
        if (name == "--at") {
            at.value = parseAddress(value);
            at.kind = AppendAt::Kind::Address;
        } else {
            at.value = parseAlignment(value);
            at.kind = AppendAt::Kind::Align;
        }
    }
    args = kept;
    refuseUnknownOptions(args);
    return at;
}

AppendAt takeAppendAt(std::vector<std::string>& args, std::string& fault) {
    fault.clear();
    try {
        return takeAppendAt(args);
    } catch (const std::exception& f) {
        fault = f.what();
        return AppendAt{};
    }
}

std::string appendedAtText(std::uint64_t start, const AppendAt& at) {
    std::string t = hex8(start);
    if (at.kind == AppendAt::Kind::Align) t += " (aligned to " + sizeText(at.value) + ")";
    return t;
}

namespace {

// "--at 00400000", "--align 64 KiB (at 00410000)": the start as the user asked for it.
std::string asked(std::uint64_t start, const AppendAt& at) {
    if (at.kind == AppendAt::Kind::Address) return "--at " + hex8(start);
    return "--align " + sizeText(at.value) + " (at " + hex8(start) + ")";
}

}  // namespace

std::uint64_t appendStartFor(const AppendAt& at, std::uint64_t behind, std::uint64_t dataEnd, std::uint64_t bytes) {
    const std::uint64_t start = appendStart(behind, at);
    if (!at.given()) return start;
    if (dataEnd > 0 && start < behind)
        fail("the input's data end at " + hex8(dataEnd - 1) + " + 1; " + asked(start, at) + " would overlap them");
    // Nothing appended from the top itself passes it.
    if (start + bytes > kAddressTop || start > kAddressTop)
        fail(asked(start, at) + " would put the appended data (" + std::to_string(bytes) +
             " bytes) past FFFFFFFF, the top of the 32-bit address space");
    return start;
}

void sayAppendedAt(std::uint64_t start, const AppendAt& at, std::uint64_t bytes) {
    if (!at.given()) return;
    // No data stand at the start: an address would tell of data that are
    // not there (and at the top, be one past FFFFFFFF).
    if (bytes == 0) say("Appended at: nothing, there are no data to append\n");
    else
        say("Appended at: %s\n", appendedAtText(start, at).c_str());
}
