/*
 * Pins down the language list, the display names and the short form of language codes. Where names
 * matter, the calls pass the interface language themselves, so the expected names and their order
 * do not hang on the system's setting.
 */
#include "app/document/Languages.h"

#include "engine/Text.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace lumetra {
namespace {

TEST(Languages, ListHoldsNamedTwoLetterCodesOnly)
{
    const auto list = allLanguages("en");
    ASSERT_GT(list.size(), 100u);
    for (const auto& entry : list) {
        EXPECT_EQ(entry.code.size(), 2u) << utf8(entry.code);
        EXPECT_FALSE(entry.name.empty());
        // An entry named by its own code would be a language without a real name.
        EXPECT_NE(entry.name, entry.code);
    }
    auto french = std::find_if(list.begin(), list.end(), [](const LanguageEntry& e) { return e.code == u"fr"; });
    ASSERT_NE(french, list.end());
    EXPECT_EQ(french->name, u"French");
}

TEST(Languages, ListIsSortedByNamesOfTheInterfaceLanguage)
{
    // Gives the index of a code in the list; a code that is absent gets the list's size, past
    // every entry.
    auto position = [](const std::vector<LanguageEntry>& list, std::u16string_view code) {
        return std::find_if(list.begin(), list.end(), [&](const LanguageEntry& e) { return e.code == code; })
               - list.begin();
    };
    const auto english = allLanguages("en");
    const auto german = allLanguages("de");
    EXPECT_LT(position(english, u"de"), position(english, u"el"));
    // Sorting by code would put "de" first, so this order can only come from the names. The German
    // list below turns the same pair round.
    EXPECT_LT(position(english, u"en"), position(english, u"de")); // English < German
    EXPECT_LT(position(german, u"de"), position(german, u"en"));   // Deutsch < Englisch
    // Accented names sort with their base letters, not after "Z".
    const auto french = allLanguages("fr");
    EXPECT_LT(position(french, u"es"), position(french, u"fr")); // Espagnol < Français
    EXPECT_LT(position(french, u"eo"), position(french, u"ee")); // Espéranto < Éwé
    EXPECT_LT(position(french, u"ee"), position(french, u"fo")); // Éwé < Féroïen
}

TEST(Languages, NamesAreCapitalisedInTheInterfaceLanguage)
{
    EXPECT_EQ(languageName(u"fr", "en"), u"French");
    EXPECT_EQ(languageName(u"en", "fr"), u"Anglais"); // French writes "anglais"
    EXPECT_EQ(languageName(u"pt-BR", "en"), u"Portuguese (Brazil)");
    EXPECT_EQ(languageName(u"zh-Hant-TW", "en"), u"Chinese (Traditional, Taiwan)");
    // With "_" the text is a language code: no region in the name.
    EXPECT_EQ(languageName(u"pt_BR", "en"), u"Portuguese");
}

TEST(Languages, CodesWithoutANameGiveNone)
{
    EXPECT_EQ(languageName(std::nullopt, "en"), std::nullopt);
    // A known region does not help an unknown language: "qq-BR" has no name either. Empty text,
    // digits and a lone hyphen give none instead of an error.
    for (const char16_t* code : {u"xx", u"qq-BR", u"", u"123", u"-"})
        EXPECT_EQ(languageName(std::u16string(code), "en"), std::nullopt) << utf8(code);
}

TEST(Languages, NormalisesToTheShortCode)
{
    // The region is dropped, and the script stays only where it is not the usual one: "zh-Hant-TW"
    // becomes "zh-Hant" and "sr-Latn" stays, but "zh-Hans", "sr-Cyrl" and "en-Latn-US" lose
    // theirs. Case and "_" are evened out, old codes replaced, and text that does not start with a
    // language comes back unchanged.
    const std::pair<const char16_t*, const char16_t*> cases[] = {
        {u"en-US", u"en"},        {u"en_GB", u"en"},       {u"EN", u"en"},
        {u"zh-Hans-CN", u"zh"},   {u"zh-Hans", u"zh"},     {u"zh-Hant", u"zh-Hant"},
        {u"zh-Hant-TW", u"zh-Hant"}, {u"zh_hant", u"zh-Hant"}, {u"sr-Cyrl", u"sr"},
        {u"sr-Latn", u"sr-Latn"}, {u"en-Latn-US", u"en"},  {u"iw", u"he"},
        {u"", u""},               {u"123", u"123"},        {u"-Latn", u"-Latn"},
        {u"x-private", u"x-private"},
    };
    for (const auto& [identifier, expected] : cases) {
        const auto once = normalizedLanguageCode(identifier);
        EXPECT_EQ(once, expected) << utf8(identifier);
        // Normalising a second time must change nothing, so a code that is already short can be
        // passed in again.
        EXPECT_EQ(normalizedLanguageCode(once), once) << utf8(identifier);
    }
}

} // namespace
} // namespace lumetra
