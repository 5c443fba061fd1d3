// A new file named by a device or a named pipe (/dev/null, /dev/stdout, a
// FIFO read by another program) is written through, as the user meant: it must
// not be replaced by a regular file renamed onto its name. Run as root, that
// replaced /dev/null itself.
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <thread>

#include "files.h"

namespace fs = std::filesystem;

namespace {

class RegressionDeviceOutput : public ::testing::Test {
protected:
    void SetUp() override {
        std::random_device rd;
        dir_ = fs::temp_directory_path() / ("mcs-device-" + std::to_string(rd()) + std::to_string(rd()));
        fs::create_directory(dir_);
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    static void writeNew(const std::string& path) {
        NewFile file(path);
        file.out().write(":00000001FF\n");
        file.commit();
    }
    std::size_t entries() const {
        return static_cast<std::size_t>(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()));
    }
    fs::path dir_;
};

TEST_F(RegressionDeviceOutput, ANamedPipeIsWrittenThrough) {
    const std::string fifo = (dir_ / "out.mcs").string();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::string received;
    std::thread reader([&] {
        std::ifstream in(fifo, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        received = s.str();
    });
    writeNew(fifo);
    reader.join();
    EXPECT_EQ(received, ":00000001FF\r\n");
    EXPECT_TRUE(fs::is_fifo(fs::symlink_status(fifo)));
    EXPECT_EQ(entries(), 1u) << "no temporary file left";
}

TEST_F(RegressionDeviceOutput, ANullDeviceStaysADevice) {
    // A null device of our own, so that a failure cannot harm the system's.
    const std::string null = (dir_ / "null").string();
    if (mknod(null.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0)
        GTEST_SKIP() << "cannot make a device node here (not root)";
    const std::string link = (dir_ / "out.mcs").string();
    fs::create_symlink(null, link);
    writeNew(null);
    writeNew(link);
    EXPECT_TRUE(fs::is_character_file(fs::symlink_status(null)));
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(link)));
    EXPECT_EQ(entries(), 2u) << "no temporary file left";
}

}  // namespace
