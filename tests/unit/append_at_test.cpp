// --at and --align as the writers' command lines take them: out of the
// argument list wherever they stand, every other argument kept in its order.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/failures.h"
#include "writers/append_at.h"

namespace {

using Args = std::vector<std::string>;
using Kind = AppendAt::Kind;

// Each case hands takeAppendAt a whole command line and checks both of its results: the request it
// returns, and the argument list it edits in place.
TEST(AppendAt, IsTakenOutWhereverItStandsAndLeavesTheOtherArgumentsAsTheyWere) {
    struct Case {
        Args given;
        Kind kind;
        // An address for Kind::Address, a size in bytes for Kind::Align, and 0 for Kind::Behind.
        // Since "--at 0" also gives 0, only kind tells a request for address 0 from no request.
        std::uint64_t value;
        Args kept;
    };
    // Element 0 stands for the program's name. Most cases must come back to exactly this list,
    // with the option and its value both gone.
    const Args files = {"tool", "a", "b", "c"};
    // Addresses read as hex with or without 0x, so "--at 10" is 0x10, while sizes read as decimal
    // unless prefixed, so "--align 16" is 16. A suffix counts in steps of 1024 in either letter
    // case: 4K is 4 * 1024 = 4096 and 1m is 0x100000. Sixteen digits with leading zeros pass
    // because the value counts, not the length. FFFFFFF0 is the highest multiple of 16 that fits
    // 32 bits.
    const Case cases[] = {
        {files, Kind::Behind, 0, files},
        {{"tool", "--at", "00400000", "a", "b", "c"}, Kind::Address, 0x400000, files},
        {{"tool", "a", "--at", "400000", "b", "c"}, Kind::Address, 0x400000, files},
        {{"tool", "a", "b", "c", "--at", "0x400000"}, Kind::Address, 0x400000, files},
        {{"tool", "a", "b", "c", "--at=0Xfffffff0"}, Kind::Address, 0xFFFFFFF0, files},
        {{"tool", "a", "b", "c", "--at", "0"}, Kind::Address, 0, files},
        {{"tool", "a", "b", "c", "--at", "0000000000400000"}, Kind::Address, 0x400000, files},
        {{"tool", "--align", "16", "a", "b", "c"}, Kind::Align, 16, files},
        {{"tool", "a", "--align=4K", "b", "c"}, Kind::Align, 4096, files},
        {{"tool", "a", "b", "c", "--align", "0x10000"}, Kind::Align, 0x10000, files},
        {{"tool", "a", "b", "c", "--align", "1m"}, Kind::Align, 0x100000, files},
        {{"tool", "a", "b", "c", "--align", "1"}, Kind::Align, 1, files},
        // Names of one hyphen stay arguments; one of two is given as ./--name.
        {{"tool", "-x", "./--", "./--at5", "-at"}, Kind::Behind, 0, {"tool", "-x", "./--", "./--at5", "-at"}},
        {{"tool", "./--", "--at", "10", "-noswap", "-debug"},
         Kind::Address,
         0x10,
         {"tool", "./--", "-noswap", "-debug"}},
        // The program's own name is never an option.
        {{"--at", "a", "b", "c"}, Kind::Behind, 0, {"--at", "a", "b", "c"}},
    };
    for (const Case& c : cases) {
        // A copy, because the call removes elements from the list and the cases are const.
        Args args = c.given;
        const AppendAt at = takeAppendAt(args);
        EXPECT_EQ(at.kind, c.kind) << c.given.back();
        EXPECT_EQ(at.value, c.value) << c.given.back();
        // Comparing whole lists catches a value left behind as well as a changed order.
        EXPECT_EQ(args, c.kept) << c.given.back();
    }
}

// The full message is compared, so any rewording of a refusal in the writers has to be made here
// too.
TEST(AppendAt, RefusesWhatIsNoAddressOrNoPowerOfTwoAndTwoRequests) {
    // The argument after an option is taken as its value even if it looks like a file name or
    // starts with a hyphen, hence the refusal of "in.mcs". At the limits, 100000000 is one past
    // FFFFFFFF, 400008 leaves 8 over a multiple of 16, and 3000 lies between 2048 and 4096.
    // Repeating an option is refused even with an equal value, and messages show "--align=16" in
    // the form with a space.
    const std::pair<Args, std::string> cases[] = {
        {{"t", "--at"}, "--at needs a value: --at ADDRESS"},
        {{"t", "--at="}, "--at needs a value: --at ADDRESS"},
        {{"t", "--align"}, "--align needs a value: --align SIZE"},
        {{"t", "--at", "0x"},
         "--at 0x: not an address (hex: 00400000, 400000 or 0x400000); a file named --at is given as ./--at"},
        {{"t", "--at", "in.mcs", "out.mcs"},
         "--at in.mcs: not an address (hex: 00400000, 400000 or 0x400000); a file named --at is given as ./--at"},
        {{"t", "--at", "-400000"},
         "--at -400000: not an address (hex: 00400000, 400000 or 0x400000); a file named --at is given as ./--at"},
        {{"t", "--at", "100000000"}, "--at 100000000: past FFFFFFFF, the top of the 32-bit address space"},
        {{"t", "--at", "400008"},
         "--at 400008: not a multiple of 16 (hex 10): the appended data go out in records of 16 bytes"},
        {{"t", "--align", "64Q"}, "--align 64Q: not a size (bytes: decimal, 0x hex, or with a K, M or G suffix)"},
        {{"t", "--align", "3000"}, "--align 3000: not a power of two (such as 16, 4K, 64K or 1M)"},
        {{"t", "--align", "0"}, "--align 0: not a power of two (such as 16, 4K, 64K or 1M)"},
        {{"t", "--at", "10", "--align", "16"},
         "--at 10 and --align 16: give one of them (--at puts the appended data at an address, --align at a "
         "multiple of a size)"},
        {{"t", "--align", "16", "--at", "10"},
         "--align 16 and --at 10: give one of them (--at puts the appended data at an address, --align at a "
         "multiple of a size)"},
        {{"t", "--at", "10", "--at", "20"}, "--at is given twice: --at 10 and --at 20; give it once"},
        {{"t", "--align", "16", "--align=16"}, "--align is given twice: --align 16 and --align 16; give it once"},
        // Any other argument of two hyphens, wherever it stands: a misspelt
        // option would else be a file name, or no option at all.
        {{"t", "a", "b", "c", "--AT", "1000"},
         "unknown option --AT: the options are --at ADDRESS and --align SIZE; a file named --AT is given as ./--AT"},
        {{"t", "--algin", "64K", "a", "b", "c"},
         "unknown option --algin: the options are --at ADDRESS and --align SIZE; a file named --algin is given as "
         "./--algin"},
        {{"t", "--at5", "a"},
         "unknown option --at5: the options are --at ADDRESS and --align SIZE; a file named --at5 is given as ./--at5"},
        {{"t", "--", "a"},
         "unknown option --: the options are --at ADDRESS and --align SIZE; a file named -- is given as ./--"},
        {{"t", "a", "b", "c", "--noswap"}, "unknown option --noswap: the option is -noswap, with one hyphen"},
        {{"t", "a", "b", "c", "x", "--debug"}, "unknown option --debug: the option is -debug, with one hyphen"},
    };
    for (const auto& c : cases) {
        Args args = c.first;
        // Only the message is checked; what the list holds after a refusal is left open.
        EXPECT_EQ(failureOf([&] { takeAppendAt(args); }, ""), c.second) << c.first.back();
    }
}

// A requested address prints as eight hex digits alone; an alignment adds its size in brackets.
TEST(AppendAt, ShowsTheStartAndTheAlignmentAsTheReportPrintsThem) {
    EXPECT_EQ(appendedAtText(0x400000, AppendAt{Kind::Address, 0x400000}), "00400000");
    // Sizes move to the next unit at 1024, so 512 stays in bytes and 4096 becomes 4 KiB. The last
    // one, 4 GiB, is 2^32 and needs the 64-bit type.
    const std::pair<std::uint64_t, std::string> sizes[] = {
        {1, "1 byte"},       {16, "16 bytes"},    {512, "512 bytes"},    {4096, "4 KiB"},
        {0x10000, "64 KiB"}, {0x100000, "1 MiB"}, {0x80000000, "2 GiB"}, {0x100000000, "4 GiB"},
    };
    // The start stays the same for every size, though 0x410000 is no multiple of 1 MiB: the text
    // shows the start it is handed and does not round it.
    for (const auto& s : sizes)
        EXPECT_EQ(appendedAtText(0x410000, AppendAt{Kind::Align, s.first}), "00410000 (aligned to " + s.second + ")");
}

}  // namespace
