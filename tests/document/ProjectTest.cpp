#include "app/document/Project.h"

#include "tests/support/Titles.h"

#include <gtest/gtest.h>

namespace lumetra {
namespace {

using Lines = std::vector<std::u16string>;
using testing::title;

TEST(TitleItem, StoringEmptyLinesRemovesTheTranslation)
{
    TitleItem t = title({u"To be"}, u"HAMLET", std::nullopt, Translations{{u"fr", {u"Être"}}});
    t.setLines({}, u"fr");
    EXPECT_EQ(t.translations, std::nullopt); // the last code gone: no map at all
    t.setLines({u"Sein"}, u"de");
    t.setLines({u"Essere"}, u"it");
    t.setLines({}, u"de");
    EXPECT_EQ(t.translations, (Translations{{u"it", {u"Essere"}}}));
    t.setLines({}, u"xx"); // nothing stored under it: no change
    EXPECT_EQ(t.translations, (Translations{{u"it", {u"Essere"}}}));
    t.setLines({}, std::nullopt);
    EXPECT_TRUE(t.lines.empty());
    EXPECT_EQ(t.linesIn(u"it"), Lines{u"Essere"});
}

TEST(TitleItem, LinesInALanguage)
{
    const TitleItem plain = title({u"To be"}, u"HAMLET");
    EXPECT_EQ(plain.linesIn(std::nullopt), Lines{u"To be"});
    EXPECT_EQ(plain.linesIn(u"de"), Lines{});
    const TitleItem french = title({u"To be"}, u"HAMLET", std::nullopt, Translations{{u"fr", {u"Être"}}});
    EXPECT_EQ(french.linesIn(u"de"), Lines{});
    EXPECT_EQ(french.linesIn(u"fr"), Lines{u"Être"});
}

TEST(TitleItem, KindsFollowFromTextAndSpeaker)
{
    EXPECT_FALSE(title({}, u"HAMLET").hasText());                                          // blank
    EXPECT_FALSE(title({}, u"HAMLET", std::nullopt, Translations{{u"fr", {}}}).hasText()); // an empty list is no text
    EXPECT_TRUE(title({}, u"HAMLET", std::nullopt, Translations{{u"fr", {u"Être"}}}).hasText());
    const TitleItem announcement = title({u"Phones off"}, u"");
    EXPECT_TRUE(announcement.hasText());
    EXPECT_TRUE(announcement.who.empty());
}

TEST(TitleItem, FallbackLines)
{
    const TitleItem own = title({u"To be"}, u"HAMLET", std::nullopt, Translations{{u"de", {u"Sein"}}, {u"it", {u"Essere"}}});
    EXPECT_EQ(own.fallbackLines(u"fr"), (FallbackLines{std::nullopt, {u"To be"}}));
    // Without own text: the first non-empty translation in code order, never the requested one.
    const TitleItem translated = title({}, u"HAMLET", std::nullopt, Translations{{u"it", {u"Essere"}}, {u"de", {u"Sein"}}});
    EXPECT_EQ(translated.fallbackLines(u"fr"), (FallbackLines{u"de", {u"Sein"}}));
    EXPECT_EQ(translated.fallbackLines(u"de"), (FallbackLines{u"it", {u"Essere"}}));
    EXPECT_EQ(translated.fallbackLines(std::nullopt), (FallbackLines{u"de", {u"Sein"}}));
    const TitleItem onlyFrench = title({}, u"HAMLET", std::nullopt, Translations{{u"fr", {u"Être"}}, {u"de", {}}});
    EXPECT_EQ(onlyFrench.fallbackLines(u"fr"), std::nullopt);
    EXPECT_EQ(title({}, u"HAMLET").fallbackLines(std::nullopt), std::nullopt);
    // With no code the own text is what is asked for, so it is no fallback.
    EXPECT_EQ(title({u"To be"}, u"HAMLET").fallbackLines(std::nullopt), std::nullopt);
}

TEST(TitleItem, EqualityAndHashCoverEveryField)
{
    const TitleItem a = title({u"To be"}, u"HAMLET", std::nullopt, Translations{{u"fr", {u"Être"}}});
    TitleItem b = a;
    EXPECT_EQ(a, b);
    EXPECT_EQ(std::hash<TitleItem>()(a), std::hash<TitleItem>()(b));
    b.speech = 0;
    EXPECT_NE(a, b);
    b = a;
    b.lines = {u"To", u"be"};
    EXPECT_NE(a, b);
    EXPECT_NE(std::hash<TitleItem>()(a), std::hash<TitleItem>()(b));
}

TEST(Project, NewProjectHasTheDefaults)
{
    const Project p;
    EXPECT_EQ(p.format, u"lumetra/1");
    EXPECT_EQ(p.scriptText, u"");
    EXPECT_TRUE(p.titles.empty());
    EXPECT_EQ(p.settings, ProjectSettings::defaultSettings());
    EXPECT_TRUE(p.languageCodes().empty());
    const auto& d = ProjectSettings::defaultSettings();
    EXPECT_EQ(d.device, (DisplayDevice{u"Projector FHD", DisplayDevice::Kind::projector, 1920, 1080, std::nullopt, 2}));
    EXPECT_EQ(d.style, (TextStyle{u"Helvetica-Bold", 64, 1.2, 4, std::nullopt}));
    EXPECT_EQ(d.venue, (Venue{u"Location", std::nullopt, std::nullopt, 16}));
}

TEST(Project, LanguageCodesInTheOrderAdded)
{
    Project p;
    p.languages = std::vector<TitleLanguage>{{u"fr"}, {u"de"}, {u"fr"}};
    EXPECT_EQ(p.languageCodes(), (Lines{u"fr", u"de", u"fr"}));
}

TEST(Fit, RatioOfTheWidestLineAndTheLineTest)
{
    const auto tenPerLine = MeasureContext::forCharacterCount(10, 1);
    const Fit none(Lines{}, tenPerLine);
    EXPECT_EQ(none.ratio, 0);
    EXPECT_EQ(none.lineCount, 0);
    EXPECT_TRUE(none.fits());

    const Fit exact(Lines{u"0123456789"}, tenPerLine);
    EXPECT_DOUBLE_EQ(exact.ratio, 1.0);
    EXPECT_TRUE(exact.fits());
    EXPECT_FALSE(Fit(Lines{u"0123456789A"}, tenPerLine).fits());

    const Fit twoShort(Lines{u"a", u"b"}, tenPerLine);
    EXPECT_EQ(twoShort.lineCount, 2);
    EXPECT_EQ(twoShort.maxLines, 1);
    EXPECT_FALSE(twoShort.fits());

    const MeasureContext noWidth(10, 0, 2, MeasureContext::noTitleCap, [](std::u16string_view) { return 5.0; });
    EXPECT_EQ(Fit(Lines{u"abc"}, noWidth).ratio, 0);
}

} // namespace
} // namespace lumetra
