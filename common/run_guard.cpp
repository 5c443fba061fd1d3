/*
 * Stands at both ends of a run. inputsOpen and guardFiles check the names first, one answering
 * with false, the other ending through fail; removeAll, reportFailure and consoleDone serve the
 * clean-up and the exit status.
 */
#include "run_guard.h"

#include <cstdio>

#include "console.h"
#include "failure.h"
#include "files.h"

bool inputsOpen(const std::vector<std::string>& inputs) {
    bool all = true;
    // No early exit: one run names every input that cannot be opened.
    for (const std::string& in : inputs)
        if (!canOpenForReading(in)) {
            say("File output error - cannot open %s", in.c_str());
            all = false;
        }
    return all;
}

int consoleDone(int status) {
    // Buffered output may fail only when flushed; ferror also catches a write that failed earlier.
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) return 1;
    return status;
}

void guardFiles(const std::vector<std::string>& inputs, const std::string& output,
                const std::vector<std::string>& workingFiles) {
    for (const std::string& in : inputs)
        if (sameFile(in, output))
            fail("the new MCS file " + output + " is the input file " + in + "; name another new MCS file");
    // The output is checked against the working files as well as the inputs.
    std::vector<std::string> args = inputs;
    args.push_back(output);
    const std::string overwritten = " of this run, which it overwrites and removes; rename it or run in another folder";
    for (const std::string& arg : args)
        for (const std::string& w : workingFiles) {
            if (sameFile(arg, w)) fail(arg + " is the working file " + w + overwritten);
            // Refused on every file system: whether a folder ignores case
            // cannot be told from names that are not there yet.
            if (sameButForCase(arg, w))
                fail(arg + ": on a file system that ignores letter case it is the working file " + w + overwritten);
        }
    refuseUncreatable(output);
}

void removeAll(const std::vector<std::string>& files) {
    for (const std::string& f : files) removeQuietly(f);
}

int reportFailure(const std::string& what) {
    say("ERROR: %s\n", what.c_str());
    return 1;
}
