// The figures that README.md and CONTRIBUTING.md quote come from measured
// runs, and bench/RESULTS.md records every run: a figure quoted in those two
// documents must stand in bench/RESULTS.md as it is quoted, so that a new run
// recorded there and not carried into the documents (or a figure typed into
// them from nowhere) shows up here.
//
// A figure is a number, or a range of two ("21-24x", "11.2 to 13.6 s"), with
// a unit of time (ms, s), a ratio (x, times) or a memory size with a decimal
// point ("3.8 MiB"; sizes such as "128 MiB" or "64 KiB" are no
// measurements). It stands in the results as written (a blank between number
// and unit or none), or, a single number, as a table cell in a column whose
// heading names the unit, as "(ms)".
#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Figure {
    std::string number;  // "515", "21-24", "11.2 to 13.6"
    std::string unit;    // "ms", "s", "x", "times", "MiB", "KiB"
    int line;
    std::string text() const { return number + (unit == "x" ? "" : " ") + unit; }
};

std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

std::vector<Figure> figuresIn(const std::string& text) {
    static const std::regex figure(
        R"((?:^|[^0-9A-Za-z.])(\d+(?:\.\d+)?(?:(?:-| to )\d+(?:\.\d+)?)?) ?(ms|s|x|times|MiB|KiB)(?![0-9A-Za-z]))");
    std::vector<Figure> found;
    int number = 0;
    for (const std::string& line : linesOf(text)) {
        ++number;
        for (std::sregex_iterator m(line.begin(), line.end(), figure), end; m != end; ++m) {
            Figure f{(*m)[1], (*m)[2], number};
            bool memory = f.unit == "MiB" || f.unit == "KiB";
            if (memory && f.number.find('.') == std::string::npos) continue;
            if (f.unit == "x" && f.number == "0") continue;  // the 0x prefix of hex
            found.push_back(f);
        }
    }
    return found;
}

// `what` stands in `text` as a whole: no digit or point before it, no letter
// or digit after it.
bool standsIn(const std::string& text, const std::string& what) {
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
        bool openBefore = at == 0 || !(std::isdigit(static_cast<unsigned char>(text[at - 1])) || text[at - 1] == '.');
        size_t after = at + what.size();
        bool openAfter = after == text.size() || !std::isalnum(static_cast<unsigned char>(text[after]));
        if (openBefore && openAfter) return true;
    }
    return false;
}

std::vector<std::string> cellsOf(const std::string& row) {
    std::vector<std::string> cells;
    std::string cell;
    for (size_t i = 1; i < row.size(); ++i) {
        if (row[i] != '|') {
            cell += row[i];
            continue;
        }
        size_t first = cell.find_first_not_of(' ');
        size_t last = cell.find_last_not_of(' ');
        cells.push_back(first == std::string::npos ? "" : cell.substr(first, last - first + 1));
        cell.clear();
    }
    return cells;
}

// The number stands as a cell of a Markdown table under a heading that names
// the unit in parentheses.
bool inTableColumn(const std::string& results, const Figure& f) {
    std::vector<std::string> heading;
    for (const std::string& line : linesOf(results)) {
        if (line.empty() || line[0] != '|') {
            heading.clear();
            continue;
        }
        std::vector<std::string> cells = cellsOf(line);
        if (heading.empty()) {
            heading = cells;
            continue;
        }
        for (size_t i = 0; i < cells.size() && i < heading.size(); ++i)
            if (cells[i] == f.number && heading[i].find("(" + f.unit + ")") != std::string::npos) return true;
    }
    return false;
}

bool recorded(const std::string& results, const Figure& f) {
    if (standsIn(results, f.number + " " + f.unit) || standsIn(results, f.number + f.unit)) return true;
    bool single = f.number.find_first_of("- ") == std::string::npos;
    return single && inTableColumn(results, f);
}

std::vector<std::string> texts(const std::vector<Figure>& figures) {
    std::vector<std::string> t;
    for (const Figure& f : figures) t.push_back(f.text());
    return t;
}

TEST(QuotedFigures, AreTheNumbersWithAUnitOfTimeRatioOrMeasuredMemory) {
    struct Case {
        const char* text;
        std::vector<std::string> figures;
    } cases[] = {
        {"takes 515 ms, 21-24x faster; srec_cat 11.2 to 13.6 s and 151.2 MiB",
         {"515 ms", "21-24x", "11.2 to 13.6 s", "151.2 MiB"}},
        {"1.2 times `cat`, 4.0-4.3x (4 runs), 3860 KiB or 3.8 KiB", {"1.2 times", "4.0-4.3x", "3.8 KiB"}},
        {"blocks of 256 KiB, a `0x` prefix, 0x1F, a 128 MiB image, 4 runs, 16-byte records, 32 streams", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(texts(figuresIn(c.text)), c.figures) << c.text;
}

TEST(QuotedFigures, StandInTheResultsAsQuotedOrInATableColumnOfTheirUnit) {
    const std::string results =
        "mcsinfo took 64 ms, 1.2 times cat; srec_cat took 11.2 to 13.6 s.\n"
        "\n"
        "| Tool | Time (ms) | Faster | Peak RSS (MiB) |\n"
        "|---|---|---|---|\n"
        "| mcsboot | 515 | 21.7x (met) | 3.8 |\n";
    struct Case {
        const char* text;
        bool recorded;
    } cases[] = {
        {"64 ms", true},       {"64ms", true},           {"515 ms", true}, {"3.8 MiB", true}, {"21.7x", true},
        {"1.2 times", true},   {"11.2 to 13.6 s", true}, {"515 s", false},  // a cell of the column in ms
        {"65 ms", false},      {"1.7x", false},                             // the tail of 21.7x
        {"2 times", false},                                                 // the tail of 1.2 times
        {"11 to 14 s", false}, {"21.7 MiB", false},
    };
    for (const Case& c : cases) {
        std::vector<Figure> figures = figuresIn(c.text);
        ASSERT_EQ(figures.size(), 1u) << c.text;
        EXPECT_EQ(recorded(results, figures[0]), c.recorded) << c.text;
    }
}

TEST(QuotedFigures, OfTheReadmeAndContributingStandInTheBenchResults) {
    const std::string top = MCS_SOURCE_DIR;
    const std::string results = slurp(top + "/bench/RESULTS.md");
    ASSERT_FALSE(results.empty()) << "bench/RESULTS.md is missing";
    size_t quoted = 0;
    for (const char* document : {"README.md", "CONTRIBUTING.md"}) {
        std::vector<Figure> figures = figuresIn(slurp(top + "/" + document));
        quoted += figures.size();
        for (const Figure& f : figures)
            EXPECT_TRUE(recorded(results, f))
                << document << " line " << f.line << " quotes " << f.text()
                << ", which does not stand in bench/RESULTS.md (as quoted, or in a table column in " << f.unit << ")";
    }
    EXPECT_GT(quoted, 0u) << "no figure found in README.md and CONTRIBUTING.md";
}

}  // namespace
