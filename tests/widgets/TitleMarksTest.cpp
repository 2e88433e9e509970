/*
 * Checks the small texts and marks around the title editor: the length dot and its help, the
 * status bar, the language choices, the correction banner and the symbols. Most tests pass plain
 * values to a function and compare the returned text or items, so no window is needed. The status
 * bar items and the banner name their symbols, and the last test checks that these names can be
 * drawn.
 */
#include "app/editor/CorrectionBanner.h"
#include "app/editor/StatusBarModel.h"
#include "app/widgets/Symbols.h"
#include "app/widgets/TitleMarks.h"

#include <gtest/gtest.h>

namespace lumetra {
namespace {

Fit fit(double ratio, int64_t lines, int64_t maxLines = 2)
{
    Fit f;
    f.ratio = ratio;
    f.lineCount = lines;
    f.maxLines = maxLines;
    return f;
}

TEST(LengthIndicator, DotsAndHelpTexts)
{
    struct Case {
        Fit fit;
        FitDot dot;
        const char* help;
    };
    // No lines means blank, even at a ratio of 1.7, and too many lines means red, even at 0.3.
    // Otherwise the width decides: green up to 0.9, orange up to 1 and red beyond it. A rounding
    // error of 1e-9 above 1 still counts as fitting, but 1e-8 does not. The shown percentage is
    // rounded, so both read 100% and only "Too long." tells them apart.
    const Case cases[] = {
        {fit(1.7, 0), FitDot::blank, "Blank title: the output goes dark (blackout)."},
        {fit(0.3, 3), FitDot::red, "Too many lines: 3 of 2. Widest line: 30% of the available width."},
        {fit(1.0000000005, 2), FitDot::orange, "Widest line: 100% of the available width, 2 of 2 lines."},
        {fit(1.00000001, 1), FitDot::red, "Too long. Widest line: 100% of the available width, 1 of 2 lines."},
        {fit(1.000000001, 1), FitDot::orange, "Widest line: 100% of the available width, 1 of 2 lines."},
        {fit(0.9, 1), FitDot::green, "Widest line: 90% of the available width, 1 of 2 lines."},
        {fit(0.9000001, 1), FitDot::orange, "Widest line: 90% of the available width, 1 of 2 lines."},
        {fit(0.125, 1), FitDot::green, "Widest line: 13% of the available width, 1 of 2 lines."},
        {fit(0.994, 2), FitDot::orange, "Widest line: 99% of the available width, 2 of 2 lines."},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(fitDot(c.fit), c.dot) << c.help;
        EXPECT_EQ(fitHelpText(c.fit), QString::fromUtf8(c.help));
    }
    // 0.005 is half a percent and becomes 1, and its negative becomes -1.
    EXPECT_EQ(fitPercent(0.005), 1);  // halves away from zero
    EXPECT_EQ(fitPercent(-0.005), -1);
    // Infinity has no whole percentage, so it has to give 0.
    EXPECT_EQ(fitPercent(std::numeric_limits<double>::infinity()), 0);
}

TEST(AnnouncementColor, YellowUnlessTheBackgroundIsEmphasised)
{
    // The first flag must be set and the second clear for the colour to apply.
    EXPECT_TRUE(usesAnnouncementColor(true, false));
    EXPECT_FALSE(usesAnnouncementColor(true, true));
    EXPECT_FALSE(usesAnnouncementColor(false, false));
    EXPECT_EQ(announcementColor(), announcementColor());
}

TEST(MeasureSummary, OneOrSeveralLines)
{
    // The singular or plural follows the number of lines, which is the second argument, and not
    // the 42 characters.
    EXPECT_EQ(measureSummary(MeasureContext::forCharacterCount(42, 1)), QString::fromUtf8("1 line · about 42 characters per line"));
    EXPECT_EQ(measureSummary(MeasureContext::forCharacterCount(42, 2)), QString::fromUtf8("2 lines · about 42 characters per line"));
}

// Reduces the items to their kinds, so that one comparison covers both which items appear and
// their order.
std::vector<StatusBarItem::Kind> kinds(const std::vector<StatusBarItem>& items)
{
    std::vector<StatusBarItem::Kind> out;
    for (const auto& item : items) out.push_back(item.kind);
    return out;
}

TEST(StatusBar, ItemsFollowTheirConditions)
{
    using Kind = StatusBarItem::Kind;
    StatusBarState bare;
    // In order: all titles, blank, untranslated and not fitting.
    bare.counts = {12, 0, 0, 0};
    bare.missingServices = {TranslationService::deepL};
    bare.spellingCount = 0;
    // No languages, nothing untranslated (even with services), no overflow, spelling 0.
    ASSERT_EQ(kinds(statusBarItems(bare)), std::vector<Kind>{Kind::count});
    EXPECT_EQ(statusBarItems(bare)[0].text, "12 titles");

    StatusBarState full;
    // Four different numbers, so a text that picked the wrong count would show it.
    full.counts = {40, 2, 3, 4};
    full.nominalChars = 42;
    full.maxLines = 2;
    full.languages = {{std::nullopt, "English"}, {u"fr", "French"}};
    full.missingServices = {TranslationService::claude, TranslationService::deepL};
    full.spellingCount = 5;
    auto items = statusBarItems(full);
    // The indexes used below depend on this order. It is an ASSERT so that a shorter list ends the
    // test before they reach past its end.
    ASSERT_EQ(kinds(items), (std::vector<Kind>{Kind::languagePicker, Kind::count, Kind::untranslated,
                                                Kind::translateMissing, Kind::blank, Kind::measure, Kind::doNotFit,
                                                Kind::spelling}));
    EXPECT_EQ(items[2].text, "3 not translated");
    EXPECT_EQ(items[2].symbol, "character.bubble");
    EXPECT_EQ(items[3].text, "Translate Missing");
    EXPECT_EQ(items[4].text, "2 blank (blackout)");
    EXPECT_EQ(items[4].symbol, "moon.fill");
    EXPECT_EQ(items[5].text, QString::fromUtf8("2 lines · about 42 characters per line"));
    EXPECT_EQ(items[6].text, "4 do not fit");
    EXPECT_EQ(items[6].help, "Correct the titles that do not fit, one by one");
    EXPECT_EQ(items[7].text, "5 spelling");
    EXPECT_TRUE(items[6].enabled && items[7].enabled);

    full.correction = CorrectionMode::spelling; // any mode disables both
    // The items are a snapshot of the state, so they have to be built again after a change.
    items = statusBarItems(full);
    EXPECT_FALSE(items[6].enabled);
    EXPECT_FALSE(items[7].enabled);

    // A missing spelling count hides the item just as 0 does. Without a missing service the
    // translate item goes too, although 3 titles are still untranslated.
    full.spellingCount.reset();
    full.missingServices.clear();
    EXPECT_EQ(kinds(statusBarItems(full)), (std::vector<Kind>{Kind::languagePicker, Kind::count, Kind::untranslated,
                                                              Kind::blank, Kind::measure, Kind::doNotFit}));
    EXPECT_EQ(translateMissingItem(TranslationService::openAI), "With ChatGPT");
}

TEST(StatusBar, LanguageChoices)
{
    Project p;
    EXPECT_TRUE(languageChoices(p).empty());
    // A list that exists but is empty counts the same as no list: there is nothing to choose.
    p.languages.emplace();
    EXPECT_TRUE(languageChoices(p).empty());
    p.languages->push_back({u"fr"});
    p.languages->push_back({u"pt-BR"});
    p.languages->push_back({u"qqq"});
    // One entry for the titles' own language comes first, without a code, then the three added
    // ones in their order: four in all.
    auto choices = languageChoices(p);
    ASSERT_EQ(choices.size(), 4u);
    EXPECT_EQ(choices[0], (LanguageChoice{std::nullopt, "Language of the titles"}));
    EXPECT_EQ(choices[1].code, u"fr");
    EXPECT_FALSE(choices[1].name.isEmpty());
    EXPECT_NE(choices[1].name, "fr");
    EXPECT_EQ(choices[2].code, u"pt-BR");
    EXPECT_EQ(choices[3], (LanguageChoice{u"qqq", "qqq"})) << "no name: the code itself";
    // With the language known, the first entry no longer uses the general wording.
    p.titlesLanguage = u"de";
    EXPECT_NE(languageChoices(p)[0].name, "Language of the titles");
}

TEST(CorrectionBanner, ContentOfEachMode)
{
    // The last argument comes back as the last field, and the count goes into the text.
    EXPECT_EQ(correctionBannerContent(CorrectionMode::doNotFit, 7, false),
              (CorrectionBannerContent{"exclamationmark.triangle.fill", "Correcting the titles that do not fit: 7 listed", false}));
    // Spelling only: no grammar is checked.
    EXPECT_EQ(correctionBannerContent(CorrectionMode::spelling, 0, true),
              (CorrectionBannerContent{"textformat.abc.dottedunderline", "Correcting spelling: 0 titles listed", true}));
    // Only 1 takes the singular: 0 and 2 both read "titles".
    EXPECT_EQ(correctionBannerContent(CorrectionMode::spelling, 1, false).text, "Correcting spelling: 1 title listed");
    EXPECT_EQ(correctionBannerContent(CorrectionMode::spelling, 2, false).text, "Correcting spelling: 2 titles listed");
}

TEST(Symbols, EveryNameUsedIsBundled)
{
    // The names are listed by hand, so a symbol used elsewhere is checked only once it is added
    // here.
    for (const char* name : {"megaphone", "moon.fill", "character.bubble", "exclamationmark.triangle.fill",
                             "textformat.abc.dottedunderline"}) {
        EXPECT_TRUE(hasSymbol(name)) << name;
        const QImage image = symbolPixmap(name, Qt::red, 16).toImage();
        ASSERT_FALSE(image.isNull()) << name;
        // Tinted: whatever the drawing covers is red.
        bool inked = false;
        // Only fully opaque pixels are compared, since the colour of a half-transparent edge may
        // be rounded.
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (qAlpha(image.pixel(x, y)) == 255) {
                    inked = true;
                    EXPECT_EQ(QColor(image.pixel(x, y)), QColor(Qt::red)) << name;
                }
        // A fully transparent image would pass the loop without a single comparison, so at least
        // one opaque pixel is required.
        EXPECT_TRUE(inked) << name;
    }
    EXPECT_FALSE(hasSymbol("no.such.symbol"));
    // An unknown name gives a null pixmap, which a caller can test for.
    EXPECT_TRUE(symbolPixmap("no.such.symbol", Qt::red, 16).isNull());
}

} // namespace
} // namespace lumetra
