// A small JSON writer: objects, arrays, strings (escaped), unsigned integers
// and booleans, written compactly into a string.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "mcsinfo/read/report.h"

namespace mcsinfo {

class Json {
public:
    Json& beginObject();
    Json& endObject();
    Json& beginArray();
    Json& endArray();
    Json& key(const std::string& k);
    Json& value(const std::string& s);
    Json& value(const char* s) { return value(std::string(s)); }
    Json& value(std::uint64_t n);
    Json& value(bool b);
    Json& null();
    const std::string& text() const { return out_; }
    // What is written so far, handed over: the writer goes on behind it.
    std::string drain();

private:
    void separate();
    std::string out_;
    std::vector<bool> first_;  // per open container: nothing written in it yet
    bool afterKey_ = false;
};

// A string as a JSON string literal, quotes included. Valid UTF-8 stays as
// it is; a byte that is no part of valid UTF-8 becomes the text \xNN (its
// value in upper-case hex), the same on every system.
std::string jsonString(const std::string& s);

// The summary as one JSON object (keys as documented in mcsinfo(1)).
std::string jsonReport(const Report& r);
// The same, handed to put a piece at a time (the ranges of a large image
// run to hundreds of megabytes).
void writeJsonReport(const Report& r, const std::function<void(const std::string&)>& put);

}  // namespace mcsinfo
