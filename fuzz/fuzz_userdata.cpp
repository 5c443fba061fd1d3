// The user data cleaning and swap: erase_comments, clean and swapprog of
// mcsdata run on a fuzzed user data file, each working file compared with a
// model of what the stage must write. Repeat lines (support.h) move what
// follows them across the edges of the file layer's buffers.
#include <cstdint>
#include <string>

#include "failure.h"
#include "mcsdata/stages.h"
#include "support.h"
#include "textfile.h"

using namespace fuzz;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string user = expandRepeats(std::string(reinterpret_cast<const char*>(data), size), 1 << 19);
    freshWorkspace();
    writeFile("user.txt", user);
    readAsInput("user.txt", "user.txt");
    int reached = 0;
    try {
        mcsdata::erase_comments("user.txt");
        reached = 1;
        mcsdata::clean("user.txt");
        reached = 2;
        mcsdata::swapprog();
        reached = 3;
    } catch (const Failure& f) {
        require(*f.what() != '\0', "a refusal without a message");
    }

    std::string kept, digits;
    for (const std::string& line : splitLines(inputRead(user)))
        if (line[0] != '#') kept += line;
    for (char c : textRead(textWrite(kept)))
        if (hexValue(c) >= 0) digits += c;
    const bool odd = digits.size() % 2 != 0;

    require(readFile("user.txt") == user, "the user data file was changed");
    if (textRefused(user)) {
        require(reached == 0, "a user data file that is no text was read");
        return 0;
    }
    require(reached == (odd ? 1 : 3), "stages reached: " + std::to_string(reached) +
                                          (odd ? ", expected a refusal of the odd digit count in clean" : ""));
    require(readFile("program.txt") == textWrite(kept), "program.txt is not the data lines");
    if (!odd) {
        require(readFile("program2.txt") == textWrite(digits + "\n"), "program2.txt is not the data digits");
        std::string sw;
        for (std::size_t i = 0; i + 1 < digits.size(); i += 2) {
            sw += bitswapChar(digits[i + 1]);
            sw += bitswapChar(digits[i]);
        }
        require(readFile("program3.txt") == textWrite(sw + "\n"), "program3.txt is not the bit-reversed data");
    }
    requireOnly({"user.txt", "program.txt", "program2.txt", "program3.txt"}, "user data stages");
    return 0;
}
