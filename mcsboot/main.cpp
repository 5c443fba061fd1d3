// mcsboot: appends a boot image, framed from a memory file and bit-reversed,
// to an MCS file.
#include <cstdio>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "appended/boot_stream.h"
#include "appended/sync_word.h"
#include "build_date.h"
#include "console.h"
#include "failure.h"
#include "files.h"
#include "hex.h"
#include "inputs.h"
#include "interrupts.h"
#include "mcsboot/stages.h"
#include "mcsboot/working_files.h"
#include "paths.h"
#include "run_guard.h"
#include "run_lock.h"
#include "writers/mcs_merge.h"

namespace {

void intro() {
    say("\nMCSBOOT - Corvex/PowerPC Stratum/PROM BootLoader\r\n");
    say("MCS file update utility to append software code to MCS files.\r\n");
    say("Version 1.1\nBuild date %s\r\n", buildDate());
    say("\nmcsboot <input.mem> <input.mcs> <new.mcs> [SYNCWORD]\r\n");
    say("\nExample:\n");
    say("mcsboot program.mem input.mcs output.mcs\n");
    say("or\n");
    say("mcsboot program.mem input.mcs output.mcs 9F8FAFBF\n\n");
    say("If a SYNCWORD is not specifed a default SYNCWORD of %s will be used.\n", appended::kDefaultSync);
    say("Note that the SYNCWORD must be 8 HEX characters and must be in CAPITOL letters.\n\n\n");
}

void header() {
    say("\nMCSBOOT - Corvex/PowerPC Stratum/PROM BootLoader\r\n");
    say("MCS file update utility to append software code to MCS files.\r\n");
    say("Version 1.0\nBuild date %s\r\n\n\n", buildDate());
}

void checkSyncWord(const std::string& sync) {
    const std::string fault = appended::syncWordFault(sync);
    if (!fault.empty()) fail("the SYNCWORD " + sync + " " + fault);
}

int run(const std::string& mem, const std::string& mcs, const std::string& out, const std::string& sync,
        const AppendAt& at) {
    // Until the working files are removed; from before the guard, which
    // looks at working files of another run too.
    std::unique_ptr<RunLock> lock;
    std::unique_ptr<Inputs> in;
    try {
        lock = std::make_unique<RunLock>();
        guardFiles({mem, mcs}, out, mcsboot::kWorkingFiles);
        checkSyncWord(sync);
        in = std::make_unique<Inputs>(std::vector<std::string>{mem, mcs});
        // What the memory file holds is refused before any working file is
        // written, and before the sync word check warns of anything.
        const std::uint64_t digits = appended::checkMemoryFile((*in)[0], mem, sync);
        // Where the boot image goes, likewise.
        if (at.given()) {
            const std::uint64_t start = appendedStart((*in)[1], kMcsbootMerge, at, appended::encodedBytes(digits / 2));
            say("Appended at: %s\n", appendedAtText(start, at).c_str());
        }
    } catch (const std::exception& f) {
        return reportFailure(f.what());
    }
    try {
        mcsboot::checkMCS((*in)[1], sync);
        mcsboot::erase_comments_mem((*in)[0]);
        mcsboot::reading_mem(sync, mem);
        mcsboot::swapprog();
        mcsboot::format4MCS();
        mcsboot::populateMCS((*in)[1], out, at);
    } catch (const std::exception& f) {
        removeAll(mcsboot::kWorkingFiles);
        return reportFailure(f.what());
    }
    removeAll(mcsboot::kRemovedByMain);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    consoleStart();
    std::vector<std::string> argv8 = commandLine(argc, argv);
    // --at and --align are taken out first, wherever they stand: the other
    // arguments then count and mean what they did before.
    std::string optionFault;
    const AppendAt at = takeAppendAt(argv8, optionFault);
    argc = static_cast<int>(argv8.size());
    interruptsStart();
    int status = 0;
    if (!optionFault.empty()) {
        header();
        status = reportFailure(optionFault);
    } else if (argc < 4 || argc > 5) {
        intro();
        say("ERROR: Invalid Command\n\r");
    } else {
        header();
        const std::string mem = argv8[1], mcs = argv8[2], out = argv8[3];
        const std::string sync = argc == 5 ? argv8[4] : appended::kDefaultSync;
        if (!inputsOpen({mem, mcs})) {
            status = 1;
        } else {
            say("Input MEM File: %s\n", mem.c_str());
            say("Input MCS File: %s\n", mcs.c_str());
            say("Output MCS File: %s\n", out.c_str());
            say("SYNCWORD: %s\n\n", sync.c_str());
            status = run(mem, mcs, out, sync, at);
        }
    }
    return consoleDone(status);
}
