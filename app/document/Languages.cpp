/*
 * Turns language codes into display names, sorted lists and one short stored form, with ICU
 * supplying the names, the collation and the likely scripts. Each public pair of functions shares
 * a helper that takes a locale: one version passes ICU's default, the other builds a locale from
 * the given id. The list, a single lookup and the sort all draw their names through the same
 * capitalising step, so they agree on spelling. A missing name is an empty optional, which the
 * sort replaces with the code itself. The short form works apart from the names and depends on no
 * interface language.
 */
#include "app/document/Languages.h"

#include "engine/Text.h"

#include <unicode/coll.h>
#include <unicode/locdspnm.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace lumetra {
namespace {

// The length is passed along because getBuffer() promises no terminating zero.
std::u16string toU16(const icu::UnicodeString& s) { return std::u16string(s.getBuffer(), size_t(s.length())); }

icu::UnicodeString fromU16(std::u16string_view s) { return icu::UnicodeString(s.data(), int32_t(s.size())); }

// Names as the locale's display-name tables have them; no stand-in (such as the code itself)
// when a table has no entry.
std::unique_ptr<icu::LocaleDisplayNames> displayNames(const icu::Locale& locale)
{
    UDisplayContext contexts[] = {UDISPCTX_STANDARD_NAMES, UDISPCTX_NO_SUBSTITUTE};
    return std::unique_ptr<icu::LocaleDisplayNames>(icu::LocaleDisplayNames::createInstance(locale, contexts, 2));
}

// The name comes by value because toTitle edits it in place. Given no break iterator, ICU opens a
// word iterator for the locale, so each word gets its capital by that locale's casing rules.
std::u16string capitalised(icu::UnicodeString name, const icu::Locale& locale)
{
    name.toTitle(nullptr, locale);
    return toU16(name);
}

// Compares by range, so the C locale plays no part. The empty string ICU gives as the language of
// an identifier without one fails on its length.
bool isLanguageSubtag(std::string_view s)
{
    return s.size() >= 2 && s.size() <= 8
           && std::all_of(s.begin(), s.end(), [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); });
}

std::optional<std::u16string> nameOfLanguage(const icu::LocaleDisplayNames& names, const char* language,
                                             const icu::Locale& locale)
{
    if (!isLanguageSubtag(language)) return std::nullopt;
    icu::UnicodeString name;
    names.languageDisplayName(language, name);
    // Without a table entry the name is bogus, or for some inputs the code echoed back.
    if (name.isBogus() || name.isEmpty() || name == icu::UnicodeString(language, -1, US_INV)) return std::nullopt;
    return capitalised(name, locale);
}

// A file browser's order: case-insensitive, accents count, digits by value.
std::unique_ptr<icu::Collator> fileOrderCollator(const icu::Locale& locale)
{
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Collator> collator(icu::Collator::createInstance(locale, status));
    // Callers must expect null and have their own fallback order.
    if (U_FAILURE(status) || !collator) return nullptr;
    collator->setStrength(icu::Collator::SECONDARY);
    collator->setAttribute(UCOL_NUMERIC_COLLATION, UCOL_ON, status);
    return collator;
}

std::vector<LanguageEntry> buildList(const icu::Locale& locale)
{
    auto names = displayNames(locale);
    std::vector<LanguageEntry> entries;
    if (!names) return entries;
    for (const char* const* code = icu::Locale::getISOLanguages(); *code; ++code) {
        // ICU's list, closed by a null pointer, also holds three-letter codes such as "fil".
        if (std::strlen(*code) != 2) continue;
        if (auto name = nameOfLanguage(*names, *code, locale))
            entries.push_back({text::fromUtf8(*code), std::move(*name)});
    }
    const std::unique_ptr<icu::Collator> collator = fileOrderCollator(locale);
    // Without a collator the entries stay in the order of ICU's list rather than being lost.
    if (!collator) return entries;
    std::stable_sort(entries.begin(), entries.end(), [&](const LanguageEntry& a, const LanguageEntry& b) {
        UErrorCode s = U_ZERO_ERROR;
        return collator->compare(fromU16(a.name), fromU16(b.name), s) == UCOL_LESS;
    });
    return entries;
}

std::optional<std::u16string> nameIn(const std::optional<std::u16string>& code, const icu::Locale& locale)
{
    if (!code) return std::nullopt;
    auto names = displayNames(locale);
    if (!names) return std::nullopt;
    const std::string identifier = text::toUtf8(*code);
    if (code->find(u'-') != std::u16string::npos) {
        icu::UnicodeString name;
        names->localeDisplayName(identifier.c_str(), name);
        if (name.isBogus() || name.isEmpty()) return std::nullopt;
        return capitalised(name, locale);
    }
    // "pt_BR" is a language code here: its language is named, the rest is not.
    const icu::Locale parsed(identifier.c_str());
    if (parsed.isBogus()) return std::nullopt;
    return nameOfLanguage(*names, parsed.getLanguage(), locale);
}

} // namespace

const std::vector<LanguageEntry>& allLanguages()
{
    // A later change of ICU's default locale leaves this list as it is, while the names and sorts
    // below read the default at each call.
    static const std::vector<LanguageEntry> list = buildList(icu::Locale::getDefault());
    return list;
}

std::vector<LanguageEntry> allLanguages(std::string_view locale)
{
    return buildList(icu::Locale(std::string(locale).c_str()));
}

namespace {

void sortByName(std::vector<std::u16string>& codes, const icu::Locale& locale)
{
    const std::unique_ptr<icu::Collator> collator = fileOrderCollator(locale);
    // Named afresh for every comparison, in the locale of the moment: nothing is cached.
    auto shown = [&](const std::u16string& code) { return nameIn(code, locale).value_or(code); };
    std::stable_sort(codes.begin(), codes.end(), [&](const std::u16string& a, const std::u16string& b) {
        const std::u16string left = shown(a);
        const std::u16string right = shown(b);
        // The fallback compares UTF-16 code units: still a strict order, as the sort requires, but
        // capitals come before small letters.
        if (!collator) return left < right;
        UErrorCode status = U_ZERO_ERROR;
        return collator->compare(fromU16(left), fromU16(right), status) == UCOL_LESS;
    });
}

} // namespace

void sortLanguagesByName(std::vector<std::u16string>& codes) { sortByName(codes, icu::Locale::getDefault()); }

void sortLanguagesByName(std::vector<std::u16string>& codes, std::string_view locale)
{
    sortByName(codes, icu::Locale(std::string(locale).c_str()));
}

std::optional<std::u16string> languageName(const std::optional<std::u16string>& code)
{
    return nameIn(code, icu::Locale::getDefault());
}

std::optional<std::u16string> languageName(const std::optional<std::u16string>& code, std::string_view locale)
{
    return nameIn(code, icu::Locale(std::string(locale).c_str()));
}

std::u16string normalizedLanguageCode(std::u16string_view identifier)
{
    const std::string id = text::toUtf8(identifier);
    const icu::Locale parsed(id.c_str());
    if (parsed.isBogus() || !isLanguageSubtag(parsed.getLanguage())) return std::u16string(identifier);

    // ICU lower-cases the language; deprecated codes that have a plain replacement (iw, in, ji)
    // take it, so that a language keeps one code.
    std::string code = parsed.getLanguage();
    const icu::Locale canonical = icu::Locale::createCanonical(code.c_str());
    // A replacement is taken only when it is a bare language. One that also brings a script,
    // region or variant would not fit in the language part, so the code stands as parsed.
    if (!canonical.isBogus() && isLanguageSubtag(canonical.getLanguage()) && !*canonical.getScript()
        && !*canonical.getCountry() && !*canonical.getVariant())
        code = canonical.getLanguage();

    const std::string script = parsed.getScript();
    // With no script a region is simply dropped: "pt-BR" becomes "pt".
    if (script.empty()) return text::fromUtf8(code);

    // The script is kept only when it says more than the language does. For "zh-Hant-TW" the
    // likely script of "zh" is Hans, not Hant, so "zh-Hant" stays; "zh-Hans-CN" matches and
    // shrinks to "zh". If ICU cannot add the likely subtags, the script stays too.
    icu::Locale likely(code.c_str());
    UErrorCode status = U_ZERO_ERROR;
    likely.addLikelySubtags(status);
    if (U_SUCCESS(status) && script == likely.getScript()) return text::fromUtf8(code);
    return text::fromUtf8(code + "-" + script);
}

} // namespace lumetra
