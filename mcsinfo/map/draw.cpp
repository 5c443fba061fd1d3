/*
 * Writes SVG elements as strings and turns addresses into pixels. Coordinates reach their
 * attributes through num, and visible text and tooltips are escaped where their element is built.
 * A Scale maps an address along one straight line or between neighbouring knots, and extent uses
 * it to place a range with a least width.
 */
#include "mcsinfo/map/draw.h"

#include <algorithm>
#include <cstdio>

#include "mcsinfo/address_text.h"
#include "mcsinfo/report/wording.h"

namespace mcsinfo::svg {

namespace {

struct Rgb {
    int red, green, blue;
};

Rgb parse(const std::string& colour) {
    unsigned red = 0, green = 0, blue = 0;
    std::sscanf(colour.c_str() + 1, "%2x%2x%2x", &red, &green, &blue);
    return {int(red), int(green), int(blue)};
}

std::string format(Rgb c) {
    char s[8];
    std::snprintf(s, sizeof s, "#%02x%02x%02x", c.red, c.green, c.blue);
    return s;
}

// 100 moved by 5 gives 100 + 155 * 5 / 10 = 177, moved by -5 it gives 100 * 5 / 10 = 50. Tenths
// from -10 to 10 keep a channel within 0 to 255, which is what fits the two hex digits in format.
int moved(int value, int tenths) {
    return tenths >= 0 ? value + (255 - value) * tenths / 10 : value * (10 + tenths) / 10;
}

}  // namespace

std::string tint(const std::string& colour, int tenths) {
    Rgb c = parse(colour);
    return format({moved(c.red, tenths), moved(c.green, tenths), moved(c.blue, tenths)});
}

// The weights add up to 1000, so the limit is a brightness of 150 out of 255: #3b6ea5 gives 101021
// and is dark, #f2b705 gives 180349 and is not.
bool isDark(const std::string& colour) {
    Rgb c = parse(colour);
    return c.red * 299 + c.green * 587 + c.blue * 114 < 150000;
}

std::string num(double v) {
    char s[32];
    std::snprintf(s, sizeof s, "%.1f", v);
    std::string t = s;
    if (t.size() > 2 && t.compare(t.size() - 2, 2, ".0") == 0) t.resize(t.size() - 2);
    // -0.04 prints as "-0.0" and loses its ".0" above, which leaves a sign on the zero.
    if (t == "-0") t = "0";
    return t;
}

std::string attr(const char* name, const std::string& value) { return std::string(" ") + name + "=\"" + value + "\""; }

std::string attr(const char* name, double value) { return attr(name, num(value)); }

std::string titled(const std::string& tip) { return "<title>" + escapeText(tip) + "</title>"; }

// Digits of the usual sans fonts are about 0.6 em wide; bytes that continue
// a UTF-8 sequence add no width.
double textWidth(const std::string& s, double size) {
    std::size_t chars = 0;
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80) ++chars;
    return double(chars) * size * 0.62;
}

std::string text(double x, double y, const std::string& s, const std::string& extra) {
    return "<text" + attr("x", x) + attr("y", y) + extra + ">" + escapeText(s) + "</text>\n";
}

std::string rect(double x, double y, double w, double h, const std::string& extra) {
    return "<rect" + attr("x", x) + attr("y", y) + attr("width", w) + attr("height", h) + extra;
}

std::string hatchDefs() {
    return "<defs><pattern id=\"mcsmap-past-end\" width=\"8\" height=\"8\" patternUnits=\"userSpaceOnUse\" "
           "patternTransform=\"rotate(45)\"><rect width=\"3\" height=\"8\"" +
           attr("fill", kWarn) +
           "/></pattern><pattern id=\"mcsmap-run\" width=\"6\" height=\"6\" patternUnits=\"userSpaceOnUse\" "
           "patternTransform=\"rotate(45)\"><rect width=\"6\" height=\"6\" fill=\"#e6e9ed\"/><rect width=\"2\" "
           "height=\"6\" fill=\"#b4bcc6\"/></pattern></defs>\n";
}

Scale::Scale(std::uint64_t lo_, std::uint64_t hi_, double x0_, double x1_) : lo(lo_), hi(hi_), x0(x0_), x1(x1_) {}

// The ends are read before knots takes over the vector, since members are initialised in the order
// of their declaration. k must hold at least one knot.
Scale::Scale(std::vector<Knot> k)
    : lo(k.front().address), hi(k.back().address), x0(k.front().x), x1(k.back().x), knots(std::move(k)) {}

double Scale::at(std::uint64_t a) const {
    // Addresses outside the strip stick to its ends. Past these two tests hi is above lo, so the
    // even scale never divides by zero.
    if (a <= lo) return x0;
    if (a >= hi) return x1;
    if (knots.empty()) return x0 + double(a - lo) * (x1 - x0) / double(hi - lo);
    auto it = std::upper_bound(knots.begin(), knots.end(), a,
                               [](std::uint64_t v, const Knot& k) { return v < k.address; });
    // upper_bound gives the first knot above a, and lo < a < hi puts a knot on either side. Of
    // several knots at one address the last is the left one, so the two addresses differ.
    const Knot& left = *(it - 1);
    const Knot& right = *it;
    return left.x + double(a - left.address) * (right.x - left.x) / double(right.address - left.address);
}

double Scale::bytesPerPixel() const {
    if (knots.empty()) return double(hi - lo) / (x1 - x0);
    double fewest = double(hi - lo) / (x1 - x0);
    for (std::size_t i = 1; i < knots.size(); ++i)
        if (knots[i].x > knots[i - 1].x)
            fewest = std::min(fewest, double(knots[i].address - knots[i - 1].address) / (knots[i].x - knots[i - 1].x));
    return fewest;
}

Extent extent(const Scale& sc, std::uint64_t start, std::uint64_t end, double minWidth) {
    double x = sc.at(start);
    double w = sc.at(end) - x;
    // A range too narrow grows to the right, and near the strip's end it shifts left: with x1 at
    // 1152 and a least width of 10, an x of 1150 becomes 1142.
    if (w < minWidth) {
        w = minWidth;
        x = std::min(x, sc.x1 - w);
    }
    return {x, w};
}

}  // namespace mcsinfo::svg
