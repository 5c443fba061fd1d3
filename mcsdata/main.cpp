// mcsdata: appends user data from a commented hex text file to an MCS file,
// bit-reversed or (with -noswap) as they stand.
#include <string>
#include <vector>

#include "appended/user_data_file.h"
#include "build_date.h"
#include "console.h"
#include "mcsdata/stages.h"
#include "mcsdata/working_files.h"
#include "paths.h"
#include "writers/run_writer.h"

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

WriterRun start(const std::vector<std::string>& args) {
    const std::string data = args[1], mcs = args[2], out = args[3];
    // -noswap fourth, -debug fifth.
    const bool noswap = args.size() > 4 && args[4] == "-noswap";
    // Each switch counts only in its own position: -debug is looked for at args[5] alone, so
    // another argument must come before it. Text other than -noswap at args[4] leaves swapping on.
    const bool debug = args.size() > 5 && args[5] == "-debug";
    say("\nInput Data File: %s\n", escapedText(data).c_str());
    say("Input MCS File: %s\n", escapedText(mcs).c_str());
    say("Output MCS File: %s\n", escapedText(out).c_str());
    say(noswap ? "User Data will not be swapped.\n\n" : "User Data will be swapped.\n\n");
    WriterRun r;
    r.working = noswap ? mcsdata::kRemovedNoswap : mcsdata::kRemovedSwap;
    // The same list serves both purposes, since no stage here deletes its own file.
    r.removed = r.working;
    r.keepWorking = debug;
    r.copy = mcsdata::kProgram;
    r.tool = "mcsdata";
    r.merge = &kMcsdataMerge;
    // With -debug too.
    r.checkInput = [data](const std::string& dataAt) {
        // Both sinks are empty, so this pass only checks the file and counts its digits. Two
        // digits make a byte: 288 digits give 144.
        return appended::readUserData(dataAt, data, appended::TextSink(), appended::TextSink()) / 2;
    };
    r.stages = [data, out, noswap](const std::string& dataAt, const std::string& mcsAt, const AppendAt& at,
                                   std::uint64_t bytes) {
        // erase_comments opens the file at dataAt, whereas clean opens kProgram and takes data
        // only to name the user's file in a refusal. clean must therefore come second.
        mcsdata::erase_comments(dataAt);
        mcsdata::clean(data);
        if (noswap) {
            mcsdata::populateMCS(mcsAt, mcsdata::kProgram2, out, at, bytes);
        } else {
            // Must run before the merge, which reads the kProgram3 written here. Reversing bits
            // within a byte, such as 01 to 80, leaves the length alone, so bytes holds in both
            // modes.
            mcsdata::swapprog();
            mcsdata::populateMCS(mcsAt, mcsdata::kProgram3, out, at, bytes);
        }
    };
    return r;
}

}  // namespace

int main(int argc, char** argv) { return runWriter(argc, argv, Writer{intro, header, 4, 7, start}); }
