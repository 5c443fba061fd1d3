// The command line of mcsinfo. Options may stand before or after the image,
// as --opt=value or --opt value. To add an option: a field here and one
// line in the option table of options.cpp (its help text comes from there).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "appended/sync_word.h"

namespace mcsinfo {

struct Options {
    std::string image;                          // the MCS file to read
    std::string sync = appended::kDefaultSync;  // the sync word, as hex digits
    std::uint64_t promSize = 0;                 // 0: not given
    std::uint64_t searchFrom = 0;               // where a boot loader starts its search for the sync word
    bool json = false;
    std::string verifyBoot;  // memory file, or ""
    std::string verifyData;  // user data file, or ""
    bool noswap = false;
    std::string extractBoot;         // memory file to write, or ""
    std::string map;                 // SVG map to write, "-" for standard output, or ""
    std::string html;                // HTML page to write, "-" for standard output, or ""
    std::string zoomScale = "auto";  // the map's zoomed strip: "auto", "true" (to scale) or "fit"
    bool help = false;
    bool version = false;

    // Where the inputs are read: the names above, as given, or for a pipe
    // the private copy that the run makes of it (common/inputs.h). Messages
    // and reports show the names above.
    std::string imageAt, verifyBootAt, verifyDataAt;
};

// The options of argv[1 .. argc). A usage error ends it with a Failure.
Options parseOptions(int argc, const char* const* argv);
// The same for the command line as commandLine() gives it, args[0] the program.
Options parseOptions(const std::vector<std::string>& args);

// The synopsis and the option list that --help prints.
std::string helpText();

}  // namespace mcsinfo
