/*
 * Turns the command line into an Options and prints the help text, both driven by one table of
 * option rules. The parser splits an argument into name and value, looks the name up in the table
 * and passes the value to the rule's function, which checks it and stores it in the Options.
 * Checks that involve several options wait until the last argument has been read. A usage error
 * leaves through fail() at the first fault found.
 */
#include "mcsinfo/options.h"

#include <cstring>
#include <functional>

#include "appended/sync_word.h"
#include "failure.h"
#include "hex.h"
#include "sizes.h"

namespace mcsinfo {

namespace {

struct OptionRule {
    const char* name;   // with its leading "--"
    // Also decides the parsing: with a name here the option must get a value that isn't empty,
    // with nullptr it must get none.
    const char* value;  // the value's name in the help text; nullptr: a flag
    const char* help;
    // Stores the value; a flag's function is called with an empty string.
    std::function<void(Options&, const std::string&)> take;
};

void takeSync(Options& o, const std::string& v) {
    const std::string fault = appended::syncWordFault(v);
    if (!fault.empty()) fail("--sync " + v + ": the sync word " + fault);
    // The length has its own check: 32 digits, the most accepted, make a sync word of 16 bytes.
    if (v.empty() || v.size() > 32)
        fail("--sync " + v + ": the sync word must be an even number of hex digits, 2 to 32");
    o.sync = v;
}

void takePromSize(Options& o, const std::string& v) {
    // Zero is refused because a promSize of 0 means that the option was not given.
    if (!parseSize(v, o.promSize) || o.promSize == 0) fail("--prom-size " + v + ": not a size (" + kSizeForms + ")");
}

void takeSearchFrom(Options& o, const std::string& v) {
    std::string digits = v;
    // The prefix is taken off a copy, so that the messages below quote the value as it was typed.
    takeHexPrefix(digits);
    const NumberFault fault = parseNumber(digits, 16, 0xFFFFFFFFu, o.searchFrom);
    if (fault == NumberFault::NoDigit)
        fail("--search-from " + v + ": not an address (hex: 00400000, 400000 or 0x400000)");
    if (fault == NumberFault::TooLarge)
        fail("--search-from " + v + ": past FFFFFFFF, the top of the 32-bit address space");
}

// Built on the first call and kept until the program ends, so the pointers that find() returns
// stay valid. The order of the rows is the order in the help text.
const std::vector<OptionRule>& table() {
    static const std::vector<OptionRule> rules = {
        {"--sync", "WORD", "the sync word of the boot image stream (default 9F8FAFBF)", takeSync},
        {"--prom-size", "N", "the PROM's size in bytes (16M, 0x1000000) or bits (128Mbit, 128Mb)", takePromSize},
        {"--search-from", "ADDRESS", "where a boot loader starts looking for the sync word (hex, default 0)",
         takeSearchFrom},
        {"--json", nullptr, "the summary as one JSON object", [](Options& o, const std::string&) { o.json = true; }},
        {"--verify-boot", "MEMFILE", "check that the boot image a loader reads is framed from MEMFILE (or an ELF file)",
         [](Options& o, const std::string& v) { o.verifyBoot = v; }},
        {"--verify-data", "USERDATA", "check that the image holds the user data of USERDATA where mcsdata puts them",
         [](Options& o, const std::string& v) { o.verifyData = v; }},
        {"--noswap", nullptr, "with --verify-data: the user data stand as they are, not bit-reversed (-noswap too)",
         [](Options& o, const std::string&) { o.noswap = true; }},
        {"--extract-boot", "OUT.mem", "write the boot image that a boot loader reads as a memory file",
         [](Options& o, const std::string& v) { o.extractBoot = v; }},
        {"--map", "OUT.svg", "also write the memory map as SVG (- for standard output)",
         [](Options& o, const std::string& v) { o.map = v; }},
        {"--html", "OUT.html", "also write the report as one HTML page with the map (- likewise)",
         [](Options& o, const std::string& v) { o.html = v; }},
        {"--zoom-scale", "auto|true|fit", "the map's zoomed strip to scale (true) or fitted to its labels",
         [](Options& o, const std::string& v) {
             if (v != "auto" && v != "true" && v != "fit") fail("--zoom-scale " + v + ": auto, true or fit");
             o.zoomScale = v;
         }},
        {"--help", nullptr, "print this text", [](Options& o, const std::string&) { o.help = true; }},
        {"--version", nullptr, "print the program's name and version",
         [](Options& o, const std::string&) { o.version = true; }},
    };
    return rules;
}

// Matches the whole name, dashes included; an abbreviation such as --ver finds nothing.
const OptionRule* find(const std::string& name) {
    for (const OptionRule& s : table())
        if (name == s.name) return &s;
    return nullptr;
}

void checkCombination(const Options& o) {
    // A call for help or the version needs no image, though its other options have been parsed and
    // checked by now.
    if (o.help || o.version) return;
    if (o.image.empty()) fail("no image named: mcsinfo [OPTIONS] IMAGE.mcs");
    if (o.noswap && o.verifyData.empty()) fail("--noswap goes with --verify-data");
}

}  // namespace

// Starts at argv[1], as argv[0] is the program. Options that are repeated overwrite, so the last
// --map counts, while a second image is an error.
Options parseOptions(int argc, const char* const* argv) {
    Options o;
    bool onlyFiles = false;  // after "--"
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (!onlyFiles && arg == "-noswap") arg = "--noswap";  // the writers' spelling
        if (onlyFiles || arg.size() < 2 || arg.compare(0, 2, "--") != 0) {
            // A lone "-" passes as an image name, and behind "--" so does a name such as -x.mcs.
            if (!onlyFiles && arg.size() > 1 && arg[0] == '-') fail("unknown option " + arg);
            if (!o.image.empty()) fail("two images named: " + o.image + " and " + arg + "; mcsinfo reads one");
            o.image = arg;
            continue;
        }
        if (arg == "--") {
            onlyFiles = true;
            continue;
        }
        std::string name = arg, value;
        bool inline_ = false;
        // Splits at the first "=", so --map=a=b.svg gives the name --map and the value a=b.svg.
        if (std::size_t eq = arg.find('='); eq != std::string::npos) {
            name = arg.substr(0, eq);
            value = arg.substr(eq + 1);
            inline_ = true;
        }
        const OptionRule* s = find(name);
        if (!s) fail("unknown option " + name);
        if (s->value) {
            if (!inline_) {
                if (i + 1 >= argc) fail(name + " needs a value: " + name + " " + s->value);
                // Takes the next argument whatever it looks like: "--map -" works, and "--map
                // --json" names a file --json.
                value = argv[++i];
            }
            if (value.empty()) fail(name + " needs a value: " + name + " " + s->value);
        } else if (inline_) {
            fail(name + " takes no value");
        }
        s->take(o, value);
    }
    // Has to follow the loop, since --noswap may stand in front of its --verify-data.
    checkCombination(o);
    o.imageAt = o.image;
    o.verifyBootAt = o.verifyBoot;
    o.verifyDataAt = o.verifyData;
    return o;
}

// The pointers are borrowed from args for the length of the call; the Options returned holds its
// own strings.
Options parseOptions(const std::vector<std::string>& args) {
    std::vector<const char*> argv;
    for (const std::string& a : args) argv.push_back(a.c_str());
    return parseOptions(static_cast<int>(argv.size()), argv.data());
}

std::string helpText() {
    std::string t =
        "Usage:\n"
        "  mcsinfo [--sync WORD] [--search-from ADDRESS] [--prom-size N] [--json] IMAGE.mcs\n"
        "  mcsinfo [--verify-boot MEMFILE] [--verify-data USERDATA [--noswap]]\n"
        "          [--extract-boot OUT.mem] [--sync WORD] [--search-from ADDRESS] IMAGE.mcs\n"
        "  mcsinfo --map OUT.svg | --html OUT.html [--sync WORD] [--prom-size N]\n"
        "          [--zoom-scale auto|true|fit]\n"
        "          [--verify-data USERDATA [--noswap]] IMAGE.mcs\n"
        "  mcsinfo --help | --version\n"
        "\n"
        "Shows what an MCS (Intel HEX) PROM image holds: its data ranges, its\n"
        "defects and the boot images behind the bit-reversed sync word, as a\n"
        "boot loader that searches for it from the search start meets them.\n"
        "\n"
        "Options (--opt VALUE or --opt=VALUE, before or after the image):\n";
    for (const OptionRule& s : table()) {
        std::string head = std::string("  ") + s.name + (s.value ? std::string(" ") + s.value : "");
        // The help starts in column 26: "  --json" has 8 characters and gets 18 spaces. A head of
        // 26 or more, such as the 28 of --zoom-scale with its values, puts its help on the next
        // line, indented as far.
        if (head.size() < 26) head.append(26 - head.size(), ' ');
        else
            head += "\n" + std::string(26, ' ');
        t += head + s.help + "\n";
    }
    t += "\nExit status: 0 the image is sound (and the checks hold), 1 a defect or a\n"
         "failed check, 2 a usage error or a file that cannot be read or written.\n";
    return t;
}

}  // namespace mcsinfo
