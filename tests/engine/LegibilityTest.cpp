/*
 * Checks whether text on a display can be read from the farthest seat, and the measuring context
 * that line breaking gets for a display and font. The first group turns a font size into a
 * physical cap height and compares it with the height the venue requires. The second derives the
 * usable width, character count and width function, widening fonts that are narrower than a
 * minimum letter width. The shared fixtures are a wall, a style and a hall, which the cases alter
 * one value at a time.
 */
#include "engine/Legibility.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace lumetra;

namespace {

DisplayDevice sixMetreWall()
{
    // 6 m across 1920 pixels is 3.125 mm per pixel, the factor behind the expected heights below.
    return {u"Wall", DisplayDevice::Kind::led, 1920, 1080, 6.0, 2};
}

TextStyle style64(std::optional<int64_t> cap = std::nullopt)
{
    return {u"Helvetica-Bold", 64, 1.2, 4, cap};
}

Venue hall(std::optional<double> farthest = 30.0) { return {u"Hall", farthest, std::nullopt, 16}; }

// A font whose every code unit is `px` pixels wide.
WidthFunction monospaced(double px)
{
    return [px](std::u16string_view s) { return px * static_cast<double>(s.size()); };
}

} // namespace

TEST(Legibility, CapHeightAgainstFarthestSeat)
{
    const auto result = legibility(sixMetreWall(), style64(), hall(), 0.7);
    ASSERT_TRUE(result);
    // 64 px x 0.7 x 3.125 mm gives 0.14 m. The required height is an angle of 16 arc minutes seen
    // from 30 m: 30 x tan(16/60 degrees) = 0.13963 m.
    EXPECT_NEAR(result->capHeightM, 0.14, 1e-12);
    EXPECT_NEAR(result->requiredCapHeightM, 0.13963, 1e-5);
    EXPECT_TRUE(result->isLegible());
    EXPECT_EQ(minimumLegibleFontSizePx(sixMetreWall(), hall(), 0.7), 64.0); // 63.83 rounded up
}

TEST(Legibility, AbsentWithoutPhysicalWidthPixelsOrFarthestSeat)
{
    DisplayDevice noPhysical = sixMetreWall();
    noPhysical.physicalWidthM.reset();
    DisplayDevice noPixels = sixMetreWall();
    noPixels.pixelWidth = 0;
    for (const auto& [device, venue] : {std::pair(noPhysical, hall()), std::pair(noPixels, hall()),
                                        std::pair(sixMetreWall(), hall(std::nullopt))}) {
        EXPECT_FALSE(legibility(device, style64(), venue, 0.7));
        EXPECT_FALSE(minimumLegibleFontSizePx(device, venue, 0.7));
    }
}

TEST(Legibility, NoMinimumSizeForAZeroCapHeight)
{
    // With a cap height of zero no font size is ever large enough, and the division for the
    // minimum has no usable result. The comparison itself still works and reports text that is not
    // legible.
    EXPECT_FALSE(minimumLegibleFontSizePx(sixMetreWall(), hall(), 0.0));
    EXPECT_FALSE(minimumLegibleFontSizePx(sixMetreWall(), hall(), std::numeric_limits<double>::quiet_NaN()));
    const auto result = legibility(sixMetreWall(), style64(), hall(), 0.0);
    ASSERT_TRUE(result);
    EXPECT_FALSE(result->isLegible());
}

TEST(Legibility, LegibleWithinToleranceOfRequiredHeight)
{
    // The two cases lie on either side of a tolerance of 1e-9 m, which keeps rounding errors from
    // failing text of exactly the required height.
    EXPECT_TRUE((Legibility{0.1, 0.1 + 0.9e-9}).isLegible());
    EXPECT_FALSE((Legibility{0.1, 0.1 + 1.1e-9}).isLegible());
}

TEST(DeviceContext, NarrowFontsAreMeasuredAtTheMinimumLetterWidth)
{
    const auto context = measureContextForFont(sixMetreWall(), style64(), 6.0, monospaced(5));
    // A margin of 4 percent on both sides leaves 1920 x 0.92 = 1766.4 px. The 5 px font counts as
    // 6 px wide, so 1766.4 / 6 = 294.4 is cut to 294, and widths are multiplied by 6 / 5 = 1.2.
    EXPECT_DOUBLE_EQ(context.maxWidth, 1766.4);
    EXPECT_EQ(context.nominalChars, 294);
    EXPECT_EQ(context.maxLines, 2);
    EXPECT_EQ(context.maxTitleChars, MeasureContext::noTitleCap);
    EXPECT_DOUBLE_EQ(context.width(u"abc"), 18.0); // 1.2 x 15
}

TEST(DeviceContext, WideEnoughFontsAreUnscaled)
{
    const auto context = measureContextForFont(sixMetreWall(), style64(40), 6.0, monospaced(8));
    // At 8 px the font is above the minimum, so its own width counts: 1766.4 / 8 = 220.8, cut to
    // 220.
    EXPECT_EQ(context.nominalChars, 220);
    EXPECT_DOUBLE_EQ(context.width(u"abc"), 24.0);
    EXPECT_EQ(context.maxTitleChars, 40);
}

TEST(DeviceContext, NominalCharactersNeverBelowTen)
{
    DisplayDevice narrow = sixMetreWall();
    narrow.pixelWidth = 50;
    TextStyle noMargin = style64();
    noMargin.sideMarginPercent = 0;
    // 50 / 8 would leave 6 characters; the floor raises that to 10.
    EXPECT_EQ(measureContextForFont(narrow, noMargin, 6.0, monospaced(8)).nominalChars, 10);

    // A width that is not finite (a margin outside the data model) gets the floor too.
    TextStyle broken = style64();
    broken.sideMarginPercent = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(measureContextForFont(sixMetreWall(), broken, 6.0, monospaced(8)).nominalChars, 10);
}

TEST(DeviceContext, ZeroWidthFontIsNotScaled)
{
    const auto context = measureContextForFont(sixMetreWall(), style64(), 6.0, monospaced(0));
    // Scaling would divide by the zero width, so it is left out, and a letter width of 0.1 stands
    // in for the count. The tolerance of 1 allows for the quotient falling just below the whole
    // number before it is cut.
    EXPECT_NEAR(static_cast<double>(context.nominalChars), 17664, 1); // 1766.4 / 0.1
    EXPECT_DOUBLE_EQ(context.width(u"abc"), 0.0);
}

// A font scaled to the minimum letter width scales the widths of prepared ranges alike.
TEST(DeviceContext, ScaledContextsStillPrepareTexts)
{
    PreparableWidth font{monospaced(5), [](std::u16string_view) -> RangeWidthFunction {
                             return [](size_t begin, size_t end) { return 5.0 * static_cast<double>(end - begin); };
                         }};
    const auto context = measureContextForFont(sixMetreWall(), style64(), 6.0, std::move(font));
    // target returns null unless the stored callable has exactly this type, so this shows that
    // scaling wrapped the font without losing its prepare step.
    const auto* scaled = context.width.target<PreparableWidth>();
    ASSERT_NE(scaled, nullptr);
    EXPECT_DOUBLE_EQ(context.width(u"abc"), 18.0);
    // Units 2 to 5 of the longer text are "abc", and both ways must give 3 x 5 x 1.2 = 18, or line
    // breaking would depend on which one it used.
    EXPECT_EQ(scaled->prepare(u"xxabcxx")(2, 5), context.width(u"abc"));
}
