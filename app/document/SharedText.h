#pragma once

// A text that copies of a project share: a script of a few megabytes is copied with every undo
// step otherwise, and a name that thousands of titles carry is held once. Immutable; assigning a
// new text replaces it. Reads as a std::u16string.

#include "app/document/Counted.h"

#include <compare>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

namespace lumetra {

class SharedText {
public:
    SharedText() = default;
    SharedText(std::u16string text) : text_(text.empty() ? Text() : Text::make(std::move(text))) {}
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
    // Nothing else holds this text object.
    bool heldOnlyHere() const { return text_.unique(); }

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

    // One pointer a text, so that a title's three names cost three words: titles are many.
    using Text = Counted<const std::u16string>;
    Text text_; // none when empty
};

// One SharedText for each distinct text handed to it, so that the many titles of an import or a
// file that name the same act, scene or speaker hold one copy between them.
class SharedTextPool {
public:
    SharedText shared(std::u16string_view text)
    {
        if (text.empty()) return {};
        if (const auto found = pool_.find(text); found != pool_.end()) return found->second;
        SharedText made(text);
        pool_.emplace(made.str(), made); // the key views the text the value keeps
        return made;
    }

    // Lets go of the texts that only the pool still holds.
    void dropUnused() { std::erase_if(pool_, [](const auto& entry) { return entry.second.heldOnlyHere(); }); }
    size_t size() const { return pool_.size(); }

private:
    std::unordered_map<std::u16string_view, SharedText> pool_;
};

} // namespace lumetra
