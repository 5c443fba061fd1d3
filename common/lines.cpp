/*
 * Filters a text file line by line through one fixed buffer.
 */
#include "lines.h"

#include "text_in.h"
#include "text_out.h"

void copyUncommented(const std::string& from, const std::string& to, CommentTest isComment) {
    TextIn in(from);
    TextOut out(to);
    char piece[kPieceMax + 1];
    while (std::size_t n = in.piece(piece, kPieceMax)) {
        bool keep = !isComment(piece, n);
        if (keep) out.write(piece, n);
        // Otherwise the loop would judge the rest of a long line as a line of its own.
        if (piece[n - 1] != '\n')
            in.restOfLine([&](const char* p, std::size_t k) {
                if (keep) out.write(p, k);
            });
    }
    out.close();
}
