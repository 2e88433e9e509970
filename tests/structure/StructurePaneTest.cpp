/*
 * Checks the helpers that connect a project with the script being corrected, and the reading and
 * writing of stored colours. A choice id picks one script: the titles', one of a language, or the
 * spoken one. The same id is used to list the choices, to read the script and to store a
 * correction. Further helpers compare title lists and find the title that belongs to a focused
 * paragraph.
 */
#include "app/structure/StructurePane.h"

#include "app/widgets/ColorHex.h"
#include "engine/Text.h"
#include "tests/support/Titles.h"

#include <gtest/gtest.h>

using namespace lumetra;
using lumetra::testing::title;

namespace {

} // namespace

// A language is offered once it has a script, even an empty one, so nl appears and es does not.
// The second half of its label is the file name, else the translator, else "Written by hand".
TEST(StructurePane, OffersTheScriptsUnderTheirLabels)
{
    Project p;
    p.scriptText = u"ANNA\nHello.\n";
    p.titlesLanguage = u"en";
    p.scriptName = u"Hamlet.txt";
    p.languages = std::vector<TitleLanguage>{{u"fr", u"Hamlet-fr.docx", u"ANNA\nBonjour.\n", std::nullopt},
                                             {u"de", std::nullopt, u"ANNA\nHallo.\n", u"DeepL"},
                                             {u"es", std::nullopt, std::nullopt, std::nullopt},
                                             {u"nl", std::nullopt, u"", std::nullopt}};
    p.spokenScriptText = u"ANNA\nCiao.\n";
    p.spokenLanguage = u"it";
    p.spokenScriptName = u"Amleto.txt";
    const auto choices = structureChoices(p);
    ASSERT_EQ(choices.size(), 5u);
    EXPECT_EQ(choices[0], (StructureChoice{u"titles", "English · Hamlet.txt"}));
    EXPECT_EQ(choices[1], (StructureChoice{u"language:fr", "French · Hamlet-fr.docx"}));
    EXPECT_EQ(choices[2], (StructureChoice{u"language:de", "German · Translated by DeepL"}));
    EXPECT_EQ(choices[3], (StructureChoice{u"language:nl", "Dutch · Written by hand"})); // an empty script counts
    EXPECT_EQ(choices[4], (StructureChoice{u"spoken", "Italian · Amleto.txt (spoken)"}));
    EXPECT_EQ(structureChoiceIds(p).back(), u"spoken");

    EXPECT_EQ(structureScript(p, u"language:fr"), u"ANNA\nBonjour.\n");
    EXPECT_EQ(structureScript(p, u"language:es"), p.scriptText); // no script: the titles'
    EXPECT_EQ(structureScript(p, u"language:xx"), p.scriptText);
    EXPECT_EQ(structureScript(p, u"spoken"), u"ANNA\nCiao.\n");
    EXPECT_EQ(structureScript(p, u"titles"), p.scriptText);

    // Without a language code the titles' script falls back to a general label.
    p.titlesLanguage.reset();
    p.scriptName.reset();
    p.spokenScriptText = u"";
    const auto fewer = structureChoices(p);
    EXPECT_EQ(fewer.front().name, "Language of the titles");
    EXPECT_EQ(fewer.back().id, u"language:nl"); // an empty spoken script is not offered
}

// The first correction of a language saves its script as the base, under the plain code fr; later
// ones replace the script but not the base, so it still holds the text from before any correction.
// Only a change to the titles' own script asks for the titles to be made again.
TEST(StructurePane, StoresACorrectionInTheChosenScript)
{
    Project p;
    p.scriptText = u"ANNA\nHello.\n";
    p.languages = std::vector<TitleLanguage>{{u"fr", std::nullopt, u"ANNA\nBonjour.\n", std::nullopt}};
    std::map<std::u16string, std::u16string> bases;

    storeStructure(p, u"language:fr", u"ANNA\nSalut.\n", bases);
    storeStructure(p, u"language:fr", u"ANNA\nCoucou.\n", bases);
    EXPECT_EQ(bases.at(u"fr"), u"ANNA\nBonjour.\n"); // the first base is kept
    EXPECT_EQ((*p.languages)[0].scriptText, u"ANNA\nCoucou.\n");
    EXPECT_FALSE(p.titlesNeedRemake);

    storeStructure(p, u"spoken", u"X\nY\n", bases);
    EXPECT_EQ(p.spokenScriptText, u"X\nY\n");
    EXPECT_FALSE(p.titlesNeedRemake);

    storeStructure(p, u"titles", u"BORIS\nHi.\n", bases);
    EXPECT_EQ(p.scriptText, u"BORIS\nHi.\n");
    EXPECT_EQ(p.titlesNeedRemake, true);
}

// Two lists are the same if they are equally long and agree in speaker and lines at each position.
TEST(StructurePane, ComparesTitlesByWhoAndLines)
{
    const std::vector<TitleItem> a{title({u"Hi."}, u"ANNA", 0), title({u""}, u"", std::nullopt)};
    std::vector<TitleItem> b{title({u"Hi."}, u"ANNA", 3), title({u""}, u"", 1)}; // ids and speech differ
    EXPECT_TRUE(sameTitleTexts(a, b));
    b[1].lines = {u"Edited"};
    EXPECT_FALSE(sameTitleTexts(a, b));
    b.pop_back();
    EXPECT_FALSE(sameTitleTexts(a, b));
}

// Titles refer to speeches by a number that counts speeches only, so paragraph 3 is speech 1. A
// direction looks ahead to the next speech, and after the last one there is nothing to find.
TEST(StructurePane, FindsTheTitleOfTheFocusedParagraph)
{
    Project p;
    // 0 direction, 1 ANNA (speech 0), 2 direction, 3 BORIS (speech 1), 4 direction
    p.scriptText = u"!Dark.\n\nANNA\nHello.\n\n!A pause.\n\nBORIS\nHi.\n\n!End.\n";
    p.titles = {title({u"Hello."}, u"ANNA", 0), title({u"Hi."}, u"BORIS", 1)};
    EXPECT_EQ(titleOfStructureFocus(p, 1), p.titles[0].id);
    EXPECT_EQ(titleOfStructureFocus(p, 2), p.titles[1].id); // a direction: the next speech's first title
    EXPECT_EQ(titleOfStructureFocus(p, 0), p.titles[0].id);
    EXPECT_EQ(titleOfStructureFocus(p, 4), std::nullopt);
    p.titles.pop_back();
    EXPECT_EQ(titleOfStructureFocus(p, 3), std::nullopt); // its speech has no title: nothing further
}

// Outer spaces and leading number signs are dropped, then six characters must form a hexadecimal
// number; anything else gives the same gray as empty text.
TEST(ColorHex, ReadsAndWritesTheStoredForm)
{
    const QColor teal = QColor::fromRgb(0x30, 0xB0, 0xC7);
    for (const char* text : {"#30B0C7", "30B0C7", "#30b0c7", "  #30B0C7  ", "##30B0C7"})
        EXPECT_EQ(colorFromHex(text), teal) << text;
    const QColor gray = colorFromHex("");
    for (const char* text : {"#30B0C", "#30B0C70", "#30 B0C7", "#30B0G7", "+"}) EXPECT_EQ(colorFromHex(text), gray) << text;
    EXPECT_EQ(colorFromHex("+0B0C7"), QColor::fromRgb(0x00, 0xB0, 0xC7)); // a plus sign and five digits

    for (const char* text : {"#30b0c7", " 0a0b0c ", "FFFFFF", "#000000"})
        EXPECT_EQ(hexFromColor(colorFromHex(text)), "#" + QString(text).remove('#').trimmed().toUpper()) << text;
    // Channels are rounded to the nearest step: 0.5 × 255 = 127.5 gives 80, while 0.498 × 255 =
    // 126.99 gives 7F.
    EXPECT_EQ(hexFromColor(QColor::fromRgbF(0.5f, 0.5f, 0.5f)), "#808080");
    EXPECT_EQ(hexFromColor(QColor::fromRgbF(0.498f, 0.498f, 0.498f)), "#7F7F7F");
    // An invalid colour is written as this teal, not as the gray used when reading fails.
    EXPECT_EQ(hexFromColor(QColor()), "#30B0C7");
}
