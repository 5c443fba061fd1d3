#include "writers/run_writer.h"

#include <exception>
#include <memory>

#include "console.h"
#include "failure.h"
#include "inputs.h"
#include "interrupts.h"
#include "paths.h"
#include "run_guard.h"
#include "run_lock.h"

namespace {

int run(const WriterRun& r, const std::vector<std::string>& names, const std::string& out, const AppendAt& at) {
    // Until the working files are removed (with -debug until the run ends);
    // from before the guard, which looks at working files of another run too.
    std::unique_ptr<RunLock> lock;
    std::unique_ptr<Inputs> in;
    std::uint64_t bytes = 0;
    try {
        lock = std::make_unique<RunLock>();
        guardFiles(names, out, r.working);
        refuseForeignFiles(r.working, r.copy, r.tool);
        if (r.checkArguments) r.checkArguments();
        in = std::make_unique<Inputs>(names);
        // An input MCS file that is none (the arguments in another order)
        // first, since the first input may then be the MCS file; what the
        // first input holds is refused before any working file is written.
        checkFirstLine((*in)[1], r.merge->order);
        bytes = r.checkInput((*in)[0]);
    } catch (const std::exception& f) {
        return reportFailure(f.what());
    }
    try {
        r.stages((*in)[0], (*in)[1], at, bytes);
    } catch (const std::exception& f) {
        if (!r.keepWorking) removeAll(r.working);
        return reportFailure(f.what());
    }
    if (!r.keepWorking) removeAll(r.removed);
    return 0;
}

}  // namespace

int runWriter(int argc, char** argv, const Writer& w) {
    consoleStart();
    std::vector<std::string> args = commandLine(argc, argv);
    // --at and --align are taken out first, wherever they stand: the other
    // arguments then count and mean what they did before.
    std::string optionFault;
    const AppendAt at = takeAppendAt(args, optionFault);
    const int count = static_cast<int>(args.size());
    interruptsStart();
    int status = 0;
    if (!optionFault.empty()) {
        w.header();
        status = reportFailure(optionFault);
    } else if (count < w.minArgs || count > w.maxArgs) {
        w.intro();
        say("ERROR: Invalid Command\n\r");
    } else {
        w.header();
        const std::vector<std::string> names{args[1], args[2]};
        if (!inputsOpen(names)) {
            status = 1;
        } else {
            const WriterRun r = w.start(args);
            status = run(r, names, args[3], at);
        }
    }
    return consoleDone(status);
}
