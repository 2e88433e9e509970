/*
 * Checks the wording and order of what an inspector shows, through three probe commands. The
 * advice command weighs letter sizes against the venue and the smallest allowed letter and returns
 * a list of items, each a remark or a button. The sort-languages command orders language codes by
 * their names in a given locale, and language-source says in a phrase where a language's titles
 * came from. The advice tests start from one complete record and patch it, so each case states
 * just what differs.
 */
#include "tests/support/Probe.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using lumetra::testing::runProbe;

namespace {

// The changes are applied as a JSON merge patch: nested objects are merged key by key, so a
// changed font size keeps the font name. A null in the changes removes the key, which is how a
// case takes away the farthest seat.
nlohmann::json adviceInput(const nlohmann::json& changes)
{
    nlohmann::json input = {
        {"device", {{"name", "Wall"}, {"kind", "led"}, {"pixelWidth", 1920}, {"pixelHeight", 1080},
                    {"physicalWidthM", 4.0}, {"maxLines", 2}}},
        {"style", {{"fontName", "Helvetica-Bold"}, {"fontSizePx", 64}, {"lineSpacing", 1.2},
                   {"sideMarginPercent", 4}}},
        {"venue", {{"name", "Hall"}, {"farthestSeatM", 40}, {"minVisualAngleArcmin", 16}}},
        {"minLetterWidthPx", nullptr},
        {"locale", "en_US"}};
    input.merge_patch(changes);
    return input;
}

TEST(InspectorProbe, AdviceListsTheCapitalsTheButtonAndTheWarningInOrder)
{
    auto result = runProbe({"advice"}, adviceInput(nlohmann::json::object()).dump());
    ASSERT_EQ(result.exitCode, 0) << result.err;
    auto items = nlohmann::json::parse(result.out).at("items");
    ASSERT_EQ(items.size(), 2u) << result.out;
    EXPECT_EQ(items[0]["ok"], false);
    EXPECT_TRUE(items[0]["text"].get<std::string>().starts_with("Capitals "));
    // At 40 m an angle of 16 arcminutes spans 40 * tan(16/60 degrees) = 0.186 m. The 64 px font is
    // 64 * 4 / 1920 = 0.133 m on the wall, so its capitals fall short.
    EXPECT_TRUE(items[0]["text"].get<std::string>().ends_with(" cm high; the farthest seat needs 18.6 cm."));
    const int size = items[1]["size"];
    // The exact size depends on the measured font, so the test asks for a larger one and builds
    // the expected button label from the answer.
    EXPECT_GT(size, 64);
    EXPECT_EQ(items[1]["button"], "Use " + std::to_string(size) + " px for the Farthest Seat");

    // Without a seat nothing about capitals; tiny letters under a large minimum warn, in German.
    result = runProbe({"advice"},
                      adviceInput({{"venue", {{"farthestSeatM", nullptr}}}, {"style", {{"fontSizePx", 8}}},
                                   {"minLetterWidthPx", 12.4}, {"locale", "de_DE"}})
                          .dump());
    ASSERT_EQ(result.exitCode, 0) << result.err;
    items = nlohmann::json::parse(result.out).at("items");
    ASSERT_EQ(items.size(), 1u) << result.out;
    EXPECT_EQ(items[0]["ok"], false);
    EXPECT_TRUE(items[0]["text"].get<std::string>().starts_with("Letters are about ")) << items[0];
    // The comma stands for the decimal sign of the German locale, while the sentence itself stays
    // English.
    EXPECT_NE(items[0]["text"].get<std::string>().find(",") , std::string::npos) << "a German decimal comma";
    // The minimum of 12.4 px is shown as a whole number.
    EXPECT_NE(items[0]["text"].get<std::string>().find("needs 12 px") , std::string::npos) << items[0];

    EXPECT_NE(runProbe({"advice"}, R"({"device": 1})").exitCode, 0);
}

} // namespace

namespace {

TEST(InspectorProbe, LanguagesSortByTheirNamesInTheInterfaceLanguage)
{
    auto sorted = [](const char* locale, const std::string& codes) {
        const auto result = runProbe({"sort-languages", "--locale", locale}, codes);
        EXPECT_EQ(result.exitCode, 0) << result.err;
        return result.exitCode == 0 ? nlohmann::json::parse(result.out) : nlohmann::json();
    };
    // The codes are the same but the names are not: English, French, German here, and Deutsch,
    // Englisch, Französisch below.
    EXPECT_EQ(sorted("en", R"(["fr", "de", "en"])"), nlohmann::json::parse(R"(["en", "fr", "de"])"));
    EXPECT_EQ(sorted("de", R"(["fr", "de", "en"])"), nlohmann::json::parse(R"(["de", "en", "fr"])"));
    // A code without a name goes by its own letters; equal names keep their order.
    EXPECT_EQ(sorted("en", R"(["fr", "qqq", "de", "en"])"), nlohmann::json::parse(R"(["en", "fr", "de", "qqq"])"));
    // The code zz appears twice and has to come back twice; sorting must not drop duplicates.
    EXPECT_EQ(sorted("en", R"(["zz", "fr", "zz"])"), nlohmann::json::parse(R"(["fr", "zz", "zz"])"));
    EXPECT_NE(runProbe({"sort-languages"}, R"({"fr": 1})").exitCode, 0);
}

TEST(InspectorProbe, LanguageSourceNamesWhereTheTitlesCameFrom)
{
    auto source = [](const std::string& language) {
        const auto result = runProbe({"language-source"}, language);
        EXPECT_EQ(result.exitCode, 0) << result.err;
        return result.exitCode == 0 ? nlohmann::json::parse(result.out) : nlohmann::json();
    };
    // A translator takes precedence over the script's file name, and the file name over the
    // fallback for a language with neither.
    EXPECT_EQ(source(R"({"code": "fr", "scriptName": "Hamlet FR.docx", "translatedBy": "DeepL"})"), "Translated by DeepL");
    EXPECT_EQ(source(R"({"code": "fr", "scriptName": "Hamlet FR.docx"})"), "Hamlet FR.docx");
    EXPECT_EQ(source(R"({"code": "fr"})"), "Written by hand");
    // The record has a number for its file name and no code, and is refused.
    EXPECT_NE(runProbe({"language-source"}, R"({"scriptName": 3})").exitCode, 0);
}

} // namespace
