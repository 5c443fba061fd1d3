// The memory file and the boot image stream built from it: the sync word,
// then for each block its address, its length in bytes and its data, then a
// terminator of sixteen "0".
#include <cstdint>
#include <cstdio>
#include <string>

#include "failure.h"
#include "hex.h"
#include "lines.h"
#include "mcsboot/stages.h"
#include "mcsboot/working_files.h"
#include "text_in.h"
#include "text_out.h"

namespace mcsboot {

namespace {

// A comment line has "/" as its first or its second character.
bool isMemComment(const char* start, std::size_t n) { return start[0] == '/' || (n > 1 && start[1] == '/'); }

std::string shown(const char* s, std::size_t n) {
    std::string text;
    for (std::size_t i = 0; i < n; ++i) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        if (c == '\n') text += "\\n";
        else if (c < 32 || c > 126) {
            char esc[8];
            std::snprintf(esc, sizeof esc, "\\x%02X", c);
            text += esc;
        } else
            text += static_cast<char>(c);
    }
    return text;
}

}  // namespace

int erase_comments_mem(const std::string& memFile) {
    copyUncommented(memFile, kProgram, isMemComment);
    return 1;
}

int reading_mem(const std::string& sync, const std::string& memFile, std::uint64_t blockDigitsMax) {
    TextIn in(kProgram);
    TextOut out(kProgram2);
    out.write(sync);

    bool open = false;           // a block is open
    std::uint64_t digits = 0;    // data digits of the open block
    char address[8] = {};        // of the open block
    std::uint64_t lengthAt = 0;  // where its length field stands
    unsigned block = 0;

    auto closeBlock = [&] {
        std::uint32_t bytes = static_cast<std::uint32_t>(digits / 2);
        char field[16];
        int zeros = padzero(bytes);
        for (int i = 0; i < zeros; ++i) field[i] = '0';
        std::snprintf(field + zeros, sizeof field - static_cast<std::size_t>(zeros), "%x", bytes);
        std::uint64_t end = out.tell();
        out.seek(lengthAt);
        out.write(field, 8);
        out.seek(end);
    };

    for (;;) {
        int c = in.get();
        if (in.eof()) break;
        if (c == '@') {
            if (open) closeBlock();
            ++block;
            for (std::size_t i = 0; i < 8; ++i) {
                int a = in.get();
                if (in.eof())
                    fail(memFile + ": the memory file ends inside the address of block " + std::to_string(block) +
                         " (@" + shown(address, i) + ")");
                address[i] = static_cast<char>(a);
                if (!isHEX(a))
                    fail(memFile + ": the address of block " + std::to_string(block) + " is not eight hex digits (@" +
                         shown(address, i + 1) + ")");
            }
            out.write(address, 8);
            lengthAt = out.tell();
            out.write("        ", 8);
            open = true;
            digits = 0;
        } else if (isHEX(c)) {
            if (open && ++digits > blockDigitsMax)
                fail(memFile + ": block " + std::to_string(block) + " (@" + std::string(address, 8) +
                     ") is longer than " + std::to_string(blockDigitsMax / 2) +
                     " bytes, the most that one block may hold");
            out.put(c);
        }
    }
    if (open) closeBlock();
    out.write("0000000000000000", 16);
    out.close();
    return 1;
}

}  // namespace mcsboot
