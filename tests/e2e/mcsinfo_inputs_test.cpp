// mcsinfo reads each of its inputs once, as the writers do: the image, the
// memory file of --verify-boot and the user data file of --verify-data give
// every mode the same console output and the same files from a pipe or a
// FIFO as from a file, also an image whose records stand out of address
// order (its search reads the data a second time, in address order); a
// device is refused at once, before anything is written.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "harness.h"
#include "support/runs.h"  // shellQuote, mcsinfoCommand

using namespace e2e;

namespace {

using Names = std::vector<std::string>;

// The files of the runs: a boot image that mcsboot appended and user data
// that mcsdata appended behind it (full.mcs), and the same records with the
// data records last first (shuffled.mcs).
struct Sources {
    std::string mem, user, full, shuffled;
};

const Sources& sources() {
    static const Sources s = [] {
        Sources m;
        m.mem = crlf("// two blocks\n@00000000\n01020304 05060708\n090A0B0C\n@00010000\nDEADBEEF\n");
        m.user = crlf("# serial\n0123456789ABCDEF\n");
        TempDir dir;
        dir.write("in.mcs", workedImageBody() + endOfFileRecord());
        dir.write("boot.mem", m.mem);
        dir.write("user.txt", m.user);
        EXPECT_EQ(runMcsboot(dir, {"boot.mem", "in.mcs", "boot.mcs"}).status, 0);
        EXPECT_EQ(runMcsdata(dir, {"user.txt", "boot.mcs", "full.mcs"}).status, 0);
        m.full = dir.read("full.mcs");
        std::vector<std::string> lines;
        for (std::size_t p = 0; p < m.full.size();) {
            std::size_t e = m.full.find("\r\n", p) + 2;
            lines.push_back(m.full.substr(p, e - p));
            p = e;
        }
        // The address records all set base 0: the data keep their addresses.
        m.shuffled = lines.front();
        for (std::size_t i = lines.size() - 2; i >= 1; --i) m.shuffled += lines[i];
        m.shuffled += lines.back();
        return m;
    }();
    return s;
}

void prepare(const TempDir& dir) {
    dir.write("boot.mem", sources().mem);
    dir.write("user.txt", sources().user);
    dir.write("full.mcs", sources().full);
    dir.write("shuffled.mcs", sources().shuffled);
}

struct Outcome {
    int status = -1;
    std::string out, err;
    std::string written;  // the file the mode writes, if any
    Names left;           // the folder afterwards
};

// Runs command in dir, with a temporary folder of its own; standard error
// is kept apart from standard output.
Outcome outcome(const TempDir& dir, const std::string& command, const std::string& written, Names* temporary) {
    TempDir tmp, errs;
    const std::string errFile = errs.file("stderr");
    Result r = runCommand(dir.path(), "(TMPDIR=" + shellQuote(tmp.path()) + " && export TMPDIR && (" + command +
                                          ") 2> " + shellQuote(errFile) + ")");
    Outcome o;
    o.status = r.status;
    o.out = r.output;
    o.err = errs.read("stderr");
    if (!written.empty() && dir.exists(written)) o.written = dir.read(written);
    o.left = dir.list();
    if (temporary) *temporary = tmp.list();
    return o;
}

// A run that no input may hold up: after 20 s it ends with status 124.
std::string bounded(const Names& args) { return "timeout 20 " + mcsinfoCommand(args); }

struct Mode {
    const char* what;
    Names args;           // IMAGE, MEM and USER stand for the inputs
    const char* written;  // the file it writes, or ""
    const char* says;     // a part of what it prints (of the document written, for --map and --html)
};

const Mode kModes[] = {
    {"the summary", {"IMAGE"}, "", "1 instance\r\n  00000020: boot image, 2 blocks"},
    {"--json", {"--json", "IMAGE"}, "", "\"sync_instances\": [32]"},
    {"--verify-boot", {"--verify-boot", "MEM", "IMAGE"}, "", ": 2 blocks, 16 bytes of data"},
    {"--verify-data", {"--verify-data", "USER", "IMAGE"}, "", "(bit-reversed) stand at 00000050-00000057"},
    {"--extract-boot", {"--extract-boot", "x.mem", "IMAGE"}, "x.mem", "DEADBEEF"},
    {"--map", {"--map", "m.svg", "IMAGE"}, "m.svg", "<svg"},
    {"--html", {"--html", "p.html", "--verify-data", "USER", "IMAGE"}, "p.html", "<html"},
};

// How an input reaches the run under name: the same name as a file, then
// through the pipe or FIFO that the case is about.
struct Feed {
    const char* what;
    const char* name;
    std::string (*plain)(const std::string& source, const std::string& run);
    std::string (*fed)(const std::string& source, const std::string& run);
};

const Feed kFeeds[] = {
    {"a pipe as standard input", "/dev/stdin",
     [](const std::string& source, const std::string& run) { return run + " < " + source; },
     [](const std::string& source, const std::string& run) { return "cat " + source + " | " + run; }},
    {"a FIFO", "in.fifo",
     [](const std::string& source, const std::string& run) { return "cp " + source + " in.fifo && " + run; },
     [](const std::string& source, const std::string& run) {
         return "mkfifo in.fifo && { timeout 20 sh -c 'cat " + source + " > in.fifo' & } && " + run;
     }},
};

Names argsFor(const Mode& m, const std::string& image, const std::string& fedSlot, const std::string& fedName) {
    Names args;
    for (const std::string& a : m.args) {
        std::string v = a == "IMAGE" ? image : a == "MEM" ? "boot.mem" : a == "USER" ? "user.txt" : a;
        args.push_back(a == fedSlot ? fedName : v);
    }
    return args;
}

TEST(McsinfoInputs, EveryModeGivesFromAPipeOrAFifoWhatItGivesFromAFile) {
    SKIP_FOR_WINDOWS_BINARIES("pipes under /dev and FIFOs");
    for (const char* image : {"full.mcs", "shuffled.mcs"}) {
        for (const Mode& m : kModes) {
            for (const std::string slot : {"IMAGE", "MEM", "USER"}) {
                if (std::find(m.args.begin(), m.args.end(), slot) == m.args.end()) continue;
                const std::string source = slot == "IMAGE" ? image : slot == "MEM" ? "boot.mem" : "user.txt";
                for (const Feed& f : kFeeds) {
                    const std::string what = std::string(m.what) + " of " + image + ", " + source + " through " +
                                             f.what;
                    const Names args = argsFor(m, image, slot, f.name);

                    TempDir alone;
                    prepare(alone);
                    Outcome want = outcome(alone, f.plain(source, bounded(args)), m.written, nullptr);
                    ASSERT_EQ(want.status, 0) << what << "\n" << want.out << want.err;
                    const std::string shown = m.written[0] ? want.written : want.out;
                    ASSERT_NE(shown.find(m.says), std::string::npos) << what << "\n" << shown;

                    TempDir dir;
                    prepare(dir);
                    Names temporary;
                    Outcome got = outcome(dir, f.fed(source, bounded(args)), m.written, &temporary);
                    EXPECT_EQ(got.status, 0) << what << "\n" << got.out << got.err;
                    EXPECT_EQ(got.out, want.out) << what;
                    EXPECT_EQ(got.err, want.err) << what;
                    EXPECT_EQ(got.written, want.written) << what;
                    EXPECT_EQ(got.left, want.left) << what;
                    EXPECT_EQ(temporary, Names{}) << what << ": a copy is left in the temporary folder";
                }
            }
        }
    }
}

// The writers' refusal, at once: /dev/zero has no end, and nothing is read
// or written before the refusal.
TEST(McsinfoInputs, ADeviceIsRefusedAtOnceAndNothingIsWritten) {
    SKIP_FOR_WINDOWS_BINARIES("Linux devices");
    const struct {
        Names args;
        const char* device;
        const char* written;
    } cases[] = {
        {{"/dev/zero"}, "/dev/zero", ""},
        {{"--json", "/dev/null"}, "/dev/null", ""},
        {{"--extract-boot", "x.mem", "/dev/zero"}, "/dev/zero", "x.mem"},
        {{"--map", "m.svg", "/dev/zero"}, "/dev/zero", "m.svg"},
        {{"--html", "p.html", "/dev/null"}, "/dev/null", "p.html"},
        {{"--verify-boot", "/dev/zero", "full.mcs"}, "/dev/zero", ""},
        {{"--verify-data", "/dev/zero", "full.mcs"}, "/dev/zero", ""},
        {{"--map", "m.svg", "--verify-data", "/dev/zero", "full.mcs"}, "/dev/zero", "m.svg"},
    };
    for (const auto& c : cases) {
        std::string what;
        for (const std::string& a : c.args) what += " " + a;
        TempDir dir;
        prepare(dir);
        const Names before = dir.list();
        Outcome got = outcome(dir, "timeout 10 " + mcsinfoCommand(c.args), c.written, nullptr);
        EXPECT_EQ(got.status, 2) << what << "\n" << got.out << got.err;  // 124: it waited for the device
        EXPECT_EQ(got.err, "mcsinfo: " + std::string(c.device) +
                               " is a device or a socket, not a file: the tools read their inputs from files or "
                               "pipes\r\n")
            << what;
        EXPECT_EQ(got.out, "") << what;
        EXPECT_EQ(got.left, before) << what;
    }
}

// A name in --json: UTF-8 as typed; a byte that is no part of UTF-8 (a
// Latin-1 name on Linux) as the text \xNN.
TEST(McsinfoInputs, JsonNamesTheImageAsTyped) {
    struct Case {
        std::string name, json;
    };
    std::vector<Case> cases{{"a\xC3\xA9.mcs", "a\xC3\xA9.mcs"}};
    if (!windowsBinaries()) cases.push_back({"a\xE9.mcs", "a\\\\xE9.mcs"});  // no such name on Windows
    for (const Case& c : cases) {
        TempDir dir;
        dir.write(c.name, sources().full);
        Result r = runMcsinfo(dir, {"--json", c.name});
        EXPECT_EQ(r.status, 0) << c.json << "\n" << r.output << r.err;
        const std::string head = "{\"file\": \"" + c.json + "\", ";
        EXPECT_EQ(r.output.substr(0, head.size()), head) << r.output;
    }
}

}  // namespace
