// What end-to-end tests share beside the runner (e2e/harness.h): the tools
// as a shell starts them, the two writers as cases of a table, a snapshot of
// a folder, and the checks of a refused run.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/harness.h"

namespace e2e {

// s as one word for /bin/sh: in single quotes, a quote in it as '\''.
inline std::string shellQuote(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// The program (a command as it stands) and its arguments, each quoted.
inline std::string commandLine(const std::string& program, const std::vector<std::string>& args) {
    std::string c = program;
    for (const std::string& a : args) c += " " + shellQuote(a);
    return c;
}

// The command that starts mcsboot (boot) or mcsdata, as the harness runs it:
// the built binary, or $MCSBOOT_CMD / $MCSDATA_CMD when set.
inline std::string toolProgram(bool boot) {
    const char* cmd = std::getenv(boot ? "MCSBOOT_CMD" : "MCSDATA_CMD");
    return cmd && *cmd ? std::string(cmd) : shellQuote(boot ? MCSBOOT_BIN : MCSDATA_BIN);
}
inline std::string toolCommand(bool boot, const std::vector<std::string>& args) {
    return commandLine(toolProgram(boot), args);
}

// The command that runs mcsinfo with args, as the harness runs it: the built
// binary, or $MCSINFO_CMD when set.
inline std::string mcsinfoCommand(const std::vector<std::string>& args) {
    const char* cmd = std::getenv("MCSINFO_CMD");
    return commandLine(cmd && *cmd ? std::string(cmd) : shellQuote(MCSINFO_BIN), args);
}

// One of the two writers with the file it appends, for tables of runs that
// both tools take: mcsboot with memory file p.mem, mcsdata with user data
// file d.txt.
struct Tool {
    const char* name;
    const char* binary;    // the built binary
    std::string dataName;  // the memory file or the user data file
    std::string data;      // its content
    bool boot() const { return std::string(name) == "mcsboot"; }
};
inline Tool mcsbootTool(const std::string& mem) { return {"mcsboot", MCSBOOT_BIN, "p.mem", mem}; }
inline Tool mcsdataTool(const std::string& user) { return {"mcsdata", MCSDATA_BIN, "d.txt", user}; }

// The inputs of a run of t in dir: its file with data, and in.mcs with mcs.
inline void writeInputs(const TempDir& dir, const Tool& t, const std::string& data, const std::string& mcs) {
    dir.write(t.dataName, data);
    dir.write("in.mcs", mcs);
}

// The tool as the harness runs it ($MCSBOOT_CMD / $MCSDATA_CMD), and as the
// built binary whatever the environment says.
inline std::string toolCommand(const Tool& t, const std::vector<std::string>& args) {
    return toolCommand(t.boot(), args);
}
inline std::string binaryCommand(const Tool& t, const std::vector<std::string>& args) {
    return commandLine(shellQuote(t.binary), args);
}

// The banner and report lines a run with arguments a (data file, input MCS
// file, new MCS file; for mcsdata -noswap or not) prints before it starts
// working.
inline std::string runReport(const Tool& t, const std::vector<std::string>& a) {
    if (t.boot()) return mcsbootReport(a[0], a[1], a[2]);
    return mcsdataReport(a[0], a[1], a[2], !(a.size() > 3 && a[3] == "-noswap"));
}

// Runs t in dir with args, as the harness runs it.
inline Result runWriter(const TempDir& dir, const Tool& t, const std::vector<std::string>& args) {
    return t.boot() ? runMcsboot(dir, args) : runMcsdata(dir, args);
}

// Writes the inputs of t in dir (t.data and mcs), runs t with args and checks
// that it completed: status 0, and on the console its report and then
// "Completed MCS update".
inline void runToCompletion(const TempDir& dir, const Tool& t, const std::string& mcs,
                            const std::vector<std::string>& args, const std::string& what) {
    writeInputs(dir, t, t.data, mcs);
    const Result r = runWriter(dir, t, args);
    EXPECT_EQ(r.status, 0) << what << "\n" << r.output;
    EXPECT_EQ(r.output, runReport(t, args) + crlf("Completed MCS update\n\r")) << what;
}

// Every entry under a folder: files by their bytes, links by their target,
// folders as "folder".
using Snapshot = std::map<std::string, std::string>;
inline Snapshot snapshot(const std::string& dir) {
    namespace fs = std::filesystem;
    Snapshot s;
    std::error_code ec;  // a loop of links is no folder to step into
    for (auto it = fs::recursive_directory_iterator(dir); it != fs::recursive_directory_iterator(); it.increment(ec)) {
        std::string name = it->path().lexically_relative(dir).string();  // a link by its own name
        if (it->is_symlink()) {
            it.disable_recursion_pending();
            s[name] = "link to " + fs::read_symlink(it->path()).string();
        } else if (it->is_directory()) {
            s[name] = "folder";
        } else {
            std::ifstream in(it->path(), std::ios::binary);
            std::ostringstream bytes;
            bytes << in.rdbuf();
            s[name] = bytes.str();
        }
    }
    return s;
}
inline Snapshot snapshot(const TempDir& dir) { return snapshot(dir.path()); }

// The names of a snapshot, in one line.
inline std::string names(const Snapshot& s) {
    std::string n;
    for (const auto& e : s) n += " " + e.first;
    return n;
}

// The folder is as it was: the same names, and every entry the same.
inline void expectUnchanged(const Snapshot& before, const Snapshot& after) {
    EXPECT_EQ(names(after), names(before));
    EXPECT_TRUE(after == before) << "a file was changed";
}

// The run was refused: status 1, the output begins with printedFirst, and
// what follows is exactly one line "ERROR: ..." ending in CR LF that holds
// every one of words.
inline void expectRefusal(const Result& r, const std::string& printedFirst, const std::vector<std::string>& words,
                          const std::string& what) {
    SCOPED_TRACE(what);
    EXPECT_EQ(r.status, 1) << r.output;
    ASSERT_EQ(r.output.substr(0, printedFirst.size()), printedFirst) << r.output;
    const std::string message = r.output.substr(printedFirst.size());
    EXPECT_EQ(message.substr(0, 7), "ERROR: ") << message;
    EXPECT_EQ(message.find('\n'), message.size() - 1) << "one line: " << message;
    EXPECT_EQ(message.substr(message.size() < 2 ? 0 : message.size() - 2), "\r\n") << message;
    for (const std::string& w : words) EXPECT_NE(message.find(w), std::string::npos) << w << " in: " << message;
}

// As expectRefusal, and the folder is as it was (snapshots before and after
// the run).
inline void expectRefused(const Result& r, const std::string& printedFirst, const std::vector<std::string>& words,
                          const Snapshot& before, const Snapshot& after, const std::string& what) {
    expectRefusal(r, printedFirst, words, what);
    SCOPED_TRACE(what);
    expectUnchanged(before, after);
}

// Runs command through /bin/sh in folder runIn and checks it as
// expectRefused does, with snapshots of folder before and after the run.
inline void expectCommandRefused(const std::string& folder, const std::string& runIn, const std::string& command,
                                 const std::string& printedFirst, const std::vector<std::string>& words,
                                 const std::string& what) {
    const Snapshot before = snapshot(folder);
    const Result r = runCommand(runIn, command);
    expectRefused(r, printedFirst, words, before, snapshot(folder), what);
}

}  // namespace e2e
