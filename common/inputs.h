// The input files of a run as its stages read them. The stages open an input
// by name, and some read it more than once (a check, then the merge). A
// regular file is read where it stands. A pipe or a FIFO gives its bytes only
// once: it is read once, into a private copy in the system's temporary folder
// (never the current folder), which the stages read in its place and which
// goes when the run ends. A device or a socket is refused before anything is
// written: it may have no end (/dev/zero) or wait for someone (a terminal).
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// A pipe gives at most this much, and never more than half the room left in
// the temporary folder, so that a pipe without end cannot fill the disk.
constexpr std::uint64_t kPipeMax = std::uint64_t(4) << 30;

class Inputs {
public:
    // Refuses (with a Failure) an input that is a device or a socket, then
    // copies every pipe among names, in order. Each input is read as a
    // user's input (readAsInput), under its name as given, while this lives.
    explicit Inputs(const std::vector<std::string>& names, std::uint64_t pipeMax = kPipeMax);
    ~Inputs();
    Inputs(const Inputs&) = delete;
    Inputs& operator=(const Inputs&) = delete;

    // The name under which the stages read input i.
    const std::string& operator[](std::size_t i) const { return paths_[i]; }

private:
    // A copy of a pipe, removed with this object.
    struct Copy {
        Copy() = default;
        Copy(const Copy&) = delete;
        Copy& operator=(const Copy&) = delete;
        ~Copy();
        std::string path;
        int fd = -1;
        bool named = true;  // still has its name in the temporary folder
    };
    void copyPipe(std::size_t i, std::uint64_t limit);

    std::vector<std::string> names_;
    std::vector<std::string> paths_;
    std::vector<std::unique_ptr<Copy>> copies_;
};
