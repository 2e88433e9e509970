/*
 * Checks how recogniser codes map to the project's codes and which language is found for whole
 * texts, including texts that have none.
 */
#include "app/document/LanguageDetection.h"

#include "engine/Text.h"

#include <gtest/gtest.h>

namespace lumetra {
namespace {

TEST(LanguageDetection, NamesTheDominantLanguageInTheProjectsCodes)
{
    // Old codes get their current form and plain "zh" becomes Simplified Chinese, while "un" and
    // an empty code mean no language.
    const std::vector<std::pair<std::string, std::optional<std::u16string>>> codes = {
        {"iw", u"he"}, {"no", u"nb"}, {"zh", u"zh-Hans"}, {"zh-Hant", u"zh-Hant"}, {"fr", u"fr"},
        {"un", std::nullopt}, {"", std::nullopt},
    };
    for (const auto& [code, expected] : codes) EXPECT_EQ(recogniserLanguageCode(code), expected) << code;

    EXPECT_EQ(dominantLanguage(u"Le matin, nous sommes allés au marché pour acheter du pain et des fromages. "
                               u"Ensuite nous avons pris le café sur la terrasse avec nos amis."),
              u"fr");
    EXPECT_EQ(dominantLanguage(u""), std::nullopt);
    EXPECT_EQ(dominantLanguage(u"1234 5678 !!!"), std::nullopt);
    // Only the first 20,000 characters count: a long English opening outweighs what follows.
    std::u16string text;
    // Stops at the first sentence that reaches the limit, so the German starts beyond the sample.
    while (text::graphemeCount(text) < languageSampleCharacters)
        text += u"The morning was cold and the children walked slowly to the old school by the river. ";
    // 400 sentences of 77 characters make 30,800, more than the English part, so judging the whole
    // text would favour German.
    for (int i = 0; i < 400; ++i) text += u"Der Morgen war kalt und die Kinder gingen langsam zur alten Schule am Fluss. ";
    EXPECT_EQ(dominantLanguage(text), u"en");
}

} // namespace
} // namespace lumetra
