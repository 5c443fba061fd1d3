#include "mcsinfo/read/range_list.h"

#include <algorithm>

namespace mcsinfo {

namespace {

// Seven bits a byte, the lowest first; a set top bit: more follow. Writes
// at p, returns the end.
char* putNumber(char* p, std::uint64_t v) {
    while (v >= 0x80) {
        *p++ = static_cast<char>((v & 0x7F) | 0x80);
        v >>= 7;
    }
    *p++ = static_cast<char>(v);
    return p;
}

// A range as the gap from prevEnd and its length.
void putRange(std::string& code, std::uint64_t prevEnd, const Range& r) {
    char buf[20];
    char* p = putNumber(putNumber(buf, r.start - prevEnd), r.end - r.start);
    code.append(buf, static_cast<std::size_t>(p - buf));
}

std::size_t numberSize(std::uint64_t v) {
    std::size_t n = 1;
    for (; v >= 0x80; v >>= 7) ++n;
    return n;
}

std::uint64_t getNumber(const std::string& code, std::size_t& pos) {
    std::uint64_t v = 0;
    for (unsigned shift = 0;; shift += 7) {
        const auto b = static_cast<unsigned char>(code[pos++]);
        v |= std::uint64_t{b & 0x7Fu} << shift;
        if (b < 0x80) return v;
    }
}

// The index of the last of ends (ascending, not empty, ends[0] <= a) that
// is at or before a. Without branches on the data: a search of random
// addresses is as fast as one in order.
std::size_t lastAtOrBefore(const std::vector<std::uint64_t>& ends, std::uint64_t a) {
    const std::uint64_t* base = ends.data();
    for (std::size_t n = ends.size(); n > 1;) {
        const std::size_t half = n / 2;
        base = base[half] <= a ? base + half : base;
        n -= half;
    }
    return static_cast<std::size_t>(base - ends.data());
}

}  // namespace

RangeList::RangeList(const std::vector<Range>& ranges) {
    for (const Range& r : ranges) push_back(r);
}

RangeList::RangeList(std::initializer_list<Range> ranges) {
    for (const Range& r : ranges) push_back(r);
}

void RangeList::push_back(const Range& r) {
    const std::uint64_t prevEnd = n_ ? last_.end : 0;
    if (n_ % kIndexStep == 0) {
        marks_.push_back(Mark{prevEnd, bytes_, code_.size()});
        markEnds_.push_back(prevEnd);
    }
    putRange(code_, prevEnd, r);
    if (n_ == 0) first_ = r;
    last_ = r;
    bytes_ += r.end - r.start;
    ++n_;
}

void RangeList::decode(const_iterator& it) const {
    const std::uint64_t prevEnd = it.r_.end;
    it.r_.start = prevEnd + getNumber(code_, it.pos_);
    it.r_.end = it.r_.start + getNumber(code_, it.pos_);
}

RangeList::const_iterator& RangeList::const_iterator::operator++() {
    before_ += r_.end - r_.start;
    prevEnd_ = r_.end;
    if (++i_ < list_->n_) list_->decode(*this);
    return *this;
}

RangeList::const_iterator RangeList::end() const {
    const_iterator it;
    it.list_ = this;
    it.i_ = n_;
    it.pos_ = code_.size();
    it.before_ = bytes_;
    it.prevEnd_ = last_.end;
    return it;
}

RangeList::const_iterator RangeList::at(std::size_t i) const {
    if (i >= n_) return end();
    const Mark& m = marks_[i / kIndexStep];
    const_iterator it;
    it.list_ = this;
    it.i_ = i - i % kIndexStep;
    it.pos_ = m.pos;
    it.r_ = Range{m.prevEnd, m.prevEnd};
    it.before_ = m.before;
    it.prevEnd_ = m.prevEnd;
    decode(it);
    while (it.i_ < i) ++it;
    return it;
}

std::size_t RangeList::codeSize(std::uint64_t prevEnd, const Range& r) {
    return numberSize(r.start - prevEnd) + numberSize(r.end - r.start);
}

Range RangeList::operator[](std::size_t i) const { return *at(i); }

void RangeList::reserve(std::size_t n, std::size_t codeBytes) {
    code_.reserve(codeBytes);
    marks_.reserve((n + kIndexStep - 1) / kIndexStep);
    markEnds_.reserve((n + kIndexStep - 1) / kIndexStep);
}

RangeList::const_iterator RangeList::endingAfter(std::uint64_t a) const {
    if (n_ == 0 || last_.end <= a) return end();
    // The last mark whose range ends at or before a, if any: the range
    // sought lies in its step or the next.
    std::size_t step = lastAtOrBefore(markEnds_, a);
    const_iterator it = at(step * kIndexStep);
    while (it.r_.end <= a) ++it;
    return it;
}

}  // namespace mcsinfo
