// Inputs as users hand them over: pipes and FIFOs give the run the same bytes
// as a file does; devices are refused before anything is written; text with
// a UTF-8 byte-order mark reads as without it, and UTF-16, NUL bytes and
// CR-only line ends are refused, naming the file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "harness.h"
#include "mcsboot/working_files.h"
#include "mcsdata/working_files.h"
#include "support/images.h"
#include "support/runs.h"

using namespace e2e;

namespace {

using Names = std::vector<std::string>;

// The inputs get CR LF line ends here, and crOnly() below relies on that: it turns them into lone
// CRs by dropping the LFs.
const std::string kMem = crlf("// boot code\n@00000000\n0102030405060708\n090A0B0C\n");
const std::string kUser = crlf("# serial number AB\n01 23 45 67 89 AB CD EF\n");
// An end-of-file record plus a line of plain text. Runs that must fail are checked against these
// exact bytes, so even a partly overwritten out.mcs shows.
const std::string kEarlier = crlf(":00000001FF\nthe new MCS file of an earlier run\n");

// More than a pipe holds at once (64 KiB), so a writer waits for the reader.
const std::string kPipeful = image(3000, std::string(32, 'A'));

// kBoot and kData are built from kMem and kUser while static objects are initialised, which goes
// from top to bottom within a file, so both must stay below those strings.
const Tool kBoot = mcsbootTool(kMem);
const Tool kData = mcsdataTool(kUser);

// A run that no input may hold up: after 20 s it is ended with status 124.
std::string bounded(const std::string& command) { return "timeout 20 " + command; }

// The parentheses run the whole line in one subshell, so that a pipe, an && chain or a background
// writer counts as one command. No time limit is set here: a caller that needs one wraps the
// tool's command in bounded().
Result runBounded(const TempDir& dir, const std::string& command) {
    return runCommand(dir.path(), "(" + command + ")");
}

// What a run said and what it left behind. Tests build one from a reference run and one from the
// run in question, and compare them field by field.
struct Outcome {
    Result run;
    std::string out;  // out.mcs afterwards
    Names left;       // the folder afterwards
};

// The files of a run: data and in.mcs as given, an earlier out.mcs.
void prepare(const TempDir& dir, const Tool& t, const std::string& data, const std::string& mcs) {
    writeInputs(dir, t, data, mcs);
    // Written before the run, so a successful run has to replace it and a refused run has to leave
    // it as it is.
    dir.write("out.mcs", kEarlier);
}

// The finished Result is a parameter, so the run is over before the folder is read. Call this
// before anything else changes the folder.
Outcome outcome(const TempDir& dir, const Result& r) { return {r, dir.read("out.mcs"), dir.list()}; }

// ---- pipes and FIFOs ----------------------------------------------------------

struct Feed {
    // Goes into failure messages and has no effect on the run.
    const char* what;
    int input;  // 0: the memory or user data file, 1: the input MCS file
    // What the tool gets as its argument in place of the input's usual name.
    std::string name;
    // DATA, where it occurs, stands for the name of the tool's data file. The test fills it in
    // before ARGS, so that the search for DATA cannot hit text inside the tool's own command.
    std::string command;  // how the run is started, ARGS for the arguments
};

// Replaces the first ARGS. The command must contain it: without a match, find() gives npos and
// replace() throws std::out_of_range.
std::string substitute(std::string command, const std::string& args) {
    return command.replace(command.find("ARGS"), 4, args);
}

// Each feed is run twice in separate folders, first with a regular file under the same name and
// then with the pipe or FIFO. Because the names agree, the console output can be compared byte for
// byte.
TEST(Inputs, PipesAndFifosGiveTheRunThatAFileGives) {
    SKIP_FOR_WINDOWS_BINARIES("pipes under /dev and FIFOs");
    // Opening a FIFO to write blocks until a reader opens it, so the writer runs in the
    // background, after mkfifo has made the FIFO. Its own timeout ends it if the tool never opens
    // the FIFO.
    const Feed feeds[] = {
        {"a pipe as standard input", 0, "/dev/stdin", "cat DATA | ARGS"},
        {"a pipe as standard input", 1, "/dev/stdin", "cat in.mcs | ARGS"},
        {"a FIFO", 0, "f.fifo", "mkfifo f.fifo && { timeout 20 sh -c 'cat DATA > f.fifo' & } && ARGS"},
        {"a FIFO", 1, "f.fifo", "mkfifo f.fifo && { timeout 20 sh -c 'cat in.mcs > f.fifo' & } && ARGS"},
    };
    // Data after the end record help to show whether a pipe is read as far as a file is. The nine
    // digits and 23 zeros make 32 hex digits, which are 16 data bytes.
    const std::string mcs = kPipeful +
                            intelRecord(0, 0x20,
                                        "0F9F1F5FD" + std::string(23, '0'));  // behind the end record: a sync word
    for (const Tool* t : {&kBoot, &kData}) {
        for (const Feed& f : feeds) {
            const std::string what = std::string(t->name) + ", " + f.what + " as input " + std::to_string(f.input);
            Names args{t->dataName, "in.mcs", "out.mcs"};
            // Feed::input doubles as an index into args: 0 is the data file and 1 the input MCS
            // file. The output name at index 2 stays as it is.
            args[static_cast<std::size_t>(f.input)] = f.name;
            const std::string source = f.input == 0 ? t->dataName : "in.mcs";

            // The same name, as a file: /dev/stdin that is a file.
            TempDir alone;
            prepare(alone, *t, t->data, mcs);
            // With "<" /dev/stdin is a regular file. For the FIFO feeds a copy named f.fifo takes
            // the FIFO's place, which also makes the two folder listings comparable at the end.
            std::string plain = f.name == "/dev/stdin" ? toolCommand(*t, args) + " < " + source
                                                       : "cp " + source + " " + f.name + " && " + toolCommand(*t, args);
            Outcome want = outcome(alone, runBounded(alone, plain));
            // The reference has to succeed first; two runs that failed in the same way would
            // otherwise compare as equal.
            ASSERT_EQ(want.run.status, 0) << what << "\n" << want.run.output;

            // tmp serves as TMPDIR and starts empty, so whatever the run leaves there is found by
            // listing it.
            TempDir dir, tmp;
            prepare(dir, *t, t->data, mcs);
            std::string piped = f.command;
            std::size_t at = piped.find("DATA");
            // The feeds for input 1 read in.mcs by name and have no DATA, hence the check for npos
            // above.
            if (at != std::string::npos) piped.replace(at, 4, t->dataName);
            // An assignment before a shell command holds for that one command. The first TMPDIR
            // therefore reaches cat or mkfifo, and the second is needed for the tool, which stands
            // behind the | or &&.
            piped = "TMPDIR=" + shellQuote(tmp.path()) + " " +
                    substitute(piped, "TMPDIR=" + shellQuote(tmp.path()) + " " + bounded(toolCommand(*t, args)));
            Outcome got = outcome(dir, runBounded(dir, piped));
            EXPECT_EQ(got.run.status, 0) << what << "\n" << got.run.output;
            EXPECT_EQ(got.run.output, want.run.output) << what;
            EXPECT_EQ(got.out, want.out) << what;
            // Both listings hold f.fifo in the FIFO feeds, once as a copy and once as the FIFO, so
            // a difference means that the run added or removed some other name.
            EXPECT_EQ(got.left, want.left) << what;
            EXPECT_EQ(tmp.list(), Names{}) << what << ": a copy is left in the temporary folder";
        }
    }
}

// SIGKILL cannot be caught, so no cleanup code of the tool gets to run. The test passes only if no
// copy has a name in the temporary folder at the moment of the kill.
TEST(Inputs, ARunKilledWhileItReadsAPipeLeavesNoCopy) {
    SKIP_FOR_WINDOWS_BINARIES("FIFOs and SIGKILL");
    for (const Tool* t : {&kData, &kBoot}) {
        TempDir dir, tmp;
        prepare(dir, *t, t->data, kPipeful);
        // The writer gives the image and then holds the FIFO open: the run is
        // still reading it when it is killed.
        const std::string run =
            "mkfifo f.fifo && { timeout 20 sh -c '{ cat in.mcs; sleep 5; } > f.fifo' & } && "
            "TMPDIR=" +
            shellQuote(tmp.path()) + " timeout -s KILL 1 " + toolCommand(*t, {t->dataName, "f.fifo", "out.mcs"});
        // The kill comes after 1 s, while the writer sleeps for 5 s with the FIFO open. The tool
        // therefore has not seen the end of its input, however fast it read the image.
        Result r = runBounded(dir, run);
        // A process ended by a signal is reported as 128 plus the signal's number: 128 + 9 = 137
        // for SIGKILL.
        EXPECT_EQ(r.status, 137) << t->name << "\n" << r.output;  // killed
        EXPECT_EQ(tmp.list(), Names{}) << t->name << ": a copy is left in the temporary folder";
        // The input was still incomplete, so the earlier out.mcs must not have been touched yet.
        EXPECT_EQ(dir.read("out.mcs"), kEarlier) << t->name;
    }
}

// ---- devices ------------------------------------------------------------------

void expectRefusedBeforeWork(const TempDir& dir, const Tool& t, const Names& args, const Result& r,
                             const std::vector<std::string>& mention, const Names& before, const std::string& what) {
    const std::size_t e = r.output.find("ERROR: ");
    // A failed ASSERT returns from this helper alone; the calling test goes on with its next case.
    ASSERT_NE(e, std::string::npos) << what << "\n" << r.output;
    // Whatever came before the error is handed over as the expected start of the output, so the
    // caller need not know how much of the report was printed.
    expectRefusal(r, r.output.substr(0, e), mention, what);  // one line, the last
    // Before any stage: no sync word warning of mcsboot's first stage.
    EXPECT_EQ(r.output.find("Instance of syncword"), std::string::npos) << what << "\n" << r.output;
    EXPECT_EQ(dir.read("out.mcs"), kEarlier) << what;
    // The caller must list the folder after its last preparation step, or files it made itself
    // would count as changes.
    EXPECT_EQ(dir.list(), before) << what;
    (void)t;
    (void)args;
}

TEST(Inputs, DevicesAreRefusedBeforeAnythingIsWritten) {
    SKIP_FOR_WINDOWS_BINARIES("Linux devices");
    // The sync word is there so that mcsboot's first stage would print its warning. The helper
    // takes the absence of that warning as a sign that the stage did not run.
    const std::string mcs = kPipeful + intelRecord(0, 0x20, "0F9F1F5FD" + std::string(23, '0'));
    for (const Tool* t : {&kBoot, &kData}) {
        // The three differ in how they would behave if read: /dev/zero has no end, /dev/null ends
        // at once, and a socket cannot be opened as a file.
        for (const char* device : {"/dev/zero", "/dev/null", "s.sock"}) {
            for (std::size_t input : {0u, 1u}) {
                const std::string what = std::string(t->name) + ", " + device + " as input " + std::to_string(input);
                TempDir dir;
                prepare(dir, *t, t->data, mcs);
                if (std::string(device) == "s.sock") {
                    // Binding creates the socket's name in the folder, and the name stays there
                    // after python3 has exited.
                    Result s = runCommand(dir.path(),
                                          "python3 -c \"import socket; socket.socket(socket.AF_UNIX)"
                                          ".bind('s.sock')\"");
                    if (s.status != 0) continue;  // no python3: sockets are not tried
                }
                Names args{t->dataName, "in.mcs", "out.mcs"};
                args[input] = device;
                // Taken after the socket is made, so that s.sock belongs to the expected listing.
                Names before = dir.list();
                // Without the limit, a tool that did read /dev/zero would hold up the test for
                // good; with it, the run ends with status 124 and the checks fail.
                Result r = runBounded(dir, bounded(toolCommand(*t, args)));
                expectRefusedBeforeWork(dir, *t, args, r, {device, "device or a socket", "files or pipes"}, before,
                                        what);
            }
        }
    }
}

// ---- text as editors write it ---------------------------------------------------

std::string crOnly(const std::string& text) {
    // Expects CR LF text: "AB\r\nCD\r\n" becomes "AB\rCD\r". Text with LF alone would lose its
    // line ends altogether.
    std::string s;
    for (char c : text)
        if (c != '\n') s += c;
    return s;
}

// A marked input must give the same console output and the same new MCS file as the unmarked one,
// so the mark may neither reach the data nor cause a remark.
TEST(Inputs, AUtf8ByteOrderMarkIsSkippedInEveryInput) {
    const std::string bom = "\xEF\xBB\xBF";
    for (const Tool* t : {&kBoot, &kData}) {
        TempDir plain;
        prepare(plain, *t, t->data, kPipeful);
        Outcome want = outcome(plain, runBounded(plain, toolCommand(*t, {t->dataName, "in.mcs", "out.mcs"})));
        ASSERT_EQ(want.run.status, 0) << want.run.output;
        for (int marked : {0, 1, 2}) {  // the data file, the input MCS file, both
            TempDir dir;
            // The data file is marked for 0 and 2, the MCS file for 1 and 2.
            prepare(dir, *t, (marked != 1 ? bom : "") + t->data, (marked != 0 ? bom : "") + kPipeful);
            Outcome got = outcome(dir, runBounded(dir, toolCommand(*t, {t->dataName, "in.mcs", "out.mcs"})));
            const std::string what = std::string(t->name) + ", mark on input " + std::to_string(marked);
            EXPECT_EQ(got.run.status, 0) << what << "\n" << got.run.output;
            EXPECT_EQ(got.run.output, want.run.output) << what;
            EXPECT_EQ(got.out, want.out) << what;
        }
    }
}

TEST(Inputs, Utf16NulBytesAndCarriageReturnsAloneAreRefusedNamingTheFile) {
    // Each kind is told by a message of its own, right behind the file's
    // name. Once the UTF-16 big-endian mark could go unnoticed: the NUL
    // bytes of such a file were refused all the same, with a message that
    // mentions UTF-16 too.
    const std::string nul = " holds NUL bytes, as UTF-16 text or a binary file does; save it as ASCII or UTF-8 text";
    // The unmarked UTF-16 case cuts the two-byte mark off with substr(2). What is left is ASCII
    // characters paired with NUL bytes, so the NUL message is expected there.
    const struct {
        const char* what;
        // A plain function pointer is enough, since the lambdas in the table capture nothing and
        // convert to it.
        std::string (*make)(const std::string&);
        // Everything that follows the file's name up to the line end; it is compared exactly.
        std::string message;
    } kinds[] = {
        {"UTF-16 LE", utf16le, " is UTF-16 text; save it as ASCII or UTF-8 text"},
        {"UTF-16 BE", utf16be, " is UTF-16 text; save it as ASCII or UTF-8 text"},
        {"UTF-16 without a mark", [](const std::string& s) { return utf16le(s).substr(2); }, nul},
        {"a NUL byte", [](const std::string& s) { return s + std::string(1, '\0'); }, nul},
        {"CR line ends", crOnly, " has lines that end in CR alone, without LF; save it with LF or CR LF line ends"},
    };
    for (const Tool* t : {&kBoot, &kData}) {
        for (const auto& k : kinds) {
            for (int input : {0, 1}) {
                const std::string what = std::string(t->name) + ", " + k.what + " in input " + std::to_string(input);
                TempDir dir;
                // One input is spoiled at a time, so the name in the message can be pinned to that
                // file.
                prepare(dir, *t, input == 0 ? k.make(t->data) : t->data, input == 1 ? k.make(kPipeful) : kPipeful);
                const Names args{t->dataName, "in.mcs", "out.mcs"};
                const std::string data = dir.read(t->dataName), mcs = dir.read("in.mcs");
                Names before = dir.list();
                Result r = runBounded(dir, toolCommand(*t, args));
                EXPECT_EQ(r.status, 1) << what << "\n" << r.output;
                const std::size_t e = r.output.find("ERROR: ");
                ASSERT_NE(e, std::string::npos) << what << "\n" << r.output;
                // The comparison runs from "ERROR: " to the end of the output, so anything printed
                // after the error line fails too.
                EXPECT_EQ(r.output.substr(e), "ERROR: " + args[static_cast<std::size_t>(input)] + k.message + "\r\n")
                    << what;
                EXPECT_EQ(r.output.find("Completed"), std::string::npos) << what;
                EXPECT_EQ(dir.read("out.mcs"), kEarlier) << what;
                // The inputs are compared with the bytes read before the run: a refused file must
                // not be converted or repaired in place.
                EXPECT_EQ(dir.read(t->dataName), data) << what;
                EXPECT_EQ(dir.read("in.mcs"), mcs) << what;
                EXPECT_EQ(dir.list(), before) << what;
            }
        }
    }
}

// ---- new MCS file names and working file names ----------------------------------

TEST(Inputs, ANewMcsFileThatCanBeNoFileIsRefusedBeforeAnyStage) {
    // The input image holds the sync word: mcsboot's first stage would warn.
    const std::string mcs = kPipeful + intelRecord(0, 0x20, "0F9F1F5FD" + std::string(23, '0'));
    const struct {
        const char* out;
        const char* mention;
    } cases[] = {
        {"nosuch/out.mcs", "cannot create nosuch/out.mcs: No such file or directory"},
        {"out/", "cannot create out/: Is a directory"},
        {".", "cannot create .: Is a directory"},
        {"sub", "cannot create sub: Is a directory"},
    };
    for (const Tool* t : {&kBoot, &kData}) {
        for (const auto& c : cases) {
            TempDir dir;
            prepare(dir, *t, t->data, mcs);
            // Made for the case "sub". The names nosuch and out are not created, so those cases
            // meet paths that do not exist.
            ASSERT_EQ(runCommand(dir.path(), "mkdir sub").status, 0);
            const Names args{t->dataName, "in.mcs", c.out};
            Names before = dir.list();
            Result r = runBounded(dir, toolCommand(*t, args));
            expectRefusedBeforeWork(dir, *t, args, r, {c.mention}, before, std::string(t->name) + " " + c.out);
        }
    }
}

TEST(Inputs, AWorkingFileNameThatIsALinkToADeviceIsReplacedByAFileOfItsOwn) {
    SKIP_FOR_WINDOWS_BINARIES("symbolic links");
    // The link names come from the tools' own headers, so the test follows when a working file is
    // renamed there.
    const struct {
        const Tool* tool;
        const char* link;
    } cases[] = {{&kBoot, mcsboot::kProgram2},
                 {&kBoot, mcsboot::kProgramSwapped},
                 {&kData, mcsboot::kProgram},
                 {&kData, mcsdata::kProgram2}};
    for (const auto& c : cases) {
        const Tool& t = *c.tool;
        const Names args{t.dataName, "in.mcs", "out.mcs"};
        TempDir plain;
        prepare(plain, t, t.data, kPipeful);
        Outcome want = outcome(plain, runBounded(plain, toolCommand(t, args)));
        ASSERT_EQ(want.run.status, 0) << want.run.output;

        TempDir dir;
        prepare(dir, t, t.data, kPipeful);
        // Anything written through this link would vanish and read back as empty. The run can
        // match the plain one only if it puts a real file in the link's place.
        ASSERT_EQ(runCommand(dir.path(), std::string("ln -s /dev/null ") + c.link).status, 0);
        Outcome got = outcome(dir, runBounded(dir, toolCommand(t, args)));
        const std::string what = std::string(t.name) + ", " + c.link + " -> /dev/null";
        EXPECT_EQ(got.run.status, 0) << what << "\n" << got.run.output;
        EXPECT_EQ(got.run.output, want.run.output) << what;
        EXPECT_EQ(got.out, want.out) << what;
        // Names are compared here, so a link left over under a name that the plain run removes
        // would fail.
        EXPECT_EQ(got.left, want.left) << what;
    }
}

// ---- names as the file system takes them --------------------------------------

TEST(Inputs, ANameInAnotherCaseIsTheWorkingFileWhereNamesIgnoreCase) {
    for (const Tool* t : {&kBoot, &kData}) {
        TempDir dir;
        prepare(dir, *t, t->data, kPipeful);
        const Names args{t->dataName, "in.mcs", "PROGRAM.TXT"};
        // The name is the output argument and differs from the working file's in case alone. On a
        // file system that ignores case, the two would be one file.
        Result r = runBounded(dir, toolCommand(*t, args));
        // Refused on Linux as well, where the folder may be on a FAT disk.
        const std::string said = windowsBinaries() ? "ERROR: PROGRAM.TXT is the working file program.txt"
                                                   : "ERROR: PROGRAM.TXT: on a file system that ignores letter case "
                                                     "it is the working file program.txt";
        EXPECT_EQ(r.status, 1) << r.output;
        EXPECT_NE(r.output.find(said), std::string::npos) << r.output;
        EXPECT_EQ(r.output.find("Completed"), std::string::npos) << r.output;
        // Both spellings are looked for, since they are two separate files where case counts.
        EXPECT_FALSE(dir.exists("PROGRAM.TXT")) << t->name;
        EXPECT_FALSE(dir.exists(mcsboot::kProgram)) << t->name;
    }
}

TEST(Inputs, NamesOutsideAsciiOpenAndPrintAsTyped) {
    // The names are spelled as UTF-8 bytes, so they do not depend on the encoding the compiler
    // assumes. A hex escape runs on as long as hex digits follow; the dot ends the last one.
    const std::string data = "\xD0\xB4\xD0\xB0\xD0\xBD\xD0\xBD\xD1\x8B\xD0\xB5.txt";  // данные.txt
    const std::string mcs = "\xD0\xBE\xD0\xB1\xD1\x80\xD0\xB0\xD0\xB7.mcs";           // образ.mcs
    const std::string out = "\xD0\xBD\xD0\xBE\xD0\xB2\xD1\x8B\xD0\xB9.mcs";           // новый.mcs
    for (const Tool* t : {&kBoot, &kData}) {
        TempDir plain;
        prepare(plain, *t, t->data, kPipeful);
        Outcome want = outcome(plain, runBounded(plain, toolCommand(*t, {t->dataName, "in.mcs", "out.mcs"})));
        ASSERT_EQ(want.run.status, 0) << want.run.output;

        TempDir dir;
        // The files are written directly instead of through prepare(), so there is no earlier
        // out.mcs and the listing below can name exactly three files.
        dir.write(data, t->data);
        dir.write(mcs, kPipeful);
        Result r = runBounded(dir, toolCommand(*t, {data, mcs, out}));
        EXPECT_EQ(r.status, 0) << t->name << "\n" << r.output;
        std::string shown = want.run.output;
        // Turns the plain run's output into the expected one by replacing the first ": name" for
        // each file. The length covers the colon and space too: 6 + 2 = 8 characters for in.mcs. A
        // name missing from the output makes replace() throw.
        for (const auto& [from, to] :
             {std::pair<std::string, std::string>{t->dataName, data}, {"in.mcs", mcs}, {"out.mcs", out}})
            shown.replace(shown.find(": " + from), from.size() + 2, ": " + to);
        EXPECT_EQ(r.output, shown) << t->name;
        EXPECT_EQ(dir.read(out), want.out) << t->name;
        // All three names begin with the byte D0; their second bytes B4, BD and BE give the order
        // data, out, mcs.
        EXPECT_EQ(dir.list(), (Names{data, out, mcs})) << t->name;  // sorted by bytes

        // mcsinfo opens and names them so too: the new image, the file it
        // verifies, the memory file it extracts; in --json as the same UTF-8.
        const std::string extracted = "\xD0\xB1\xD0\xBB\xD0\xBE\xD0\xBA\xD0\xB8.mem";  // блоки.mem
        const bool boot = t == &kBoot;
        // OUT, DATA and MEM are placeholders, filled in below once with the plain names and once
        // with the others, so both runs get the same options.
        for (const Names& shape :
             {Names{"OUT"}, Names{"--json", "OUT"}, Names{boot ? "--verify-boot" : "--verify-data", "DATA", "OUT"},
              Names{"--extract-boot", "MEM", "OUT"}}) {
            // Extraction is tried on the image made by mcsboot and skipped for mcsdata's.
            if (!boot && shape[0] == "--extract-boot") continue;
            Names plainArgs, args;
            for (const std::string& a : shape) {
                plainArgs.push_back(a == "OUT" ? "out.mcs" : a == "DATA" ? t->dataName : a == "MEM" ? "x.mem" : a);
                args.push_back(a == "OUT" ? out : a == "DATA" ? data : a == "MEM" ? extracted : a);
            }
            const std::string what = std::string(t->name) + ", mcsinfo " + shape[0];
            // Runs in the folder of the reference run, which still holds its inputs and out.mcs;
            // --extract-boot adds x.mem there for the comparison below.
            Result a = runMcsinfo(plain, plainArgs);
            ASSERT_EQ(a.status, 0) << what << "\n" << a.output << a.err;
            Result b = runMcsinfo(dir, args);
            EXPECT_EQ(b.status, 0) << what << "\n" << b.output << b.err;
            std::string said = a.output;
            // Here every occurrence is replaced, as mcsinfo may print a name more than once. The
            // search resumes behind the inserted name, so that text is not searched again.
            for (const auto& [from, to] :
                 {std::pair<std::string, std::string>{"out.mcs", out}, {t->dataName, data}, {"x.mem", extracted}})
                for (std::size_t at = said.find(from); at != std::string::npos; at = said.find(from, at + to.size()))
                    said.replace(at, from.size(), to);
            EXPECT_EQ(b.output, said) << what;
            EXPECT_EQ(b.err, "") << what;
            if (shape[0] == "--extract-boot") {
                EXPECT_EQ(dir.read(extracted), plain.read("x.mem")) << what;
            }
        }
    }
}

TEST(Inputs, NulAsNewMcsFileIsRefusedOnWindows) {
    // Written through, the new MCS file went nowhere and the run said
    // "Completed". (arguments_test.cpp has the other device names.)
    if (!windowsBinaries()) GTEST_SKIP() << "NUL names a device only on Windows";
    for (const Tool* t : {&kBoot, &kData}) {
        TempDir dir;
        prepare(dir, *t, t->data, kPipeful);
        const Snapshot before = snapshot(dir);
        const Names args{t->dataName, "in.mcs", "NUL"};
        Result r = runBounded(dir, toolCommand(*t, args));
        EXPECT_EQ(r.status, 1) << t->name << "\n" << r.output;
        // The whole output is fixed: the usual report for these arguments, then the one error
        // line, and no "Completed".
        EXPECT_EQ(r.output, runReport(*t, args) + crlf("ERROR: NUL names the Windows device NUL (in every folder, with "
                                                       "any extension), not a file: name another file\n"));
        expectUnchanged(before, snapshot(dir));
    }
}

}  // namespace
