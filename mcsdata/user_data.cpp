// The user data file, by the one reader of appended/: erase_comments checks
// it (every refusal comes here, before kProgram2) and writes its data lines,
// clean writes its data digits.
#include <cstdint>
#include <string>

#include "appended/user_data_file.h"
#include "mcsdata/stages.h"
#include "mcsdata/working_files.h"
#include "text_out.h"
#include "writers/mcs_merge.h"
#include "writers/swap_stream.h"

namespace mcsdata {

int erase_comments(const std::string& userData) {
    TextOut out(kProgram);
    appended::readUserData(
        userData, "", [&](const char* p, std::size_t n) { out.write(p, n); }, appended::TextSink());
    out.close();
    return 1;
}

void clean(const std::string& userData) {
    TextOut out(kProgram2);
    appended::readUserData(kProgram, userData, appended::TextSink(),
                           [&](const char* p, std::size_t n) { out.writePlain(p, n); });
    out.put('\n');
    out.close();
}
void swapprog() { swapPairs(kProgram2, kProgram3); }

void populateMCS(const std::string& inputMcs, const std::string& stream, const std::string& newMcs, const AppendAt& at,
                 std::uint64_t bytes) {
    ::populateMCS(inputMcs, stream, newMcs, kMcsdataMerge, at, bytes);
}

}  // namespace mcsdata
