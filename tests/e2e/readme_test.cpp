// The README and the manual pages show users what the tools do: the
// README's quick start and console examples, the pages' examples and the
// refusal messages they quote must be what the built tools do and print, so
// that a user who copies an example or searches for a message finds it.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>

#include "harness.h"

using namespace e2e;

namespace {

using Names = std::vector<std::string>;

// Binary mode keeps CRs and every other byte as stored. A file that cannot be opened gives an
// empty string, not an error, so the tests that search the README assert first that they found
// something in it.
std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Read once, at the first call. The static string lives until the program ends, which the regex
// matches below rely on: they hold iterators into this text, not copies of it.
const std::string& readme() {
    static const std::string text = slurp(std::string(MCS_SOURCE_DIR) + "/README.md");
    return text;
}

std::string example(const std::string& name) { return slurp(std::string(MCS_SOURCE_DIR) + "/examples/" + name); }

// A folder holding the samples of examples/, as make demo uses them.
void writeSamples(const TempDir& dir) {
    for (const char* name : {"boot.mem", "prom.mcs", "userdata.txt"}) dir.write(name, example(name));
}

// Splits at white space alone and knows no quoting, so a command in the README cannot carry an
// argument with a space in it.
Names words(const std::string& line) {
    std::istringstream in(line);
    Names w;
    for (std::string s; in >> s;) w.push_back(s);
    return w;
}

// Console text as the README shows it: without CRs, and with the build date
// of whatever build ran.
std::string shown(const std::string& console) {
    std::string s;
    for (char c : console)
        if (c != '\r') s += c;
    return std::regex_replace(s, std::regex("Build date [A-Z][a-z]{2} [0-9]{1,2} [0-9]{4}"), "Build date DATE");
}

// One command of the README with what it prints; command[0] is the tool's name, so the arguments
// start at index 1.
struct Example {
    Names command;       // the tool and its arguments
    std::string output;  // the lines below the command
};

// The README's code blocks that begin with "$ mcsboot " or "$ mcsdata " and
// show the tool's output below the command.
std::vector<Example> consoleExamples() {
    std::vector<Example> found;
    // Group 1 is the command without its "$ ", group 3 the output up to the closing fence. The
    // command must stand directly below a bare opening fence, and as group 3 stops at any
    // backtick, output that holds one is not matched.
    std::regex block("```\n\\$ (mcs(boot|data) [^\n]*)\n([^`]*)```");
    for (std::sregex_iterator i(readme().begin(), readme().end(), block), end; i != end; ++i) {
        // A block that shows a command alone promises no output, so there is nothing to compare.
        if ((*i)[3].length() == 0) continue;
        found.push_back({words((*i)[1]), (*i)[3]});
    }
    return found;
}

// What a shell script of the examples runs in: the samples, a program's
// ELF file, and the images the examples start from (boot.mcs from mcsboot,
// data.mcs from mcsdata -noswap).
void writeExampleFolder(const TempDir& dir) {
    writeSamples(dir);
    Result cc = linkProgram(dir);
    ASSERT_EQ(cc.status, 0) << cc.output;
    ASSERT_EQ(runMcsboot(dir, {"boot.mem", "prom.mcs", "boot.mcs"}).status, 0);
    ASSERT_EQ(runMcsdata(dir, {"userdata.txt", "prom.mcs", "data.mcs", "-noswap"}).status, 0);
}

// Runs a script as a user types it, with set -e: the status of the first
// command that fails, or of the last.
Result runScript(const TempDir& dir, const std::string& script) {
    dir.write("example.sh", toolFunctions() + "set -e\n" + script);
    Result r = runCommand(dir.path(), "sh example.sh");
    std::remove(dir.file("example.sh").c_str());
    return r;
}

// A manual page's text as roff has it, as a reader sees it: the escapes of
// the examples undone.
std::string unescaped(std::string s) {
    for (const auto& e : {std::make_pair("\\-", "-"), std::make_pair("\\e", "\\"), std::make_pair("\\(aq", "'"),
                          std::make_pair("\\(dq", "\""), std::make_pair("\\&", "")})
        for (std::size_t at; (at = s.find(e.first)) != std::string::npos;)
            s.replace(at, std::strlen(e.first), e.second);
    return s;
}

// The .EX blocks of a manual page's EXAMPLES section.
std::vector<std::string> manualExamples(const std::string& page) {
    const std::string text = slurp(std::string(MCS_SOURCE_DIR) + "/man/" + page);
    std::vector<std::string> found;
    const std::size_t from = text.find("\n.SH EXAMPLES\n");
    if (from == std::string::npos) return found;
    const std::string section = text.substr(from, text.find("\n.SH ", from + 1) - from);
    std::regex block("\n\\.EX\n([^]*?)\\.EE\n");
    for (std::sregex_iterator i(section.begin(), section.end(), block), end; i != end; ++i)
        found.push_back(unescaped((*i)[1]));
    return found;
}

}  // namespace

// Each example of the manual pages runs as shown, each in a folder of its
// own: a script that copies one finds the tools as the page says. The build
// script examples remove the new file first and have mcsinfo check it,
// since a wrong number of arguments ends with status 0.
TEST(ManualPages, TheirExamplesRunAsShown) {
    std::size_t n = 0;
    for (const char* page : {"mcsboot.1", "mcsdata.1", "mcsinfo.1"}) {
        const std::vector<std::string> examples = manualExamples(page);
        EXPECT_GE(examples.size(), 3u) << page;
        for (const std::string& e : examples) {
            TempDir dir;
            writeExampleFolder(dir);
            Result r = runScript(dir, e);
            EXPECT_EQ(r.status, 0) << page << ":\n" << e << r.output;
            ++n;
        }
    }
    EXPECT_GE(n, 12u);
}

// What those build scripts guard against: an older new file left by a run
// with a wrong number of arguments (status 0) does not pass for a new one.
TEST(ManualPages, TheirBuildScriptsStopWhereTheToolLeftAnOlderFile) {
    std::size_t checked = 0;
    for (const char* page : {"mcsboot.1", "mcsdata.1", "mcsinfo.1"})
        for (const std::string& e : manualExamples(page)) {
            if (e.find("rm -f ") != 0) continue;
            const std::string name = e.substr(6, e.find('\n') - 6);
            TempDir dir;
            writeExampleFolder(dir);
            dir.write(name, dir.read("prom.mcs"));  // an older file, without what the script appends
            // The writers' new file left out: the usage text, status 0, nothing written.
            const std::string broken = std::regex_replace(e,
                                                          std::regex("(mcs(boot|data) [^ \n]+ [^ \n]+) [^ \n]+\\.mcs"),
                                                          "$1");
            Result r = runScript(dir, broken);
            EXPECT_NE(r.status, 0) << page << ":\n" << broken << r.output;
            ++checked;
        }
    EXPECT_GE(checked, 3u);
}

// The quick start, run as it stands on the samples and a program's ELF
// file: the boot image in its own 64 KiB sector, the user data at 0x40000,
// both verified, the map and the page written.
TEST(Readme, ItsQuickStartRunsAsShown) {
    std::smatch m;
    ASSERT_TRUE(std::regex_search(readme(), m, std::regex("\n## Quick start\n[^#]*?```sh\n([^`]*)```")))
        << "the README's quick start was not found";
    const std::string script = m[1];
    EXPECT_NE(script.find("mcsboot --align 64K app.elf "), std::string::npos) << script;
    EXPECT_NE(script.find("mcsdata --at "), std::string::npos) << script;
    TempDir dir;
    writeSamples(dir);
    Result cc = linkProgram(dir);
    ASSERT_EQ(cc.status, 0) << cc.output;
    Result r = runScript(dir, script);
    ASSERT_EQ(r.status, 0) << script << r.output;
    EXPECT_NE(r.output.find("the boot image of app.elf stands at 00010000-"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("the user data of userdata.txt (bit-reversed) stand at 00040000-0004001B"),
              std::string::npos)
        << r.output;
    for (const char* made : {"final.mcs", "final.svg", "final.html"}) EXPECT_TRUE(dir.exists(made)) << made;
    // What the page shows is what mcsinfo found.
    const std::string map = dir.read("final.svg");
    EXPECT_NE(map.find("user data matched by --verify-data: 00040000-0004001B, 28 bytes"), std::string::npos);
    EXPECT_NE(map.find("<title>first byte at 00040000</title>"), std::string::npos);
}

// Every topic that the README once held in full has its place in a manual
// page: the README's table names the page and its section, and the page
// has that section.
TEST(Readme, EveryTopicMovedToTheManualPagesHasItsPlaceThere) {
    const std::string moved[] = {"mcsboot's arguments",
                                 "mcsdata's arguments",
                                 "`--at` and `--align`",
                                 "mcsinfo's options",
                                 "the keys of `mcsinfo --json`",
                                 "the map and the page",
                                 "how the tools read text files",
                                 "what of an MCS file is read",
                                 "the memory file",
                                 "a memory file from the software's ELF file",
                                 "the user data file",
                                 "the console output and exit status",
                                 "the working files",
                                 "where the tools refuse, and why"};
    std::map<std::string, std::string> rows;  // topic -> its line of the table
    std::regex row("\n\\| ([^|\n]+) \\| ([a-z]+)\\(([15])\\) \\| ([^|\n]+) \\|");
    for (std::sregex_iterator i(readme().begin(), readme().end(), row), end; i != end; ++i) {
        const std::string page = slurp(std::string(MCS_SOURCE_DIR) + "/man/" + (*i)[2].str() + "." + (*i)[3].str());
        const std::string section = (*i)[4];
        const bool there = page.find("\n.SH " + section + "\n") != std::string::npos ||
                           page.find("\n.SH \"" + section + "\"\n") != std::string::npos ||
                           page.find("\n.SS " + section + "\n") != std::string::npos ||
                           page.find("\n.SS \"" + section + "\"\n") != std::string::npos;
        EXPECT_TRUE(there) << (*i)[2] << "(" << (*i)[3] << ") has no section " << section;
        rows[(*i)[1]] = (*i)[0];
    }
    for (const std::string& topic : moved) {
        bool found = false;
        for (const auto& r : rows) found = found || r.first.rfind(topic, 0) == 0;
        EXPECT_TRUE(found) << "the README names no page for " << topic;
    }
}

TEST(Readme, ItsConsoleExamplesAreWhatTheToolsPrintOnTheSamples) {
    const std::vector<Example> examples = consoleExamples();
    // Without this the loop below would pass on an empty list, for instance when the README could
    // not be read or its blocks changed their form.
    ASSERT_GE(examples.size(), 2u) << "the README's console examples were not found";
    for (const Example& e : examples) {
        // A new folder for each example, so that no file written by one run is there for the next.
        TempDir dir;
        writeSamples(dir);
        const Names args(e.command.begin() + 1, e.command.end());
        Result r = e.command[0] == "mcsboot" ? runMcsboot(dir, args) : runMcsdata(dir, args);
        EXPECT_EQ(r.status, 0) << e.command[0];
        // Both sides go through shown(), so the README may print the date of any build.
        EXPECT_EQ(shown(r.output), shown(e.output)) << e.command[0] << " " << args[0];
    }
}

// The README's mcsinfo block: several "$ mcsinfo ..." commands, each with
// its output below it; "# ..." behind a command is a remark (its status).
TEST(Readme, ItsMcsinfoExamplesAreWhatMcsinfoPrintsOnTheSamples) {
    std::smatch m;
    // Takes the first such block only. m points into the static README text and so stays valid
    // after this statement.
    ASSERT_TRUE(std::regex_search(readme(), m, std::regex("```\n(\\$ mcsinfo [^`]*)```")))
        << "the README's mcsinfo examples were not found";
    TempDir dir;
    writeSamples(dir);
    // The files the examples inspect are built first, in this order: the second run takes
    // boot.mcs, the output of the first, as its input.
    ASSERT_EQ(runMcsboot(dir, {"boot.mem", "prom.mcs", "boot.mcs"}).status, 0);
    ASSERT_EQ(runMcsdata(dir, {"userdata.txt", "boot.mcs", "both.mcs"}).status, 0);
    std::istringstream in(m[1].str());
    std::vector<Example> examples;
    std::vector<int> statuses;  // 0 unless the remark says "status N"
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("$ mcsinfo ", 0) == 0) {
            const std::size_t remark = line.find(" #");
            // substr takes a count, hence the - 2 for the skipped "$ ". In "$ mcsinfo x.mcs #
            // status 1" the remark is found at 15, and 13 characters from 2 on give "mcsinfo
            // x.mcs". Without a remark npos takes the rest of the line.
            examples.push_back({words(line.substr(2, remark == std::string::npos ? remark : remark - 2)), ""});
            std::smatch st;
            const std::string rest = remark == std::string::npos ? "" : line.substr(remark);
            // Reads one digit; a remark that names no status counts as 0, like no remark. One
            // entry is pushed per example, so both vectors share their index.
            statuses.push_back(std::regex_search(rest, st, std::regex("status ([0-9])")) ? std::stoi(st[1]) : 0);
        } else {
            // back() exists because the matched block begins with a command line. getline dropped
            // the line end, so it is put back; an empty line between two commands counts as output
            // of the first.
            examples.back().output += line + "\n";
        }
    }
    ASSERT_GE(examples.size(), 5u);
    for (std::size_t i = 0; i < examples.size(); ++i) {
        const Names args(examples[i].command.begin() + 1, examples[i].command.end());
        Result r = runMcsinfo(dir, args);
        EXPECT_EQ(r.status, statuses[i]) << "mcsinfo " << args[0] << "\n" << r.err;
        // Only the tool's side goes through shown(): a build date in this block of the README
        // would have to read "Build date DATE".
        EXPECT_EQ(shown(r.output), examples[i].output) << "mcsinfo " << args[0];
    }
}

// The manual pages' text as a reader finds a message in it: the escapes
// undone, the font changes dropped, each run of white space one blank.
const std::string& manualText() {
    static const std::string text = [] {
        std::string all;
        for (const char* page : {"mcsboot.1", "mcsdata.1", "mcsinfo.1", "mcstools.5"})
            all += unescaped(slurp(std::string(MCS_SOURCE_DIR) + "/man/" + page)) + "\n";
        all = std::regex_replace(all, std::regex("\\\\f[BIRP]"), "");
        return std::regex_replace(all, std::regex("\\s+"), " ");
    }();
    return text;
}

// Each refusal that the manual pages quote is what the tool prints, so that
// a user who searches the pages for a message finds it.
TEST(ManualPages, TheRefusalsTheyQuoteAreWhatTheToolsPrint) {
    struct Case {
        const char* tool;
        std::string file;  // written into the folder of samples first, if named
        std::string content;
        Names args;
        std::string message;     // the last line printed, without its line end
        bool linuxOnly = false;  // the Windows build says it otherwise
    };
    const std::vector<Case> cases = {
        {"mcsboot",
         "",
         "",
         {"boot.mem", "prom.mcs", "prom.mcs"},
         "ERROR: the new MCS file prom.mcs is the input file prom.mcs; name another new MCS file"},
        {"mcsboot",
         "",
         "",
         {"boot.mem", "prom.mcs", "program2.txt"},
         "ERROR: program2.txt is the working file program2.txt of this run, which it overwrites and removes; "
         "rename it or run in another folder"},
        {"mcsdata",
         "",
         "",
         {"userdata.txt", "prom.mcs", "PROGRAM2.TXT"},
         "ERROR: PROGRAM2.TXT: on a file system that ignores letter case it is the working file program2.txt of this "
         "run, which it overwrites and removes; rename it or run in another folder",
         true},
        {"mcsdata",
         "noeof.mcs",
         ":020000040000FA\r\n",
         {"userdata.txt", "noeof.mcs", "new.mcs"},
         "ERROR: noeof.mcs: no end-of-file record; nothing would be appended"},
        {"mcsboot",
         "in.mcs",
         ":020000040000FA\r\n:1G00100041\r\n:00000001FF\r\n",
         {"boot.mem", "in.mcs", "new.mcs"},
         "ERROR: in.mcs line 2: no record: a character that is no hex digit in column 3; readers refuse such a line: "
         "write the input MCS file again with the tool that made it"},
        {"mcsboot",
         "in.mcs",
         ":020000040000FA\r\n:00000001FF\r\n",
         {"in.mcs", "boot.mem", "new.mcs"},
         "ERROR: boot.mem line 1 is no Intel HEX record: is this the memory file? mcsboot <input.mem> <input.mcs> "
         "<new.mcs> [SYNCWORD]"},
        {"mcsdata",
         "in.mcs",
         ":00000004FC\r\n:00000001FF\r\n",
         {"userdata.txt", "in.mcs", "new.mcs"},
         "ERROR: in.mcs line 1: an extended address record without four hex digits of address: it must read "
         "\":02000004\" (or \":02000002\"), four hex digits of address and the checksum"},
        {"mcsdata",
         "in.mcs",
         ":020000040001F9\r\n:020000021000EC\r\n:10000000FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF00\r\n:00000001FF\r\n",
         {"userdata.txt", "in.mcs", "new.mcs"},
         "ERROR: in.mcs line 3: its data records are read at different addresses by different readers: it sets both "
         "a type 02 and a type 04 base; convert it with one kind of address record"},
        {"mcsboot",
         "in.mcs",
         ":10000000FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF00\r\n:020000010000FD\r\n:00000001FF\r\n",
         {"boot.mem", "in.mcs", "new.mcs"},
         "ERROR: in.mcs line 2: an end-of-file record with a byte count of 02: readers stop here, and the appended "
         "data would be lost"},
        {"mcsboot",
         "in.mcs",
         ":02000004FFFFFC\r\n:10FFF0000000000000000000000000000000000001\r\n:00000001FF\r\n",
         {"boot.mem", "in.mcs", "new.mcs"},
         "ERROR: the appended data would pass the top of the 32-bit address space (FFFFFFFF)"},
        {"mcsboot",
         "",
         "",
         {"boot.mem", "prom.mcs", "new.mcs", "9F8FAFBG"},
         "ERROR: the SYNCWORD 9F8FAFBG holds a character that is no hex digit"},
        {"mcsboot",
         "long.mem",
         "@0000001000\n0102\n",
         {"long.mem", "prom.mcs", "new.mcs"},
         "ERROR: long.mem line 1: an address of 10 digits (@0000001000); an address has at most 8"},
        {"mcsboot",
         "fw.mem",
         "@00000000\n" + std::string(56, '1') + "\n@00000007\n" + std::string(56, '2') + "\n",
         {"fw.mem", "prom.mcs", "new.mcs"},
         "ERROR: fw.mem: block 2 (@00000007, 28 bytes) overlaps block 1 (00000000-0000001B): these look like word "
         "addresses, as srec_cat -VMem 32 writes them; write byte addresses (srec_cat -VMem 8, objcopy -O verilog "
         "without --verilog-data-width)"},
        {"mcsboot",
         "boot.mem",
         "@FFFFFFF0\n" + std::string(34, '1') + "\n",
         {"boot.mem", "prom.mcs", "new.mcs"},
         "ERROR: boot.mem: block 1 (@FFFFFFF0, 17 bytes) runs past FFFFFFFF, the last address that a boot loader can "
         "load"},
        {"mcsboot",
         "boot.mem",
         "// boot\n@00000000\n01020304\n# 2027-01-03\n",
         {"boot.mem", "prom.mcs", "new.mcs"},
         "ERROR: boot.mem line 4: \"#\" starts no comment in a memory file; comments start with //"},
        {"mcsboot",
         "boot.mem",
         "@00000000\n01020304 /* 05 06\n",
         {"boot.mem", "prom.mcs", "new.mcs"},
         "ERROR: boot.mem line 2: the comment that /* opens here is not closed by */ before the end of the file"},
        {"mcsboot",
         "",
         "",
         {"prom.mcs", "prom.mcs", "new.mcs"},
         "ERROR: prom.mcs line 1 is an Intel HEX record: is this the input MCS file? mcsboot <input.mem> <input.mcs> "
         "<new.mcs>"},
        {"mcsdata",
         "",
         "",
         {"prom.mcs", "prom.mcs", "new.mcs"},
         "ERROR: prom.mcs line 1 is an Intel HEX record: is this the input MCS file? mcsdata <user_data.txt> "
         "<input.mcs> <new.mcs>"},
        {"mcsdata",
         "user.txt",
         "00 03 // 2027-01-03\n",
         {"user.txt", "prom.mcs", "new.mcs"},
         "ERROR: user.txt line 1: \"//\" starts no comment in a user data file; comment lines start with # in their "
         "first column"},
        {"mcsboot",
         "boot.mem",
         "@00000000\n1\n2\n3\n4\n5\n06\x1a\n07\n8\n9\n10\n11\n12\n13\n14\n15\n16\n17\n18\n",
         {"boot.mem", "prom.mcs", "new.mcs"},
         "ERROR: boot.mem: a Ctrl-Z at line 7 ends the file for DOS tools, and 12 more lines follow it; remove the "
         "Ctrl-Z, or what follows it"},
        {"mcsdata",
         "odd.txt",
         "0102030\n",
         {"odd.txt", "prom.mcs", "new.mcs"},
         "ERROR: odd.txt: the user data hold an odd number of hex digits (7): the last byte is incomplete"},
        {"mcsboot",
         "utf16.mcs",
         std::string("\xFF\xFE:\0"
                     "0\0",
                     6),
         {"boot.mem", "utf16.mcs", "new.mcs"},
         "ERROR: utf16.mcs is UTF-16 text; save it as ASCII or UTF-8 text"},
        {"mcsboot",
         "",
         "",
         {"boot.mem", "prom.mcs", "nosuch/new.mcs"},
         "ERROR: cannot create nosuch/new.mcs: No such file or directory"},
        {"mcsboot",
         "",
         "",
         {"--at", "200", "boot.mem", "prom.mcs", "new.mcs"},
         "ERROR: the input's data end at 0000027F + 1; --at 00000200 would overlap them"},
        {"mcsboot",
         "",
         "",
         {"boot.mem", "prom.mcs", "new.mcs", "--at", "FFFFFFF0"},
         "ERROR: --at FFFFFFF0 would put the appended data (144 bytes) past FFFFFFFF, the top of the 32-bit address "
         "space"},
        {"mcsdata",
         "",
         "",
         {"userdata.txt", "prom.mcs", "new.mcs", "--at", "400008"},
         "ERROR: --at 400008: not a multiple of 16 (hex 10): the appended data go out in records of 16 bytes"},
        {"mcsdata",
         "",
         "",
         {"--align", "3000", "userdata.txt", "prom.mcs", "new.mcs"},
         "ERROR: --align 3000: not a power of two (such as 16, 4K, 64K or 1M)"},
        {"mcsboot",
         "",
         "",
         {"--at", "400000", "--align", "64K", "boot.mem", "prom.mcs", "new.mcs"},
         "ERROR: --at 400000 and --align 64K: give one of them (--at puts the appended data at an address, --align "
         "at a multiple of a size)"},
    };
    for (const Case& c : cases) {
        EXPECT_NE(manualText().find(c.message), std::string::npos) << "not in the manual pages: " << c.message;
        if (c.linuxOnly && windowsBinaries()) continue;
        TempDir dir;
        writeSamples(dir);
        if (!c.file.empty()) dir.write(c.file, c.content);
        Result r = std::string(c.tool) == "mcsboot" ? runMcsboot(dir, c.args) : runMcsdata(dir, c.args);
        EXPECT_EQ(r.status, 1) << c.message;
        const std::size_t at = r.output.rfind("ERROR: ");
        ASSERT_NE(at, std::string::npos) << c.message << "\n" << r.output;
        EXPECT_EQ(r.output.substr(at), c.message + "\r\n") << c.tool;
    }
}
