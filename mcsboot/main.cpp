// mcsboot: appends a boot image, framed from a memory file and bit-reversed,
// to an MCS file.
#include <string>
#include <vector>

#include "appended/boot_stream.h"
#include "appended/sync_word.h"
#include "build_date.h"
#include "console.h"
#include "failure.h"
#include "mcsboot/stages.h"
#include "mcsboot/working_files.h"
#include "paths.h"
#include "writers/run_writer.h"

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

// An empty fault text means the word is accepted. Otherwise the text is joined behind the word, so
// it has to read as the rest of that sentence.
void checkSyncWord(const std::string& sync) {
    const std::string fault = appended::syncWordFault(sync);
    if (!fault.empty()) fail("the SYNCWORD " + sync + " " + fault);
}

// Echoes the arguments and describes the run, leaving the checks and stages as callbacks. args[1]
// to args[3] are read without a size check, so at least four entries are needed; the sync word
// counts only when there are exactly five. The lambdas capture their strings by value because
// start's locals are gone once it returns.
WriterRun start(const std::vector<std::string>& args) {
    const std::string mem = args[1], mcs = args[2], out = args[3];
    const std::string sync = args.size() == 5 ? args[4] : appended::kDefaultSync;
    say("Input MEM File: %s\n", escapedText(mem).c_str());
    say("Input MCS File: %s\n", escapedText(mcs).c_str());
    say("Output MCS File: %s\n", escapedText(out).c_str());
    say("SYNCWORD: %s\n\n", escapedText(sync).c_str());
    WriterRun r;
    r.working = mcsboot::kWorkingFiles;
    r.removed = mcsboot::kRemovedByMain;
    r.copy = mcsboot::kProgram;
    r.tool = "mcsboot";
    r.merge = &kMcsbootMerge;
    r.checkArguments = [sync] { checkSyncWord(sync); };
    // Also before the sync word check warns of anything.
    r.checkInput = [mem, sync](const std::string& memAt) {
        // The check yields hex digits, two to a byte, so the halving gives encodedBytes a byte
        // count: 64 digits become 32. memAt is the file opened, mem the name for messages.
        return appended::encodedBytes(appended::checkMemoryFile(memAt, mem, sync) / 2);
    };
    r.stages = [mem, out, sync](const std::string& memAt, const std::string& mcsAt, const AppendAt& at,
                                std::uint64_t bytes) {
        // The first reading of the input MCS file refuses what the merge
        // would, and says where the boot image goes.
        mcsboot::checkMCS(mcsAt, sync, at, bytes);
        // From here each stage reads the file the one before it wrote, so the calls cannot change
        // places.
        mcsboot::erase_comments_mem(memAt);
        mcsboot::reading_mem(sync, mem);
        mcsboot::swapprog();
        mcsboot::format4MCS();
        // Reads the input MCS file a second time. It gets the same at and bytes as checkMCS, so
        // the place already checked and announced is the one used.
        mcsboot::populateMCS(mcsAt, out, at, bytes);
    };
    return r;
}

}  // namespace

int main(int argc, char** argv) { return runWriter(argc, argv, Writer{intro, header, 4, 5, start}); }
