// A symbolic link to a file that does not exist yet names that file: a new MCS
// file given as a link to a working file must be seen as that working file
// before the run creates it, or the new MCS file is renamed onto the working
// file and removed with it at the end of the run.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "files.h"

namespace fs = std::filesystem;

namespace {

TEST(RegressionDanglingLink, ALinkToAFileNotThereYetIsThatFile) {
    std::random_device rd;
    const fs::path dir = fs::temp_directory_path() / ("mcs-dangling-" + std::to_string(rd()) + std::to_string(rd()));
    ASSERT_TRUE(fs::create_directories(dir / "sub"));
    fs::create_symlink("program2.txt", dir / "out.mcs");
    fs::create_symlink(dir / "sub" / "program.txt", dir / "abs.mcs");
    fs::create_symlink("out.mcs", dir / "chain.mcs");
    fs::create_symlink("sub", dir / "folder");

    EXPECT_TRUE(sameFile((dir / "out.mcs").string(), (dir / "program2.txt").string()));
    EXPECT_TRUE(sameFile((dir / "chain.mcs").string(), (dir / "program2.txt").string()));
    EXPECT_TRUE(sameFile((dir / "abs.mcs").string(), (dir / "folder" / "program.txt").string()));
    EXPECT_FALSE(sameFile((dir / "out.mcs").string(), (dir / "program.txt").string()));
    EXPECT_FALSE(sameFile((dir / "abs.mcs").string(), (dir / "program.txt").string()));

    std::error_code ec;
    fs::remove_all(dir, ec);
}

}  // namespace
