// Buffer loads whose only characters before the file's end (or a Ctrl-Z) are
// CRs: every CR is dropped on reading, so they read as empty. Found by the fuzz targets:
// reading such a file character by character read past the file buffer
// (fuzz_memory: sync word CR Ctrl-Z, memory file CR) or gave a CR back as a
// character (fuzz_merge_mcsdata: a data stream of two CRs).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "failure.h"
#include "textfile.h"
#include "mcsboot/stages.h"
#include "mcsdata/stages.h"
#include "mcsdata/working_files.h"

namespace fs = std::filesystem;

namespace {

class RegressionCarriageReturns : public ::testing::Test {
protected:
    void SetUp() override {
        std::random_device rd;
        dir_ = fs::temp_directory_path() / ("mcs-cr-" + std::to_string(rd()) + std::to_string(rd()));
        fs::create_directory(dir_);
        back_ = fs::current_path();
        fs::current_path(dir_);
    }
    void TearDown() override {
        fs::current_path(back_);
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    static void put(const std::string& name, const std::string& bytes) {
        std::ofstream out(name, std::ios::binary | std::ios::trunc);
        out << bytes;
    }
    static std::string get(const std::string& name) {
        std::ifstream in(name, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // What TextIn::get() gives for a file, to its end.
    static std::string readByCharacter(const std::string& bytes) {
        put("in.txt", bytes);
        readAsInput("in.txt", "in.txt");
        TextIn in("in.txt");
        readAsInput("in.txt", "");
        std::string text;
        for (int c = in.get(); !in.eof(); c = in.get()) text += static_cast<char>(c);
        return text;
    }
    fs::path dir_, back_;
};

TEST_F(RegressionCarriageReturns, LoadsOfCarriageReturnsReadAsEmpty) {
    // A file of CRs and no LF is refused on its first load; a later load of
    // nothing but CRs is what the faults met.
    const std::string head = "A\n" + std::string((1 << 18) - 2, 'B');
    const struct {
        std::string bytes, text;
    } cases[] = {
        {"\r\r\r\n", "\n"},
        {"\r\n\r\r", "\n"},
        {"\n\r\x1a" "0000", "\n"},
        {head + "\r", head},
        {head + "\r\r", head},
        {head + "\r\x1a" "0000", head},
        {head + "\r\rA\r", head + "A"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(readByCharacter(c.bytes), c.text) << testing::PrintToString(c.bytes.substr(0, 8));
}

TEST_F(RegressionCarriageReturns, TheFuzzInputsAreRefusedAsFilesOfCarriageReturnsAlone) {
    // fuzz_memory: memory file "\r"; fuzz_merge_mcsdata: input MCS file
    // ":00[8F001F\r" (an end-of-file record by its type field), data stream
    // "\r\r". Both lines end in CR alone.
    readAsInput("boot.mem", "boot.mem");
    readAsInput("in.mcs", "in.mcs");
    put("boot.mem", "\r");
    EXPECT_THROW(mcsboot::erase_comments_mem("boot.mem"), Failure);
    put("in.mcs", ":00[8F001F\r");
    put(mcsdata::kProgram3, "\n");
    EXPECT_THROW(mcsdata::populateMCS("in.mcs", mcsdata::kProgram3, "out.mcs"), Failure);
    EXPECT_FALSE(fs::exists("out.mcs"));
    readAsInput("boot.mem", "");
    readAsInput("in.mcs", "");
}

}  // namespace
