#pragma once

// A script's text as a project holds it. Copies share it: a script of a few megabytes would be
// copied with every undo step otherwise. Most scripts are written in characters of Latin-1, so a
// text whose every code unit fits in a byte is held as bytes, half the room of UTF-16; any other
// text is held as UTF-16. The rule is fixed, so equal texts are held alike. Immutable; assigning
// a new text replaces it. It reads as UTF-16 code units but does not convert to a view by
// itself: a reader that needs the whole text as UTF-16 takes a PackedText::Utf16.

#include "app/document/Counted.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace lumetra {

class PackedText {
public:
    PackedText() = default;
    PackedText(std::u16string_view text);
    PackedText(const std::u16string& text) : PackedText(std::u16string_view(text)) {}
    // A text that must stay UTF-16 is taken over, not copied.
    PackedText(std::u16string&& text);
    PackedText(const char16_t* text) : PackedText(std::u16string_view(text)) {}

    size_t size() const { return held_ ? (held_->wide ? held_->utf16.size() : held_->latin1.size()) : 0; }
    bool empty() const { return size() == 0; }
    // Held as bytes: latin1() reads it; otherwise utf16() does.
    bool isLatin1() const { return !held_ || !held_->wide; }
    std::string_view latin1() const { return held_ ? std::string_view(held_->latin1) : std::string_view(); }
    std::u16string_view utf16() const { return held_ ? std::u16string_view(held_->utf16) : std::u16string_view(); }
    char16_t operator[](size_t i) const
    {
        return held_->wide ? held_->utf16[i] : char16_t(static_cast<unsigned char>(held_->latin1[i]));
    }
    // A copy as UTF-16.
    std::u16string str() const;

    // The same text object: no need to compare characters.
    bool sharesWith(const PackedText& other) const { return held_ == other.held_; }

    friend bool operator==(const PackedText& a, const PackedText& b);
    friend bool operator==(const PackedText& a, std::u16string_view b);
    friend bool operator==(const PackedText& a, const std::u16string& b) { return a == std::u16string_view(b); }
    friend bool operator==(const PackedText& a, const char16_t* b) { return a == std::u16string_view(b); }

    class Utf16;

private:
    struct Held {
        bool wide = false;
        std::string latin1;   // when !wide
        std::u16string utf16; // when wide
    };
    Counted<const Held> held_; // none when empty
};

// The whole text as UTF-16, for as long as a reader needs it so: the text itself when it is held
// so, otherwise a copy made for the reader. A long copy takes pages of its own that go back to the
// system when the reader is done; from the heap they would stay with the process, a script's worth.
class PackedText::Utf16 {
public:
    explicit Utf16(const PackedText& text);
    ~Utf16();
    Utf16(const Utf16&) = delete;
    Utf16& operator=(const Utf16&) = delete;

    std::u16string_view view() const { return view_; }
    operator std::u16string_view() const { return view_; }

private:
    PackedText text_; // what the view reads, when it reads the text itself
    std::u16string copy_;
    void* mapped_ = nullptr;
    size_t mappedBytes_ = 0;
    std::u16string_view view_;
};

} // namespace lumetra
