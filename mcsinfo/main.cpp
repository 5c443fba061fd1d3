// mcsinfo: shows what a PROM image (MCS file) holds, checks it, and
// verifies the boot image or user data appended to it.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif
#include <exception>
#include <string>
#include <vector>

#include "console.h"
#include "failure.h"
#include "files.h"
#include "inputs.h"
#include "interrupts.h"
#include "mcsinfo/map/output.h"
#include "mcsinfo/options.h"
#include "mcsinfo/read/image_reader.h"
#include "mcsinfo/report/extract.h"
#include "mcsinfo/report/json.h"
#include "mcsinfo/report/text_report.h"
#include "mcsinfo/report/verify.h"
#include "paths.h"
#include "run_guard.h"

#ifndef MCSINFO_VERSION
#define MCSINFO_VERSION "unknown"
#endif

namespace {

// The lines of text, each with the names in it escaped (escapedText).
std::string escapedLines(const std::string& text) {
    std::string out;
    for (std::size_t at = 0; at <= text.size();) {
        const std::size_t end = std::min(text.find('\n', at), text.size());
        out += escapedText(text.substr(at, end - at));
        if (end < text.size()) out += '\n';
        at = end + 1;
    }
    return out;
}

// Status 2: a usage error or a file that cannot be read or written. The
// message goes to standard error, with CR LF like all console output.
int refuse(const std::string& what) {
    const std::string text = "mcsinfo: " + escapedLines(what) + "\n";
    writeConsole(consoleText(text.data(), text.size()), stderr);
    return 2;
}

// The status once everything is written: a console that could not take it
// all (a full disk, a closed pipe) is trouble, said on standard error.
int finish(int status) {
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) return refuse(systemError("cannot write", "standard output"));
    return status;
}

// The lines of the verifications and the extraction asked for, and a word on
// defects found on the way: the detail is in the summary.
void checkLines(const mcsinfo::Report& r, const std::vector<std::string>& lines) {
    for (const std::string& line : lines) say("%s\n", escapedText(line).c_str());
    std::uint64_t n = r.defects.size() + r.defectsNotListed;
    if (n)
        say("The image has %llu defect%s: mcsinfo %s lists them\n", static_cast<unsigned long long>(n),
            n == 1 ? "" : "s", escapedText(r.file).c_str());
}

// Every input is read once, as the writers read theirs: a pipe or a FIFO
// through a private copy, which the image's second reading (verification,
// extraction, the search of an image out of address order) reads again; a
// device is refused before anything is written.
int run(mcsinfo::Options o) {
    std::vector<std::string> files;
    for (const std::string& f : {o.image, o.verifyBoot, o.verifyData, o.extractBoot, o.map, o.html})
        if (!f.empty() && f != "-") files.push_back(f);
    refuseDeviceNames(files);
    if (!o.extractBoot.empty() && sameFile(o.extractBoot, o.image))
        fail("--extract-boot " + o.extractBoot + " would replace the image " + o.image + "; name another file");
    // Every output's kind before any is written: a map written and then an
    // extraction refused would be half a run.
    const std::pair<const std::string*, FileKind> kinds[] = {{&o.map, FileKind::Svg},
                                                             {&o.html, FileKind::Html},
                                                             {&o.extractBoot, FileKind::Memory}};
    for (const auto& out : kinds)
        if (!out.first->empty() && *out.first != "-") refuseOtherKind(*out.first, out.second);
    std::vector<std::string> names{o.image};
    if (!o.verifyBoot.empty()) names.push_back(o.verifyBoot);
    if (!o.verifyData.empty()) names.push_back(o.verifyData);
    Inputs in(names);
    std::size_t k = 0;
    o.imageAt = in[k++];
    if (!o.verifyBoot.empty()) o.verifyBootAt = in[k++];
    if (!o.verifyData.empty()) o.verifyDataAt = in[k++];
    mcsinfo::Report r = mcsinfo::readImage(o.imageAt, o);
    r.file = o.image;
    // A map of nothing, or a file read as the image that is none (the
    // image and an output swapped): no output is written over anything.
    const bool outputs = !o.map.empty() || !o.html.empty() || !o.extractBoot.empty();
    if (outputs && r.records == 0) fail("the image " + o.image + " holds no record: nothing written");
    bool good = r.defects.empty();
    std::vector<std::string> lines;
    if (!o.verifyBoot.empty()) {
        mcsinfo::verifyBoot(o, r);
        lines.push_back(r.bootCheck.message);
        // Where it holds, what the loader never reads behind it is news.
        const std::string w = r.bootCheck.holds ? mcsinfo::unreadWarning(r) : std::string();
        if (!w.empty()) lines.push_back(w);
        good = good && r.bootCheck.holds;
    }
    if (!o.verifyData.empty()) {
        mcsinfo::verifyData(o, r);
        lines.push_back(r.dataCheck.message);
        good = good && r.dataCheck.holds;
    }
    mcsinfo::writeMapOutputs(o, r);
    const bool quiet = mcsinfo::mapOnConsole(o);  // standard output holds the map or page alone
    if (!o.extractBoot.empty()) {
        const mcsinfo::Extracted x = mcsinfo::extractBoot(o, r);
        lines.push_back(x.line);
        good = good && x.written;
    }
    if (!quiet) {
        if (o.json) mcsinfo::writeJsonReport(r, [](const std::string& piece) { say("%s", piece.c_str()); });
        else if (!lines.empty())
            checkLines(r, lines);
        else
            mcsinfo::writeTextReport(r, [](const std::string& piece) { say("%s", piece.c_str()); });
    }
    return good ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    consoleStart();
#ifdef _WIN32
    _setmode(_fileno(stderr), _O_BINARY);
#endif
    // Before any file is written: the extracted memory file, the map and the
    // page are written under a temporary name that an interruption removes,
    // and on Windows that bookkeeping exists only once this has run.
    interruptsStart();
    mcsinfo::Options o;
    try {
        o = mcsinfo::parseOptions(commandLine(argc, argv));
        mcsinfo::checkMapOutputs(o);
    } catch (const std::exception& f) {
        return refuse(std::string(f.what()) + " (mcsinfo --help)");
    }
    if (o.help) {
        say("%s", mcsinfo::helpText().c_str());
        return finish(0);
    }
    if (o.version) {
        say("mcsinfo %s\n", MCSINFO_VERSION);
        return finish(0);
    }
    int status = 0;
    try {
        status = run(o);
    } catch (const std::exception& f) {
        return refuse(f.what());
    }
    return finish(status);
}
