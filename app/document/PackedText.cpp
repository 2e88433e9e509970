/*
 * Builds and compares texts held in the narrowest form that fits, and lends them out as UTF-16.
 * The constructors test every code unit once and fix the form, which the comparisons then rely on.
 * Utf16 picks one of three sources for its view: the shared text itself, a string for a short
 * copy, or mapped pages for a long one.
 */
#include "app/document/PackedText.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstring>
#include <new>

namespace lumetra {

namespace {

bool fitsInBytes(std::u16string_view text)
{
    return std::all_of(text.begin(), text.end(), [](char16_t unit) { return unit <= 0xFF; });
}

// Goes through unsigned char because char may be signed: the byte 0xE9 would otherwise widen to
// 0xFFE9. The caller provides room for bytes.size() units.
void widen(std::string_view bytes, char16_t* out)
{
    for (const char byte : bytes) *out++ = char16_t(static_cast<unsigned char>(byte));
}

// Copies this long get pages of their own.
constexpr size_t mappedFrom = size_t(1) << 18;

} // namespace

PackedText::PackedText(std::u16string_view text)
{
    if (text.empty()) return;
    if (!fitsInBytes(text)) {
        held_ = Counted<const Held>::make(Held{true, {}, std::u16string(text)});
        return;
    }
    std::string bytes(text.size(), '\0');
    std::transform(text.begin(), text.end(), bytes.begin(), [](char16_t unit) { return char(unit); });
    held_ = Counted<const Held>::make(Held{false, std::move(bytes), {}});
}

PackedText::PackedText(std::u16string&& text)
{
    if (text.empty()) return;
    if (fitsInBytes(text)) {
        *this = PackedText(std::u16string_view(text));
        std::u16string().swap(text); // let go of the UTF-16 at once: it is twice the bytes' size
        return;
    }
    held_ = Counted<const Held>::make(Held{true, {}, std::move(text)});
}

std::u16string PackedText::str() const
{
    if (!isLatin1()) return held_->utf16;
    std::u16string text(size(), u'\0');
    widen(latin1(), text.data());
    return text;
}

bool operator==(const PackedText& a, const PackedText& b)
{
    // A text is held as bytes exactly when it fits in them: texts held otherwise differ.
    if (a.held_ == b.held_) return true;
    // Comparing the form before the units is enough to tell a narrow text from a wide one of the
    // same length.
    if (a.size() != b.size() || a.isLatin1() != b.isLatin1()) return false;
    return a.isLatin1() ? a.latin1() == b.latin1() : a.utf16() == b.utf16();
}

bool operator==(const PackedText& a, std::u16string_view b)
{
    if (a.size() != b.size()) return false;
    if (!a.isLatin1()) return a.utf16() == b;
    const std::string_view bytes = a.latin1();
    return std::equal(bytes.begin(), bytes.end(), b.begin(),
                      [](char byte, char16_t unit) { return char16_t(static_cast<unsigned char>(byte)) == unit; });
}

PackedText::Utf16::Utf16(const PackedText& text)
{
    if (!text.isLatin1()) {
        // Holding a share keeps the characters alive even if the caller's text is replaced while
        // the view is in use.
        text_ = text;
        view_ = text_.utf16();
        return;
    }
    const std::string_view bytes = text.latin1();
    // The limit is in bytes of the UTF-16 copy, so 131072 characters are the first length to be
    // mapped.
    if (bytes.size() * sizeof(char16_t) < mappedFrom) {
        copy_.resize(bytes.size());
        widen(bytes, copy_.data());
        view_ = copy_;
        return;
    }
    mappedBytes_ = bytes.size() * sizeof(char16_t);
    mapped_ = mmap(nullptr, mappedBytes_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    // mmap reports failure with MAP_FAILED, not null, while the destructor takes any non-null
    // mapped_ as pages to unmap.
    if (mapped_ == MAP_FAILED) {
        mapped_ = nullptr;
        throw std::bad_alloc();
    }
    auto* units = static_cast<char16_t*>(mapped_);
    widen(bytes, units);
    view_ = std::u16string_view(units, bytes.size());
}

PackedText::Utf16::~Utf16()
{
    if (mapped_) munmap(mapped_, mappedBytes_);
}

} // namespace lumetra
