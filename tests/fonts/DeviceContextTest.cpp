#include "engine/Display.h"
#include "engine/Fitting.h"
#include "engine/Legibility.h"
#include "engine/fonts/Fonts.h"

#include <gtest/gtest.h>

using namespace lumetra;

namespace {

const DisplayDevice projector{u"Projector FHD", DisplayDevice::Kind::projector, 1920, 1080, std::nullopt, 2};

TextStyle style(const char16_t* font) { return {font, 64, 1.2, 4, std::nullopt}; }

} // namespace

TEST(DeviceContext, MeasuresInTheStyleFont)
{
    const auto context = MeasureContext::forDevice(projector, style(u"Helvetica-Bold"), 6.0);
    const auto font = makeFont(u"Helvetica-Bold", 64);
    const double average = averageGlyphWidth(style(u"Helvetica-Bold"));
    EXPECT_NEAR(average, 30.6, 0.5);
    EXPECT_EQ(context.nominalChars, static_cast<int64_t>(1766.4 / average));
    EXPECT_EQ(context.maxLines, 2);
    EXPECT_DOUBLE_EQ(context.width(u"To be, or not to be"), textWidth(u"To be, or not to be", font));
}

TEST(DeviceContext, NarrowFontIsScaledToTheMinimumLetterWidth)
{
    const double average = averageGlyphWidth(style(u"Helvetica-Bold"));
    const double minimum = average * 1.5;
    const auto context = MeasureContext::forDevice(projector, style(u"Helvetica-Bold"), minimum);
    EXPECT_DOUBLE_EQ(context.width(u"abc"), textWidth(u"abc", makeFont(u"Helvetica-Bold", 64)) * 1.5);
    EXPECT_EQ(context.nominalChars, static_cast<int64_t>(1766.4 / minimum));
}

TEST(DeviceContext, UnknownFontStillMeasuresRealWidths)
{
    const auto context = MeasureContext::forDevice(projector, style(u"NoSuchFont-Regular"), 6.0);
    EXPECT_GT(context.width(u"A line of dialogue"), 300.0);
    EXPECT_LT(context.nominalChars, 100);
}
