// File-name level helpers of a run (common/files.cpp): the same-file test,
// and the new file that takes the place of its name once it is complete.
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "files.h"
#include "mcsboot/working_files.h"
#include "support/test_support.h"

namespace fs = std::filesystem;

namespace {

class Files : public ScratchFolder {
protected:
    static void writeNew(const std::string& path) {
        NewFile file(path, FileKind::Mcs);
        file.out().write(":00000001FF\n");
        file.commit();
    }
    std::size_t entries() const {
        return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder()), fs::directory_iterator()));
    }
};

// A symbolic link to a file that does not exist yet names that file: a new MCS
// file given as a link to a working file must be seen as that working file
// before the run creates it, or the new MCS file is renamed onto the working
// file and removed with it at the end of the run.
TEST_F(Files, ALinkToAFileNotThereYetIsThatFile) {
    const fs::path dir = folder();
    ASSERT_TRUE(fs::create_directories(dir / "sub"));
    fs::create_symlink(mcsboot::kProgram2, dir / "out.mcs");
    fs::create_symlink(dir / "sub" / mcsboot::kProgram, dir / "abs.mcs");
    fs::create_symlink("out.mcs", dir / "chain.mcs");
    fs::create_symlink("sub", dir / "folder");

    EXPECT_TRUE(sameFile((dir / "out.mcs").string(), (dir / mcsboot::kProgram2).string()));
    EXPECT_TRUE(sameFile((dir / "chain.mcs").string(), (dir / mcsboot::kProgram2).string()));
    EXPECT_TRUE(sameFile((dir / "abs.mcs").string(), (dir / "folder" / mcsboot::kProgram).string()));
    EXPECT_FALSE(sameFile((dir / "out.mcs").string(), (dir / mcsboot::kProgram).string()));
    EXPECT_FALSE(sameFile((dir / "abs.mcs").string(), (dir / mcsboot::kProgram).string()));
}

// A new MCS file whose name is near the longest a folder entry may have: the
// temporary file it is written under must still fit, or a valid name is
// refused with "File name too long".
TEST_F(Files, ANewFileWithAName250CharactersLong) {
    const fs::path dir = folder();
    for (std::size_t length : {246u, 250u, 255u}) {
        const std::string name = std::string(length - 4, 'n') + ".mcs";
        const std::string path = (dir / name).string();
        writeNew(path);
        std::ifstream in(path, std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        EXPECT_EQ(bytes.str(), ":00000001FF\r\n") << length;
        EXPECT_EQ(entries(), 1u) << "no temporary file left";
        fs::remove(path);
    }
}

// A new file named by a device or a named pipe (/dev/null, /dev/stdout, a
// FIFO read by another program) is written through, as the user meant: it must
// not be replaced by a regular file renamed onto its name. Run as root, that
// replaced /dev/null itself.
TEST_F(Files, ANamedPipeIsWrittenThrough) {
    const std::string fifo = (folder() / "out.mcs").string();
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

TEST_F(Files, ANullDeviceStaysADevice) {
    // A null device of our own, so that a failure cannot harm the system's.
    const std::string null = (folder() / "null").string();
    if (mknod(null.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0)
        GTEST_SKIP() << "cannot make a device node here (not root)";
    const std::string link = (folder() / "out.mcs").string();
    fs::create_symlink(null, link);
    writeNew(null);
    writeNew(link);
    EXPECT_TRUE(fs::is_character_file(fs::symlink_status(null)));
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(link)));
    EXPECT_EQ(entries(), 2u) << "no temporary file left";
}

}  // namespace
