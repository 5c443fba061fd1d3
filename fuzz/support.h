// What every fuzz target shares: a private working folder (the stages work in
// the current folder), file helpers, the console captured to a file, a model
// of the text-file convention, and Intel HEX record checks. A broken
// invariant prints what broke and aborts, which libFuzzer records as a crash.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "failure.h"

namespace fuzz {

// Enters a private temporary folder on the first call; later calls empty it.
// The folder is removed when the process ends normally.
void freshWorkspace();

void writeFile(const std::string& name, const std::string& bytes);
std::string readFile(const std::string& name);  // "" when it cannot be read
bool exists(const std::string& name);

// Standard output goes to a file outside the workspace from here on;
// consoleText() gives what was written since the last consoleStart().
void consoleStart();
std::string consoleText();

// The message of the Failure in which run() ends; "" when it completes.
template <typename Run>
std::string failureOf(Run run) {
    try {
        run();
    } catch (const Failure& f) {
        return f.what();
    }
    return "";
}

[[noreturn]] void broken(const std::string& what);
inline void require(bool ok, const std::string& what) {
    if (!ok) broken(what);
}
// The workspace holds no file but those named in allowed, and no *.part file.
void requireOnly(const std::vector<std::string>& allowed, const std::string& when);

// The text-file convention: reading drops every CR and stops at a Ctrl-Z;
// writing turns each "\n" into CR LF. (A CR that no LF follows is refused,
// but as the last byte: loneCrIn.)
std::string textRead(const std::string& raw);
// A user's input file (registered by the target with readAsInput) is read
// without a UTF-8 byte-order mark at its start, and refused as its first
// buffer load of 256 KiB (up to a Ctrl-Z) tells: UTF-16, NUL bytes, CRs but
// no LF, a last CR aside (startRefused); and refused for a lone CR anywhere
// before a Ctrl-Z, and for anything but blanks, tabs, line ends and Ctrl-Z
// behind the first Ctrl-Z (ctrlZRefused).
std::string inputRead(const std::string& raw);
bool startRefused(const std::string& raw);
bool loneCrIn(const std::string& raw);
bool ctrlZRefused(const std::string& raw);
bool textRefused(const std::string& raw);
std::string textWrite(const std::string& text);
// A line (without its line end) that is an Intel HEX record by its shape:
// ":", hex digits only, as many as its byte count asks.
bool recordShaped(const std::string& body);
// The lines of a text, each with its "\n" when it has one.
std::vector<std::string> splitLines(const std::string& text);

// The fuzz input in two parts, at the first "~~~~"; second is "" without one.
void splitInput(const std::uint8_t* data, std::size_t size, std::string& first, std::string& second);
// A line that is "*" and 1 to 5 decimal digits (and a CR) stands for that many further
// copies of the line before it, so that short inputs reach 64 KiB segment
// crossings and the top of the address space. The result is cut at limit.
std::string expandRepeats(const std::string& text, std::size_t limit);

int hexValue(char c);      // 0..15, or -1 for a character that is no hex digit
char bitswapChar(char c);  // the digit with its four bits reversed; '!' otherwise
std::string hex2(unsigned v);
std::string hex4(unsigned v);

// A complete Intel HEX record (without its line end): ":", hex digit pairs,
// the count matching the length, a known type and a correct checksum.
bool validRecord(const std::string& line);

}  // namespace fuzz
