// The sync word that opens a boot image stream: hex digits, an even number
// of them (8 as a rule; other even lengths and lower case are taken as they
// are). An odd number would shift every later byte of the stream by half a
// byte. mcsboot's SYNCWORD and mcsinfo's --sync follow this one rule.
#pragma once
#include <string>

namespace appended {

// "" for a sync word that can open a stream; else why not, to follow the
// word and its name in a message ("the SYNCWORD 9F8FAFB has an odd ...").
std::string syncWordFault(const std::string& sync);

}  // namespace appended
