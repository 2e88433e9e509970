#include "app/document/PackedLines.h"

#include <cstring>
#include <limits>
#include <new>
#include <stdexcept>

namespace lumetra {

template <class Range>
void PackedLines::pack(const Range& lines)
{
    const size_t count = std::size(lines);
    if (count == 0) return;
    size_t units = 0;
    for (const auto& line : lines) units += std::u16string_view(line).size();
    if (count >= std::numeric_limits<uint32_t>::max() / 2 || units >= std::numeric_limits<uint32_t>::max())
        throw std::length_error("title lines too long");
    const size_t bytes = sizeof(uint32_t) * (1 + count) + sizeof(char16_t) * units;
    block_ = static_cast<uint32_t*>(::operator new(bytes));
    block_[0] = uint32_t(count);
    char16_t* out = reinterpret_cast<char16_t*>(block_ + 1 + count);
    uint32_t end = 0;
    size_t i = 1;
    for (const auto& line : lines) {
        const std::u16string_view view(line);
        if (!view.empty()) std::memcpy(out + end, view.data(), view.size() * sizeof(char16_t));
        end += uint32_t(view.size());
        block_[i++] = end;
    }
}

PackedLines::PackedLines(const std::vector<std::u16string>& lines) { pack(lines); }
PackedLines::PackedLines(const std::vector<std::u16string_view>& lines) { pack(lines); }
PackedLines::PackedLines(std::initializer_list<std::u16string_view> lines) { pack(lines); }

size_t PackedLines::blockBytes() const
{
    return block_ ? sizeof(uint32_t) * (1 + block_[0]) + sizeof(char16_t) * textSize() : 0;
}

PackedLines::PackedLines(const PackedLines& other)
{
    if (!other.block_) return;
    const size_t bytes = other.blockBytes();
    block_ = static_cast<uint32_t*>(::operator new(bytes));
    std::memcpy(block_, other.block_, bytes);
}

PackedLines& PackedLines::operator=(const PackedLines& other)
{
    if (this != &other) {
        PackedLines copy(other);
        std::swap(block_, copy.block_);
    }
    return *this;
}

PackedLines::~PackedLines() { ::operator delete(block_); }

std::u16string_view PackedLines::at(size_t i) const
{
    if (i >= size()) throw std::out_of_range("line index out of range");
    return (*this)[i];
}

std::u16string PackedLines::joined(std::u16string_view separator) const
{
    std::u16string result;
    if (empty()) return result;
    result.reserve(textSize() + separator.size() * (size() - 1));
    for (size_t i = 0; i < size(); ++i) {
        if (i > 0) result += separator;
        result += (*this)[i];
    }
    return result;
}

std::vector<std::u16string> PackedLines::toVector() const
{
    std::vector<std::u16string> lines;
    lines.reserve(size());
    for (const std::u16string_view line : *this) lines.emplace_back(line);
    return lines;
}

bool operator==(const PackedLines& a, const PackedLines& b)
{
    // The block is canonical: the same lines make the same bytes.
    const size_t bytes = a.blockBytes();
    return bytes == b.blockBytes() && (bytes == 0 || std::memcmp(a.block_, b.block_, bytes) == 0);
}

bool operator==(const PackedLines& a, const std::vector<std::u16string>& b)
{
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < b.size(); ++i)
        if (a[i] != b[i]) return false;
    return true;
}

} // namespace lumetra
