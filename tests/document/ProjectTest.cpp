/*
 * Pins down the values a project is built from: a title's own lines and translations, the
 * project's defaults, and how lines are measured against a limit. A language code picks a
 * translation, while no code means the title's own lines, and the title tests build on that rule.
 * The longest test runs the compact speech and translations fields beside real std::optional
 * values and demands the same answers after every step. Equality and hash are checked together,
 * since equal titles must hash alike.
 */
#include "app/document/Project.h"

#include "tests/support/Titles.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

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
    // With no code the title's own lines are emptied; the Italian text is not touched.
    t.setLines({}, std::nullopt);
    EXPECT_TRUE(t.lines.empty());
    EXPECT_EQ(t.linesIn(u"it"), Lines{u"Essere"});
}

// Reading never falls back: a code with nothing stored gives an empty list, not the title's own
// text. Callers who want a substitute have to ask fallbackLines.
TEST(TitleItem, LinesInALanguage)
{
    const TitleItem plain = title({u"To be"}, u"HAMLET");
    EXPECT_EQ(plain.linesIn(std::nullopt), Lines{u"To be"});
    EXPECT_EQ(plain.linesIn(u"de"), Lines{});
    const TitleItem french = title({u"To be"}, u"HAMLET", std::nullopt, Translations{{u"fr", {u"Être"}}});
    EXPECT_EQ(french.linesIn(u"de"), Lines{});
    EXPECT_EQ(french.linesIn(u"fr"), Lines{u"Être"});
}

// A title has text if its own lines or at least one translation is non-empty, so a speaker name
// alone does not count, and neither does a code with an empty list.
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
    // The first part of the result says where the lines come from: no code stands for the title's
    // own text, which is preferred over both translations.
    EXPECT_EQ(own.fallbackLines(u"fr"), (FallbackLines{std::nullopt, {u"To be"}}));
    // Without own text: the first non-empty translation in code order, never the requested one.
    const TitleItem translated = title({}, u"HAMLET", std::nullopt, Translations{{u"it", {u"Essere"}}, {u"de", {u"Sein"}}});
    EXPECT_EQ(translated.fallbackLines(u"fr"), (FallbackLines{u"de", {u"Sein"}}));
    EXPECT_EQ(translated.fallbackLines(u"de"), (FallbackLines{u"it", {u"Essere"}}));
    EXPECT_EQ(translated.fallbackLines(std::nullopt), (FallbackLines{u"de", {u"Sein"}}));
    // French is the one asked for and the German list is empty, so nothing is left to offer.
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
    // The speech goes from none to 0, which must count as a change: 0 is a real speech number.
    b.speech = 0;
    EXPECT_NE(a, b);
    b = a;
    b.lines = {u"To", u"be"};
    EXPECT_NE(a, b);
    EXPECT_NE(std::hash<TitleItem>()(a), std::hash<TitleItem>()(b));
}

// A title keeps its speech and translations in a word each; every way they are read and written
// must act as the std::optional each replaces, presence of an empty map included.
TEST(TitleItem, SpeechAndTranslationsActAsTheOptionalsTheyReplace)
{
    // Covers none, zero, a negative number and both ends of the range, down to min() + 1; min()
    // itself is not among the values.
    for (const std::optional<int64_t> number :
         {std::optional<int64_t>(), std::optional<int64_t>(0), std::optional<int64_t>(-1), std::optional<int64_t>(7),
          std::optional<int64_t>(std::numeric_limits<int64_t>::max()), std::optional<int64_t>(std::numeric_limits<int64_t>::min() + 1)}) {
        SCOPED_TRACE(number ? std::to_string(*number) : "none");
        TitleItem t = title({u"To be"}, u"HAMLET", number);
        EXPECT_EQ(bool(t.speech), number.has_value());
        EXPECT_EQ(std::optional<int64_t>(t.speech), number);
        EXPECT_EQ(t.speech == std::nullopt, !number);
        if (number) {
            EXPECT_EQ(*t.speech, *number);
        }
        EXPECT_EQ(t.speech.value_or(42), number.value_or(42));
        TitleItem other = t;
        // Flips presence: none becomes 0, and a number becomes none. The pass with 0 therefore
        // checks that 0 and none stay apart in both directions.
        other.speech = std::optional<int64_t>(number ? std::optional<int64_t>() : std::optional<int64_t>(0));
        EXPECT_NE(t, other);
        // Putting the number back must restore equality and the hash, so no trace of the earlier
        // write may remain.
        other.speech = number;
        EXPECT_EQ(t, other);
        EXPECT_EQ(std::hash<TitleItem>()(t), std::hash<TitleItem>()(other));
    }

    // The same steps on a std::optional<Translations> and on a title's translations.
    using Old = std::optional<Translations>;
    using Step = std::function<void(Old&, OptionalTranslations&)>;
    const Translations french{{u"fr", {u"Être"}}};
    const Translations both{{u"de", {u"Sein"}}, {u"fr", {u"Être", u"\U0001F3AD \u05D0\u05D1"}}};
    // The steps run in this order on the same pair of values, each starting from what the one
    // before left. Those that write through * or -> need a map to be present: "a code added"
    // relies on "emplaced" just before it. Erasing the last code directly leaves an empty map
    // present, unlike setLines, which removes the map. When moving or adding a step, check that
    // the next one still finds the state it needs.
    const std::vector<std::pair<const char*, Step>> steps = {
        {"an empty map", [](Old& o, OptionalTranslations& n) { o = Translations(); n = Translations(); }},
        {"none", [](Old& o, OptionalTranslations& n) { o = std::nullopt; n = std::nullopt; }},
        {"emplaced", [](Old& o, OptionalTranslations& n) { o.emplace(); n.emplace(); }},
        {"a code added", [](Old& o, OptionalTranslations& n) { (*o)[u"fr"] = PackedLines{u"Être"}; (*n)[u"fr"] = PackedLines{u"Être"}; }},
        {"its last code erased", [](Old& o, OptionalTranslations& n) { o->erase(u"fr"); n->erase(u"fr"); }},
        {"a map assigned", [&](Old& o, OptionalTranslations& n) { o = both; n = both; }},
        {"an empty map assigned through it", [](Old& o, OptionalTranslations& n) { *o = Translations(); *n = Translations(); }},
        {"a map assigned through it", [&](Old& o, OptionalTranslations& n) { *o = french; *n = french; }},
        {"reset", [](Old& o, OptionalTranslations& n) { o.reset(); n.reset(); }},
        {"none copied in", [](Old& o, OptionalTranslations& n) { const Old none; const OptionalTranslations noneToo; o = none; n = noneToo; }},
        {"a map copied in", [&](Old& o, OptionalTranslations& n) { const Old m = both; const OptionalTranslations mToo = both; o = m; n = mToo; }},
        {"none moved in", [](Old& o, OptionalTranslations& n) { o = Old(); n = OptionalTranslations(); }},
        {"an empty map moved in", [](Old& o, OptionalTranslations& n) { o = Old(Translations()); n = OptionalTranslations(Translations()); }},
        {"copied from itself", [](Old& o, OptionalTranslations& n) { const Old c = o; const OptionalTranslations cToo = n; o = c; n = cToo; }},
    };
    // Both sides start with no translations, so a later difference comes from a step and not from
    // the setup.
    Old old;
    TitleItem t = title({u"To be"}, u"HAMLET");
    for (const auto& [name, step] : steps) {
        SCOPED_TRACE(name);
        step(old, t.translations);
        // Stops the test on a mismatch, because the lines below dereference both sides once the
        // optional has a value.
        ASSERT_EQ(t.translations.has_value(), old.has_value());
        if (old) {
            EXPECT_EQ(*t.translations, *old);
            EXPECT_EQ(t.translations, *old);
        }
        const TitleItem copy = t;
        EXPECT_EQ(copy, t);
        EXPECT_EQ(copy.translations.has_value(), old.has_value());
        TitleItem moved = TitleItem(copy);
        EXPECT_EQ(moved, t);
        // The target starts with other text and no translations, so the move assignment has to
        // replace everything it held.
        TitleItem assigned = title({u"Other"});
        assigned = std::move(moved);
        EXPECT_EQ(assigned, t);
        // Present but empty differs from none, as it is written differently.
        TitleItem flipped = t;
        if (flipped.translations) flipped.translations.reset();
        else flipped.translations.emplace();
        // After the step "none", for example, the flipped title holds an empty map while t holds
        // nothing; the two must differ in both equality and hash.
        EXPECT_NE(flipped, t);
        EXPECT_NE(std::hash<TitleItem>()(flipped), std::hash<TitleItem>()(t));
    }

    // Through the title's own writes: the last code removed leaves none, as before.
    t = title({u"To be"}, u"HAMLET", std::nullopt, Translations());
    t.setLines({u"Essere"}, u"it");
    t.setLines({}, u"it");
    EXPECT_FALSE(t.translations.has_value());
    EXPECT_THROW(t.translations.value(), std::bad_optional_access);
    EXPECT_THROW(TitleItem().speech.value(), std::bad_optional_access);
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
    // These values are spelled out because comparing p.settings with defaultSettings() would pass
    // whatever the defaults were. A deliberate change to a default has to be made here too.
    EXPECT_EQ(d.device, (DisplayDevice{u"Projector FHD", DisplayDevice::Kind::projector, 1920, 1080, std::nullopt, 2}));
    EXPECT_EQ(d.style, (TextStyle{u"Helvetica-Bold", 64, 1.2, 4, std::nullopt}));
    EXPECT_EQ(d.venue, (Venue{u"Location", std::nullopt, std::nullopt, 16}));
}

TEST(Project, LanguageCodesInTheOrderAdded)
{
    Project p;
    p.languages = std::vector<TitleLanguage>{{u"fr"}, {u"de"}, {u"fr"}};
    // Repeated codes are kept as they are; the list is not reduced to distinct codes.
    EXPECT_EQ(p.languageCodes(), (Lines{u"fr", u"de", u"fr"}));
}

// Lines fit when the widest is no wider than the limit and there are no more of them than allowed.
// No lines at all give a ratio of 0 and fit.
TEST(Fit, RatioOfTheWidestLineAndTheLineTest)
{
    const auto tenPerLine = MeasureContext::forCharacterCount(10, 1);
    const Fit none(Lines{}, tenPerLine);
    EXPECT_EQ(none.ratio, 0);
    EXPECT_EQ(none.lineCount, 0);
    EXPECT_TRUE(none.fits());

    const Fit exact(Lines{u"0123456789"}, tenPerLine);
    // Ten characters against a limit of ten give exactly 1.0, which still fits; the eleven below
    // would give about 1.1 and do not.
    EXPECT_DOUBLE_EQ(exact.ratio, 1.0);
    EXPECT_TRUE(exact.fits());
    EXPECT_FALSE(Fit(Lines{u"0123456789A"}, tenPerLine).fits());

    // Both lines are far narrower than the limit, so the line count alone, 2 against 1, makes this
    // fail.
    const Fit twoShort(Lines{u"a", u"b"}, tenPerLine);
    EXPECT_EQ(twoShort.lineCount, 2);
    EXPECT_EQ(twoShort.maxLines, 1);
    EXPECT_FALSE(twoShort.fits());

    // Each text measures 5.0 against a width of 0. The ratio is defined as 0 there, not the
    // infinity that 5.0 / 0 would give.
    const MeasureContext noWidth(10, 0, 2, MeasureContext::noTitleCap, [](std::u16string_view) { return 5.0; });
    EXPECT_EQ(Fit(Lines{u"abc"}, noWidth).ratio, 0);
}

} // namespace
} // namespace lumetra
