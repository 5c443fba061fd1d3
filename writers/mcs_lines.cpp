/*
 * Walks the input MCS file by two routes that share one line count: next() takes a single line,
 * which the caller then passes to require(), and takeDataRun() takes a block of records straight
 * from the read buffer. Both require() and takeDataRun() note that records were met. That note
 * decides how refuse() words a line without a colon.
 */
#include "writers/mcs_lines.h"

#include "failure.h"

static_assert(hexrec::kReadBehind <= kPieceReadBehind, "a piece is taken apart where it stands");

McsLines::McsLines(const std::string& path, const ArgumentOrder& order) : in_(path), order_(order) {}

bool McsLines::next() {
    bool lineEnd = false;
    text_ = in_.pieceInPlace(kPieceMax, size_, lineEnd);
    // An empty line has size 0 too, but with a line end; only both missing mean the end of the
    // file.
    if (size_ == 0 && !lineEnd) return false;
    hexrec::parseRecordInPlace(text_, size_, r_, bytes_);
    r_.lineEnd = lineEnd ? hexrec::LineEnd::CrLf : hexrec::LineEnd::None;
    ++r_.line;
    return true;
}

McsLines::DataRun McsLines::takeDataRun(TextOut* out) {
    DataRun run;
    const std::size_t n = in_.unread(run.text);
    run.lines = hexrec::dataLines(run.text, n, run.top);
    if (run.lines == 0) return run;
    in_.takeLines(run.lines * hexrec::kDataLine, out);
    r_.line += run.lines;
    // Stands in for require(), so a later line without a colon is reported as a bad line, not as
    // swapped arguments.
    records_ = true;
    return run;
}

std::string McsLines::where() const { return name() + " line " + std::to_string(number()) + ": "; }

void McsLines::refuse() {
    using hexrec::Form;
    if (r_.form == Form::Empty) return;
    if (r_.form == Form::NoColon && !records_)
        fail(argumentOrder(name(), number(), false, order_.otherInput, order_.usage));
    // The refusal names the length of the whole line, not of its first piece.
    if (r_.form == Form::TooLong && r_.lineEnd == hexrec::LineEnd::None)
        in_.restOfLine([this](const char* p, std::size_t k) { r_.length += k > 0 && p[k - 1] == '\n' ? k - 1 : k; });
    fail(where() + hexrec::fault(r_) +
         "; readers refuse such a line: write the input MCS file again with the tool "
         "that made it");
}

void checkFirstLine(const std::string& path, const ArgumentOrder& order) {
    McsLines in(path, order);
    while (in.next()) {
        if (in.record().form == hexrec::Form::Empty) continue;
        // No record was met yet, so this ends in the message on argument order; other faults wait
        // for the full reading.
        if (in.record().form == hexrec::Form::NoColon) in.require();
        return;
    }
}
