// The buffers of the text-file layer (text_in.h, text_out.h): the layer
// buffers by itself, so that it can look at whole loads and write whole
// blocks, and stdio passes its reads and writes straight on.
#pragma once
#include <cstddef>
#include <cstdio>
#include <memory>
#include <new>

// The file buffers start on a page: the system copies between them and its
// own pages several times faster than from or to a buffer a few bytes off.
constexpr std::size_t kBufferAlignment = 4096;
struct AlignedDelete {
    void operator()(char* p) const { ::operator delete[](p, std::align_val_t(kBufferAlignment)); }
};
using FileBuffer = std::unique_ptr<char[], AlignedDelete>;
inline FileBuffer newFileBuffer(std::size_t n) {
    return FileBuffer(static_cast<char*>(::operator new[](n, std::align_val_t(kBufferAlignment))));
}

// Should setvbuf refuse, stdio keeps its own buffer, which is merely a
// detour: nothing to report.
inline void unbuffered(std::FILE* f) { static_cast<void>(std::setvbuf(f, nullptr, _IONBF, 0)); }
