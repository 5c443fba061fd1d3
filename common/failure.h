// A failure that ends the run: the message names the file, line or address
// concerned; main reports it once and sets the exit status.
#pragma once
#include <cstdint>
#include <stdexcept>
#include <string>

struct Failure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

[[noreturn]] inline void fail(const std::string& what) { throw Failure(what); }

// "ACTION NAME", followed by ": " and the text of the latest system error
// (errno) when there is one.
std::string systemError(const std::string& action, const std::string& name);

// The message for an input that stands in another input's place on the
// command line, judged by its line line: "boot.mem line 1 is no Intel HEX
// record: is this the memory file? mcsboot <input.mem> ...", or with record
// "prom.mcs line 1 is an Intel HEX record: is this the input MCS file? ...".
std::string argumentOrder(const std::string& name, std::uint64_t line, bool record, const std::string& meant,
                          const std::string& usage);
