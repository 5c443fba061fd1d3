// Names as the console shows them: nothing in a name may start a line of its
// own or reach the terminal as a command.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "paths.h"

namespace {

TEST(EscapedText, ControlCharactersAndStrayBytesAreWrittenOutAndTextStays) {
    const std::pair<std::string, std::string> cases[] = {
        {"boot.mcs", "boot.mcs"},
        {"a\nFile: forged.mcs", "a\\nFile: forged.mcs"},
        {"a\r\tb", "a\\r\\tb"},
        {"\x1B[31mred", "\\x1B[31mred"},
        {std::string("nul\0", 4), "nul\\x00"},
        {"del\x7F", "del\\x7F"},
        {"C:\\work\\boot.mcs", "C:\\work\\boot.mcs"},  // a backslash stays
        {"pr\xC3\xBC"
         "fen.mcs",
         "pr\xC3\xBC"
         "fen.mcs"},  // UTF-8 text stays
        {"\xE2\x82\xAC", "\xE2\x82\xAC"},
        {"\xC2\x9B"
         "2J",
         "\\xC2\\x9B2J"},  // a C1 control, the terminal's CSI
        {"latin1 \xE9.mcs", "latin1 \\xE9.mcs"},
        {"cut \xE2\x82", "cut \\xE2\\x82"},
        {"\xED\xA0\x80", "\\xED\\xA0\\x80"},  // a surrogate
    };
    for (const auto& c : cases) EXPECT_EQ(escapedText(c.first), c.second) << c.second;
}

TEST(WindowsDevice, NamesTheDeviceInAnyCaseWithAnyExtension) {
    const std::pair<std::string, std::string> cases[] = {
        {"nul.mcs", "NUL"}, {"NUL", "NUL"},       {"Con.tar.gz", "CON"}, {"dir/aux.svg", "AUX"},
        {"prn", "PRN"},     {"com1.mcs", "COM1"}, {"LPT9.txt", "LPT9"},  {"com0.mcs", ""},
        {"nul2.mcs", ""},   {"console.mcs", ""},  {"lpt10", ""},         {"out.mcs", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(windowsDevice(c.first), c.second) << c.first;
}

}  // namespace
