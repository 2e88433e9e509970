#pragma once

// Language codes as projects keep them: the list offered wherever a language is picked, the
// name of a code in the interface language and the short form every stored code takes.
// "The interface language" is ICU's default locale unless a locale id is passed.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumetra {

struct LanguageEntry {
    std::u16string code; // two-letter ISO 639-1
    std::u16string name; // in the interface language, every word capitalised

    bool operator==(const LanguageEntry&) const = default;
};

// Built once, on first use, for the interface language of that moment.
const std::vector<LanguageEntry>& allLanguages();
// The same list for a given locale id ("fr", "de_CH"), built afresh.
std::vector<LanguageEntry> allLanguages(std::string_view locale);

// A code with "-" is named with its script or region ("Portuguese (Brazil)"); anything else is
// read as a plain language code. No name when the locale has none.
std::optional<std::u16string> languageName(const std::optional<std::u16string>& code);
std::optional<std::u16string> languageName(const std::optional<std::u16string>& code, std::string_view locale);

// Sorts codes by their names (a code without one by itself), in place and stably, the way a file
// browser orders names: case ignored, runs of digits by value.
void sortLanguagesByName(std::vector<std::u16string>& codes);
void sortLanguagesByName(std::vector<std::u16string>& codes, std::string_view locale);

// en-US -> en, zh-Hans-CN -> zh, zh-Hant-TW -> zh-Hant, sr-Latn -> sr-Latn; an identifier
// without a language code comes back unchanged.
std::u16string normalizedLanguageCode(std::u16string_view identifier);

} // namespace lumetra
