// End-to-end test harness: runs the built tools as users do, in a fresh
// temporary folder, and reads back what they leave.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "support/test_support.h"  // intelRecord

namespace e2e {

// A fresh folder under the system's temporary folder, removed afterwards.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }
    void write(const std::string& name, const std::string& bytes) const;
    std::string read(const std::string& name) const;
    bool exists(const std::string& name) const;
    std::vector<std::string> list() const;  // names in the folder, sorted

private:
    std::string path_;
};

struct Result {
    int status = -1;     // exit status of the tool
    std::string output;  // everything it wrote to standard output, byte for byte
    std::string err;     // runMcsinfo: what it wrote to standard error
};

// Runs a tool with its arguments in folder dir. The tool is the built binary,
// or the command in $MCSBOOT_CMD / $MCSDATA_CMD (for example a Windows build
// under wine) when set.
Result runMcsboot(const TempDir& dir, const std::vector<std::string>& args);
Result runMcsdata(const TempDir& dir, const std::vector<std::string>& args);
// mcsinfo: its standard output only (errors go to standard error, in err).
Result runMcsinfo(const TempDir& dir, const std::vector<std::string>& args);
Result runCommand(const std::string& dir, const std::string& command);  // through /bin/sh
// Links app.elf in dir, a program's ELF file as a user's tool chain links
// one: a small program with its code at 00010000 and its data at 00020000,
// built by the machine's compiler; the compiler's status and output.
Result linkProgram(const TempDir& dir);
// Shell functions mcsboot, mcsdata and mcsinfo that run the tools under test,
// so that a script written for users runs as it stands.
std::string toolFunctions();

// True when $MCS_E2E_WINDOWS is set to a non-empty value other than 0: the
// tools under test are Windows programs run under wine (make test-windows).
// A test that such a program cannot pass for a reason of the platform (to a
// Windows program under wine a symbolic link looks like the file it points
// to) begins with SKIP_FOR_WINDOWS_BINARIES("why"), which reports it as
// skipped. Links, absolute paths and permissions as such work under wine:
// skip only what fails there.
bool windowsBinaries();
#define SKIP_FOR_WINDOWS_BINARIES(why)                                                     \
    do {                                                                                   \
        if (::e2e::windowsBinaries()) GTEST_SKIP() << "MCS_E2E_WINDOWS is set: " << (why); \
    } while (0)

// Turns "\n" into CR LF: files and console text as the tools write them.
std::string crlf(const std::string& text);

// Two independent Intel HEX readers, srec_cat and objcopy (binutils; it
// checks the syntax and checksum of every record), read the file without
// complaint. Returns "" when they do, else what they said: srec_cat's words
// first ("srec_cat status N: ..."), then objcopy's ("objcopy status N: ...").
std::string independentCheck(const std::string& mcsPath);

// The bytes that the independent readers find at [address, address + length);
// addresses without data read as 0xFF. Both srec_cat and objcopy read them,
// and must agree; a reader that refuses the file, or two readers that
// disagree, throw.
std::string bytesAt(const std::string& mcsPath, std::uint64_t address, std::uint64_t length);

// The last length bytes below the top of the 32-bit address space (up to and
// including address FFFFFFFF), read as bytesAt does.
std::string bytesBelowTop(const std::string& mcsPath, std::uint64_t length);

// Read-backs that compare whole images by their bytes, through srec_cat
// in the folder dir (name and file are srec_cat's input arguments there):
// The bytes of an Intel HEX file as srec_cat reads them, written back as a
// canonical Intel HEX text, without the range [lo, hi).
std::string canonical(const TempDir& dir, const std::string& name, std::uint64_t lo, std::uint64_t hi);
// The same; an image without data bytes, which srec_cat will not read, reads as "".
std::string canonicalOrEmpty(const TempDir& dir, const std::string& name, std::uint64_t lo, std::uint64_t hi);
// Every data byte of a file at its address, as srec_cat reads the file
// ("out.mcs -Intel"), written as a canonical Intel HEX text without a start
// address.
std::string bytesAndAddresses(const TempDir& dir, const std::string& file);
// The same as objcopy reads out.mcs in dir: objcopy writes what it read as
// S-records, which carry whole addresses and no base records.
std::string asObjcopyReads(const TempDir& dir);

// The run banner of mcsboot and its four report lines, as they reach the console.
std::string mcsbootReport(const std::string& mem, const std::string& mcs, const std::string& out,
                          const std::string& sync = "9F8FAFBF");
// The run banner of mcsdata and its report lines, in swap mode or not.
std::string mcsdataReport(const std::string& user, const std::string& mcs, const std::string& out, bool swapped);

// The input image most tests start from, as the tools read it (CR LF): an
// extended linear address record and two data records, whose data end at
// offset 0020; and the end-of-file record that closes it.
const std::string& workedImageBody();
const std::string& endOfFileRecord();

// A block of the first boot image in mcsinfo's JSON: its load address, its
// length, and where its data start in the PROM.
struct BootBlock {
    std::uint64_t address, length, start;
};
std::vector<BootBlock> jsonBootBlocks(const std::string& json);

// The run banners and report lines of the tools, as they reach the console.
std::string mcsbootBanner();
std::string mcsdataBanner();
std::string mcsbootUsage();
std::string mcsdataUsage();

}  // namespace e2e
