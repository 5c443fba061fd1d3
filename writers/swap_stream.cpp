#include "writers/swap_stream.h"

#include "hex.h"
#include "text_in.h"
#include "text_out.h"

void swapPairs(const std::string& from, const std::string& to) {
    TextIn in(from);
    TextOut out(to);
    for (;;) {
        int high = in.get();
        int low = in.get();
        if (in.eof()) break;
        out.put(bitswap(low));
        out.put(bitswap(high));
    }
    out.put('\n');
    out.close();
}
