// The frame of a run of either writer, from the command line to the exit
// status: --at and --align taken out of the arguments, the usage text for a
// wrong count of them, the run banner, the inputs tested, the lock and the
// guard of the files named, the checks that refuse a run before anything
// is written, the stages, the working files removed, every failure
// reported once. Each writer gives its banners, the count of its arguments
// and, once its inputs open, its run.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "writers/append_at.h"
#include "writers/mcs_merge.h"

// One run of a writer, as it sets it up from its arguments.
struct WriterRun {
    std::vector<std::string> working;  // every working file: none may be named, all removed after a failure
    std::vector<std::string> removed;  // removed, in this order, at the end of a completed run
    bool keepWorking = false;          // none removed (mcsdata's -debug)
    std::string copy;                  // the working file that holds the first input's text without comments
    const char* tool = "";             // the writer's name, for messages
    const MergeSettings* merge = nullptr;
    // Refuses what the arguments alone tell (mcsboot's sync word) with a Failure.
    std::function<void()> checkArguments;
    // Reads the first input (at the path it is read from) and refuses what
    // it holds with a Failure, before anything is written; returns the
    // bytes that the run appends.
    std::function<std::uint64_t(const std::string& first)> checkInput;
    // The stages, given the paths the two inputs are read from, and the
    // bytes that checkInput found. The stage that first reads the input MCS
    // file decides where the appended data go, refuses what at cannot have,
    // and says it ("Appended at").
    std::function<void(const std::string& first, const std::string& inputMcs, const AppendAt& at, std::uint64_t bytes)>
        stages;
};

struct Writer {
    void (*intro)();   // the usage text
    void (*header)();  // the run banner
    // The count of arguments taken, the program's name among them and
    // --at and --align with their values not.
    int minArgs, maxArgs;
    // Prints the report's lines for args (the program's name, the first
    // input, the input MCS file, the new MCS file, the rest) and sets up
    // the run; called once both inputs open.
    WriterRun (*start)(const std::vector<std::string>& args);
};

// The whole run; returns the exit status.
int runWriter(int argc, char** argv, const Writer& w);
