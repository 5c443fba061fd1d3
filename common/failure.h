// A failure that ends the run: the message names the file, line or address
// concerned; main reports it once and sets the exit status.
#pragma once
#include <stdexcept>
#include <string>

struct Failure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

[[noreturn]] inline void fail(const std::string& what) { throw Failure(what); }

// "ACTION NAME", followed by ": " and the text of the latest system error
// (errno) when there is one.
std::string systemError(const std::string& action, const std::string& name);
