// --verify-boot and --verify-data: whether the image holds exactly what
// mcsboot or mcsdata appends from a given file. Fill r.bootCheck and r.dataCheck.
#pragma once
#include <string>

#include "mcsinfo/options.h"
#include "mcsinfo/read/report.h"

namespace mcsinfo {

void verifyBoot(const Options& o, Report& r);
void verifyData(const Options& o, Report& r);

}  // namespace mcsinfo
