#include "mcsinfo/map/labels.h"

#include <algorithm>

#include "mcsinfo/map/draw.h"

namespace mcsinfo::svg {

namespace {

constexpr double kLineHeight = 15;
constexpr double kLabelFontSize = 12;
// Between the strip and the boxes of a row: room for the leader lines (and
// below, for the tick labels).
constexpr double kRiseAbove = 22;
constexpr double kDropBelow = 40;

// Where a label in a row stands: the top of its box and its height.
struct Box {
    double top, height;
};

Box labelBox(const Label& label, double stripTop) {
    double h = double(label.lines.size()) * kLineHeight + 4;
    if (label.row == kAbove) return {stripTop - kRiseAbove - h, h};
    return {stripTop + kStripHeight + kDropBelow, h};
}

// Labels standing side by side without room between them: where the first
// one's left edge goes, and what the run takes.
struct Run {
    std::size_t first, count;
    double width;  // of the boxes and the spacing between them
    double sum;    // of the left edges each label wants, less its offset in the run
    double left() const { return sum / double(count); }
};

// The least squared shift that keeps the labels in order and apart: runs
// that collide are joined and stand at the mean of what their labels want.
void placeInOrder(const std::vector<Label*>& labels, double stripLeft, double stripRight) {
    // Where a run stands: where its labels want it, within the strip.
    auto at = [&](const Run& run) { return std::clamp(run.left(), stripLeft, stripRight - run.width); };
    std::vector<Run> runs;
    for (std::size_t i = 0; i < labels.size(); ++i) {
        const Label& l = *labels[i];
        runs.push_back({i, 1, l.width, l.centre - l.width / 2});
        while (runs.size() >= 2) {
            const Run& last = runs.back();
            const Run& before = runs[runs.size() - 2];
            if (at(before) + before.width + kLabelSpacing <= at(last)) break;
            Run joined{before.first, before.count + last.count, before.width + kLabelSpacing + last.width,
                       before.sum + last.sum - double(last.count) * (before.width + kLabelSpacing)};
            runs.pop_back();
            runs.back() = joined;
        }
    }
    for (const Run& run : runs) {
        double x = at(run);
        for (std::size_t i = run.first; i < run.first + run.count; ++i) {
            labels[i]->left = x;
            x += labels[i]->width + kLabelSpacing;
        }
    }
}

std::string insideText(const Label& label, double stripTop, const std::string& style, const std::string& colour) {
    std::string o;
    double y = stripTop + kStripHeight / 2 - (double(label.lines.size()) - 1) * kLineHeight / 2 + 4;
    for (const std::string& s : label.lines) {
        o += text(label.centre, y, s, style + attr("fill", colour));
        y += kLineHeight;
    }
    return o;
}

std::string boxedText(const Label& label, double stripTop, const std::string& style, const std::string& fill) {
    Box b = labelBox(label, stripTop);
    std::string o = rect(label.left, b.top, label.width, b.height,
                         " class=\"label-box\"" + attr("fill", "#ffffff") + attr("stroke", fill) +
                             attr("stroke-width", 1.5) + attr("rx", 3.0)) +
                    "/>";
    double y = b.top + kLineHeight - 1;
    for (const std::string& s : label.lines) {
        o += text(label.left + label.width / 2, y, s, style + attr("fill", kText));
        y += kLineHeight;
    }
    return o;
}

}  // namespace

double labelWidth(const std::vector<std::string>& lines) {
    double w = 0;
    for (const std::string& s : lines) w = std::max(w, textWidth(s, kLabelFontSize));
    return w + 8;
}

bool fitsInside(const Label& label, double pieceWidth) {
    return label.width + 4 <= pieceWidth && double(label.lines.size()) * kLineHeight <= kStripHeight;
}

int placeRow(const std::vector<Label*>& labels, double stripLeft, double stripRight) {
    std::vector<Label*> kept = labels;
    std::stable_sort(kept.begin(), kept.end(), [](const Label* a, const Label* b) { return a->centre < b->centre; });
    int leftOut = 0;
    for (;;) {
        double need = 0;
        for (const Label* l : kept) need += l->width + kLabelSpacing;
        if (kept.empty() || need - kLabelSpacing <= stripRight - stripLeft) break;
        auto lightest = kept.begin();
        for (auto it = kept.begin(); it != kept.end(); ++it)
            if ((*it)->weight <= (*lightest)->weight) lightest = it;
        (*lightest)->row = kLeftOut;
        kept.erase(lightest);
        ++leftOut;
    }
    placeInOrder(kept, stripLeft, stripRight);
    return leftOut;
}

std::string leaderLine(const Label& label, double stripTop) {
    if (label.row != kAbove && label.row != kBelow) return std::string();
    Box b = labelBox(label, stripTop);
    bool above = label.row == kAbove;
    return "<line class=\"leader\"" + attr("x1", label.centre) +
           attr("y1", above ? stripTop : stripTop + kStripHeight) + attr("x2", label.left + label.width / 2) +
           attr("y2", above ? b.top + b.height : b.top) + attr("stroke", kMuted) + attr("stroke-width", 1.0) + "/>";
}

std::string labelText(const Label& label, double stripTop, const std::string& fill, const std::string& insideColour) {
    const std::string style = attr("text-anchor", std::string("middle")) + attr("font-size", kLabelFontSize);
    if (label.row == kInside) return insideText(label, stripTop, style, insideColour);
    return boxedText(label, stripTop, style, fill);
}

}  // namespace mcsinfo::svg
