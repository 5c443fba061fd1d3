// The readers of appended/: the memory file with the framing of its boot
// image stream, the user data file, and the sync word rule. What the writers'
// stages and mcsinfo's verification both build on.
#include <gtest/gtest.h>

#include <string>

#include "appended/block_overlap.h"
#include "appended/expected_bytes.h"
#include "appended/memory_file.h"
#include "appended/sync_word.h"
#include "support/failures.h"
#include "support/test_support.h"

namespace {

// Pins down what the readers of appended bytes accept, the bytes they make of it and the exact
// text with which they refuse the rest. The fixture's helpers write a text under a fixed name in
// the scratch folder and read it back through bootImageFor or userDataFor, so each call replaces
// the file of the call before. Tests of refusals compare whole messages; tests of variants compare
// bytes with those of a plain twin. The overlap and sync word tests need no file and do without
// the fixture. Many inputs are built around the 999-character pieces in which a long line is read.
class Readers : public ScratchFolder {
protected:
    static std::string refusal(const std::string& mem) {
        put("boot.mem", mem);
        // The messages begin with the file name given here, so "boot.mem" is part of the expected
        // texts and changes together with them.
        return failureOf([] { appended::bootImageFor("boot.mem", "boot.mem", "9F8FAFBF"); }, "accepted");
    }
    // Runs the same path as refusal() but hands back the finished stream: sync word, block
    // headers, data, terminator and padding. Variants compared through it must therefore agree in
    // framing as well as in data.
    static std::vector<std::uint8_t> boot(const std::string& mem) {
        put("boot.mem", mem);
        return appended::bootImageFor("boot.mem", "boot.mem", "9F8FAFBF").bytes;
    }
    static std::string userRefusal(const std::string& user) {
        put("user.txt", user);
        return failureOf([] { appended::userDataFor("user.txt", "user.txt", true); }, "accepted");
    }
    // Gives the data bytes alone; user data get no sync word, header or padding here, as the four
    // bytes expected of "002A7F10" show.
    static std::vector<std::uint8_t> user(const std::string& text) {
        put("user.txt", text);
        return appended::userDataFor("user.txt", "user.txt", true).bytes;
    }
};

TEST_F(Readers, MemoryFilesThatCanOnlyReachThePromCorruptedAreRefused) {
    // Starts with the closing quote, so a case writes the opening quote and the offending word
    // before it. A word of more than 60 characters is cut: 1000 zeros and a G are shown as 60
    // zeros and "...".
    const std::string noHex = "\" is no hex data; comments start with //";
    const struct {
        // An odd digit count is taken over the whole block, spaces left out: "01020 30" holds 7.
        // "0x01" gets the message about prefixes, while "0xZZ", with no hex digits behind the
        // prefix, is reported as a word.
        std::string mem;
        // The advice on overlaps depends on the numbers. Block 1 has 28 bytes and block 2 starts
        // at 7, which is 28 / 4, so the message speaks of word addresses. 17 bytes from 0 end at
        // 00000010 and meet the block there by one byte, which gets the general message.
        std::string message;
    } cases[] = {
        {"boot loader\n@00000000\n01020304\n",
         "boot.mem line 1: hex digits before the first @address belong to no block (\"boot loader\"); comments "
         "start with //"},
        // "#" and ";" start comments elsewhere, not here: their digits would be data.
        {"# boot loader\n@00000000\n01020304\n",
         "boot.mem line 1: \"#\" starts no comment in a memory file; comments start with //"},
        {"@00000000\n01020304 # 2027-01-03\n",
         "boot.mem line 2: \"#\" starts no comment in a memory file; comments start with //"},
        {"@00000000\n01020304 ; 1234\n",
         "boot.mem line 2: \";\" starts no comment in a memory file; comments start with //"},
        {"@00000000\n01 /* 02 */ ;\n",
         "boot.mem line 2: \";\" starts no comment in a memory file; comments start with //"},
        {"@00000000\n01\n/* one\ntwo */ 02 /* three\n04\n",
         "boot.mem line 4: the comment that /* opens here is not closed by */ before the end of the file"},
        // The MCS file in the memory file's place.
        {":020000040000FA\r\n:10000000FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF00\r\n:00000001FF\r\n",
         "boot.mem line 1 is an Intel HEX record: is this the input MCS file? mcsboot <input.mem> <input.mcs> "
         "<new.mcs>"},
        // A record with a comment behind it: its text without the comment,
        // which mcsboot frames, is the record.
        {"@00000000\n01\n:00000001FF//x\n",
         "boot.mem line 3 is an Intel HEX record: is this the input MCS file? mcsboot <input.mem> <input.mcs> "
         "<new.mcs>"},
        {"12\r\n@00000000\r\n0102\r\n",
         "boot.mem line 1: hex digits before the first @address belong to no block (\"12\"); comments start with //"},
        {"// made by hand\n" + std::string(70, ' ') + "01\n@00000000\n",
         "boot.mem line 2: hex digits before the first @address belong to no block (\"" + std::string(60, ' ') +
             "...\"); comments start with //"},
        {"@00000000\n01020304\n0x01 0x02\n",
         "boot.mem line 3: \"0x\" prefixes are not read as such; write the digits alone"},
        {"@00000000\n0X1F\n", "boot.mem line 2: \"0x\" prefixes are not read as such; write the digits alone"},
        {"@00000000\n0xZZ\n", "boot.mem line 2: \"0xZZ" + noHex},
        {"@00000000\n01020304 reset\n", "boot.mem line 2: \"reset" + noHex},
        {"@00000000reset\n", "boot.mem line 1: \"reset" + noHex},
        {"@00000000\nABCDEFG0\n", "boot.mem line 2: \"ABCDEFG0" + noHex},
        {"@00000000\n01020304 / word\n", "boot.mem line 2: \"word" + noHex},
        // In a line longer than a piece: in the rest of the line, and a word
        // that runs over the end of the first piece, shown cut.
        {"@00000000\n" + std::string(1200, ' ') + "zz\n", "boot.mem line 2: \"zz" + noHex},
        {"@00000000\n" + std::string(1000, '0') + "G\n", "boot.mem line 2: \"" + std::string(60, '0') + "..." + noHex},
        {"@00000000\n0102030\n",
         "boot.mem: block 1 (@00000000) holds an odd number of hex digits (7): the last byte is incomplete"},
        {"@00000000\n01\n@00001000\n01020 30\n@00002000\n01\n",
         "boot.mem: block 2 (@00001000) holds an odd number of hex digits (7): the last byte is incomplete"},
        {"@00000000\n@00001000\n01020304\n",
         "boot.mem: block 1 (@00000000) is empty and blocks follow it: a boot loader reads an empty block at address "
         "0 as the end of the boot image"},
        {"@00001000\n01\n@00000000 // nothing\n@00002000\n",
         "boot.mem: block 2 (@00000000) is empty and blocks follow it: a boot loader reads an empty block at address "
         "0 as the end of the boot image"},
        // Blocks that share bytes: a boot loader writes the later over the
        // earlier. srec_cat -VMem 32 counts words of 4 bytes in its addresses.
        {"@00000000\n" + std::string(56, '1') + "\n@00000007\n" + std::string(56, '2') + "\n",
         "boot.mem: block 2 (@00000007, 28 bytes) overlaps block 1 (00000000-0000001B): these look like word "
         "addresses, as srec_cat -VMem 32 writes them; write byte addresses (srec_cat -VMem 8, objcopy -O verilog "
         "without --verilog-data-width)"},
        {"@00000010\n0102\n@00000000\n" + std::string(34, '0') + "\n",
         "boot.mem: block 2 (@00000000, 17 bytes) overlaps block 1 (00000010-00000011): a boot loader would write "
         "block 2 over it; give each address one byte of data"},
        {"@00000000\n0102\n@00000100\n010203\n@00000101\n01\n",
         "boot.mem: block 3 (@00000101, 1 byte) overlaps block 2 (00000100-00000102): a boot loader would write "
         "block 3 over it; give each address one byte of data"},
        {"@00000000\n" + std::string(32, '1') + "\n@00000010\n" + std::string(32, '2') + "\n@00000020\n" +
             std::string(32, '3') + "\n@00000030\n" + std::string(32, '4') + "\n@00000014\n01020304\n",
         "boot.mem: block 5 (@00000014, 4 bytes) overlaps blocks 2 to 3 (00000010-0000002F): a boot loader would "
         "write block 5 over them; give each address one byte of data"},
        {"@FFFFFFFE\n010203\n",
         "boot.mem: block 1 (@FFFFFFFE, 3 bytes) runs past FFFFFFFF, the last address that a boot loader can load"},
        {"@0000000G\n", "boot.mem line 1: \"G\" is no hex data; comments start with //"},
        {"@0000001000\n01020304\n", "boot.mem line 1: an address of 10 digits (@0000001000); an address has at most 8"},
        {"@00000000\n01\n@000000000102",
         "boot.mem line 3: an address of 12 digits (@000000000102); an address has at most 8"},
        {"@00000000\n01\n@ 00001000\n",
         "boot.mem line 3: \"@\" without an address: an address is 1 to 8 hex digits right after the @"},
    };
    for (const auto& c : cases) EXPECT_EQ(refusal(c.mem), c.message) << c.mem;
}

// Separators, line ends, letter case and comments must leave no trace in the stream. The comments
// hold hex digits on purpose, such as "cafe babe" or the c of "/ c": a comment read as data would
// change the bytes.
TEST_F(Readers, MemoryFileVariantsGiveTheBytesOfTheirPlainTwin) {
    const std::string plain = "@00000000\n01020304\n05060708\n@00001000\nAABBCCDD\n";
    const std::vector<std::uint8_t> expected = boot(plain);
    // Asserted before the loop, since a wrong twin would make the comparisons below worthless. The
    // parts before the padding come to 40 bytes, and 8 more reach 48, a multiple of 16.
    ASSERT_EQ(expected.size(), 48u);  // sync 4, two headers 16, data 12, terminator 8, padding 8
    const struct {
        const char* what;
        // The long cases count from the 8 digits before the spaces: with 989 spaces the two
        // slashes are characters 998 and 999, the end of the first piece; with 990 they are split
        // between two pieces; with 991 both lie in the second.
        std::string mem;
    } cases[] = {
        {"// comments behind data",
         "@00000000 // start\n01020304 // reset vector\n05060708//x\n@00001000 // second\nAABBCCDD // end"},
        {"// lines", "// boot\n@00000000\n// a\n01020304\n //b\n05060708\n/ c\n@00001000\nAABBCCDD\n// end\n"},
        {"blank lines", "\n@00000000\n\n01020304\n\n\n05060708\n@00001000\n\nAABBCCDD\n\n"},
        {"byte-wide words", "@00000000\n01 02 03 04 05 06 07 08\n@00001000\nAA BB CC DD\n"},
        {"_ separators", "@00000000\n0102_0304\n0506_0708\n@00001000\nAABB_CCDD\n"},
        {"commas and tabs", "@00000000\n\t01,02,03,04,\t05-06-07-08.\n@00001000\nAA:BB:CC:DD\n"},
        {"lower case", "@00000000\n01020304\n05060708\n@00001000\naabbccdd\n"},
        {"CR LF", "@00000000\r\n01020304\r\n05060708\r\n@00001000\r\nAABBCCDD\r\n"},
        {"one line", "@00000000 01020304 05060708 @00001000 AABBCCDD"},
        {"a // at the end of a piece",
         "@00000000\n01020304\n05060708" + std::string(989, ' ') + "//reset\n@00001000\nAABBCCDD\n"},
        {"a // split over two pieces",
         "@00000000\n01020304\n05060708" + std::string(990, ' ') + "//reset\n@00001000\nAABBCCDD\n"},
        {"a // after the first piece",
         "@00000000\n01020304\n05060708" + std::string(991, ' ') + "//reset\n@00001000\nAABBCCDD\n"},
        {"a / ending the first piece",
         "@00000000\n01020304\n05060708" + std::string(990, ' ') + "/ ,\n@00001000\nAABBCCDD\n"},
        {"short addresses, zero-extended", "@0\n01020304\n05060708\n@1000 AABBCCDD\n"},
        {"an address that ends its line", "@00000000\n01020304 05060708\n@1000\nAABBCCDD"},
        {"block comments",
         "/* made by srec_cat */\n@00000000 /* reset */ 01020304 /**/05060708\n@00001000/*x*/AABBCCDD\n"},
        {"a block comment over lines",
         "@00000000\n01020304 /* 05 06\ncafe babe\n// still inside */ 05060708 /*\n*/\n@00001000\nAABBCCDD\n"},
        {"a block comment opened on a comment line",
         " /* boot code\nof the board */\n@00000000\n01020304\n05060708\n@00001000\nAABBCCDD\n"},
    };
    for (const auto& c : cases) EXPECT_EQ(boot(c.mem), expected) << c.what;
}

// A line that begins with a slash, even a single one, is dropped with its line end, while a slash
// further on stays: "/x" vanishes, " 02/03" is kept. A block comment within a line leaves a space,
// so the digits on its two sides do not run together.
TEST_F(Readers, TheMemoryFileTextWithoutCommentsIsEveryOtherLineCutBeforeItsSlashes) {
    struct Case {
        std::string mem;
        std::string kept;
    };
    std::vector<Case> cases = {
        {"// a\n@00000000 // b\n01 // c\n 02/03\n/x\n", "@00000000 \n01 \n 02/03\n"},
        {"//" + std::string(3000, 'A') + "\n@00000000\n", "@00000000\n"},
        // Addresses zero-extended; a block comment within a line parts what
        // stands around it; the rest of a line that a comment reaches into
        // never starts as a comment line.
        {"@2000 01 /* x */ 02\n/* a\nb */ /3\n", "@00002000 01   02\n   /3\n"},
        {"@0\n01/*\n*/02\n", "@00000000\n01 \n  02\n"},
    };
    // A "/" near the end of the first piece of a line (999 characters), and
    // at its end: the next part tells whether it starts a comment.
    for (std::size_t n = 994; n <= 998; ++n) {
        // The head is n characters long, so what follows it starts at character n + 1, which is
        // 995 to 999. At n = 997 a "//" just fits into the first piece; at n = 998 its second
        // slash opens the next one.
        const std::string head = "12" + std::string(n - 2, ' ');
        cases.push_back({"@00000000\n" + head + "//x\n34\n", "@00000000\n" + head + "\n34\n"});
        // A single slash is no comment, so it must come out again even when the reader has to see
        // the next piece to know. The last line has no line end, and none may be added.
        cases.push_back({"@00000000\n" + head + "/ 3\n4", "@00000000\n" + head + "/ 3\n4"});
        cases.push_back({"@00000000\n" + head + "/\n", "@00000000\n" + head + "/\n"});
        cases.push_back({"@00000000\n" + head + "/* x */34\n", "@00000000\n" + head + " 34\n"});
        cases.push_back({"@00000000\n12/*" + std::string(n - 4, ' ') + "*/34\n", "@00000000\n12 34\n"});
        // The address is split for each n: at 994 the @ is character 995 and the last digit is
        // character 1000, in the next piece; at 998 all five digits are there. Zero-extension to
        // 00012345 needs the digits of both pieces.
        cases.push_back({std::string(n, ' ') + "@12345\n", std::string(n, ' ') + "@00012345\n"});
    }
    for (const Case& c : cases) {
        put("boot.mem", c.mem);
        std::string kept;
        // The text arrives in parts whose sizes are left open; they are joined here, so what is
        // tested is the whole text and not where it is divided.
        appended::readMemoryFile("boot.mem", [&](const char* p, std::size_t n) { kept.append(p, n); });
        EXPECT_EQ(kept, c.kept) << c.mem.size();
    }
}

// The result is the index of the later block, or the size of the list when no two blocks share a
// byte. Lengths and ends need more than 32 bits: one block is 0x100000000 bytes long, and one of
// 16 bytes at FFFFFFF0 ends just at that value.
TEST(BlockOverlap, TheFirstBlockThatSharesAByteWithAnEarlierOneIsFound) {
    using appended::Extent;
    const struct {
        // An extent is address, length and name. {40, 70} covers 40 to 109 and meets both {100,
        // 10} and {50, 10}; the one at 50 is expected, because the lower address counts and not
        // the earlier place in the list.
        std::vector<Extent> list;
        std::size_t later, earlier;
    } cases[] = {
        {{{0, 16, "a"}, {16, 16, "b"}, {8, 0, "empty"}, {32, 1, "c"}}, 4, 0},  // touching and empty: none
        {{{0, 16, "a"}, {15, 2, "b"}}, 1, 0},
        {{{100, 10, "a"}, {0, 10, "b"}, {50, 10, "c"}, {40, 70, "d"}}, 3, 2},  // the lowest one it reaches
        {{{100, 10, "a"}, {90, 11, "b"}}, 1, 0},                               // from below
        {{{0, 4, "a"}, {8, 4, "b"}, {4, 4, "c"}, {0, 0x100000000u, "d"}}, 3, 0},
        {{{0xFFFFFFF0u, 16, "a"}, {0xFFFFFFFFu, 1, "b"}}, 1, 0},
    };
    for (const auto& c : cases) {
        // No case has an index 99, so a function that finds an overlap but leaves this unset fails
        // the comparison below.
        std::size_t earlier = 99;
        EXPECT_EQ(appended::firstOverlap(c.list, earlier), c.later) << c.list.size();
        // Without an overlap there is no earlier block, and its value in the table is a mere
        // filler.
        if (c.later < c.list.size()) {
            EXPECT_EQ(earlier, c.earlier) << c.list.size();
        }
    }
}

// A file with an address on every line has a block on every line: the
// check keeps a run of them, each right behind the one before, as one, and
// still names the block met, or the inner blocks of the run.
TEST(BlockOverlap, RunsOfBlocksEachBehindTheOneBeforeNameTheBlockMet) {
    const struct {
        std::uint64_t address, length;
        // Indexes count from 0, unlike the block numbers in the messages. Bytes 20 to 23 touch
        // block 1 alone, yet blocks 1 to 2 are expected, at 16 with 32 bytes: within a run the
        // answer names the inner blocks together, and just the first and last are told apart.
        std::size_t index, lastIndex;
        std::uint64_t at, bytes;
    } cases[] = {
        {5, 1, 0, 0, 0, 16},    // in the first block of the run
        {60, 8, 3, 3, 48, 16},  // in its last
        {20, 4, 1, 2, 16, 32},  // inside: the inner blocks
        {0, 100, 0, 0, 0, 16},  // from below: the lowest block met
        {64, 0, 0, 0, 0, 0},    // touching, or empty: none
    };
    for (const auto& c : cases) {
        // A new check for each row, as add() both tests a block and remembers it; with a shared
        // one, a row could meet the block of the row before.
        appended::OverlapCheck check(appended::OverlapCheck::kRuns);
        // Builds the run 0, 16, 32, 48, four blocks of 16 bytes that touch and so must not count
        // as overlapping.
        for (std::uint64_t a = 0; a < 64; a += 16) ASSERT_FALSE(check.add(a, 16).found);
        // An empty block right at the end of the run holds no byte, so it must not change what the
        // next block is found to meet.
        check.add(64, 0);
        const appended::Overlapped o = check.add(c.address, c.length);
        EXPECT_EQ(o.found, c.bytes > 0) << c.address;
        // The other fields describe the blocks met and have no meaning when none was.
        if (!o.found) continue;
        EXPECT_EQ(o.index, c.index) << c.address;
        EXPECT_EQ(o.lastIndex, c.lastIndex) << c.address;
        EXPECT_EQ(o.address, c.at) << c.address;
        EXPECT_EQ(o.length, c.bytes) << c.address;
    }
}

// The same empty block is refused when another follows it. Here it comes last: it counts among the
// blocks written, but not among those loaded.
TEST_F(Readers, AnEmptyBlockAtAddressZeroIsTheEndWhenNothingFollows) {
    put("boot.mem", "@00001000\n01\n@00000000\n");
    appended::AppendedBytes a = appended::bootImageFor("boot.mem", "boot.mem", "9F8FAFBF");
    EXPECT_EQ(a.blocks, 2u);
    // Asserted, not just expected, since the next lines index the list.
    ASSERT_EQ(a.loaded.size(), 1u);  // what a boot loader reads: the last block is its terminator
    EXPECT_EQ(a.loaded[0].address, 0x1000u);
    EXPECT_EQ(a.loaded[0].bytes, 1u);
    put("boot.mem", "// nothing\n");
    // A file of comments alone is no fault: 4 bytes of sync word and 8 of terminator are padded to
    // 16.
    EXPECT_EQ(appended::bootImageFor("boot.mem", "boot.mem", "9F8FAFBF").bytes.size(), 16u);
}

TEST_F(Readers, UserDataFilesThatCanOnlyReachThePromCorruptedAreRefused) {
    // The word shown ends at a separator, so "MAC:" is reported as MAC without its colon.
    const std::string noHex = "\" is no hex data; comment lines start with # in their first column";
    // One case puts the # behind 999 digits, as character 1000 of its line: a reader that takes a
    // long line in pieces must not mistake the start of a later piece for the first column.
    const std::string hash = "a comment line must start with # in its first column";
    const std::string column = "comment lines start with # in their first column";
    const struct {
        std::string user;
        std::string message;
    } cases[] = {
        {"0x00 0x2A\n", "user.txt line 1: \"0x\" prefixes are not read as such; write the digits alone"},
        {"# serial\nSerial 1234\n", "user.txt line 2: \"Serial" + noHex},
        {"MAC: 00 0a 35 01 fe c2\n", "user.txt line 1: \"MAC" + noHex},
        {"00\n0xG1\n", "user.txt line 2: \"0xG1" + noHex},
        {"00002A7F # serial\n", "user.txt line 1: " + hash},
        {"00\n  # comment\n", "user.txt line 2: " + hash},
        {"00\n\t#\n", "user.txt line 2: " + hash},
        {std::string(999, '1') + "#" + std::string(999, '2') + "\n", "user.txt line 1: " + hash},
        {"# long\n" + std::string(1500, ' ') + "zz\n", "user.txt line 2: \"zz" + noHex},
        // Comments of other files: their digits would be data.
        {"00 03 // 2027-01-03\n", "user.txt line 1: \"//\" starts no comment in a user data file; " + column},
        {"00 03\n/* serial */\n", "user.txt line 2: \"/*\" starts no comment in a user data file; " + column},
        {"00 03 ; 1234\n", "user.txt line 1: \";\" starts no comment in a user data file; " + column},
        {std::string(998, '0') + "/" + "/ 12\n",
         "user.txt line 1: \"//\" starts no comment in a user data file; " + column},
        {"00\n:020000040000FA\n:00000001FF\n",
         "user.txt line 2 is an Intel HEX record: is this the input MCS file? mcsdata <user_data.txt> <input.mcs> "
         "<new.mcs>"},
        {"012\n", "user.txt: the user data hold an odd number of hex digits (3): the last byte is incomplete"},
        {"01\n2\n#3\n", "user.txt: the user data hold an odd number of hex digits (3): the last byte is incomplete"},
    };
    for (const auto& c : cases) EXPECT_EQ(userRefusal(c.user), c.message) << c.user;
}

TEST_F(Readers, UserDataVariantsGiveTheBytesOfTheirPlainTwin) {
    const std::vector<std::uint8_t> expected = user("002A7F10\n");
    // Checked against bytes written out by hand, so that the variants are not merely equal to each
    // other.
    ASSERT_EQ(expected, (std::vector<std::uint8_t>{0x00, 0x2A, 0x7F, 0x10}));
    // Digits pair up across line ends: "0", "02A7", "F1", "0" give 00 2A 7F 10. The last text
    // shows that the marks refused among data are allowed within a comment line.
    for (const std::string text : {"# serial\n00 2A 7F 10\n", "002a7f10", "00,2A,7F,10\n", "00\n2A\n\n7F10\n",
                                   "0\n02A7\nF1\n0", "00_2A_7F_10\r\n", "#x\r\n00:2a:7f:10\r\n#y", "00-2A-7F-10",
                                   "00.2A.7F.10\n", "00/2A/7F/10\n", "# // ; /*\n002A7F10"})
        EXPECT_EQ(user(text), expected) << text;
}

// Lengths other than 8 digits pass as long as they make whole bytes: 6 digits are 3 bytes, 10 are
// 5. The 8 characters of "9F8FAFBX" have an even length, so that case can fail on its X alone.
TEST(SyncWord, OddLengthsAndOtherCharactersAreRefusedOtherEvenLengthsTaken) {
    const struct {
        const char* sync;
        // Empty when the word is taken. Otherwise it is a predicate without a subject, "has ..."
        // or "holds ...", to which the caller adds what it is about.
        const char* fault;
    } cases[] = {
        {"9F8FAFBF", ""},
        {"9f8fafbf", ""},
        {"9F8FAF", ""},
        {"9F8FAFBF12", ""},
        {"9F8FAFB",
         "has an odd number of hex digits (7): every later byte would be shifted by half a byte; give 8 hex "
         "digits"},
        {"A",
         "has an odd number of hex digits (1): every later byte would be shifted by half a byte; give 8 hex "
         "digits"},
        {"9F8FAFBX", "holds a character that is no hex digit"},
    };
    for (const auto& c : cases) EXPECT_EQ(appended::syncWordFault(c.sync), c.fault) << c.sync;
}

}  // namespace
