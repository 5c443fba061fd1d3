// The copy of a pipe: read once, whole, and refused past its limit, so that
// a pipe without end cannot fill the disk.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "failure.h"
#include "inputs.h"
#include "text_in.h"

namespace {

// A pipe whose reading end is named /proc/self/fd/N, holding bytes and closed
// for writing.
class FilledPipe {
public:
    explicit FilledPipe(const std::string& bytes) {
        EXPECT_EQ(::pipe(fd_), 0);
        EXPECT_EQ(::write(fd_[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
        ::close(fd_[1]);
    }
    ~FilledPipe() { ::close(fd_[0]); }
    std::string name() const { return "/proc/self/fd/" + std::to_string(fd_[0]); }

private:
    int fd_[2] = {-1, -1};
};

std::string readAll(const std::string& path) {
    TextIn in(path);
    std::string text;
    for (int c = in.get(); !in.eof(); c = in.get()) text += static_cast<char>(c);
    return text;
}

TEST(PipeCopy, IsReadByEveryStageAsThePipeGaveIt) {
    const std::string bytes = "line one\nline two\n";
    FilledPipe p(bytes);
    Inputs in({p.name()}, 1000);
    EXPECT_NE(in[0], p.name());
    EXPECT_EQ(readAll(in[0]), bytes);
    EXPECT_EQ(readAll(in[0]), bytes);  // and again
}

TEST(PipeCopy, MoreThanTheLimitIsRefusedNamingThePipe) {
    FilledPipe p(std::string(4096, 'A'));
    try {
        Inputs in({p.name()}, 4095);
        FAIL() << "a pipe past its limit was taken";
    } catch (const Failure& f) {
        // A limit below 1 MiB (a nearly full temporary folder) is said in the unit that shows it.
        EXPECT_EQ(std::string(f.what()), p.name() +
                                             " gives more than 3.9 KiB through a pipe, more than a copy of it "
                                             "may take; save it to a file first");
    }
    FilledPipe q(std::string(4096, 'A'));
    Inputs in({q.name()}, 4096);  // exactly the limit
    EXPECT_EQ(readAll(in[0]), std::string(4096, 'A'));
}

TEST(PipeCopy, MessagesNameThePipeAsGiven) {
    FilledPipe p(std::string(1, '\0'));
    Inputs in({p.name()});
    try {
        readAll(in[0]);
        FAIL() << "NUL bytes were read";
    } catch (const Failure& f) {
        EXPECT_EQ(std::string(f.what()).rfind(p.name() + " holds NUL bytes", 0), 0u) << f.what();
    }
}

}  // namespace
