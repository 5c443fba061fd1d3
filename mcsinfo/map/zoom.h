// The zoomed strip's pieces: the sync word, each block (its address and
// length in front of its data) or a run of blocks drawn as one, the
// terminator, the padding, the data behind the boot image or the user data,
// and between them the gaps (labelled with their size) and the rest of the
// data (fillers, without a label). Built in address order (pieces.cpp),
// laid out to scale or each as wide as its label needs (fit.cpp), drawn by
// zoom.cpp.
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "mcsinfo/map/labels.h"
#include "mcsinfo/map/strips.h"
#include "mcsinfo/read/report.h"

namespace mcsinfo::svg {

// The least width of a piece's rectangle, whatever the scale.
constexpr double kPieceMinWidth = 2;
// The addresses under the strip: their size, and the least room between two.
constexpr double kTickFontSize = 12;
constexpr double kTickSpacing = 10;

struct Piece {
    std::string cls;  // "sync-word", "block", "blocks", "terminator", "padding", "user-data", "behind", "gap"; "filler"
    std::string fill;                  // a colour or a paint reference
    std::string textColour;            // of a label inside it
    bool header = false;               // a block: its address and length stand at [from, start)
    std::uint64_t from = 0;            // where the piece starts
    std::uint64_t start = 0, end = 0;  // its data (from == start without a header)
    std::uint64_t bytes = 0;           // of data in it
    std::size_t first = 0, last = 0;   // blocks and runs: the blocks it holds
    std::string data;                  // data- attributes
    std::string tip;
    Label label;
};

// The pieces of the zoomed part, every block on its own.
std::vector<Piece> zoomPieces(const Report& r, const Plan& p);

// The pieces with the blocks that `own` leaves false joined into runs, one
// piece for each run.
std::vector<Piece> withRuns(const std::vector<Piece>& pieces, const BootImage& b, const std::vector<bool>& own);

// The blocks of the pieces that stand within kJoinPixels of each other on
// the scale joined into runs.
std::vector<Piece> joinedAtScale(const std::vector<Piece>& pieces, const BootImage& b, const Scale& sc);

// The pieces' layout: the scale, and where each label stands.
struct ZoomLayout {
    Scale scale;
    bool toScale = true;
    std::vector<Piece> pieces;
};

// Where the leader line of a label in the row below crosses the line of
// the addresses under the strip: the span of x it takes there.
std::pair<double, double> leaderAtTicks(const Label& label);

// True when the addresses under the strip include the first byte of every
// piece with a label and the last byte of each that a gap or the strip's
// end follows (the round addresses of a strip to scale aside).
bool everyAddressWritten(const ZoomLayout& z);

// The layout asked for: to scale where every piece shows its label and its
// addresses there (or when asked to), else each piece as wide as its label.
ZoomLayout zoomLayout(const Report& r, const Plan& p);

}  // namespace mcsinfo::svg
