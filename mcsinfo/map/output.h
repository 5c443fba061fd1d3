// --map FILE and --html FILE: the map and the page of the report, each
// written under a temporary name and renamed into place, or to standard
// output for "-".
#pragma once
#include "mcsinfo/options.h"
#include "mcsinfo/read/report.h"

namespace mcsinfo {

// Refuses (a Failure) outputs that would overwrite an input or each other,
// and two documents or a document and the JSON on standard output.
void checkMapOutputs(const Options& o);

// True when a document goes to standard output, which it then has alone.
bool mapOnConsole(const Options& o);

// Writes the documents asked for; a file that cannot be written fails.
void writeMapOutputs(const Options& o, const Report& r);

}  // namespace mcsinfo
