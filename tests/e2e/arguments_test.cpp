// Command lines that would once have run on, doing something else than the
// user meant: a misspelt option, an option where the new MCS file's name
// belongs, a Windows device name; names that would forge report lines; and
// a report that says when nothing is appended.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "harness.h"
#include "support/images.h"
#include "support/runs.h"

using namespace e2e;

namespace {

using Names = std::vector<std::string>;

// Runs the tools in fresh temporary folders and compares their exit status and printed text with
// text put together here. Refusals by mcsboot and mcsdata are rows of a table: expectRefused
// writes the same three inputs for each row, so a row can count on p.mem, d.txt and in.mcs, and
// then checks that the folder is as it was. The other tests write their own files, since there the
// names or the contents are what matters.
const std::string kMem = crlf("@00000000\n01020304\n");
const std::string kUser = crlf("# data\n0123456789ABCDEF\n");
// Ends in the middle of a sentence: a row puts "unknown option --AT" before it and "--AT is given
// as ./--AT" after it.
const std::string kOtherOptions = ": the options are --at ADDRESS and --align SIZE; a file named ";

// One run that must end with status 1. mcsinfo does not fit in here: its refusals end with 2 and
// carry its own prefix.
struct Refused {
    bool boot;
    Names args;
    std::string before;  // what the run prints before its refusal
    // Without "ERROR: " and the line end, which expectRefused adds.
    std::string error;
};

void expectRefused(const Refused& c) {
    SCOPED_TRACE(commandLine(c.boot ? "mcsboot" : "mcsdata", c.args));
    TempDir dir;
    dir.write("p.mem", kMem);
    dir.write("d.txt", kUser);
    dir.write("in.mcs", image(2));
    // Taken once the inputs are there, so that a new file left behind or an input changed by the
    // refused run shows as a difference.
    const Snapshot before = snapshot(dir);
    const Result r = c.boot ? runMcsboot(dir, c.args) : runMcsdata(dir, c.args);
    EXPECT_EQ(r.status, 1);
    // The whole output is compared, so nothing may follow the error line.
    EXPECT_EQ(r.output, c.before + crlf("ERROR: " + c.error + "\n"));
    expectUnchanged(before, snapshot(dir));
}

}  // namespace

TEST(Arguments, AnUnknownOptionOrAnOptionForTheNewFilesNameIsRefusedAndNothingWritten) {
    const std::string forgotten = " is the name of an option: name the new MCS file before the options";
    // What is printed first differs: an unknown option stops the run after the banner, a forgotten
    // name only after the report of the files. The last argument of mcsdataReport is true where
    // -noswap stands as the third name and so is no option, and false after -debug, where it is
    // the option.
    const Refused cases[] = {
        // Unknown options, in any position, before anything is looked at.
        {false,
         {"d.txt", "in.mcs", "f8.mcs", "--AT", "1000"},
         mcsdataBanner(),
         "unknown option --AT" + kOtherOptions + "--AT is given as ./--AT"},
        {true,
         {"--algin", "64K", "p.mem", "in.mcs", "t.mcs"},
         mcsbootBanner(),
         "unknown option --algin" + kOtherOptions + "--algin is given as ./--algin"},
        {false,
         {"d.txt", "in.mcs", "out.mcs", "--noswap"},
         mcsdataBanner(),
         "unknown option --noswap: the option is -noswap, with one hyphen"},
        {true,
         {"p.mem", "--", "in.mcs", "out.mcs"},
         mcsbootBanner(),
         "unknown option --" + kOtherOptions + "-- is given as ./--"},
        // The new MCS file's name forgotten.
        {false,
         {"d.txt", "in.mcs", "-noswap"},
         mcsdataReport("d.txt", "in.mcs", "-noswap", true),
         "the new MCS file -noswap" + forgotten + " (a file named -noswap is given as ./-noswap)"},
        {false,
         {"d.txt", "in.mcs", "-debug", "-noswap"},
         mcsdataReport("d.txt", "in.mcs", "-debug", false),
         "the new MCS file -debug" + forgotten + " (a file named -debug is given as ./-debug)"},
        {true,
         {"p.mem", "in.mcs", "-noswap"},
         mcsbootReport("p.mem", "in.mcs", "-noswap"),
         "the new MCS file -noswap" + forgotten + " (a file named -noswap is given as ./-noswap)"},
    };
    for (const Refused& c : cases) expectRefused(c);
}

TEST(Arguments, AFileNamedAsAnOptionIsGivenWithItsFolder) {
    TempDir dir;
    dir.write("--d.txt", kUser);
    dir.write("in.mcs", image(2));
    // With ./ in front neither name begins with a hyphen, so neither is taken for an option, and
    // the report is that of a run without -noswap.
    const Names args{"./--d.txt", "in.mcs", "./-noswap"};
    const Result r = runMcsdata(dir, args);
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(r.output, mcsdataReport("./--d.txt", "in.mcs", "./-noswap", true) + crlf("Completed MCS update\n\r"));
    // The new file stands under its bare name. An MCS record begins with a colon, so one character
    // shows that records were written there.
    EXPECT_EQ(dir.read("-noswap").substr(0, 1), ":");
}

TEST(Arguments, AWindowsDeviceNameIsRefusedAsAFileOfEveryTool) {
    if (!windowsBinaries()) GTEST_SKIP() << "these names name devices only on Windows";
    const std::string device = " (in every folder, with any extension), not a file: name another file";
    // The name counts up to its first dot and in either case: Com1.data.mcs is COM1. The message
    // repeats the name as typed and gives the device in capitals.
    const Refused cases[] = {
        {true,
         {"p.mem", "in.mcs", "nul.mcs"},
         mcsbootReport("p.mem", "in.mcs", "nul.mcs"),
         "nul.mcs names the Windows device NUL" + device},
        {false,
         {"d.txt", "in.mcs", "NUL"},
         mcsdataReport("d.txt", "in.mcs", "NUL", true),
         "NUL names the Windows device NUL" + device},
        {false,
         {"d.txt", "in.mcs", "Com1.data.mcs"},
         mcsdataReport("d.txt", "in.mcs", "Com1.data.mcs", true),
         "Com1.data.mcs names the Windows device COM1" + device},
        {true,
         {"p.mem", "in.mcs", "lpt9.mcs"},
         mcsbootReport("p.mem", "in.mcs", "lpt9.mcs"),
         "lpt9.mcs names the Windows device LPT9" + device},
        // An input too, where it opens: NUL does, empty (CON or LPT9 cannot be
        // opened, which is said as for any file).
        {true,
         {"nul.mem", "in.mcs", "out.mcs"},
         mcsbootReport("nul.mem", "in.mcs", "out.mcs"),
         "nul.mem names the Windows device NUL" + device},
    };
    for (const Refused& c : cases) expectRefused(c);
    TempDir dir;
    dir.write("in.mcs", image(2));
    const Snapshot before = snapshot(dir);
    // Here args[1], the file to be written for the option, is the device name; in.mcs is sound, so
    // the refusal can only come from that name.
    for (const Names& args : {Names{"--map", "aux.svg", "in.mcs"}, Names{"--html", "PRN.html", "in.mcs"}}) {
        const Result r = runMcsinfo(dir, args);
        EXPECT_EQ(r.status, 2);
        const std::string name = args[1], dev = name == "aux.svg" ? "AUX" : "PRN";
        EXPECT_EQ(r.err, "mcsinfo: " + name + " names the Windows device " + dev + device + "\r\n");
    }
    expectUnchanged(before, snapshot(dir));
}

TEST(Arguments, NamesWithControlCharactersAreShownEscapedAndForgeNoLine) {
    SKIP_FOR_WINDOWS_BINARIES("Windows file names hold no control characters");
    TempDir dir;
    // Printed raw, the part after the line break would stand as a "File: " line of its own.
    const std::string forged = "a\nFile: forged.mcs";
    dir.write(forged, image(2));
    dir.write("\x1B[2J.mem", kMem);
    const Result info = runMcsinfo(dir, {forged});
    EXPECT_EQ(info.status, 0) << info.err;
    // 25 characters of the name's line, with the line break shown as a backslash and an n, 2 of
    // the line end and 3 of the next line.
    EXPECT_EQ(info.output.substr(0, 30), "File: a\\nFile: forged.mcs\r\nRec");
    const Result boot = runMcsboot(dir, {"\x1B[2J.mem", forged, "out.mcs"});
    EXPECT_EQ(boot.status, 0);
    EXPECT_EQ(boot.output,
              mcsbootReport("\\x1B[2J.mem", "a\\nFile: forged.mcs", "out.mcs") + crlf("Completed MCS update\n\r"));
    // A refusal names the file the same way.
    const Result missing = runMcsdata(dir, {"\x1B[2J.txt", forged, "out.mcs"});
    // No file of this name was written, so opening the user data fails, and the message follows
    // the banner without a report of the files.
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.output, mcsdataBanner() + "File output error - cannot open \\x1B[2J.txt");
}

TEST(Arguments, WhenNothingIsAppendedTheReportSaysSo) {
    // Data up to FFFFFFFF and no user data: the start that --align gives
    // lies past the top, where nothing is put.
    TempDir dir;
    // FFFF0000 + FFF0 is FFFFFFF0, and 16 bytes from there end at FFFFFFFF. The next multiple of
    // 16 or of 64K is 100000000, which 32 bits cannot hold.
    dir.write("in.mcs", ela(0xFFFF) + dataRun(0xFFF0, 1, 16) + endOfFileRecord());
    dir.write("empty.txt", crlf("# nothing this time\n"));
    // Both spellings of the option are tried, with its value as an argument of its own and joined
    // by "=".
    for (const Names& option : {Names{"--align", "64K"}, Names{"--align=16"}}) {
        Names args{"empty.txt", "in.mcs", "out.mcs"};
        args.insert(args.end(), option.begin(), option.end());
        const Result r = runMcsdata(dir, args);
        EXPECT_EQ(r.status, 0) << r.output;
        EXPECT_EQ(r.output, mcsdataReport("empty.txt", "in.mcs", "out.mcs", true) +
                                crlf("Appended at: nothing, there are no data to append\nCompleted MCS update\n\r"))
            << option[0];
        EXPECT_EQ(dir.read("out.mcs"), dir.read("in.mcs"));
    }
}

TEST(Arguments, APipeIsNamedAsGiven) {
    // Read through its private copy, /proc/self/fd/N, it was once named so.
    SKIP_FOR_WINDOWS_BINARIES("/dev/stdin");
    TempDir dir;
    dir.write("d.txt", kUser);
    // The end-of-file record is left out so that the run fails on the piped input and has to name
    // it in the error line.
    dir.write("cut.mcs", ela(0) + dataRun(0, 2, 16));
    const Result r = runCommand(dir.path(),
                                "{ cat cut.mcs | " + toolCommand(false, {"d.txt", "/dev/stdin", "out.mcs"}) + "; }");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.output, mcsdataReport("d.txt", "/dev/stdin", "out.mcs", true) +
                            crlf("ERROR: /dev/stdin: no end-of-file record; nothing would be appended\n"));
    // Neither a new MCS file nor a copy of the pipe's contents may stay in the folder.
    EXPECT_EQ(dir.list(), (Names{"cut.mcs", "d.txt"}));
}
