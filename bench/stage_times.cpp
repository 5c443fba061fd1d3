// Where a run's time goes: runs the stages of mcsboot and of mcsdata one by
// one in the current folder, as their mains do, and prints the median
// wall-clock time of each over several runs, in milliseconds.
//   stage_times MEM USERDATA IMAGE RUNS
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "failure.h"
#include "mcsboot/stages.h"
#include "mcsboot/working_files.h"
#include "mcsdata/stages.h"
#include "mcsdata/working_files.h"

namespace {

// The two strings are only labels for the result table; run has its arguments already bound, so
// the timing loop can treat the stages of both tools alike.
struct Stage {
    const char* tool;
    const char* name;
    std::function<void()> run;
};

// The steady clock keeps a change of the system time out of the figure. An exception from f passes
// straight through, without a time.
double millis(const std::function<void()>& f) {
    auto t0 = std::chrono::steady_clock::now();
    f();
    auto t1 = std::chrono::steady_clock::now();
    return std::chrono::duration<double, std::milli>(t1 - t0).count();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: stage_times MEM USERDATA IMAGE RUNS\n");
        return 2;
    }
    const std::string mem = argv[1], user = argv[2], image = argv[3];
    // A RUNS that is zero, negative or no number becomes 1, so that each stage has at least one
    // sample to take the median from.
    const int runs = std::max(1, std::atoi(argv[4]));
    std::freopen("/dev/null", "w", stdout);  // the stages' console lines
    // The lambdas hold mem, user and image by reference, so those strings must outlive this list.
    // Each round runs the entries from top to bottom.
    const std::vector<Stage> stages = {
        {"mcsboot", "checkMCS (collect data digits, write check_mcs.txt, scan it)",
         [&] { mcsboot::checkMCS(image, "9F8FAFBF"); }},
        {"mcsboot", "erase_comments_mem", [&] { mcsboot::erase_comments_mem(mem); }},
        {"mcsboot", "reading_mem", [&] { mcsboot::reading_mem("9F8FAFBF", mem); }},
        {"mcsboot", "swapprog", [] { mcsboot::swapprog(); }},
        {"mcsboot", "format4MCS", [] { mcsboot::format4MCS(); }},
        {"mcsboot", "populateMCS (copy the image, append)", [&] { mcsboot::populateMCS(image, "stage_boot.mcs"); }},
        {"mcsdata", "erase_comments", [&] { mcsdata::erase_comments(user); }},
        {"mcsdata", "clean", [&] { mcsdata::clean(user); }},
        {"mcsdata", "swapprog", [] { mcsdata::swapprog(); }},
        {"mcsdata", "populateMCS (copy the image, append)",
         [&] { mcsdata::populateMCS(image, mcsdata::kProgram3, "stage_data.mcs"); }},
    };
    // Row i belongs to stages[i]. With RUNS 5 the loop makes six rounds and the row ends with five
    // samples, from rounds 1 to 5.
    std::vector<std::vector<double>> times(stages.size());
    try {
        for (int r = 0; r < runs + 1; ++r) {  // the first round warms up
            std::remove("stage_boot.mcs");    // not replaced within the time
            std::remove("stage_data.mcs");
            for (std::size_t i = 0; i < stages.size(); ++i) {
                double t = millis(stages[i].run);
                if (r > 0) times[i].push_back(t);
            }
        }
    } catch (const Failure& f) {
        // A Failure in a stage ends the run here, before the removals below and without a table.
        std::fprintf(stderr, "stage_times: %s\n", f.what());
        return 1;
    }
    for (const std::string& f : mcsboot::kWorkingFiles) std::remove(f.c_str());
    for (const std::string& f : mcsdata::kRemovedSwap) std::remove(f.c_str());
    std::remove("stage_boot.mcs");
    std::remove("stage_data.mcs");
    for (std::size_t i = 0; i < stages.size(); ++i) {
        std::vector<double>& t = times[i];
        std::sort(t.begin(), t.end());
        // The table goes to stderr because stdout was redirected above. For an even count this
        // takes the upper of the two middle values: of 4 sorted samples, index 2.
        std::fprintf(stderr, "| %s | %s | %.1f |\n", stages[i].tool, stages[i].name, t[t.size() / 2]);
    }
    return 0;
}
