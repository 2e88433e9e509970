#pragma once

// A title's display lines in one heap block: a play of several hundred thousand titles would
// otherwise hold a vector and a string allocation for every line. The block holds the line
// count, each line's end and then every line's code units back to back; no lines is no block.
// Most plays are written in characters of Latin-1, so a block whose every code unit fits in a
// byte holds them as bytes, half the room of UTF-16; any other block holds UTF-16. Reads hand out
// each line as a PackedLine, which reads as UTF-16 either way. A block is never changed once made
// (writes replace the whole value), so copies share it, counted: the list, the fit cache and
// every version the undo steps keep hold a title's lines once.

#include "engine/PackedLine.h"

#include <compare>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace lumetra {

class PackedLines {
public:
    using value_type = PackedLine;
    using size_type = size_t;
    using difference_type = std::ptrdiff_t;

    class const_iterator {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using iterator_concept = std::random_access_iterator_tag;
        using value_type = PackedLine;
        using difference_type = std::ptrdiff_t;
        using reference = PackedLine;
        using pointer = void;

        const_iterator() = default;
        PackedLine operator*() const { return (*lines_)[size_t(at_)]; }
        PackedLine operator[](difference_type n) const { return (*lines_)[size_t(at_ + n)]; }
        const_iterator& operator++() { ++at_; return *this; }
        const_iterator operator++(int) { auto old = *this; ++at_; return old; }
        const_iterator& operator--() { --at_; return *this; }
        const_iterator operator--(int) { auto old = *this; --at_; return old; }
        const_iterator& operator+=(difference_type n) { at_ += n; return *this; }
        const_iterator& operator-=(difference_type n) { at_ -= n; return *this; }
        friend const_iterator operator+(const_iterator it, difference_type n) { return it += n; }
        friend const_iterator operator+(difference_type n, const_iterator it) { return it += n; }
        friend const_iterator operator-(const_iterator it, difference_type n) { return it -= n; }
        friend difference_type operator-(const const_iterator& a, const const_iterator& b) { return a.at_ - b.at_; }
        friend bool operator==(const const_iterator& a, const const_iterator& b) { return a.at_ == b.at_; }
        friend auto operator<=>(const const_iterator& a, const const_iterator& b) { return a.at_ <=> b.at_; }

    private:
        friend class PackedLines;
        const_iterator(const PackedLines* lines, difference_type at) : lines_(lines), at_(at) {}
        const PackedLines* lines_ = nullptr;
        difference_type at_ = 0;
    };
    using iterator = const_iterator;

    PackedLines() = default;
    PackedLines(const std::vector<std::u16string>& lines);
    PackedLines(const std::vector<std::u16string_view>& lines);
    PackedLines(std::initializer_list<std::u16string_view> lines);
    PackedLines(const PackedLines& other);
    PackedLines(PackedLines&& other) noexcept : block_(std::exchange(other.block_, nullptr)) {}
    PackedLines& operator=(const PackedLines& other);
    PackedLines& operator=(PackedLines&& other) noexcept
    {
        std::swap(block_, other.block_);
        return *this;
    }
    ~PackedLines();

    size_t size() const { return block_ ? block_[0] & countMask : 0; }
    bool empty() const { return block_ == nullptr; }
    // Every code unit of every line fits in a byte, and is held so.
    bool isLatin1() const { return block_ && (block_[0] & wideFlag) == 0; }

    PackedLine operator[](size_t i) const
    {
        const uint32_t begin = i == 0 ? 0 : block_[i];
        const size_t length = block_[i + 1] - begin;
        if (block_[0] & wideFlag) return PackedLine(std::u16string_view(reinterpret_cast<const char16_t*>(text()) + begin, length));
        return PackedLine(std::string_view(reinterpret_cast<const char*>(text()) + begin, length));
    }
    PackedLine at(size_t i) const;
    PackedLine front() const { return (*this)[0]; }
    PackedLine back() const { return (*this)[size() - 1]; }
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, difference_type(size())}; }
    const_iterator cbegin() const { return begin(); }
    const_iterator cend() const { return end(); }

    // Every line's code units in order, without separators.
    size_t textSize() const { return block_ ? block_[size()] : 0; }
    // The lines with `separator` between them.
    std::u16string joined(std::u16string_view separator) const;

    std::vector<std::u16string> toVector() const;
    // For the readers that hand lines on as a vector; it copies them.
    operator std::vector<std::u16string>() const { return toVector(); }

    friend bool operator==(const PackedLines& a, const PackedLines& b);
    friend bool operator==(const PackedLines& a, const std::vector<std::u16string>& b);

private:
    template <class Range>
    void pack(const Range& lines);
    const uint32_t* text() const { return block_ + 1 + size(); }
    size_t blockBytes() const;

    static constexpr uint32_t wideFlag = 0x80000000u;
    static constexpr uint32_t countMask = ~wideFlag;

    // [count, with wideFlag set when the units are UTF-16][end of line 1]...[end of line count]
    // [code units: bytes or UTF-16]; null when there are no lines. The number of holders is kept
    // just before it.
    uint32_t* block_ = nullptr;
};

} // namespace lumetra
