// docs/boot-image-format.md against the tools: its worked example's memory
// file, run through mcsboot, gives the records that the page shows, and the
// stream that it lists, every byte bit-reversed, is what those records hold;
// mcsinfo finds the memory file's boot image there.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "harness.h"

using namespace e2e;

namespace {

std::string page() {
    std::ifstream in(std::string(MCS_SOURCE_DIR) + "/docs/boot-image-format.md", std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The code block that follows the mark "<!-- example NAME -->", its lines
// with "\n".
std::string block(const std::string& text, const std::string& name) {
    const std::size_t mark = text.find("<!-- example " + name + " -->\n```\n");
    if (mark == std::string::npos) return "";
    const std::size_t from = text.find('\n', text.find("```", mark)) + 1;
    const std::size_t to = text.find("```\n", from);
    return to == std::string::npos ? "" : text.substr(from, to - from);
}

// The bytes a line of the listed stream begins with: its two-digit hex
// words, up to the first word that is none.
std::vector<unsigned> streamBytes(const std::string& listing) {
    std::vector<unsigned> bytes;
    std::istringstream lines(listing);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        for (std::string w; words >> w && w.size() == 2 && std::isxdigit(static_cast<unsigned char>(w[0])) &&
                            std::isxdigit(static_cast<unsigned char>(w[1]));)
            bytes.push_back(static_cast<unsigned>(std::stoul(w, nullptr, 16)));
    }
    return bytes;
}

unsigned reversed(unsigned b) {
    unsigned r = 0;
    for (int i = 0; i < 8; ++i) r |= ((b >> i) & 1u) << (7 - i);
    return r;
}

TEST(BootImageFormat, TheWorkedExampleIsWhatMcsbootWrites) {
    const std::string text = page();
    const std::string mem = block(text, "memory file"), stream = block(text, "stream"),
                      records = block(text, "records");
    ASSERT_FALSE(mem.empty());
    ASSERT_FALSE(stream.empty());
    ASSERT_FALSE(records.empty());
    TempDir dir;
    dir.write("example.mem", crlf(mem));
    dir.write("empty.mcs", crlf(":00000001FF\n"));
    const Result r = runMcsboot(dir, {"example.mem", "empty.mcs", "new.mcs"});
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(dir.read("new.mcs"), crlf(records));

    // The records' data, record by record, are the listed stream bit-reversed.
    std::vector<unsigned> data;
    std::istringstream lines(records);
    for (std::string line; std::getline(lines, line);)
        if (line.compare(7, 2, "00") == 0)
            for (std::size_t i = 9; i + 2 < line.size(); i += 2)
                data.push_back(static_cast<unsigned>(std::stoul(line.substr(i, 2), nullptr, 16)));
    const std::vector<unsigned> listed = streamBytes(stream);
    ASSERT_EQ(listed.size(), data.size());
    for (std::size_t i = 0; i < listed.size(); ++i) EXPECT_EQ(reversed(listed[i]), data[i]) << "byte " << i;

    const Result v = runMcsinfo(dir, {"--verify-boot", "example.mem", "new.mcs"});
    EXPECT_EQ(v.status, 0) << v.output << v.err;
}

}  // namespace
