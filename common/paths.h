// File names as the tools hold them: UTF-8 text, as typed, on every system.
// On Linux that is the bytes of the command line. On Windows the command
// line is taken in UTF-16 and turned into UTF-8 here, and every file is
// opened through its UTF-16 name, so that names outside the ANSI code page
// (a user folder in Cyrillic) open as typed.
#pragma once
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

std::filesystem::path pathOf(const std::string& name);
std::string nameOf(const std::filesystem::path& path);

std::FILE* openFile(const std::string& name, const char* mode);
int removeFile(const std::string& name);

// What a name leads to, symbolic links followed; Other for a folder or no file.
enum class InputKind { File, Pipe, Device, Other };
InputKind inputKind(const std::string& name);

// Removes whatever stands under name but a folder: a file, a symbolic link
// (not what it leads to), a device node, a FIFO; so that a file created
// afresh under name is a file of its own, and a link planted there is never
// written through.
void detachName(const std::string& name);

// The arguments of the command line, argv[0] included, as UTF-8.
std::vector<std::string> commandLine(int argc, char** argv);

// True when names a and b name one file on this system, compared as names
// (of absolute, normalised paths): case-insensitively on Windows, byte for
// byte elsewhere.
bool sameName(const std::filesystem::path& a, const std::filesystem::path& b);

// A Windows device name (NUL, CON, COM1, ...), in any case and with any
// extension, which names that device in every folder.
bool windowsDeviceName(const std::string& name);
// That device's name in capitals ("NUL" for nul.mcs), or "".
std::string windowsDevice(const std::string& name);

// The length of the UTF-8 sequence that starts at s[i], or 0 when the bytes
// there are no valid UTF-8 (a stray continuation byte, a sequence cut short,
// an overlong form, a surrogate, a code point past 10FFFF).
std::size_t utf8Length(const std::string& s, std::size_t i);

// s for a line of text that a terminal shows: a line end, a tab and every
// other control character written out as \n, \r, \t, \xNN, and a byte that
// is no part of a UTF-8 character as \xNN, so that a name can neither begin
// a line of its own nor send a terminal a command. Other text stays as it is.
std::string escapedText(const std::string& s);

// Text for standard output (or standard error). On a Windows console the
// UTF-8 of names is shown through the console's UTF-16 interface, so that it
// reads right whatever the console's code page; a file or a pipe gets the
// bytes as they are.
void writeConsole(const std::string& text, std::FILE* stream = stdout);

#ifdef _WIN32
std::wstring wideOf(const std::string& utf8);
std::string utf8Of(const std::wstring& wide);
#endif
