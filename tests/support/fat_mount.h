// A FAT file system for the tests that need a folder that ignores letter
// case and keeps no links.
#pragma once
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "e2e/harness.h"
#include "support/runs.h"

namespace e2e {

// A FAT file system mounted through FUSE (fusefat) in a fresh folder, and
// unmounted afterwards; why not, where it cannot be mounted.
class FatMount {
public:
    explicit FatMount(const TempDir& dir) : point_(dir.file("fat")) {
        if (access("/dev/fuse", R_OK | W_OK) != 0) {
            why_ = "no /dev/fuse to use";
            return;
        }
        for (const char* tool : {"fusefat", "mkfs.vfat"})
            if (runCommand("/", std::string("command -v ") + tool).status != 0) {
                why_ = std::string(tool) + " is not installed (Debian packages fusefat, dosfstools)";
                return;
            }
        std::filesystem::create_directory(point_);
        const Result made = runCommand(dir.path(), "mkfs.vfat -C fat.img 16384");
        if (made.status != 0) {
            why_ = "mkfs.vfat failed: " + made.output;
            return;
        }
        const Result mounted = runCommand(dir.path(), "fusefat -o rw+ fat.img fat");
        struct stat inside, outside;
        if (mounted.status != 0 || stat(point_.c_str(), &inside) != 0 || stat(dir.path().c_str(), &outside) != 0 ||
            inside.st_dev == outside.st_dev) {
            why_ = "fusefat could not mount a FAT image here: " + mounted.output;
            return;
        }
        mounted_ = true;
    }
    ~FatMount() {
        const std::string p = shellQuote(point_);
        if (mounted_) runCommand("/", "fusermount -u " + p + " || fusermount3 -u " + p + " || umount " + p);
    }
    FatMount(const FatMount&) = delete;
    FatMount& operator=(const FatMount&) = delete;

    bool mounted() const { return mounted_; }
    const std::string& why() const { return why_; }
    const std::string& point() const { return point_; }

private:
    std::string point_;
    std::string why_;
    bool mounted_ = false;
};

}  // namespace e2e
