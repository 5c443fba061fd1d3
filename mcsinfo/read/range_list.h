// Ascending, disjoint ranges held compactly: each range as the gap from the
// end of the one before and its length, in a variable-length code (a record
// every other 16 bytes takes 2 bytes a range), with an index every
// kIndexStep ranges for finding a range by number or by address. Built by
// appending in address order; read front to back by iterator, or at a
// number (operator[] decodes from the index entry in front of it, up to
// kIndexStep ranges: a loop over all ranges takes the iterator).
#pragma once
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <string>
#include <vector>

namespace mcsinfo {

struct Range {
    std::uint64_t start = 0;
    std::uint64_t end = 0;  // exclusive
};

class RangeList {
public:
    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = Range;
        using difference_type = std::ptrdiff_t;
        using pointer = const Range*;
        using reference = const Range&;

        const_iterator() = default;
        const Range& operator*() const { return r_; }
        const Range* operator->() const { return &r_; }
        const_iterator& operator++();
        const_iterator operator++(int) {
            const_iterator old = *this;
            ++*this;
            return old;
        }
        bool operator==(const const_iterator& o) const { return i_ == o.i_; }
        bool operator!=(const const_iterator& o) const { return i_ != o.i_; }
        std::size_t index() const { return i_; }
        // The bytes of all ranges in front of this one.
        std::uint64_t bytesBefore() const { return before_; }
        // The end of the range in front of this one (0 for the first).
        std::uint64_t prevEnd() const { return prevEnd_; }

    private:
        friend class RangeList;
        const RangeList* list_ = nullptr;
        std::size_t i_ = 0;    // number of the range at hand (size(): the end)
        std::size_t pos_ = 0;  // code offset behind the range at hand
        Range r_;
        std::uint64_t before_ = 0;
        std::uint64_t prevEnd_ = 0;
    };
    using value_type = Range;

    RangeList() = default;
    RangeList(const std::vector<Range>& ranges);  // NOLINT: ascending, disjoint ranges convert
    RangeList(std::initializer_list<Range> ranges);

    // Appends r, which lies at or behind the end of the last range, r.end > r.start.
    void push_back(const Range& r);

    std::size_t size() const { return n_; }
    bool empty() const { return n_ == 0; }
    Range front() const { return first_; }
    Range back() const { return last_; }
    Range operator[](std::size_t i) const;
    // Room for n ranges in about codeBytes bytes of code, so that a list
    // built at once does not grow by copying.
    void reserve(std::size_t n, std::size_t codeBytes);
    // The bytes of code that r takes behind a range ending at prevEnd.
    static std::size_t codeSize(std::uint64_t prevEnd, const Range& r);
    std::uint64_t bytes() const { return bytes_; }

    const_iterator begin() const { return at(0); }
    const_iterator end() const;
    // The first range that ends after a, or end().
    const_iterator endingAfter(std::uint64_t a) const;

private:
    static constexpr std::size_t kIndexStep = 32;
    struct Mark {               // where range k * kIndexStep begins
        std::uint64_t prevEnd;  // end of the range before it (0 for the first)
        std::uint64_t before;   // bytes of the ranges before it
        std::size_t pos;        // its code offset
    };
    const_iterator at(std::size_t i) const;
    void decode(const_iterator& it) const;  // reads the range at it.pos_ into it, moves on

    std::string code_;
    std::vector<Mark> marks_;
    // The marks' prevEnd once more, side by side: what a search by address
    // reads, in as few cache lines as it can be.
    std::vector<std::uint64_t> markEnds_;
    std::size_t n_ = 0;
    Range first_, last_;
    std::uint64_t bytes_ = 0;
};

}  // namespace mcsinfo
