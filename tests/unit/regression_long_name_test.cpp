// A new MCS file whose name is near the longest a folder entry may have: the
// temporary file it is written under must still fit, or a valid name is
// refused with "File name too long".
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "files.h"

namespace fs = std::filesystem;

namespace {

TEST(RegressionLongName, ANewFileWithAName250CharactersLong) {
    std::random_device rd;
    const fs::path dir = fs::temp_directory_path() / ("mcs-long-name-" + std::to_string(rd()) + std::to_string(rd()));
    ASSERT_TRUE(fs::create_directory(dir));
    for (std::size_t length : {246u, 250u, 255u}) {
        const std::string name = std::string(length - 4, 'n') + ".mcs";
        const std::string path = (dir / name).string();
        {
            NewFile file(path);
            file.out().write(":00000001FF\n");
            file.commit();
        }
        std::ifstream in(path, std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        EXPECT_EQ(bytes.str(), ":00000001FF\r\n") << length;
        EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1) << "no temporary file left";
        fs::remove(path);
    }
    std::error_code ec;
    fs::remove_all(dir, ec);
}

}  // namespace
