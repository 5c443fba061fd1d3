// For unit tests of code that refuses its input: the message of the
// Failure that a call ends in.
#pragma once
#include <string>

#include "failure.h"

// The message of the Failure that run() ends in, or ifNone when it returns.
template <class Run>
std::string failureOf(Run run, const std::string& ifNone) {
    try {
        run();
    } catch (const Failure& f) {
        return f.what();
    }
    return ifNone;
}
