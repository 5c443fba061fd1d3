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

std::uint64_t getNumber(const std::string& code, std::size_t& pos) {
    std::uint64_t v = 0;
    for (unsigned shift = 0;; shift += 7) {
        const auto b = static_cast<unsigned char>(code[pos++]);
        v |= std::uint64_t{b & 0x7Fu} << shift;
        if (b < 0x80) return v;
    }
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
    if (n_ % kIndexStep == 0) marks_.push_back(Mark{prevEnd, bytes_, code_.size()});
    lastPos_ = code_.size();
    lastPrevEnd_ = prevEnd;
    putRange(code_, prevEnd, r);
    if (n_ == 0) first_ = r;
    last_ = r;
    bytes_ += r.end - r.start;
    ++n_;
}

void RangeList::truncate(std::size_t k) {
    if (k >= n_) return;
    if (k == 0) {
        code_.clear();
        marks_.clear();
        n_ = 0;
        bytes_ = 0;
        first_ = last_ = Range{};
        return;
    }
    const const_iterator it = at(k - 1);
    char buf[20];
    const auto size = static_cast<std::size_t>(
        putNumber(putNumber(buf, it->start - it.prevEnd()), it->end - it->start) - buf);
    code_.resize(it.pos_);
    marks_.resize((k + kIndexStep - 1) / kIndexStep);
    n_ = k;
    last_ = *it;
    lastPos_ = it.pos_ - size;
    lastPrevEnd_ = it.prevEnd();
    bytes_ = it.bytesBefore() + (it->end - it->start);
}

void RangeList::extendBack(std::uint64_t end) {
    code_.resize(lastPos_);
    putRange(code_, lastPrevEnd_, Range{last_.start, end});
    bytes_ += end - last_.end;
    last_.end = end;
    if (n_ == 1) first_ = last_;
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

Range RangeList::operator[](std::size_t i) const { return *at(i); }

void RangeList::shrink() {
    code_.shrink_to_fit();
    marks_.shrink_to_fit();
}

void RangeList::reserve(std::size_t n, std::size_t codeBytes) {
    code_.reserve(codeBytes);
    marks_.reserve((n + kIndexStep - 1) / kIndexStep);
}

RangeList::const_iterator RangeList::endingAfter(std::uint64_t a) const {
    if (n_ == 0 || last_.end <= a) return end();
    // The last mark whose range ends at or before a, if any: the range
    // sought lies in its step or the next.
    auto m = std::upper_bound(marks_.begin(), marks_.end(), a,
                              [](std::uint64_t v, const Mark& k) { return v < k.prevEnd; });
    std::size_t step = m == marks_.begin() ? 0 : static_cast<std::size_t>(m - marks_.begin()) - 1;
    const_iterator it = at(step * kIndexStep);
    while (it.r_.end <= a) ++it;
    return it;
}

}  // namespace mcsinfo
