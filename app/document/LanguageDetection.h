#pragma once

// The dominant language of a text, as the window names the language of a script: the recogniser
// reads the first 20,000 user-perceived characters only, so a long play costs no more than a short
// one. Qt-free and thread-safe: imports run it off the main thread.

#include <optional>
#include <string>
#include <string_view>

namespace lumetra {

// How many user-perceived characters of a text the recogniser is given.
inline constexpr size_t languageSampleCharacters = 20000;

// The language code of the text's dominant language; nothing when none is recognised.
std::optional<std::u16string> dominantLanguage(std::u16string_view text);

// A code of the recogniser in the form projects keep: "iw" -> "he", "no" -> "nb", Chinese as
// "zh-Hans" or "zh-Hant"; the recogniser's "unknown" codes give nothing.
std::optional<std::u16string> recogniserLanguageCode(std::string_view code);

} // namespace lumetra
