#include "failure.h"

#include <cerrno>
#include <cstring>

std::string systemError(const std::string& action, const std::string& name) {
    int err = errno;
    std::string text = action + " " + name;
    if (err != 0) text += std::string(": ") + std::strerror(err);
    return text;
}

std::string argumentOrder(const std::string& name, std::uint64_t line, bool record, const std::string& meant,
                          const std::string& usage) {
    return name + " line " + std::to_string(line) + (record ? " is an" : " is no") + " Intel HEX record: is this " +
           meant + "? " + usage;
}
