// Writes the map and the page of each shape of shapes.h into a folder, for
// the rendering test: map_shapes FOLDER.
#include <cstdio>
#include <fstream>
#include <string>

#include "html_page.h"
#include "shapes.h"
#include "svg_map.h"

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
        {"boot", shapes::oneBootImage()},       {"userdata", shapes::userData()},
        {"stray", shapes::straySyncWord()},     {"fragmented", shapes::fragmented(20000)},
        {"past-end", shapes::pastPromEnd()},
    };
    bool ok = true;
    for (const auto& s : all) {
        ok = save(dir + "/" + s.first + ".svg", mcsinfo::svgMap(s.second)) && ok;
        ok = save(dir + "/" + s.first + ".html", mcsinfo::htmlPage(s.second)) && ok;
    }
    return ok ? 0 : 1;
}
