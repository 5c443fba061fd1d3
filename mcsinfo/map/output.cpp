/*
 * Checks where the two documents go and writes them. An empty option means that document is not
 * asked for, and "-" means standard output. checkMapOutputs has to come before writeMapOutputs,
 * which repeats none of its tests. Both documents are made from one adjusted copy of the report,
 * so they show the same file name and zoom.
 */
#include "mcsinfo/map/output.h"

#include <cerrno>
#include <cstdio>

#include "console.h"
#include "failure.h"
#include "files.h"
#include "mcsinfo/map/html_page.h"
#include "mcsinfo/map/svg_map.h"
#include "paths.h"

namespace mcsinfo {

namespace {

void write(const std::string& path, FileKind kind, const std::string& text) {
    if (path == "-") {
        // The document is the run's whole output there: a write that fails is
        // a file that cannot be written, as for a file of its own.
        errno = 0;
        // The text goes through "%s", so that a percent sign in the document is not read as a
        // conversion.
        say("%s", text.c_str());
        // Output is buffered, so a full disk may show only at the flush; ferror tells of a write
        // that failed earlier.
        if (std::fflush(stdout) != 0 || std::ferror(stdout)) fail(systemError("cannot write", "standard output"));
        return;
    }
    NewFile f(path, kind);
    f.out().write(text);
    f.commit();
}

}  // namespace

void checkMapOutputs(const Options& o) {
    const std::pair<const char*, const std::string*> outs[] = {{"--map", &o.map}, {"--html", &o.html}};
    const std::pair<const char*, const std::string*> others[] = {{"the image", &o.image},
                                                                 {"--verify-boot", &o.verifyBoot},
                                                                 {"--verify-data", &o.verifyData},
                                                                 {"--extract-boot", &o.extractBoot}};
    for (const auto& out : outs) {
        // With nothing asked for, or standard output, there is no file to compare.
        if (out.second->empty() || *out.second == "-") continue;
        for (const auto& other : others)
            if (!other.second->empty() && sameFile(*out.second, *other.second))
                fail(std::string(out.first) + " " + *out.second + " names the same file as " + other.first);
    }
    if (!o.map.empty() && o.map != "-" && !o.html.empty() && sameFile(o.map, o.html))
        fail("--map and --html name the same file: " + o.map);
    if (o.map == "-" && o.html == "-") fail("--map - and --html - would both write to standard output");
    if (mapOnConsole(o) && o.json) fail("--json and a document on standard output (-) would both write there");
}

bool mapOnConsole(const Options& o) { return o.map == "-" || o.html == "-"; }

void writeMapOutputs(const Options& o, const Report& r) {
    if (o.map.empty() && o.html.empty()) return;
    Report shown = r;
    shown.file = escapedText(r.file);  // shown as in the text report: a line end as \n
    // A zoomScale other than "true" or "fit", the empty one too, gives Auto.
    shown.zoomScale = o.zoomScale == "true" ? ZoomScale::True : o.zoomScale == "fit" ? ZoomScale::Fit : ZoomScale::Auto;
    if (!o.map.empty()) write(o.map, FileKind::Svg, svgMap(shown));
    if (!o.html.empty()) write(o.html, FileKind::Html, htmlPage(shown));
}

}  // namespace mcsinfo
