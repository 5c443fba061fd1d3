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
        char pair[2];
        putReversedPair(pair, high, low);
        out.writePlain(pair, 2);  // digits or "!", no line end
    }
    out.put('\n');
    out.close();
}
