// The memory file reader and the boot image stream (appended/):
// erase_comments_mem, reading_mem, swapprog and format4MCS run on a fuzzed memory file (and, when
// the input holds "~~~~", a fuzzed sync word before it), each working file
// compared with a model of what the stage must write. Repeat lines (support.h)
// move what follows them across the edges of the file layer's buffers.
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "appended/expected_bytes.h"
#include "appended/sync_word.h"
#include "failure.h"
#include "mcsboot/stages.h"
#include "mcsboot/working_files.h"
#include "support.h"
#include "text_in.h"

using namespace fuzz;

namespace {

struct Expected {
    int refusedIn = -1;   // 0: erase_comments_mem must refuse the memory file, 1: reading_mem; -1: neither
    std::string program;  // kProgram, as text
    std::string stream;   // kProgram2, as text
};

bool isLetter(char c) { return (c | 0x20) >= 'g' && (c | 0x20) <= 'z'; }

// The reader's rules, line by line: comments cut away ("//" to the line's
// end, "/*" to "*/" over lines, a line with "/" first or second dropped
// whole), addresses of 1 to 8 digits written out to 8; refused: a record
// line, a hex digit before the first "@", a letter that is no hex digit,
// "#", ";", an address of no digit or more than 8, an open "/*" at the end,
// a hex digit or "@" behind the "*/" of a comment that a dropped line began.
bool readMemory(const std::string& mem, std::string& program) {
    bool refused = false, opened = false, block = false;
    for (const std::string& line : splitLines(inputRead(mem))) {
        const bool end = line.back() == '\n';
        const std::string body = end ? line.substr(0, line.size() - 1) : line;
        // A record with a // comment behind it is one too: the text kept of it is the record.
        if (!block && recordShaped(body.substr(0, body.find("//")))) refused = true;
        const bool dropped = !block && ((!body.empty() && body[0] == '/') || (body.size() > 1 && body[1] == '/'));
        bool reopened = block;
        bool behind = false;  // on a dropped line, behind the "*/" of a comment it began
        std::string out;
        for (std::size_t i = 0; i < body.size();) {
            if (block) {
                const std::size_t k = body.find("*/", i);
                if (k == std::string::npos) break;
                block = false;
                behind = dropped;
                if (reopened) out += "  ";
                reopened = false;
                i = k + 2;
                continue;
            }
            const char c = body[i];
            const char after = i + 1 < body.size() ? body[i + 1] : '\0';
            if (c == '/' && after == '/') break;
            if (c == '/' && after == '*') {
                out += ' ';
                block = true;
                i += 2;
                continue;
            }
            if (dropped) {
                if (behind && (hexValue(c) >= 0 || c == '@')) refused = true;
                ++i;
                continue;
            }
            if (c == '@') {
                std::size_t j = i + 1;
                while (j < body.size() && hexValue(body[j]) >= 0) ++j;
                const std::size_t n = j - i - 1;
                if (n == 0 || n > 8) refused = true;
                else
                    out += "@" + std::string(8 - n, '0') + body.substr(i + 1, n);
                opened = true;
                i = j;
                continue;
            }
            if (hexValue(c) >= 0 && !opened) refused = true;
            if (c == '#' || c == ';' || isLetter(c)) refused = true;
            out += c;
            ++i;
        }
        if (!dropped) program += out + (end ? "\n" : "");
    }
    return !refused && !block;
}

Expected model(const std::string& mem, const std::string& sync) {
    Expected e;
    if (!readMemory(mem, e.program)) {
        e.refusedIn = 0;
        return e;
    }
    const std::string in = textRead(textWrite(e.program));
    std::string s = sync;
    bool open = false, emptyAtZero = false;
    std::uint32_t digits = 0;
    std::size_t lengthAt = 0;
    std::map<std::uint64_t, std::uint64_t> taken;  // blocks with bytes: start, end
    // Closes the open block: false where it is refused (an odd digit count,
    // past FFFFFFFF, a byte shared with an earlier block).
    auto close = [&] {
        char field[16];
        std::snprintf(field, sizeof field, "%08x", digits / 2);
        s.replace(lengthAt, 8, field);
        const std::uint64_t address = std::stoull(s.substr(lengthAt - 8, 8), nullptr, 16);
        const std::uint64_t endAt = address + digits / 2;
        emptyAtZero = digits == 0 && address == 0;
        if (digits % 2 != 0 || endAt > 0x100000000u) return false;
        if (digits == 0) return true;
        // The blocks taken share no byte: only the neighbours can reach in.
        auto next = taken.upper_bound(address);
        if (next != taken.end() && next->first < endAt) return false;
        if (next != taken.begin() && std::prev(next)->second > address) return false;
        taken.emplace(address, endAt);
        return true;
    };
    for (std::size_t i = 0; i < in.size(); ++i) {
        char c = in[i];
        if (c == '@') {
            if ((open && !close()) || emptyAtZero) {
                e.refusedIn = 1;
                return e;
            }
            s += in.substr(i + 1, 8);
            i += 8;
            lengthAt = s.size();
            s += "        ";
            open = true;
            digits = 0;
        } else if (hexValue(c) >= 0) {
            s += c;
            ++digits;
        }
    }
    if (open && !close()) {
        e.refusedIn = 1;
        return e;
    }
    e.stream = s + "0000000000000000";
    return e;
}

std::string swapped(const std::string& stream) {
    std::string out;
    for (std::size_t i = 0; i + 1 < stream.size(); i += 2) {
        out += bitswapChar(stream[i + 1]);
        out += bitswapChar(stream[i]);
    }
    return out + "\n";
}

std::string lines32(const std::string& swappedText) {
    std::string body = swappedText.substr(0, swappedText.find('\n'));
    std::string out;
    std::size_t i = 0;
    for (; i + 32 <= body.size(); i += 32) out += body.substr(i, 32) + "\n";
    std::string last = body.substr(i);
    last.resize(32, '0');
    return out + last + "\n";
}

// A CR of the sync word stands in the stream as a lone CR (every "\r" goes
// out so), which the next stage refuses; but one right before a Ctrl-Z is
// the stream's last byte as read. mcsboot refuses such sync words at once.
bool crInStream(const std::string& sync) {
    const std::size_t z = sync.find('\x1a');
    for (std::size_t i = 0; i < sync.size() && i < z; ++i)
        if (sync[i] == '\r' && i + 1 != z) return true;
    return false;
}

// The bytes that the stream stands for in the PROM: bit-reversed, the last
// record filled up with 00.
std::vector<std::uint8_t> promBytes(const std::string& stream) {
    std::string digits;
    for (char c : lines32(swapped(stream)))
        if (c != '\n') digits += c;
    std::vector<std::uint8_t> bytes;
    for (std::size_t i = 0; i + 1 < digits.size(); i += 2)
        bytes.push_back(static_cast<std::uint8_t>(16 * hexValue(digits[i]) + hexValue(digits[i + 1])));
    return bytes;
}

// mcsinfo --verify-boot reads the memory file by the same rules: it refuses
// what the stages refuse, and expects the bytes that they append.
void checkVerifyReading(const std::string& mem, const std::string& sync, const Expected& e) {
    bool hex = !sync.empty() && sync.size() % 2 == 0;
    for (char c : sync) hex = hex && hexValue(c) >= 0;
    if (!hex) return;  // both tools refuse the sync word first
    appended::AppendedBytes a;
    const std::string why = failureOf([&] { a = appended::bootImageFor("boot.mem", "boot.mem", sync); });
    const bool refused = textRefused(mem) || e.refusedIn == 0 || e.refusedIn == 1;
    require(why.empty() != refused, refused ? "mcsinfo's reading took a memory file that mcsboot refuses"
                                            : "mcsinfo's reading refused a memory file that mcsboot takes: " + why);
    if (!refused) require(a.bytes == promBytes(e.stream), "mcsinfo expects other bytes than mcsboot appends");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string first, second;
    splitInput(data, size, first, second);
    const bool ownSync = size >= 4 && second.size() + 4 + first.size() == size;
    const std::string sync = ownSync ? first.substr(0, 64) : appended::kDefaultSync;
    if (crInStream(sync)) return 0;
    const std::string mem = expandRepeats(ownSync ? second : first, 1 << 19);
    if (mem.compare(0, 4, "\177ELF") == 0) return 0;  // read as an ELF file: fuzz_elf's

    freshWorkspace();
    writeFile("boot.mem", mem);
    readAsInput("boot.mem", "boot.mem");
    int reached = 0;
    try {
        mcsboot::erase_comments_mem("boot.mem");
        reached = 1;
        mcsboot::reading_mem(sync, "boot.mem");
        reached = 2;
        mcsboot::swapprog();
        mcsboot::format4MCS();
        reached = 3;
    } catch (const Failure& f) {
        require(*f.what() != '\0', "a refusal without a message");
    }

    const Expected e = model(mem, sync);
    require(readFile("boot.mem") == mem, "the memory file was changed");
    checkVerifyReading(mem, sync, e);
    if (textRefused(mem)) {
        require(reached == 0, "a memory file that is no text was read");
        return 0;
    }
    require(reached == (e.refusedIn < 0 ? 3 : e.refusedIn), "stages reached: " + std::to_string(reached) +
                                                                ", expected " +
                                                                (e.refusedIn == 0   ? "a refusal in erase_comments_mem"
                                                                 : e.refusedIn == 1 ? "a refusal in reading_mem"
                                                                                    : "all four"));
    if (e.refusedIn != 0)
        require(readFile(mcsboot::kProgram) == textWrite(e.program), std::string(mcsboot::kProgram) +
                                                                         " differs from the memory file's "
                                                                         "lines without comments");
    if (e.refusedIn < 0) {
        require(readFile(mcsboot::kProgram2) == textWrite(e.stream),
                std::string(mcsboot::kProgram2) + " is not the boot image stream");
        const std::string sw = swapped(textRead(readFile(mcsboot::kProgram2)));
        require(readFile(mcsboot::kProgramSwapped) == textWrite(sw),
                std::string(mcsboot::kProgramSwapped) + " is not the swapped stream");
        const std::string formatted = readFile(mcsboot::kProgramMcsFormat);
        require(formatted == textWrite(lines32(sw)),
                std::string(mcsboot::kProgramMcsFormat) + " is not the stream in 32-digit lines");
        for (std::size_t at = 0; at < formatted.size(); at += 34)
            require(formatted.compare(at + 32, 2, "\r\n") == 0, "a 32-digit line of another length");
    }
    if (e.refusedIn == 0) require(!exists(mcsboot::kProgram2), "a refused memory file was framed");
    requireOnly({"boot.mem", mcsboot::kProgram, mcsboot::kProgram2, mcsboot::kProgramSwapped,
                 mcsboot::kProgramMcsFormat},
                "memory file stages");
    return 0;
}
