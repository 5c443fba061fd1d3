// The memory file and the boot image stream built from it, by the one
// reader and framing of appended/: erase_comments_mem checks the memory file
// and writes its text without comments, reading_mem frames that text.
#include <cstdint>
#include <string>

#include "appended/boot_stream.h"
#include "appended/memory_file.h"
#include "mcsboot/stages.h"
#include "mcsboot/working_files.h"
#include "text_out.h"

namespace mcsboot {

namespace {

// The stream into kProgram2, each length filled in by going back in the file.
class FileStream : public appended::StreamOut {
public:
    FileStream() : out_(kProgram2) {}
    void write(const char* p, std::size_t n) override { out_.write(p, n); }
    std::uint64_t tell() const override { return out_.tell(); }
    void overwrite(std::uint64_t at, const char* p, std::size_t n) override {
        const std::uint64_t end = out_.tell();
        out_.seek(at);
        out_.writePlain(p, n);
        out_.seek(end);
    }
    void close() { out_.close(); }

private:
    TextOut out_;
};

}  // namespace

int erase_comments_mem(const std::string& memFile) {
    TextOut out(kProgram);
    appended::readMemoryFile(memFile, [&](const char* p, std::size_t n) { out.write(p, n); });
    out.close();
    return 1;
}

int reading_mem(const std::string& sync, const std::string& memFile, std::uint64_t blockDigitsMax) {
    FileStream out;
    appended::frameBootImage(kProgram, memFile, sync, out, nullptr, blockDigitsMax);
    out.close();
    return 1;
}

}  // namespace mcsboot
