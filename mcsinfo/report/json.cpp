/*
 * Writes the report as one JSON object through a small streaming writer. The writer appends to a
 * text buffer and keeps a stack with one flag per open object or array, from which each key or
 * value learns whether a comma goes in front of it. Calls must therefore nest properly, and a key
 * must be followed by its value. The buffer is handed on in pieces while the ranges are written,
 * and once more at the end.
 */
#include "mcsinfo/report/json.h"

#include <cstdio>

#include "mcsinfo/report/report_values.h"
#include "mcsinfo/report/text_report.h"
#include "paths.h"

namespace mcsinfo {

namespace {

const char* roleName(BootRole role) {
    switch (role) {
    case BootRole::Boots:
        return "boots";
    case BootRole::Inside:
        return "inside";
    case BootRole::Later:
        return "later";
    case BootRole::Stray:
        return "stray";
    case BootRole::Before:
        return "before_search";
    }
    // Reached only by a value outside the enum. The switch has no default, so a compiler that
    // checks enum switches can point out a role without a name.
    return "";
}

void check(Json& j, const Verification& v) {
    // A check not asked for adds no element, not even a null.
    if (!v.asked) return;
    j.beginObject();
    j.key("what").value(v.what);
    j.key("holds").value(v.holds);
    j.key("message").value(v.message);
    j.endObject();
}

}  // namespace

// Quotes s and escapes it byte by byte. Bytes that belong to no UTF-8 character become visible
// text, so the result stays valid UTF-8 whatever s holds.
std::string jsonString(const std::string& s) {
    std::string out = "\"";
    for (std::size_t i = 0; i < s.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        char esc[8];
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
            break;
        default:
            if (c < 0x20 || c == 0x7F) {
                std::snprintf(esc, sizeof esc, "\\u%04X", c);
                out += esc;
            } else if (c < 0x80) {
                out += static_cast<char>(c);
            } else if (std::size_t n = utf8Length(s, i)) {
                // A name is UTF-8 text on every system: its characters stay as they are.
                out.append(s, i, n);
                // The loop's own ++i takes the last step: a character of 3 bytes at 5 moves i to 7
                // here, then to 8.
                i += n - 1;
            } else {
                // A byte of no character: its value, as the text \xNN.
                std::snprintf(esc, sizeof esc, "\\\\x%02X", c);
                out += esc;
            }
        }
    }
    return out + "\"";
}

// Puts the comma in front of a key or value where one is due. A value right behind its key needs
// none, as the key has already dealt with it. Otherwise the innermost flag decides: in [1, 2] the
// 1 finds it true and clears it, so the 2 gets ", ". At the top level the stack is empty and
// nothing is written.
void Json::separate() {
    if (afterKey_) {
        afterKey_ = false;
        return;
    }
    if (!first_.empty()) {
        if (!first_.back()) out_ += ", ";
        first_.back() = false;
    }
}

Json& Json::beginObject() {
    separate();
    out_ += "{";
    // Pushed after separate(), which has to see and clear the flag of the enclosing container, not
    // the new one.
    first_.push_back(true);
    return *this;
}

Json& Json::endObject() {
    out_ += "}";
    first_.pop_back();
    return *this;
}

Json& Json::beginArray() {
    separate();
    out_ += "[";
    first_.push_back(true);
    return *this;
}

Json& Json::endArray() {
    out_ += "]";
    first_.pop_back();
    return *this;
}

Json& Json::key(const std::string& k) {
    separate();
    out_ += jsonString(k) + ": ";
    // Set only now: separate() above would take it for an earlier key's flag, clear it and leave
    // out the comma.
    afterKey_ = true;
    return *this;
}

Json& Json::value(const std::string& s) {
    separate();
    out_ += jsonString(s);
    return *this;
}

Json& Json::value(std::uint64_t n) {
    separate();
    out_ += std::to_string(n);
    return *this;
}

Json& Json::value(bool b) {
    separate();
    out_ += b ? "true" : "false";
    return *this;
}

Json& Json::null() {
    separate();
    out_ += "null";
    return *this;
}

// Hands over the text so far and leaves the buffer empty. The stack and the key flag stay, so the
// next piece goes on with the right commas; the pieces are valid JSON only when joined in order.
std::string Json::drain() {
    std::string piece;
    piece.swap(out_);
    return piece;
}

std::string jsonReport(const Report& r) {
    std::string all;
    writeJsonReport(r, [&](const std::string& piece) { all += piece; });
    return all;
}

void writeJsonReport(const Report& r, const std::function<void(const std::string&)>& put) {
    constexpr std::size_t kPiece = 1 << 16;  // text handed on at once, about
    Json j;
    j.beginObject();
    j.key("file").value(r.file);
    j.key("records").value(r.records);
    j.key("line_ends").value(lineEndsName(r.lineEnds));
    j.key("data_bytes").value(r.dataBytes);
    j.key("ranges").beginArray();
    for (const Range& g : r.ranges) {
        // Checked between ranges, so a piece passes the limit by no more than the text written
        // since the last check. The other lists are not cut: their text stays in the buffer until
        // the end.
        if (j.text().size() >= kPiece) put(j.drain());
        j.beginObject().key("start").value(g.start).key("end").value(g.end).endObject();
    }
    j.endArray();
    j.key("highest").value(r.highest);
    // Values that are 0 when not given or not needed are left out, here and below; a reader has to
    // allow for the missing key.
    if (r.promSize) j.key("prom_size").value(r.promSize);
    j.key("defects").beginArray();
    for (const Defect& d : r.defects)
        j.beginObject().key("line").value(d.line).key("message").value(d.message).endObject();
    j.endArray();
    if (r.defectsNotListed) j.key("defects_not_listed").value(r.defectsNotListed);
    if (r.blankLines) j.key("blank_lines").value(r.blankLines);
    j.key("sync_word").value(r.syncWord);
    j.key("sync_instances").beginArray();
    for (std::uint64_t a : r.syncInstances) j.value(a);
    j.endArray();
    if (r.syncInstancesNotListed) j.key("sync_instances_not_listed").value(r.syncInstancesNotListed);
    j.key("boot_images").beginArray();
    for (const BootImage& b : r.bootImages) {
        j.beginObject();
        j.key("sync_address").value(b.syncAddress);
        j.key("complete").value(b.complete);
        j.key("blocks").beginArray();
        for (const Block& k : b.blocks)
            j.beginObject()
                .key("address")
                .value(k.address)
                .key("length")
                .value(k.length)
                .key("start")
                .value(k.start)
                .endObject();
        j.endArray();
        // This key is present for every image, null when decoding stopped before a terminator,
        // while padding_end is left out then.
        j.key("terminator");
        if (b.complete) j.value(b.terminator);
        else
            j.null();
        j.key("end").value(b.end);
        if (b.complete) j.key("padding_end").value(b.paddingEnd);
        if (b.emptyLast) j.key("empty_last").value(true);
        // The std::string is needed: a plain const char* would convert to bool before it converts
        // to std::string, and the role would come out as true.
        j.key("role").value(std::string(roleName(b.role)));
        if (b.role == BootRole::Inside) j.key("inside").value(b.container).key("part").value(b.where);
        if (!b.note.empty()) j.key("note").value(b.note);
        j.endObject();
    }
    j.endArray();
    j.key("search_from").value(r.searchFrom);
    const ReportValues v = reportValues(r);
    j.key("boots");
    if (v.booted) j.value(v.booted->syncAddress);
    else
        j.null();
    j.key("warnings").value(v.warnings);
    // The array is opened only if it will get at least one element.
    if (r.bootCheck.asked || r.dataCheck.asked) {
        j.key("verifications").beginArray();
        check(j, r.bootCheck);
        check(j, r.dataCheck);
        j.endArray();
    }
    j.endObject();
    put(j.drain() + "\n");
}

}  // namespace mcsinfo
