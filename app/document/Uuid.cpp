/*
 * Makes, parses, prints and hashes 16-byte identities. Both parse overloads share one template
 * that checks the text while filling the bytes from left to right. Printing walks the bytes in
 * that same order, so its output parses back to an equal value.
 */
#include "app/document/Uuid.h"

#include <random>

namespace lumetra {
namespace {

// Gives -1 for a non-digit; a negative char widens to a huge value and matches no range.
int hexValue(char32_t c)
{
    if (c >= '0' && c <= '9') return int(c - '0');
    if (c >= 'a' && c <= 'f') return int(c - 'a' + 10);
    if (c >= 'A' && c <= 'F') return int(c - 'A' + 10);
    return -1;
}

template <class Text>
std::optional<Uuid> parseText(const Text& text)
{
    // The exact length keeps text[i + 1] in range: the last pair starts at 34.
    if (text.size() != 36) return std::nullopt;
    std::array<uint8_t, 16> bytes{};
    size_t byte = 0;
    for (size_t i = 0; i < 36;) {
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (text[i] != '-') return std::nullopt;
            ++i;
            continue;
        }
        const int high = hexValue(char32_t(text[i]));
        const int low = hexValue(char32_t(text[i + 1]));
        if (high < 0 || low < 0) return std::nullopt;
        bytes[byte++] = uint8_t(high * 16 + low);
        i += 2;
    }
    return Uuid(bytes);
}

} // namespace

Uuid Uuid::generate()
{
    // Each thread seeds its own engine on its first call, so generating needs no lock.
    thread_local std::mt19937_64 engine = [] {
        std::random_device device;
        std::seed_seq seed{device(), device(), device(), device(), device(), device(), device(), device()};
        return std::mt19937_64(seed);
    }();
    std::array<uint8_t, 16> bytes{};
    for (size_t i = 0; i < 16; i += 8) {
        const uint64_t word = engine();
        for (size_t k = 0; k < 8; ++k) bytes[i + k] = uint8_t(word >> (8 * k));
    }
    // Only the high four bits are replaced: 0xAB becomes 0x4B.
    bytes[6] = uint8_t((bytes[6] & 0x0F) | 0x40); // version 4
    bytes[8] = uint8_t((bytes[8] & 0x3F) | 0x80); // RFC 4122 variant
    return Uuid(bytes);
}

std::optional<Uuid> Uuid::parse(std::u16string_view text) { return parseText(text); }
std::optional<Uuid> Uuid::parse(std::string_view text) { return parseText(text); }

std::u16string Uuid::string() const
{
    static constexpr char16_t digits[] = u"0123456789ABCDEF";
    std::u16string result;
    result.reserve(36);
    for (size_t i = 0; i < 16; ++i) {
        // Bytes 4, 6, 8 and 10 start at text positions 9, 14, 19 and 24, just after the hyphens
        // parseText expects.
        if (i == 4 || i == 6 || i == 8 || i == 10) result += u'-';
        result += digits[bytes_[i] >> 4];
        result += digits[bytes_[i] & 0x0F];
    }
    return result;
}

} // namespace lumetra

size_t std::hash<lumetra::Uuid>::operator()(const lumetra::Uuid& id) const noexcept
{
    // The bits are random already; fold them.
    uint64_t a = 0, b = 0;
    for (size_t k = 0; k < 8; ++k) {
        a |= uint64_t(id.bytes()[k]) << (8 * k);
        b |= uint64_t(id.bytes()[8 + k]) << (8 * k);
    }
    // Without the multiplication, identities with equal halves would all hash to zero.
    return size_t(a ^ (b * 0x9E3779B97F4A7C15ULL));
}
