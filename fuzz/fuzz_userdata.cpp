// The user data cleaning and swap (appended/): erase_comments, clean and
// swapprog of mcsdata run on a fuzzed user data file, each working file compared with a
// model of what the stage must write. Repeat lines (support.h) move what
// follows them across the edges of the file layer's buffers. The reading of
// mcsinfo --verify-data must agree with them.
#include <cstdint>
#include <string>

#include "appended/expected_bytes.h"
#include "failure.h"
#include "mcsdata/stages.h"
#include "mcsdata/working_files.h"
#include "support.h"
#include "text_in.h"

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

    // Refused, all in erase_comments: a line that is an Intel HEX record;
    // on a data line a letter that is no hex digit, a "#", a ";", a "//" or a
    // "/*"; and then an odd digit count.
    std::string kept, digits;
    bool refused = false;
    for (const std::string& line : splitLines(inputRead(user))) {
        const std::string body = line.back() == '\n' ? line.substr(0, line.size() - 1) : line;
        if (recordShaped(body)) refused = true;
        if (line[0] == '#') continue;
        kept += line;
        for (std::size_t i = 0; i < body.size(); ++i) {
            const char c = body[i];
            if (hexValue(c) >= 0) digits += c;
            else if (c == '#' || c == ';' || ((c | 0x20) >= 'g' && (c | 0x20) <= 'z'))
                refused = true;
            else if (c == '/' && i + 1 < body.size() && (body[i + 1] == '/' || body[i + 1] == '*'))
                refused = true;
        }
    }
    const bool odd = refused || digits.size() % 2 != 0;

    require(readFile("user.txt") == user, "the user data file was changed");
    // mcsinfo --verify-data reads the file by the same rules, in either mode
    // (the input's length picks one): it refuses what mcsdata refuses and
    // expects the bytes that it appends.
    const bool refusedAll = odd || textRefused(user);
    const bool noswap = size % 2 == 0;
    appended::AppendedBytes a;
    const std::string why = failureOf([&] { a = appended::userDataFor("user.txt", "user.txt", noswap); });
    require(why.empty() != refusedAll, refusedAll ? "mcsinfo's reading took a user data file that mcsdata refuses"
                                                  : "mcsinfo's reading refused a user data file: " + why);
    if (!refusedAll) {
        require(a.bytes.size() == digits.size() / 2, "mcsinfo expects another number of bytes than mcsdata appends");
        for (std::size_t i = 0; i < digits.size(); i += 2) {
            const char hi = noswap ? digits[i] : bitswapChar(digits[i + 1]);
            const char lo = noswap ? digits[i + 1] : bitswapChar(digits[i]);
            require(a.bytes[i / 2] == 16 * hexValue(hi) + hexValue(lo),
                    "mcsinfo expects other bytes than mcsdata appends");
        }
    }
    if (textRefused(user)) {
        require(reached == 0, "a user data file that is no text was read");
        return 0;
    }
    require(reached == (odd ? 0 : 3),
            "stages reached: " + std::to_string(reached) + (odd ? ", expected a refusal in erase_comments" : ""));
    if (!odd) {
        require(readFile(mcsdata::kProgram) == textWrite(kept),
                std::string(mcsdata::kProgram) + " is not the data lines");
        require(readFile(mcsdata::kProgram2) == textWrite(digits + "\n"),
                std::string(mcsdata::kProgram2) + " is not the data digits");
        std::string sw;
        for (std::size_t i = 0; i + 1 < digits.size(); i += 2) {
            sw += bitswapChar(digits[i + 1]);
            sw += bitswapChar(digits[i]);
        }
        require(readFile(mcsdata::kProgram3) == textWrite(sw + "\n"),
                std::string(mcsdata::kProgram3) + " is not the bit-reversed data");
    }
    requireOnly({"user.txt", mcsdata::kProgram, mcsdata::kProgram2, mcsdata::kProgram3}, "user data stages");
    return 0;
}
