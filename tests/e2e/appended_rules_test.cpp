// The rules of the memory file, the user data file and the sync word, end to
// end: what can only reach the PROM corrupted is refused by the writer (status
// 1, its message, nothing written, an earlier new MCS file untouched) and by
// mcsinfo's verification (status 2, the same message); what is sound gives
// the bytes of its plain twin, and verifies.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "harness.h"

using namespace e2e;

namespace {

using Names = std::vector<std::string>;

const std::string kImage = workedImageBody() + endOfFileRecord();
const std::string kPrevious = crlf(":00000001FF\n");  // an earlier out.mcs

// A writer's refusal: status 1, the report, then "ERROR: " and message,
// and the folder as before.
void expectRefused(const TempDir& dir, const Result& r, const std::string& report, const std::string& message,
                   const Names& before, const std::string& what) {
    SCOPED_TRACE(what);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.output, report + crlf("ERROR: " + message + "\n"));
    EXPECT_EQ(r.output.find("Completed MCS update"), std::string::npos);
    EXPECT_EQ(dir.read("out.mcs"), kPrevious);
    EXPECT_EQ(dir.list(), before);
}

struct Bad {
    std::string text;     // the memory file or user data file
    std::string message;  // the writer's, after "ERROR: "
    std::string old;      // a file the writers accept that gives what the old reading gave
};

TEST(AppendedRules, MemoryFilesThatCanOnlyReachThePromCorruptedAreRefused) {
    const Bad cases[] = {
        {crlf("boot loader\n@00000000\n01020304\n"),
         "p.mem line 1: hex digits before the first @address belong to no block (\"boot loader\"); comments start "
         "with //",
         ""},
        {crlf("@00000000\n0x01 0x02\n"), "p.mem line 2: \"0x\" prefixes are not read as such; write the digits alone",
         crlf("@00000000\n001002\n")},
        {crlf("@00000000\n01020304 reset\n"), "p.mem line 2: \"reset\" is no hex data; comments start with //", ""},
        {crlf("@00000000\n01\n@00001000\n0102030\n"),
         "p.mem: block 2 (@00001000) holds an odd number of hex digits (7): the last byte is incomplete", ""},
        {crlf("@00000000\n@00001000\n01020304\n"),
         "p.mem: block 1 (@00000000) is empty and blocks follow it: a boot loader reads an empty block at address 0 "
         "as the end of the boot image",
         ""},
        // Word addresses, as srec_cat -VMem 32 writes them: each block would
        // be written over the one before.
        {crlf("@00000000\n" + std::string(56, '1') + "\n@00000007\n" + std::string(56, '2') + "\n"),
         "p.mem: block 2 (@00000007, 28 bytes) overlaps block 1 (00000000-0000001B): these look like word addresses, "
         "as srec_cat -VMem 32 writes them; write byte addresses (srec_cat -VMem 8, objcopy -O verilog without "
         "--verilog-data-width)",
         ""},
        {crlf("@FFFFFFF0\n" + std::string(34, 'A') + "\n"),
         "p.mem: block 1 (@FFFFFFF0, 17 bytes) runs past FFFFFFFF, the last address that a boot loader can load", ""},
        {crlf("@0000001000\n01020304\n"),
         "p.mem line 1: an address of 10 digits (@0000001000); an address has at most 8",
         crlf("@00000010\n0001020304\n")},
        {crlf("@00000000\n01020304\n# 2027-01-03\n"),
         "p.mem line 3: \"#\" starts no comment in a memory file; comments start with //",
         crlf("@00000000\n0102030420270103\n")},
        {crlf("@00000000\n01020304 ; 1234\n"),
         "p.mem line 2: \";\" starts no comment in a memory file; comments start with //",
         crlf("@00000000\n010203041234\n")},
        {crlf("@00000000\n01020304 /* 05\n06\n"),
         "p.mem line 2: the comment that /* opens here is not closed by */ before the end of the file",
         crlf("@00000000\n010203040506\n")},
        // A comment line that /* begins: dropped whole, the data behind its
        // */ with it, where a reader of /* */ comments takes them.
        {crlf("@00000000\n01020304\n/* reset vector */ 05060708\n"),
         "p.mem line 3: a line that starts with a / is a comment line and dropped whole, but this one holds data "
         "behind the */ of its comment; put the data on a line of their own",
         crlf("@00000000\n01020304\n")},
        {crlf("@00000000\n01020304\n /*x*/@00001000 05\n"),
         "p.mem line 3: a line that starts with a / is a comment line and dropped whole, but this one holds data "
         "behind the */ of its comment; put the data on a line of their own",
         crlf("@00000000\n01020304\n")},
        {kImage,
         "p.mem line 1 is an Intel HEX record: is this the input MCS file? mcsboot <input.mem> <input.mcs> "
         "<new.mcs>",
         ""},
        {crlf("@00000000\n01020304\n\x1A\n@00001000\n05060708\n"),
         "p.mem: a Ctrl-Z at line 3 ends the file for DOS tools, and 2 more lines follow it; remove the Ctrl-Z, or "
         "what follows it",
         crlf("@00000000\n01020304\n")},
    };
    for (const Bad& c : cases) {
        TempDir dir;
        dir.write("p.mem", c.text);
        dir.write("in.mcs", kImage);
        dir.write("out.mcs", kPrevious);
        const Names before = dir.list();
        Result r = runMcsboot(dir, {"p.mem", "in.mcs", "out.mcs"});
        expectRefused(dir, r, mcsbootReport("p.mem", "in.mcs", "out.mcs"), c.message, before, c.text);
        // What the old reading appended from the same file (the same stream,
        // framed by today's mcsboot from a file that spells it out) does not
        // verify: the memory file is refused as mcsboot refuses it.
        if (!c.old.empty()) {
            dir.write("old.mem", c.old);
            ASSERT_EQ(runMcsboot(dir, {"old.mem", "in.mcs", "old.mcs"}).status, 0);
            Result v = runMcsinfo(dir, {"--verify-boot", "p.mem", "old.mcs"});
            EXPECT_EQ(v.status, 2) << c.text << v.output;
            EXPECT_EQ(v.err, crlf("mcsinfo: " + c.message + "\n")) << c.text;
        }
        Result v = runMcsinfo(dir, {"--verify-boot", "p.mem", "in.mcs"});
        EXPECT_EQ(v.status, 2) << c.text;
        EXPECT_EQ(v.err, crlf("mcsinfo: " + c.message + "\n")) << c.text;
    }
}

// A memory file is refused before the first stage: before the sync word
// check of the input MCS file warns of an instance, and before any working
// file is written.
TEST(AppendedRules, AMemoryFileIsRefusedBeforeTheSyncWordCheck) {
    TempDir dir;
    dir.write("p.mem", crlf("@00000000\n01020304 reset\n"));
    dir.write("in.mcs", intelRecord(0, 0, "F9F1F5FD000000000000000000000000") + endOfFileRecord());
    dir.write("out.mcs", kPrevious);
    const Names before = dir.list();
    Result r = runMcsboot(dir, {"p.mem", "in.mcs", "out.mcs"});
    expectRefused(dir, r, mcsbootReport("p.mem", "in.mcs", "out.mcs"),
                  "p.mem line 2: \"reset\" is no hex data; comments start with //", before, "a word");
    // The same input with a sound memory file warns.
    dir.write("p.mem", crlf("@00000000\n01020304\n"));
    EXPECT_NE(runMcsboot(dir, {"p.mem", "in.mcs", "out.mcs"}).output.find("Error: Instance of syncword found"),
              std::string::npos);
}

TEST(AppendedRules, ACommentBehindDataIsNoData) {
    // The old reading took the letters e, e, e, c of the comment for data.
    TempDir dir;
    dir.write("p.mem", crlf("@00000000\n01020304 // reset vector\n"));
    dir.write("plain.mem", crlf("@00000000\n01020304\n"));
    dir.write("old.mem", crlf("@00000000\n01020304eeec\n"));
    dir.write("in.mcs", kImage);
    ASSERT_EQ(runMcsboot(dir, {"p.mem", "in.mcs", "new.mcs"}).status, 0);
    ASSERT_EQ(runMcsboot(dir, {"plain.mem", "in.mcs", "plain.mcs"}).status, 0);
    ASSERT_EQ(runMcsboot(dir, {"old.mem", "in.mcs", "old.mcs"}).status, 0);
    EXPECT_EQ(dir.read("new.mcs"), dir.read("plain.mcs"));
    EXPECT_EQ(runMcsinfo(dir, {"--verify-boot", "p.mem", "new.mcs"}).status, 0);
    Result v = runMcsinfo(dir, {"--verify-boot", "p.mem", "old.mcs"});
    EXPECT_EQ(v.status, 1) << v.output;
    EXPECT_NE(v.output.find("does not stand at the sync word"), std::string::npos) << v.output;
    // As JSON: no "holds" beside an image that does not decode.
    Result j = runMcsinfo(dir, {"--json", "--verify-boot", "p.mem", "old.mcs"});
    EXPECT_NE(j.output.find("\"holds\": false"), std::string::npos) << j.output;
}

TEST(AppendedRules, UserDataFilesThatCanOnlyReachThePromCorruptedAreRefusedInBothModes) {
    const std::string noHex = "\" is no hex data; comment lines start with # in their first column";
    const std::string hash = "a comment line must start with # in its first column";
    const std::string column = "comment lines start with # in their first column";
    const Bad cases[] = {
        {crlf("0x00 0x2A\n"), "d.txt line 1: \"0x\" prefixes are not read as such; write the digits alone",
         crlf("00002A\n")},
        {crlf("# board\nSerial 1234\n"), "d.txt line 2: \"Serial" + noHex, crlf("ea1234\n")},
        {crlf("MAC: 00 0a 35 01 fe c2\n"), "d.txt line 1: \"MAC" + noHex, crlf("ac000a3501fec2\n")},
        {crlf("00002A7F # serial\n"), "d.txt line 1: " + hash, ""},
        {crlf("00002A7F\n  # comment\n"), "d.txt line 2: " + hash, crlf("00002A7Fce\n")},
        {crlf("012\n"), "d.txt: the user data hold an odd number of hex digits (3): the last byte is incomplete", ""},
        {crlf("00 03 // 2027-01-03\n"), "d.txt line 1: \"//\" starts no comment in a user data file; " + column,
         crlf("000320270103\n")},
        {crlf("00 03\n/* 0A */\n"), "d.txt line 2: \"/*\" starts no comment in a user data file; " + column,
         crlf("00030A\n")},
        {crlf("00 03 ; 1234\n"), "d.txt line 1: \";\" starts no comment in a user data file; " + column,
         crlf("00031234\n")},
        {kImage,
         "d.txt line 1 is an Intel HEX record: is this the input MCS file? mcsdata <user_data.txt> <input.mcs> "
         "<new.mcs>",
         ""},
        {crlf("00 01\n\x1A\n02 03\n"),
         "d.txt: a Ctrl-Z at line 2 ends the file for DOS tools, and 1 more line follows it; remove the Ctrl-Z, or "
         "what follows it",
         crlf("0001\n")},
    };
    for (const Bad& c : cases)
        for (bool swapped : {true, false}) {
            for (bool debug : {false, true}) {
                if (debug && swapped) continue;
                TempDir dir;
                dir.write("d.txt", c.text);
                dir.write("in.mcs", kImage);
                dir.write("out.mcs", kPrevious);
                const Names before = dir.list();
                Names args{"d.txt", "in.mcs", "out.mcs"};
                if (!swapped) args.push_back("-noswap");
                // Refused before the first stage: no working file, with
                // -debug too.
                if (debug) args.push_back("-debug");
                Result r = runMcsdata(dir, args);
                expectRefused(dir, r, mcsdataReport("d.txt", "in.mcs", "out.mcs", swapped), c.message, before, c.text);
            }
            TempDir dir;
            dir.write("d.txt", c.text);
            dir.write("in.mcs", kImage);
            Names verify{"--verify-data", "d.txt", "in.mcs"};
            if (!c.old.empty()) {
                // What the old reading appended from the same file.
                dir.write("old.txt", c.old);
                Names args{"old.txt", "in.mcs", "old.mcs"};
                if (!swapped) args.push_back("-noswap");
                ASSERT_EQ(runMcsdata(dir, args).status, 0) << c.old;
                verify.back() = "old.mcs";
            }
            if (!swapped) verify.insert(verify.begin(), "--noswap");
            Result v = runMcsinfo(dir, verify);
            EXPECT_EQ(v.status, 2) << c.text;
            EXPECT_EQ(v.err, crlf("mcsinfo: " + c.message + "\n")) << c.text;
        }
}

TEST(AppendedRules, ASyncWordOfAnOddLengthIsRefusedByBothTools) {
    const std::string reason =
        "has an odd number of hex digits (7): every later byte would be shifted by half a byte; give 8 hex digits";
    TempDir dir;
    dir.write("p.mem", crlf("@00000000\n01020304\n"));
    dir.write("in.mcs", kImage);
    dir.write("out.mcs", kPrevious);
    const Names before = dir.list();
    Result r = runMcsboot(dir, {"p.mem", "in.mcs", "out.mcs", "9F8FAFB"});
    expectRefused(dir, r, mcsbootReport("p.mem", "in.mcs", "out.mcs", "9F8FAFB"), "the SYNCWORD 9F8FAFB " + reason,
                  before, "mcsboot");
    Result v = runMcsinfo(dir, {"--sync", "9F8FAFB", "in.mcs"});
    EXPECT_EQ(v.status, 2);
    EXPECT_EQ(v.err, crlf("mcsinfo: --sync 9F8FAFB: the sync word " + reason + " (mcsinfo --help)\n"));
    // Other even lengths and lower case stay taken.
    for (const char* sync : {"9f8fafbf", "9F8FAF"}) {
        TempDir d;
        d.write("p.mem", crlf("@00000000\n01020304\n"));
        d.write("in.mcs", kImage);
        EXPECT_EQ(runMcsboot(d, {"p.mem", "in.mcs", "out.mcs", sync}).status, 0) << sync;
        EXPECT_EQ(runMcsinfo(d, {"--verify-boot", "p.mem", "--sync", sync, "out.mcs"}).status, 0) << sync;
    }
}

TEST(AppendedRules, SoundVariantsGiveTheImageOfTheirPlainTwinAndVerify) {
    const std::string plain = crlf("@00000000\n01020304\n05060708\n@00001000\nAABBCCDD\n");
    const std::string variants[] = {
        crlf("// boot code\n@00000000 // first\n01020304 // reset vector\n05060708\n\n@00001000\nAABBCCDD // end\n"),
        crlf("@00000000\n01 02 03 04 05 06 07 08\n@00001000\nAA BB CC DD\n"),  // as objcopy -O verilog writes
        crlf("@00000000\n0102_0304\n0506_0708\n@00001000\nAABB_CCDD\n"),
        "@00000000\n01020304\n05060708\n@00001000\naabbccdd",
        crlf("/* made by srec_cat */\n@00000000 01020304 05060708\n@00001000 AABBCCDD\n"),
        crlf("@0\n01020304\n05060708\n@1000\nAABBCCDD\n"),  // short addresses, as $readmemh reads them
        crlf("@00000000\n01020304 /* 05 06\ncafe babe */ 05060708\n@00001000\nAABBCCDD\n"),
        "@00000000 01020304 05060708 @00001000 AABBCCDD\r",  // a CR as its last byte, and no LF
        crlf("@00000000\n01020304\n05060708\n@00001000\nAABBCCDD\n\x1A\n"),
    };
    TempDir dir;
    dir.write("in.mcs", kImage);
    dir.write("plain.mem", plain);
    ASSERT_EQ(runMcsboot(dir, {"plain.mem", "in.mcs", "plain.mcs"}).status, 0);
    for (const std::string& v : variants) {
        dir.write("v.mem", v);
        Result r = runMcsboot(dir, {"v.mem", "in.mcs", "v.mcs"});
        EXPECT_EQ(r.status, 0) << v << r.output;
        EXPECT_EQ(dir.read("v.mcs"), dir.read("plain.mcs")) << v;
        Result check = runMcsinfo(dir, {"--verify-boot", "v.mem", "plain.mcs"});
        EXPECT_EQ(check.status, 0) << v << check.output;
    }
    const std::string user = crlf("# serial\n00 2A 7F 10\n");
    for (const std::string& u : {crlf("002a7f10\n"), crlf("#x\n00,2A\n\n7F_10\n"), crlf("00:2a:7f:10\n"),
                                 crlf("00-2A-7F-10\n"), std::string("002A7F10\r"), crlf("002A7F10\n\x1A \n")}) {
        dir.write("d.txt", user);
        dir.write("u.txt", u);
        ASSERT_EQ(runMcsdata(dir, {"d.txt", "in.mcs", "d.mcs"}).status, 0);
        ASSERT_EQ(runMcsdata(dir, {"u.txt", "in.mcs", "u.mcs"}).status, 0);
        EXPECT_EQ(dir.read("u.mcs"), dir.read("d.mcs")) << u;
        EXPECT_EQ(runMcsinfo(dir, {"--verify-data", "u.txt", "d.mcs"}).status, 0) << u;
    }
}

}  // namespace
