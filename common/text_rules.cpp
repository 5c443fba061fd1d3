/*
 * Judges bytes that a caller has already read and turns a breach of the text rules into a refusal
 * through fail(). The caller supplies the file's name and line numbers, since nothing here opens a
 * file or counts lines from its start. What stands behind a Ctrl-Z is gathered by AfterCtrlZ over
 * one or more see() calls, and then worded by ctrlZReason().
 */
#include "text_rules.h"

#include <cstring>

#include "failure.h"

namespace text {

const char* const kLoneCrReason = "a CR without LF inside the line; save the file with LF or CR LF line ends";

void refuseElfFile(const std::string& name, const char* p, std::size_t n) {
    if (startsWithElfMagic(p, n))
        fail(name +
             " is an ELF file, not text: mcsboot takes the program's ELF file as its first argument, "
             "mcsinfo after --verify-boot");
}

void checkStart(const std::string& name, const char* text, std::size_t n, bool whole) {
    refuseElfFile(name, text, n);
    if (const void* z = std::memchr(text, kCtrlZ, n)) {
        n = static_cast<std::size_t>(static_cast<const char*>(z) - text);
        // The text ends at the Ctrl-Z, so the cut start counts as the whole file.
        whole = true;
    }
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
    const std::string asText = "; save it as ASCII or UTF-8 text";
    if (n >= 2 && ((p[0] == 0xFF && p[1] == 0xFE) || (p[0] == 0xFE && p[1] == 0xFF)))
        fail(name + " is UTF-16 text" + asText);
    if (std::memchr(p, 0, n)) fail(name + " holds NUL bytes, as UTF-16 text or a binary file does" + asText);
    // A CR as the last byte: dropped when the start is the whole file, its LF
    // perhaps behind it when not.
    const std::size_t looked = n == 0 ? 0 : whole && p[n - 1] != '\r' ? n : n - 1;
    // A whole "a\r" passes, as only its "a" is searched; a whole "a\rb" is refused.
    if (std::memchr(p, '\r', looked) && !std::memchr(p, '\n', n))
        fail(name + " has lines that end in CR alone, without LF; save it with LF or CR LF line ends");
}

const char* loneCr(const char* p, std::size_t n) {
    const char* e = p + n;
    for (const char* cr = p; n > 0; ++cr) {
        cr = static_cast<const char*>(std::memchr(cr, '\r', static_cast<std::size_t>(e - cr)));
        // Past this test a byte follows the CR, so stepping on after a CR LF lands on the LF,
        // still before e.
        if (!cr || cr + 1 == e) return nullptr;
        if (cr[1] != '\n') return cr;
    }
    return nullptr;
}

void AfterCtrlZ::see(const char* p, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        const char c = p[i];
        if (c == '\n') {
            ++lineEnds_;
        } else if (c != ' ' && c != '\t' && c != '\r' && c != kCtrlZ) {
            lost_ = true;
            // Taken only at lost text, so blank lines at the end don't count: "\n\nx\n\n" gives 2,
            // not 4.
            linesAfter_ = lineEnds_;
        }
    }
}

// Expects after.lost() to be true: with nothing lost, n is 0 too and the wording would claim text
// on that line.
std::string ctrlZReason(std::uint64_t line, const AfterCtrlZ& after) {
    const std::uint64_t n = after.linesAfter();
    const std::string behind = n == 0   ? "text follows it on that line"
                               : n == 1 ? "1 more line follows it"
                                        : std::to_string(n) + " more lines follow it";
    return "a Ctrl-Z at line " + std::to_string(line) + " ends the file for DOS tools, and " + behind +
           "; remove the Ctrl-Z, or what follows it";
}

void failCtrlZ(const std::string& name, std::uint64_t line, const AfterCtrlZ& after) {
    fail(name + ": " + ctrlZReason(line, after));
}

void failLoneCr(const std::string& name, std::uint64_t line) {
    fail(name + " line " + std::to_string(line) + ": " + kLoneCrReason);
}

}  // namespace text
