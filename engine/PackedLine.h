#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace lumetra {

// A line of UTF-16 code units held as bytes (each the code unit of the same value) or as UTF-16:
// a line of a title's block (PackedLines) or of a script held as bytes, valid while what holds its
// units lives. It converts to a string, not to a view: a view of a byte line would have to point
// at a copy.
class PackedLine {
public:
    PackedLine() = default;
    explicit PackedLine(std::string_view latin1) : data_(latin1.data()), size_(uint32_t(latin1.size())), wide_(false) {}
    explicit PackedLine(std::u16string_view utf16) : data_(utf16.data()), size_(uint32_t(utf16.size())), wide_(true) {}

    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    char16_t operator[](size_t i) const
    {
        return wide_ ? static_cast<const char16_t*>(data_)[i] : char16_t(static_cast<const unsigned char*>(data_)[i]);
    }
    // Held as bytes: latin1() reads it; otherwise utf16() does.
    bool isLatin1() const { return !wide_; }
    std::string_view latin1() const { return {static_cast<const char*>(data_), size_}; }
    std::u16string_view utf16() const { return {static_cast<const char16_t*>(data_), size_}; }
    // The line as UTF-16: itself when held so, otherwise written into `scratch`, which the view
    // then reads.
    std::u16string_view view(std::u16string& scratch) const;
    std::u16string str() const;
    operator std::u16string() const { return str(); }
    void appendTo(std::u16string& out) const;

    friend bool operator==(const PackedLine& a, std::u16string_view b);
    friend bool operator==(const PackedLine& a, const PackedLine& b);
    friend bool operator==(const PackedLine& a, const std::u16string& b) { return a == std::u16string_view(b); }
    friend bool operator==(const PackedLine& a, const char16_t* b) { return a == std::u16string_view(b); }

private:
    const void* data_ = nullptr;
    uint32_t size_ = 0;
    bool wide_ = true;
};

} // namespace lumetra
