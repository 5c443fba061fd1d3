// mcsinfo: shows what a PROM image (MCS file) holds, checks it, and
// verifies the boot image or user data appended to it.
#include <cstdio>
#include <exception>
#include <string>

#include "failure.h"
#include "image_reader.h"
#include "options.h"
#include "run_guard.h"
#include "text_report.h"
#include "textfile.h"

#ifndef MCSINFO_VERSION
#define MCSINFO_VERSION "unknown"
#endif

namespace {

// Status 2: a usage error or a file that cannot be read or written.
int refuse(const std::string& what) {
    std::fprintf(stderr, "mcsinfo: %s\n", what.c_str());
    return 2;
}

int run(const mcsinfo::Options& o) {
    mcsinfo::Report r = mcsinfo::readImage(o.image, o);
    say("%s", mcsinfo::textReport(r).c_str());
    return r.defects.empty() ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    consoleStart();
    mcsinfo::Options o;
    try {
        o = mcsinfo::parseOptions(argc, argv);
    } catch (const std::exception& f) {
        return refuse(std::string(f.what()) + "\n" + "Try mcsinfo --help");
    }
    if (o.help) {
        say("%s", mcsinfo::helpText().c_str());
        return consoleDone(0);
    }
    if (o.version) {
        say("mcsinfo %s\n", MCSINFO_VERSION);
        return consoleDone(0);
    }
    int status = 0;
    try {
        status = run(o);
    } catch (const std::exception& f) {
        return refuse(f.what());
    }
    return consoleDone(status);
}
