#pragma once

// A long text that copies of a project share: a script of a few megabytes is copied with every
// undo step otherwise. Immutable; assigning a new text replaces it. Reads as a std::u16string.

#include <compare>
#include <memory>
#include <string>
#include <string_view>

namespace lumetra {

class SharedText {
public:
    SharedText() = default;
    SharedText(std::u16string text) : text_(text.empty() ? nullptr : std::make_shared<const std::u16string>(std::move(text))) {}
    SharedText(std::u16string_view text) : SharedText(std::u16string(text)) {}
    SharedText(const char16_t* text) : SharedText(std::u16string(text)) {}

    const std::u16string& str() const { return text_ ? *text_ : empty_(); }
    operator const std::u16string&() const { return str(); }
    operator std::u16string_view() const { return str(); }

    bool empty() const { return str().empty(); }
    size_t size() const { return str().size(); }
    size_t length() const { return size(); }
    const char16_t* data() const { return str().data(); }
    char16_t operator[](size_t i) const { return str()[i]; }
    auto begin() const { return str().begin(); }
    auto end() const { return str().end(); }
    std::u16string substr(size_t at, size_t n = std::u16string::npos) const { return str().substr(at, n); }

    // The same text object: no need to compare characters.
    bool sharesWith(const SharedText& other) const { return text_ == other.text_; }

    friend bool operator==(const SharedText& a, const SharedText& b) { return a.text_ == b.text_ || a.str() == b.str(); }
    friend bool operator==(const SharedText& a, std::u16string_view b) { return std::u16string_view(a.str()) == b; }
    friend bool operator==(const SharedText& a, const std::u16string& b) { return a.str() == b; }
    friend bool operator==(const SharedText& a, const char16_t* b) { return std::u16string_view(a.str()) == b; }
    friend auto operator<=>(const SharedText& a, const SharedText& b) { return a.str() <=> b.str(); }

private:
    static const std::u16string& empty_()
    {
        static const std::u16string none;
        return none;
    }

    std::shared_ptr<const std::u16string> text_; // null when empty
};

} // namespace lumetra
