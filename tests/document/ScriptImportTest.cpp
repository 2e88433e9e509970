#include "app/document/ScriptImport.h"

#include "app/document/DocumentError.h"
#include "app/document/TitleMaking.h"
#include "engine/fonts/Fonts.h"
#include "tests/document/DocumentFixtures.h"
#include "tests/support/PeakMemory.h"

#include <gtest/gtest.h>

namespace lumetra {
namespace {

using testing::TempFolder;

// What the import said when it failed, or "" when it read the file.
std::string errorOf(const std::filesystem::path& path, std::u16string_view name)
{
    try {
        const ProjectSettings& settings = ProjectSettings::defaultSettings();
        readImportedScript(path, name, deviceMeasureContext(settings.device, settings.style, 6.0));
    } catch (const DocumentError& error) {
        return error.what();
    }
    return {};
}

TEST(ScriptImport, AnErrorNamesTheFileTheOperatorChoseNotItsPrivateCopy)
{
    TempFolder folder;
    const std::string copy = "B517E9E2-5D0B-4C1E-9A8E-0F3B7C2D1A44";
    const std::string wrongFormat = " couldn\u2019t be opened because it isn\u2019t in the correct format.";
    const struct {
        std::filesystem::path path;
        std::u16string name;
        std::string message;
    } cases[] = {
        {folder.file(copy + ".docx", "not a zip"), u"Hamlet.docx", "The file \u201CHamlet.docx\u201D" + wrongFormat},
        {folder.file(copy + ".pdf", "Just text"), u"Lear.pdf", "The file \u201CLear.pdf\u201D" + wrongFormat},
        {folder.path() / (copy + ".txt"), u"Gone.txt",
         "The file \u201CGone.txt\u201D couldn\u2019t be opened: No such file or directory."},
        // Read where it was chosen, the file keeps its own name.
        {folder.file("Macbeth.docx", "not a zip"), u"Macbeth.docx", "The file \u201CMacbeth.docx\u201D" + wrongFormat},
    };
    for (const auto& c : cases) EXPECT_EQ(errorOf(c.path, c.name), c.message) << c.path.filename();
}

TEST(ScriptImport, AScriptOfMoreTitlesThanAnImportMayMakeIsRefusedWhole)
{
    TempFolder folder;
    const auto path = folder.file("visit.txt", "ANNA\nGood morning.\n\nBEN\nNo.\n\nANNA\nCoffee?\n");
    const ProjectSettings& settings = ProjectSettings::defaultSettings();
    const MeasureContext measure = deviceMeasureContext(settings.device, settings.style, 6.0);
    EXPECT_EQ(readImportedScript(path, u"Visit.txt", measure, 3).titles.size(), 3u);
    try {
        readImportedScript(path, u"Visit.txt", measure, 2);
        ADD_FAILURE() << "refused";
    } catch (const DocumentError& error) {
        EXPECT_STREQ(error.what(), "The file \u201CVisit.txt\u201D couldn\u2019t be imported because it makes more than 2 "
                                   "titles, far more than any play.");
    }
}

// A refusal costs no more than the titles up to the limit: the cutting stops at the speech that
// passes it, and the message names the limit rather than a count the cutting never finished.
TEST(ScriptImport, CuttingStopsAtTheSpeechThatPassesTheLimit)
{
    TempFolder folder;
    std::string play;
    for (int i = 0; i < 40; ++i) play += "ANNA\nGood morning.\n\nBEN\nNo.\n\n";
    const auto path = folder.file("visit.txt", play);
    EXPECT_EQ(errorOf(path, u"Visit.txt"), "");
    const ProjectSettings& settings = ProjectSettings::defaultSettings();
    const MeasureContext measure = deviceMeasureContext(settings.device, settings.style, 6.0);
    try {
        readImportedScript(path, u"Visit.txt", measure, 5);
        ADD_FAILURE() << "refused";
    } catch (const DocumentError& error) {
        EXPECT_STREQ(error.what(), "The file \u201CVisit.txt\u201D couldn\u2019t be imported because it makes more than 5 "
                                   "titles, far more than any play.");
    }
    const std::u16string text = readScriptText(path, u"Visit.txt");
    const auto all = makeTitles(text, measure);
    const auto first = makeTitles(text, measure, 5);
    ASSERT_EQ(all.size(), 80u);
    ASSERT_EQ(first.size(), 6u);
    for (size_t i = 0; i < first.size(); ++i) EXPECT_EQ(first[i].lines, all[i].lines) << i;
}

// The import runs once on a pool thread that lives on: what its cutting kept for the next speech
// (shaping buffers, working arrays as long as its window) goes back when it ends. It once stayed,
// some 1.4 MB after a long speech, behind everything the window built of the titles.
TEST(ScriptImport, WhatTheCuttingKeptGoesBackWhenTheImportEnds)
{
    TempFolder folder;
    const std::string line = "The king will ride at dawn, and we shall follow him to the sea. Say nothing of this.\n";
    std::string speech = "ANNA\n";
    for (int i = 0; i < 4000; ++i) speech += line;
    const auto small = folder.file("small.txt", "ANNA\n" + line);
    const auto path = folder.file("speech.txt", speech);
    const ProjectSettings& settings = ProjectSettings::defaultSettings();
    const MeasureContext measure = deviceMeasureContext(settings.device, settings.style, 6.0);
    // What this thread keeps for good (the word table, the text breaker) is made by a first import.
    ASSERT_FALSE(readImportedScript(small, u"small.txt", measure).titles.empty());
    const auto held = lumetra::testing::heldAllocatedGrowth(
        [&] { return readImportedScript(path, u"speech.txt", measure).titles.size() > 1000; });
    ASSERT_TRUE(held.has_value()) << "the speech is cut into its titles";
    EXPECT_LT(*held, 64L << 10);
}

} // namespace
} // namespace lumetra
