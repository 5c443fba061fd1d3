// The SVG primitives of the map: numbers and attributes written the same
// way everywhere, text, rectangles, tooltips, the colours and the scale
// that lays addresses over pixels.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace mcsinfo::svg {

// The drawing is laid out for 1200 pixels; the strips run between kLeft and
// kRight, the margins leave room for the tick labels at their ends.
constexpr double kWidth = 1200;
constexpr double kLeft = 48;
constexpr double kRight = 1152;
constexpr double kStripHeight = 40;
constexpr double kFontSize = 13;
// Ranges and gaps closer together than this many pixels are drawn as one
// element; sync word markers closer than kMarkerJoin pixels likewise.
constexpr double kJoinPixels = 2;
constexpr double kMarkerJoin = 8;

constexpr const char* kFont = "DejaVu Sans, Verdana, Arial, sans-serif";
constexpr const char* kText = "#1f2933";
constexpr const char* kMuted = "#52606d";
constexpr const char* kData = "#3b6ea5";
constexpr const char* kGap = "#bfc5cc";
constexpr const char* kUnused = "#f1f3f5";
constexpr const char* kUnusedEdge = "#8a939d";
constexpr const char* kWarn = "#e4003a";
constexpr const char* kSync = "#f2b705";
constexpr const char* kTerminator = "#374151";
constexpr const char* kPadding = "#cdbfa6";
constexpr const char* kUserData = "#f07f3c";
constexpr const char* kBehind = "#f6b98e";
constexpr const char* kPastEndPaint = "url(#mcsmap-past-end)";
constexpr const char* kRunPaint = "url(#mcsmap-run)";

// The colour moved toward white by tenths/10 (negative: toward black).
std::string tint(const std::string& colour, int tenths);

// True for a colour on which white text reads better than dark text.
bool isDark(const std::string& colour);

// A number with one decimal at most: "12", "12.5", "0".
std::string num(double v);

// ` name="value"`.
std::string attr(const char* name, const std::string& value);
std::string attr(const char* name, double value);

// A tooltip: the <title> of the element it stands in.
std::string titled(const std::string& tip);

// Width of a text in pixels, estimated on the generous side.
double textWidth(const std::string& s, double size);

// A <text> element at (x, y) with further attributes, and a line end.
std::string text(double x, double y, const std::string& s, const std::string& extra = std::string());

// The opening of a <rect>, left open for its closing or its tooltip.
std::string rect(double x, double y, double w, double h, const std::string& extra);

// The red stripes over what lies past the PROM end (kPastEndPaint), and
// the grey ones of a run of blocks drawn as one piece (kRunPaint).
std::string hatchDefs();

// An address at a pixel of a strip.
struct Knot {
    std::uint64_t address;
    double x;
};

// Addresses [lo, hi) laid over the pixels [x0, x1]: evenly (to scale), or
// piece by piece through knots in ascending order, from (lo, x0) to (hi, x1).
struct Scale {
    Scale(std::uint64_t lo, std::uint64_t hi, double x0, double x1);
    explicit Scale(std::vector<Knot> knots);
    std::uint64_t lo, hi;
    double x0, x1;
    std::vector<Knot> knots;  // empty when to scale
    double at(std::uint64_t a) const;
    // The fewest bytes that one pixel shows anywhere on the strip.
    double bytesPerPixel() const;
};

// Where [start, end) stands on a scale: its left edge and width, at least
// minWidth wide and kept inside the strip.
struct Extent {
    double x, w;
};
Extent extent(const Scale& sc, std::uint64_t start, std::uint64_t end, double minWidth);

}  // namespace mcsinfo::svg
