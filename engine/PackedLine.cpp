/*
 * Reads, copies and compares lines whose units are held as bytes or as UTF-16: wide_ decides how
 * data_ is read, and a byte is widened to the code unit of the same value.
 */
#include "engine/PackedLine.h"

#include <cstring>

namespace lumetra {

std::u16string_view PackedLine::view(std::u16string& scratch) const
{
    if (wide_) return utf16();
    scratch.resize(size_);
    // Read as unsigned, since a plain char may be signed: byte 0xE9 must become U+00E9, not
    // U+FFE9.
    const auto* bytes = static_cast<const unsigned char*>(data_);
    for (size_t i = 0; i < size_; ++i) scratch[i] = char16_t(bytes[i]);
    return scratch;
}

std::u16string PackedLine::str() const
{
    std::u16string text;
    appendTo(text);
    return text;
}

void PackedLine::appendTo(std::u16string& out) const
{
    if (wide_) {
        out.append(utf16());
        return;
    }
    const size_t at = out.size();
    out.resize(at + size_);
    const auto* bytes = static_cast<const unsigned char*>(data_);
    for (size_t i = 0; i < size_; ++i) out[at + i] = char16_t(bytes[i]);
}

bool operator==(const PackedLine& a, std::u16string_view b)
{
    if (a.size() != b.size()) return false;
    if (a.wide_) return a.utf16() == b;
    const auto* bytes = static_cast<const unsigned char*>(a.data_);
    for (size_t i = 0; i < b.size(); ++i)
        if (char16_t(bytes[i]) != b[i]) return false;
    return true;
}

bool operator==(const PackedLine& a, const PackedLine& b)
{
    if (a.size() != b.size()) return false;
    // Lines held alike compare as raw memory, two bytes a unit when wide; mixed ones go unit by
    // unit through the view overload.
    if (a.wide_ == b.wide_)
        return a.size() == 0 || std::memcmp(a.data_, b.data_, a.size() * (a.wide_ ? sizeof(char16_t) : 1)) == 0;
    return a.wide_ ? b == a.utf16() : a == b.utf16();
}

} // namespace lumetra
