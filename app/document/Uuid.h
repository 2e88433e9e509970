#pragma once

// The identity of a title: 128 random bits, written as 8-4-4-4-12 upper-case hexadecimal digits.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace lumetra {

class Uuid {
public:
    Uuid() = default; // all zero
    explicit Uuid(const std::array<uint8_t, 16>& bytes) : bytes_(bytes) {}

    // A new random (version 4) identity.
    static Uuid generate();
    // The 36-character form in either case; anything else gives nothing.
    static std::optional<Uuid> parse(std::u16string_view text);
    static std::optional<Uuid> parse(std::string_view text);

    std::u16string string() const; // upper case
    const std::array<uint8_t, 16>& bytes() const { return bytes_; }

    auto operator<=>(const Uuid&) const = default;
    bool operator==(const Uuid&) const = default;

private:
    std::array<uint8_t, 16> bytes_{};
};

} // namespace lumetra

template <>
struct std::hash<lumetra::Uuid> {
    size_t operator()(const lumetra::Uuid& id) const noexcept;
};
