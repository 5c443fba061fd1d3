// mcsdata: appends user data from a commented hex text file to an MCS file,
// bit-reversed or (with -noswap) as they stand.
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "appended/user_data_file.h"
#include "build_date.h"
#include "console.h"
#include "failure.h"
#include "files.h"
#include "inputs.h"
#include "interrupts.h"
#include "mcsdata/stages.h"
#include "mcsdata/working_files.h"
#include "paths.h"
#include "run_guard.h"
#include "run_lock.h"
#include "writers/mcs_merge.h"

namespace {

void intro() {
    say("\nMCSDATA - Reading User Data from Configuration PROMs \r\n");
    say("MCS file update utility to append user data to MCS files.\r\n");
    say("Version 1.0\nBuild date %s\r\n", buildDate());
    say("\nmcsdata <user_data.txt> <input.mcs> <new.mcs> [-noswap]\r\n");
    say("\nExample:\n");
    say("mcsdata data.txt input.mcs output.mcs\n");
}

void header() {
    say("\nMCSDATA - Reading User Data from Configuration PROMs \r\n");
    say("MCS file update utility to append user data to MCS files.\r\n");
    say("Version 1.0\nBuild date %s\r\n", buildDate());
}

int run(const std::string& data, const std::string& mcs, const std::string& out, bool noswap, bool debug,
        const AppendAt& at) {
    const std::vector<std::string>& working = noswap ? mcsdata::kRemovedNoswap : mcsdata::kRemovedSwap;
    // Until the working files are removed, or with -debug until the run ends;
    // from before the guard, which looks at working files of another run too.
    std::unique_ptr<RunLock> lock;
    std::unique_ptr<Inputs> in;
    try {
        lock = std::make_unique<RunLock>();
        guardFiles({data, mcs}, out, working);
        in = std::make_unique<Inputs>(std::vector<std::string>{data, mcs});
        // What the user data file holds is refused before any working file
        // is written (with -debug too).
        const std::uint64_t digits = appended::readUserData((*in)[0], data, appended::TextSink(), appended::TextSink());
        // Where the user data go, likewise.
        if (at.given()) {
            const std::uint64_t start = appendedStart((*in)[1], kMcsdataMerge, at, digits / 2);
            say("Appended at: %s\n", appendedAtText(start, at).c_str());
        }
    } catch (const std::exception& f) {
        return reportFailure(f.what());
    }
    try {
        mcsdata::erase_comments((*in)[0]);
        mcsdata::clean(data);
        if (noswap) {
            mcsdata::populateMCS((*in)[1], mcsdata::kProgram2, out, at);
        } else {
            mcsdata::swapprog();
            mcsdata::populateMCS((*in)[1], mcsdata::kProgram3, out, at);
        }
    } catch (const std::exception& f) {
        if (!debug) removeAll(working);
        return reportFailure(f.what());
    }
    if (!debug) removeAll(working);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    consoleStart();
    std::vector<std::string> args = commandLine(argc, argv);
    // --at and --align are taken out first, wherever they stand: the other
    // arguments then count and mean what they did before (-noswap fourth,
    // -debug fifth).
    std::string optionFault;
    const AppendAt at = takeAppendAt(args, optionFault);
    argc = static_cast<int>(args.size());
    interruptsStart();
    int status = 0;
    if (!optionFault.empty()) {
        header();
        status = reportFailure(optionFault);
    } else if (argc < 4 || argc > 7) {
        intro();
        say("ERROR: Invalid Command\n\r");
    } else {
        header();
        const std::string data = args[1], mcs = args[2], out = args[3];
        const bool noswap = argc > 4 && args[4] == "-noswap";
        const bool debug = argc > 5 && args[5] == "-debug";
        if (!inputsOpen({data, mcs})) {
            status = 1;
        } else {
            say("\nInput Data File: %s\n", data.c_str());
            say("Input MCS File: %s\n", mcs.c_str());
            say("Output MCS File: %s\n", out.c_str());
            say(noswap ? "User Data will not be swapped.\n\n" : "User Data will be swapped.\n\n");
            status = run(data, mcs, out, noswap, debug, at);
        }
    }
    return consoleDone(status);
}
