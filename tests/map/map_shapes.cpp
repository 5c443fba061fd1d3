// Writes the map and the page of each shape of shapes.h into a folder, with
// its summary as mcsinfo --json gives it, which check_map.py holds the map
// and the page to, and its map with the zoomed strip to scale
// (NAME-true.svg) and fitted (NAME-fit.svg): map_shapes FOLDER.
#include <cstdio>
#include <fstream>
#include <string>

#include "mcsinfo/map/html_page.h"
#include "mcsinfo/map/svg_map.h"
#include "mcsinfo/report/json.h"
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
        {"boot", shapes::oneBootImage()},
        {"userdata", shapes::userData()},
        {"stray", shapes::straySyncWord()},
        {"fragmented", shapes::fragmented(20000)},
        {"past-end", shapes::pastPromEnd()},
        {"many-blocks", shapes::manyBlocks(5000)},
        {"many-strays", shapes::manyStrays(3000)},
        {"empty", shapes::base("empty.mcs", {})},
        {"real", shapes::realLayout(false)},
        {"real-verified", shapes::realLayout(true)},
        {"two-images", shapes::twoImages()},
        {"crowded", shapes::crowded()},
        {"data-first", shapes::userDataInFront()},
        {"stacked", shapes::stacked()},
        {"nested", shapes::nested()},
    };
    bool ok = true;
    for (const auto& s : all) {
        const std::string stem = dir + "/" + s.first;
        ok = save(stem + ".svg", mcsinfo::svgMap(s.second)) && ok;
        ok = save(stem + ".html", mcsinfo::htmlPage(s.second)) && ok;
        ok = save(stem + ".json", mcsinfo::jsonReport(s.second)) && ok;
        // The zoomed strip as --zoom-scale asks for it, whichever the map picks.
        for (const auto& scale :
             {std::make_pair("-true", mcsinfo::ZoomScale::True), std::make_pair("-fit", mcsinfo::ZoomScale::Fit)}) {
            mcsinfo::Report r = s.second;
            r.zoomScale = scale.second;
            ok = save(stem + scale.first + ".svg", mcsinfo::svgMap(r)) && ok;
            ok = save(stem + scale.first + ".json", mcsinfo::jsonReport(r)) && ok;
        }
    }
    return ok ? 0 : 1;
}
