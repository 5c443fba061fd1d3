// Reading back what the map holds, for the tests: the markup of one strip,
// and the elements of a class in it with one attribute's numbers.
#pragma once
#include <cstdint>
#include <regex>
#include <string>
#include <vector>

namespace maptest {

// The markup of the strip ("whole" or "zoom"), up to its closing tag: the
// strip's groups hold groups one level deep at most.
inline std::string strip(const std::string& svg, const std::string& which) {
    std::string open = "<g class=\"strip " + which + "\"";
    std::size_t a = svg.find(open);
    if (a == std::string::npos) return std::string();
    std::size_t e = svg.find("<g class=\"ticks\"", a);
    return svg.substr(a, e - a);
}

// The opening tags of the elements with class cls.
inline std::vector<std::string> tags(const std::string& markup, const std::string& cls) {
    std::vector<std::string> out;
    std::regex re("<(rect|g|polygon|path)[^>]* class=\"" + cls + "\"[^>]*>");
    for (auto it = std::sregex_iterator(markup.begin(), markup.end(), re); it != std::sregex_iterator(); ++it)
        out.push_back(it->str());
    return out;
}

inline std::string attribute(const std::string& tag, const std::string& name) {
    std::smatch m;
    if (!std::regex_search(tag, m, std::regex(" " + name + "=\"([^\"]*)\""))) return std::string();
    return m[1];
}

inline std::uint64_t sum(const std::vector<std::string>& tags, const std::string& name) {
    std::uint64_t n = 0;
    for (const std::string& t : tags) n += std::stoull(attribute(t, name));
    return n;
}

// The element of class cls whose tag holds `marker`, up to its closing tag.
inline std::string element(const std::string& markup, const std::string& cls, const std::string& marker = "") {
    std::size_t at = 0;
    for (;;) {
        std::size_t a = markup.find(" class=\"" + cls + "\"", at);
        if (a == std::string::npos) return std::string();
        std::size_t open = markup.rfind('<', a);
        std::size_t close = markup.find('>', a);
        std::string name = markup.substr(open + 1, markup.find(' ', open) - open - 1);
        if (marker.empty() || markup.substr(open, close - open).find(marker) != std::string::npos) {
            std::size_t end = markup.find("</" + name + ">", close);
            return markup.substr(open, end + name.size() + 3 - open);
        }
        at = close;
    }
}

inline std::size_t count(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
    return n;
}

}  // namespace maptest
