/*
 * Runs the command line programs under test in throwaway folders and checks the files they write
 * with two separate readers, srec_cat and objcopy. The runs go through runCommand, which gives one
 * shell line to std::system and returns the exit status and the console output; the other runners
 * only build that line. Bytes of an image are handed to a test only when both readers agree on
 * them. The report, banner and usage builders spell out expected console text with its line ends.
 * Several helpers use fixed scratch names in or beside the test folder, so two of them must not
 * work in one folder at the same time.
 */
#include "harness.h"

#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <regex>
#include <sstream>
#include <stdexcept>

#include "build_date.h"
#include "support/runs.h"

namespace fs = std::filesystem;

namespace e2e {

namespace {

// The variable's value goes into the shell line unquoted, so it may hold several words, such as a
// launcher followed by a program. An empty variable counts as unset, and the built path is then
// used, quoted as one word.
std::string toolCommand(const char* envName, const char* builtPath) {
    const char* cmd = std::getenv(envName);
    return cmd && *cmd ? std::string(cmd) : shellQuote(builtPath);
}

Result runTool(const TempDir& dir, const std::string& tool, const std::vector<std::string>& args) {
    std::string command = tool;
    for (const std::string& a : args) command += " " + shellQuote(a);
    return runCommand(dir.path(), command);
}

// Binary mode keeps \r\n as it stands. A file that cannot be opened reads as "", the same as an
// empty one.
std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace

TempDir::TempDir() {
    std::random_device rd;
    fs::path base = fs::temp_directory_path();
    for (;;) {
        fs::path p = base / ("mcs-e2e-" + std::to_string(rd()) + std::to_string(rd()));
        // create_directory returns false when the name is already taken, and the loop then draws
        // new numbers, so two test processes never share a folder. Other failures throw and end
        // the loop.
        if (fs::create_directory(p)) {
            path_ = p.string();
            return;
        }
    }
}

TempDir::~TempDir() {
    // Both calls report through ec, which is ignored, so a failed cleanup throws nothing out of
    // the destructor.
    std::error_code ec;
    // A test may have taken the write permission away; give it back first.
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(path_, ec);
}

// Replaces a file of that name. Folders on the way are not made: a name with a slash needs its
// folder to be there already.
void TempDir::write(const std::string& name, const std::string& bytes) const {
    std::ofstream out(file(name), std::ios::binary | std::ios::trunc);
    out << bytes;
    if (!out) throw std::runtime_error("cannot write test file " + name);
}

std::string TempDir::read(const std::string& name) const { return slurp(file(name)); }

// symlink_status looks at the entry itself and does not follow it, so a link whose target is gone
// still counts as present.
bool TempDir::exists(const std::string& name) const {
    std::error_code ec;
    return fs::exists(fs::symlink_status(file(name), ec));
}

std::vector<std::string> TempDir::list() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(path_)) names.push_back(e.path().filename().string());
    // A directory is iterated in no fixed order; sorted, the names can be compared with a whole
    // expected list.
    std::sort(names.begin(), names.end());
    return names;
}

Result runCommand(const std::string& dir, const std::string& command) {
    // The output is caught beside the folder, not in it, so that list() and comparisons of the
    // folder do not see it: /tmp/a gives /tmp/a/../a.stdout.
    std::string outFile = dir + "/../" + fs::path(dir).filename().string() + ".stdout";
    // Both streams go to one file in the order they were written. Input comes from /dev/null, so a
    // program that reads it meets the end at once instead of hanging the test.
    std::string full = "cd " + shellQuote(dir) + " && " + command + " > " + shellQuote(outFile) + " 2>&1 < /dev/null";
    int raw = std::system(full.c_str());
    Result r;
    // A death by signal becomes 128 plus its number, which is also what a shell reports for its
    // child: SIGKILL (9) gives 137 whether it hit the shell or the program under it.
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
    r.output = slurp(outFile);
    std::remove(outFile.c_str());
    return r;
}

// Makes app.elf with code at 0x10000 and data at 0x20000, without startup code or libraries; it is
// there to be read, not run. counter starts nonzero so that it lies in .data, since .bss would put
// no bytes in the file. The source is removed again, and the caller must check the returned
// status.
Result linkProgram(const TempDir& dir) {
    dir.write("app.c",
              "int counter = 0x12345678;\n"
              "const unsigned char table[] = {1, 2, 3, 4, 5, 6, 7, 8, 9};\n"
              "int start(void) { return counter + table[3]; }\n");
    Result cc = runCommand(dir.path(),
                           "cc -O1 -nostdlib -static -no-pie -fno-asynchronous-unwind-tables -Wl,--build-id=none "
                           "-Wl,-e,start -Wl,-Ttext=0x10000 -Wl,-Tdata=0x20000 -o app.elf app.c 2>&1");
    std::remove(dir.file("app.c").c_str());
    return cc;
}

// Shell text to put before a script, which can then call the tools by name and still gets the same
// environment overrides as the run functions. "$@" hands on each argument unsplit.
std::string toolFunctions() {
    return "mcsboot() { " + toolCommand("MCSBOOT_CMD", MCSBOOT_BIN) + " \"$@\"; }\n" + "mcsdata() { " +
           toolCommand("MCSDATA_CMD", MCSDATA_BIN) + " \"$@\"; }\n" + "mcsinfo() { " +
           toolCommand("MCSINFO_CMD", MCSINFO_BIN) + " \"$@\"; }\n";
}

// Unset, empty and "0" mean no; any other value means yes.
bool windowsBinaries() {
    const char* v = std::getenv("MCS_E2E_WINDOWS");
    return v && *v && std::string(v) != "0";
}

Result runMcsboot(const TempDir& dir, const std::vector<std::string>& args) {
    return runTool(dir, toolCommand("MCSBOOT_CMD", MCSBOOT_BIN), args);
}

Result runMcsdata(const TempDir& dir, const std::vector<std::string>& args) {
    return runTool(dir, toolCommand("MCSDATA_CMD", MCSDATA_BIN), args);
}

Result runMcsinfo(const TempDir& dir, const std::vector<std::string>& args) {
    std::string errFile = dir.path() + "/../" + fs::path(dir.path()).filename().string() + ".stderr";
    std::string command = toolCommand("MCSINFO_CMD", MCSINFO_BIN);
    for (const std::string& a : args) command += " " + shellQuote(a);
    // The parentheses keep the two redirections apart. Without them runCommand's later 2>&1 would
    // win over this 2>, and the errors would land in r.output instead of r.err.
    Result r = runCommand(dir.path(), "(" + command + " 2> " + shellQuote(errFile) + ")");
    r.err = slurp(errFile);
    std::remove(errFile.c_str());
    return r;
}

// Puts \r before each \n without looking at what precedes it: "\r\n" becomes "\r\r\n", and the
// banners below count on that. Text must pass through only once, or its line ends grow again.
std::string crlf(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

namespace {

// objcopy (binutils) as the second reader: it checks each record's syntax and
// checksum, and writes the data as Verilog hex ("@address" lines, then the
// bytes in hex). An image without data records is valid; objcopy says it has
// no sections.
Result objcopyDump(const std::string& mcsPath, const std::string& dumpPath) {
    Result r = runCommand(fs::path(mcsPath).parent_path().string(),
                          "objcopy -I ihex -O verilog " + shellQuote(mcsPath) + " " + shellQuote(dumpPath));
    if (r.status != 0 && r.output.find("has no sections") != std::string::npos) {
        // Leaves an empty dump in place of any older one at this path, so objcopyBytes finds no
        // data rather than stale data.
        std::ofstream(dumpPath, std::ios::binary | std::ios::trunc);
        r.status = 0;
        r.output.clear();
    }
    return r;
}

}  // namespace

// Returns "" when both readers accept the file in silence. Output with status 0, such as a
// warning, counts as a complaint too, and the complaints of both are joined so that a failure
// shows each.
std::string independentCheck(const std::string& mcsPath) {
    std::string said;
    Result r = runCommand(fs::path(mcsPath).parent_path().string(),
                          "srec_cat " + shellQuote(mcsPath) + " -Intel -o /dev/null");
    if (r.status != 0 || !r.output.empty()) said = "srec_cat status " + std::to_string(r.status) + ": " + r.output;
    std::string dump = mcsPath + ".verilog";
    Result o = objcopyDump(mcsPath, dump);
    fs::remove(dump);
    if (o.status != 0 || !o.output.empty()) said += "objcopy status " + std::to_string(o.status) + ": " + o.output;
    return said;
}

namespace {

// What srec_cat makes of the file after the filters given, as raw bytes.
std::string srecBinary(const std::string& mcsPath, const std::string& filters) {
    // A raw binary file has no addresses and starts at 0, so the filters must move the wanted
    // range down to 0.
    fs::path bin = fs::path(mcsPath).string() + ".bytes";
    Result r = runCommand(fs::path(mcsPath).parent_path().string(), "srec_cat " + shellQuote(mcsPath) + " -Intel " +
                                                                        filters + " -o " + shellQuote(bin.string()) +
                                                                        " -Binary");
    if (r.status != 0) throw std::runtime_error("srec_cat failed: " + r.output);
    std::string bytes = slurp(bin.string());
    fs::remove(bin);
    return bytes;
}

// The bytes that objcopy finds at [address, address + length), 0xFF where
// the file has no data. An address given twice with two values is an error.
std::string objcopyBytes(const std::string& mcsPath, std::uint64_t address, std::uint64_t length) {
    std::string dump = mcsPath + ".verilog";
    Result r = objcopyDump(mcsPath, dump);
    if (r.status != 0) throw std::runtime_error("objcopy failed: " + r.output);
    std::ifstream in(dump);
    std::string bytes(length, '\xFF');
    // Tracks which bytes the file gave, because 0xFF in bytes can be either a gap or real data.
    std::vector<bool> seen(length, false);
    std::uint64_t at = 0;
    std::string word;
    while (in >> word) {
        if (word[0] == '@') {
            // An "@" word sets the address, and each byte after it moves it on by one: "@00010000
            // AB CD" puts AB at 0x10000 and CD at 0x10001.
            at = std::stoull(word.substr(1), nullptr, 16);
            continue;
        }
        char value = static_cast<char>(std::stoul(word, nullptr, 16));
        // The first test keeps the unsigned subtraction from wrapping. With address 0x100 and
        // length 4, 0x103 gives index 3 and is kept, while 0x104 gives 4 and is passed over.
        if (at >= address && at - address < length) {
            std::uint64_t i = at - address;
            if (seen[i] && bytes[i] != value)
                throw std::runtime_error("objcopy finds two values at address " + std::to_string(at));
            bytes[i] = value;
            seen[i] = true;
        }
        ++at;
    }
    in.close();
    fs::remove(dump);
    return bytes;
}

// Both readers must find the same bytes.
std::string agreed(const std::string& mcsPath, const std::string& srec, std::uint64_t address, std::uint64_t length) {
    std::string objcopy = objcopyBytes(mcsPath, address, length);
    // Comparing whole strings also catches a srec_cat result that is shorter or longer than the
    // length asked for.
    if (objcopy != srec)
        throw std::runtime_error("srec_cat and objcopy read other bytes from " + mcsPath + " at " +
                                 std::to_string(address));
    return srec;
}

}  // namespace

std::string bytesAt(const std::string& mcsPath, std::uint64_t address, std::uint64_t length) {
    char range[96];
    // For address 0x100 and length 0x10 this fills gaps in 0x100 to 0x110 (end excluded), drops
    // all else and moves the rest down to 0. The offset comes last because the other filters use
    // the original addresses. Addresses up to 2^32 need at most 85 characters; much wider ones
    // would be cut off by snprintf.
    std::snprintf(range, sizeof range, "-fill 0xFF 0x%llX 0x%llX -crop 0x%llX 0x%llX -offset -0x%llX",
                  static_cast<unsigned long long>(address), static_cast<unsigned long long>(address + length),
                  static_cast<unsigned long long>(address), static_cast<unsigned long long>(address + length),
                  static_cast<unsigned long long>(address));
    return agreed(mcsPath, srecBinary(mcsPath, range), address, length);
}

std::string bytesBelowTop(const std::string& mcsPath, std::uint64_t length) {
    // Moved down first: srec_cat cannot crop a range that ends at 2^32.
    char range[96];
    // A length of 0x10 gives an offset of -0xFFFFFFF0, so the last 16 bytes of the 32-bit space
    // land at 0 to 0x10. Crop and fill therefore use the moved addresses, unlike in bytesAt, while
    // objcopyBytes below still takes the original ones.
    std::snprintf(range, sizeof range, "-offset -0x%llX -crop 0 0x%llX -fill 0xFF 0 0x%llX",
                  static_cast<unsigned long long>(0x100000000ULL - length), static_cast<unsigned long long>(length),
                  static_cast<unsigned long long>(length));
    return agreed(mcsPath, srecBinary(mcsPath, range), 0x100000000ULL - length, length);
}

// The bytes of an Intel HEX file as srec_cat reads them, written back as a
// canonical Intel HEX text, without the range [lo, hi).
std::string canonical(const TempDir& dir, const std::string& name, std::uint64_t lo, std::uint64_t hi) {
    char range[64];
    std::snprintf(range, sizeof range, " -exclude 0x%llX 0x%llX", static_cast<unsigned long long>(lo),
                  static_cast<unsigned long long>(hi));
    // Fixed blocks of 16 make two files with the same data give the same text, however their
    // records were cut. With lo equal to hi the filter is left out and all data stays. The name is
    // not quoted, so it must be a plain one.
    Result r = runCommand(dir.path(), "srec_cat " + name + " -Intel" + (hi > lo ? range : "") +
                                          " -o canon.hex -Intel -Output_Block_Size 16");
    EXPECT_EQ(r.status, 0) << r.output;
    std::string text = dir.read("canon.hex");
    runCommand(dir.path(), "rm -f canon.hex");
    return text;
}

// An image without data bytes, which srec_cat will not read, reads as "".
std::string canonicalOrEmpty(const TempDir& dir, const std::string& name, std::uint64_t lo, std::uint64_t hi) {
    Result r = runCommand(dir.path(), "srec_cat " + name + " -Intel -o /dev/null");
    if (r.status != 0 && r.output.find("contains no data") != std::string::npos) return "";
    std::string text = canonical(dir, name, lo, hi);
    // When the excluded range held all the data, only the end record is left; that reads as ""
    // too, so such an image equals one that never had data.
    return text == ":00000001FF\n" ? "" : text;
}

// Every data byte of a file at its address, as srec_cat reads the file
// ("out.mcs -Intel"), written as a canonical Intel HEX text without a start
// address.
std::string bytesAndAddresses(const TempDir& dir, const std::string& file) {
    // file is not quoted because it carries the name and the format option as separate words.
    Result r = runCommand(dir.path(), "srec_cat " + file +
                                          " -o canon.hex -Intel -Output_Block_Size 16 -disable=exec-start-address");
    EXPECT_EQ(r.status, 0) << r.output;
    std::string text = dir.read("canon.hex");
    // out.srec is the scratch file of asObjcopyReads, which leaves its removal to this call.
    runCommand(dir.path(), "rm -f canon.hex out.srec");
    return text;
}

// The same as objcopy reads out.mcs: objcopy writes what it read as
// S-records, which carry whole addresses and no base records.
std::string asObjcopyReads(const TempDir& dir) {
    // The S-records then go through srec_cat into the same canonical form, so the result can be
    // compared directly with bytesAndAddresses(dir, "out.mcs -Intel"): a difference comes from how
    // out.mcs was read.
    Result r = runCommand(dir.path(), "objcopy -I ihex -O srec out.mcs out.srec");
    EXPECT_EQ(r.status, 0) << r.output;
    return bytesAndAddresses(dir, "out.srec -Motorola");
}

std::string mcsbootReport(const std::string& mem, const std::string& mcs, const std::string& out,
                          const std::string& sync) {
    // The banner has been through crlf already, so only the lines added here are converted. The
    // text stops before the outcome, and the caller appends the success or error line.
    return mcsbootBanner() + crlf("Input MEM File: " + mem + "\nInput MCS File: " + mcs + "\nOutput MCS File: " + out +
                                  "\nSYNCWORD: " + sync + "\n\n");
}

std::string mcsdataReport(const std::string& user, const std::string& mcs, const std::string& out, bool swapped) {
    return mcsdataBanner() +
           crlf("\nInput Data File: " + user + "\nInput MCS File: " + mcs + "\nOutput MCS File: " + out +
                (swapped ? "\nUser Data will be swapped.\n\n" : "\nUser Data will not be swapped.\n\n"));
}

const std::string& workedImageBody() {
    // Two 16-byte data records at 0 and 0x10 under a zero base address, without the end record,
    // which endOfFileRecord supplies. The last byte of each record brings its sum to 0 modulo 256:
    // in the first, 02 + 04 = 06 and the checksum is FA. A changed byte needs a new checksum.
    static const std::string body = crlf(
        ":020000040000FA\n"
        ":100000000123456789ABCDEF0123456789ABCDEF70\n"
        ":10001000FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF0\n");
    return body;
}

const std::string& endOfFileRecord() {
    static const std::string end = crlf(":00000001FF\n");
    return end;
}

std::string mcsbootBanner() {
    return crlf(std::string("\nMCSBOOT - Corvex/PowerPC Stratum/PROM BootLoader\r\n") +
                "MCS file update utility to append software code to MCS files.\r\n" + "Version 1.0\nBuild date " +
                buildDate() + "\r\n\n\n");
}

std::string mcsbootUsage() {
    // Spelled out rather than built on mcsbootBanner, because the version line here differs from
    // the banner's.
    return crlf(std::string("\nMCSBOOT - Corvex/PowerPC Stratum/PROM BootLoader\r\n") +
                "MCS file update utility to append software code to MCS files.\r\n" + "Version 1.1\nBuild date " +
                buildDate() + "\r\n" + "\nmcsboot <input.mem> <input.mcs> <new.mcs> [SYNCWORD]\r\n" + "\nExample:\n" +
                "mcsboot program.mem input.mcs output.mcs\n" + "or\n" +
                "mcsboot program.mem input.mcs output.mcs 9F8FAFBF\n\n" +
                "If a SYNCWORD is not specifed a default SYNCWORD of 9F8FAFBF will be used.\n" +
                "Note that the SYNCWORD must be 8 HEX characters and must be in CAPITOL letters.\n\n\n");
}

std::string mcsdataBanner() {
    return crlf(std::string("\nMCSDATA - Reading User Data from Configuration PROMs \r\n") +
                "MCS file update utility to append user data to MCS files.\r\n" + "Version 1.0\nBuild date " +
                buildDate() + "\r\n");
}

std::string mcsdataUsage() {
    return mcsdataBanner() + crlf("\nmcsdata <user_data.txt> <input.mcs> <new.mcs> [-noswap]\r\n" +
                                  std::string("\nExample:\n") + "mcsdata data.txt input.mcs output.mcs\n");
}

std::vector<BootBlock> jsonBootBlocks(const std::string& json) {
    std::vector<BootBlock> b;
    // Matches only this key order and spacing. A block written otherwise is passed over without an
    // error, so tests should check the number of blocks as well. {"address": 256, "length": 16,
    // "start": 0} gives {256, 16, 0}, and the blocks keep the order of the text.
    const std::regex block(R"(\{"address": (\d+), "length": (\d+), "start": (\d+)\})");
    for (auto it = std::sregex_iterator(json.begin(), json.end(), block); it != std::sregex_iterator(); ++it)
        b.push_back({std::stoull((*it)[1]), std::stoull((*it)[2]), std::stoull((*it)[3])});
    return b;
}

}  // namespace e2e
