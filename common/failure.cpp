/*
 * Builds the text of a system error, saving errno before string work can change it.
 */
#include "failure.h"

#include <cerrno>
#include <cstring>

std::string systemError(const std::string& action, const std::string& name) {
    int err = errno;
    std::string text = action + " " + name;
    if (err != 0) text += std::string(": ") + std::strerror(err);
    return text;
}
