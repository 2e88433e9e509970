/*
 * Checks the advice given for a text style: how high its capitals are against what the farthest
 * seat needs, a button offering the needed font size, and a warning about narrow letters. Most
 * tests build the figures by hand or through figuresFor, pass them to legibilityAdvice with a
 * style, a least letter width and a locale, and compare the items in order. The last test gets its
 * figures from legibilityFigures and the project's settings instead.
 */
#include "app/inspector/LegibilityAdvice.h"

#include "engine/Legibility.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace lumetra::inspector {
namespace {

using Kind = AdviceItem::Kind;

// Starting from the default style leaves the font size as the one thing a test varies.
TextStyle styleOf(double sizePx)
{
    TextStyle style = ProjectSettings::defaultSettings().style;
    style.fontSizePx = sizePx;
    return style;
}

// The figures of a device 4 m wide at 1920 px and a farthest seat at 20 m, 16 arc minutes, for a
// font whose capitals are 0.72 of its size.
LegibilityFigures figuresFor(double sizePx, double letterWidth = 20)
{
    DisplayDevice device = ProjectSettings::defaultSettings().device;
    device.physicalWidthM = 4.0;
    Venue venue = ProjectSettings::defaultSettings().venue;
    venue.farthestSeatM = 20;
    // At 64 px the capitals are 64 × 0.72 = 46.08 px high, which at 4 m / 1920 px is 0.096 m. The
    // seat needs 20 m × tan(16 arc minutes), about 0.0931 m; that is a font size of about 62.06
    // px, rounded up to 63.
    return {legibility(device, styleOf(sizePx), venue, 0.72), minimumLegibleFontSizePx(device, venue, 0.72), letterWidth};
}

TEST(LegibilityAdvice, TheWorkedExampleOffersTheNeededSize)
{
    // The 6 is the least letter width in pixels. The helper's default of 20 lies above it, so no
    // warning follows the button. Naming the locale keeps the decimal point independent of the
    // machine.
    const auto items = legibilityAdvice(figuresFor(64), styleOf(64), 6, QLocale(QLocale::English, QLocale::UnitedStates));
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].kind, Kind::capitals);
    EXPECT_TRUE(items[0].ok);
    EXPECT_EQ(items[0].text, "Capitals 9.6 cm high; the farthest seat needs 9.3 cm.");
    // The button also appears when the text is already legible: 64 px is enough, yet the needed 63
    // px is offered.
    EXPECT_EQ(items[1].kind, Kind::sizeButton);
    EXPECT_EQ(items[1].text, "Use 63 px for the Farthest Seat");
    EXPECT_EQ(items[1].sizePx, 63);
}

TEST(LegibilityAdvice, BoundariesOfTheCapitalLineAndTheButton)
{
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    struct Case {
        const char* name;
        LegibilityFigures figures;
        double fontSizePx;
        bool capitals;           // the capitals line shows
        bool ok;                 // …with the check mark
        // Empty when no button may appear, otherwise the exact size it must carry.
        std::optional<double> button;
    };
    const Legibility exact{0.05, 0.05};
    const Legibility hairUnder{0.05 - 0.5e-9, 0.05}; // within the tolerance
    const Legibility under{0.05 - 2e-9, 0.05};
    const double inf = std::numeric_limits<double>::infinity();
    // A needed size of 64 against a style of 64.7 px expects no button, although 64.7 would round
    // to 65. Sizes that are infinite, not a number, below 1 or too large for exact whole numbers
    // must drop the button but leave the capitals line alone.
    const Case cases[] = {
        {"exactly legible", {exact, 64, 20}, 64, true, true, std::nullopt},
        {"half a nanometre under still reads as legible", {hairUnder, 64, 20}, 64, true, true, std::nullopt},
        {"two nanometres under warns", {under, 65, 20}, 64, true, false, 65},
        {"the same whole size offers nothing", {exact, 64, 20}, 64.7, true, true, std::nullopt},
        {"a smaller size is offered too", {exact, 40, 20}, 64, true, true, 40},
        {"no seat or width: nothing about capitals", {std::nullopt, std::nullopt, 20}, 64, false, false, std::nullopt},
        {"an infinite size is never offered", {Legibility{0, 0.05}, inf, 20}, 64, true, false, std::nullopt},
        {"one above the slider's 400 px is offered (a large venue)", {Legibility{0.01, 0.05}, 931, 20}, 64, true, false, 931},
        {"nor one past the whole numbers a double holds", {Legibility{0.01, 0.05}, 1e17, 20}, 64, true, false, std::nullopt},
        {"nor one below 1 px", {Legibility{0.05, 0}, 0, 20}, 64, true, true, std::nullopt},
        {"nor one that is not a number", {Legibility{0.05, 0.05}, std::nan(""), 20}, 64, true, true, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto items = legibilityAdvice(c.figures, styleOf(c.fontSizePx), 6, english);
        // Index of the next item not yet accounted for; it advances past each expected item, so
        // the button is looked for at 0 or 1 depending on the capitals line.
        size_t next = 0;
        if (c.capitals) {
            ASSERT_GT(items.size(), next);
            EXPECT_EQ(items[next].kind, Kind::capitals);
            EXPECT_EQ(items[next].ok, c.ok);
            ++next;
        }
        if (c.button) {
            ASSERT_GT(items.size(), next);
            EXPECT_EQ(items[next].kind, Kind::sizeButton);
            EXPECT_EQ(items[next].sizePx, *c.button);
            ++next;
        }
        // Catches surplus items, such as a button where none is expected.
        EXPECT_EQ(items.size(), next);
    }
}

TEST(LegibilityAdvice, NarrowLettersWarnOnTheUnroundedWidth)
{
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    // 5.96 is printed as 6.0 but still lies below the limit of 6, so the comparison has to come
    // before the rounding. Exactly 6.0 gives no warning.
    const LegibilityFigures none{std::nullopt, std::nullopt, 5.96};
    auto items = legibilityAdvice(none, styleOf(64), 6, english);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].kind, Kind::letterWarning);
    EXPECT_FALSE(items[0].ok);
    EXPECT_EQ(items[0].text, "Letters are about 6.0 px wide: the device needs 6 px to draw them sharply, so lines are "
                             "shorter. A larger font gives more characters per line.");
    EXPECT_TRUE(legibilityAdvice({std::nullopt, std::nullopt, 6.0}, styleOf(64), 6, english).empty());
    EXPECT_TRUE(legibilityAdvice(none, styleOf(64), 0, english).empty()) << "0 turns the warning off";

    // After the capitals line and the button, in that order.
    items = legibilityAdvice(figuresFor(64, 3), styleOf(64), 6, english);
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[2].kind, Kind::letterWarning);
}

TEST(LegibilityAdvice, NumbersFollowTheLocale)
{
    const QLocale german(QLocale::German, QLocale::Germany);
    // 5.26 is shown with one decimal as 5,3, while the limit of 6.4 is shown as a whole 6.
    const auto items = legibilityAdvice(figuresFor(64, 5.26), styleOf(64), 6.4, german);
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].text, "Capitals 9,6 cm high; the farthest seat needs 9,3 cm.");
    EXPECT_EQ(items[2].text, "Letters are about 5,3 px wide: the device needs 6 px to draw them sharply, so lines are "
                             "shorter. A larger font gives more characters per line.");
}

TEST(LegibilityAdvice, FiguresComeFromTheStylesFont)
{
    ProjectSettings settings = ProjectSettings::defaultSettings();
    EXPECT_FALSE(legibilityFigures(settings).legibility) << "no physical width, no farthest seat";
    settings.device.physicalWidthM = 4.0;
    settings.venue.farthestSeatM = 20;
    const LegibilityFigures figures = legibilityFigures(settings);
    ASSERT_TRUE(figures.legibility);
    ASSERT_TRUE(figures.neededFontSizePx);
    EXPECT_GT(figures.legibility->capHeightM, 0);
    EXPECT_NEAR(figures.legibility->requiredCapHeightM, 0.0931, 0.0001);
    // A number equal to its own ceiling is whole; the exact size depends on the font, so it is not
    // pinned here.
    EXPECT_EQ(*figures.neededFontSizePx, std::ceil(*figures.neededFontSizePx));
    EXPECT_GT(figures.letterWidthPx, 10) << "64 px letters average well over 10 px";
}

} // namespace
} // namespace lumetra::inspector
