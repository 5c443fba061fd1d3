// Writes the map and the page of each shape of shapes.h into a folder, with
// its summary as mcsinfo --json gives it, which check_map.py holds the map
// and the page to: map_shapes FOLDER.
#include <cstdio>
#include <fstream>
#include <string>

#include "mcsinfo/html_page.h"
#include "mcsinfo/json.h"
#include "mcsinfo/svg_map.h"
#include "shapes.h"

namespace {

bool save(const std::string& path, const std::string& text) {
    std::ofstream f(path, std::ios::binary);
    f << text;
    f.close();
    if (!f) std::fprintf(stderr, "map_shapes: cannot write %s\n", path.c_str());
    return bool(f);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: map_shapes FOLDER\n");
        return 2;
    }
    const std::string dir = argv[1];
    const std::pair<const char*, mcsinfo::Report> all[] = {
        {"boot", shapes::oneBootImage()},          {"userdata", shapes::userData()},
        {"stray", shapes::straySyncWord()},        {"fragmented", shapes::fragmented(20000)},
        {"past-end", shapes::pastPromEnd()},       {"many-blocks", shapes::manyBlocks(5000)},
        {"many-strays", shapes::manyStrays(3000)}, {"empty", shapes::base("empty.mcs", {})},
    };
    bool ok = true;
    for (const auto& s : all) {
        const std::string stem = dir + "/" + s.first;
        ok = save(stem + ".svg", mcsinfo::svgMap(s.second)) && ok;
        ok = save(stem + ".html", mcsinfo::htmlPage(s.second)) && ok;
        ok = save(stem + ".json", mcsinfo::jsonReport(s.second)) && ok;
    }
    return ok ? 0 : 1;
}
