/*
 * Tests the sizes computed for a display, a text style and a venue, and the reading and writing of
 * these records as JSON. The arithmetic must give usable answers even for zero, negative and
 * non-finite values. The readers bring a device's numbers into range, but throw a DecodingError
 * for a missing required key or a wrong type.
 */
#include "engine/Display.h"
#include "engine/StrictJson.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace lumetra;
using nlohmann::json;

namespace {

DisplayDevice device(int64_t maxLines = 2)
{
    return DisplayDevice{u"Main", DisplayDevice::Kind::projector, 1920, 1080, std::nullopt, maxLines};
}

TextStyle style(double size = 64, double spacing = 1.2)
{
    return TextStyle{u"Helvetica", size, spacing, 4, std::nullopt};
}

} // namespace

TEST(Display, DerivedSizesOfADevice)
{
    // The margin of 4 percent is taken off on both sides: 1920 x 0.92 = 1766.4.
    EXPECT_DOUBLE_EQ(device().usableWidthPx(style()), 1766.4);
    EXPECT_EQ(device().linesThatFit(style()), 2);              // 14 line heights of 76.8 px, capped
    EXPECT_EQ(device(20).linesThatFit(style()), 14);
    EXPECT_EQ(device(3).linesThatFit(style(2000)), 1);         // taller than the picture: still 1
    // Margins of 60 percent on both sides leave 1920 x -0.2 = -384. The width is not raised to 0,
    // so callers have to expect a negative one.
    EXPECT_LT(device().usableWidthPx(TextStyle{u"F", 64, 1.2, 60, {}}), 0);

    auto wide = device();
    EXPECT_FALSE(wide.metresPerPixel());
    wide.physicalWidthM = 6;
    // 6 m over 1920 pixels. Without a physical width, or with no pixels to divide by, there is no
    // value.
    EXPECT_DOUBLE_EQ(*wide.metresPerPixel(), 0.003125);
    wide.pixelWidth = 0;
    EXPECT_FALSE(wide.metresPerPixel());
}

TEST(Display, LinesThatFitStaysBetweenOneAndTheDeviceLinesForUnsoundStyles)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double size, spacing;
        int64_t expected;
    };
    // A line height of 0 makes the quotient infinite, which gives the device's 3 lines; 1e-300 x
    // 1e-300 underflows to 0 and does the same. Negative heights and NaN give 1. The bounds have
    // to be applied before the conversion to an integer, which is undefined for infinity and NaN.
    const Case cases[] = {{0, 1.2, 3}, {64, 0, 3}, {-64, 1.2, 1}, {nan, 1.2, 1}, {64, nan, 1},
                          {inf, 1.2, 1}, {1e-300, 1e-300, 3}, {64, -inf, 1}};
    for (const auto& c : cases) EXPECT_EQ(device(3).linesThatFit(style(c.size, c.spacing)), c.expected) << c.size << " " << c.spacing;
    // The lower bound of 1 wins over the device's own limit, even where the quotient is infinite.
    EXPECT_EQ(device(0).linesThatFit(style()), 1);
    EXPECT_EQ(device(-5).linesThatFit(style(0)), 1);
    auto empty = device(4);
    empty.pixelHeight = 0;
    EXPECT_EQ(empty.linesThatFit(style(0)), 1); // 0 / 0
}

TEST(Display, RequiredCapHeightOfAVenue)
{
    Venue venue{u"Hall", 30, 5, 16};
    // 30 m x tan(16/60 of a degree) is about 0.1396 m. The nearest seat, at 5 m, has no part in
    // it.
    EXPECT_NEAR(*venue.requiredCapHeightM(), 0.1396, 1e-4);
    venue.farthestSeatM.reset();
    EXPECT_FALSE(venue.requiredCapHeightM());
}

TEST(Display, KindRawValues)
{
    EXPECT_EQ(rawValue(DisplayDevice::Kind::led), u"led");
    EXPECT_EQ(rawValue(DisplayDevice::Kind::projector), u"projector");
    EXPECT_EQ(rawValue(DisplayDevice::Kind::screen), u"screen");
    EXPECT_EQ(displayDeviceKind(u"screen"), DisplayDevice::Kind::screen);
    // The lookup is exact in case, and an unknown text gives no kind instead of a default.
    EXPECT_FALSE(displayDeviceKind(u"LED"));
}

TEST(Display, RecordsRoundTripAndLeaveAbsentOptionalsOut)
{
    // "colour" is a key that the record does not have; the reader passes over it.
    const json deviceJson = {{"name", "Main"}, {"kind", "led"}, {"pixelWidth", 1920}, {"pixelHeight", 1080},
                             {"maxLines", 2}, {"colour", "ignored"}};
    const auto d = deviceJson.get<DisplayDevice>();
    EXPECT_FALSE(d.physicalWidthM);
    EXPECT_EQ(d.kind, DisplayDevice::Kind::led);
    EXPECT_FALSE(json(d).contains("physicalWidthM"));
    EXPECT_EQ(json(d).get<DisplayDevice>(), d);

    auto withWidth = deviceJson;
    withWidth["physicalWidthM"] = 6;
    EXPECT_EQ(withWidth.get<DisplayDevice>().physicalWidthM, 6.0);
    // For an optional field null means the same as a missing key; a required field refuses it, as
    // "maxLines" shows in the strict test below.
    withWidth["physicalWidthM"] = nullptr;
    EXPECT_FALSE(withWidth.get<DisplayDevice>().physicalWidthM);

    const TextStyle capped{u"Helvetica", 64, 1.2, 4, 40};
    EXPECT_EQ(json(capped)["maxTitleChars"], 40);
    EXPECT_EQ(json(capped).get<TextStyle>(), capped);
    EXPECT_FALSE(json(style()).contains("maxTitleChars"));
    // The title limit takes part in the comparison, so the round trip above would notice its loss.
    EXPECT_NE(capped, (TextStyle{u"Helvetica", 64, 1.2, 4, std::nullopt}));

    const Venue venue{u"Hall", 30, std::nullopt, 16};
    const json venueJson = venue;
    EXPECT_FALSE(venueJson.contains("nearestSeatM"));
    EXPECT_EQ(venueJson.get<Venue>(), venue);
    EXPECT_EQ((json{{"name", "V"}, {"minVisualAngleArcmin", 16}}).get<Venue>(), (Venue{u"V", {}, {}, 16}));
}

// A device from a file holds what a real display can: no picture wider or taller than 16384
// pixels, between 1 and 4 lines. A device past them made the cutting of one speech endless.
TEST(Display, ADeviceIsReadWithinWhatARealDisplayHolds)
{
    struct Case {
        int64_t width, height, lines;
        int64_t readWidth, readHeight, readLines;
    };
    // Pixels are brought into 0 to 16384 and lines into 1 to 4, each by itself: in the last row
    // the width loses one pixel and the lines rise from -3 to 1, while the height stays 1080.
    for (const Case& c : std::vector<Case>{{1920, 1080, 2, 1920, 1080, 2},
                                           {16384, 16384, 4, 16384, 16384, 4},
                                           {100000000, 100000000, 1000000, 16384, 16384, 4},
                                           {-5, 0, 0, 0, 0, 1},
                                           {16385, 1080, -3, 16384, 1080, 1}}) {
        const json j = {{"name", "Main"}, {"kind", "led"}, {"pixelWidth", c.width}, {"pixelHeight", c.height},
                        {"maxLines", c.lines}};
        const auto d = j.get<DisplayDevice>();
        EXPECT_EQ(d.pixelWidth, c.readWidth) << j.dump();
        EXPECT_EQ(d.pixelHeight, c.readHeight) << j.dump();
        EXPECT_EQ(d.maxLines, c.readLines) << j.dump();
    }
}

TEST(Display, StrictReadersRefuseWrongKeysAndTypes)
{
    const json good = {{"name", "Main"}, {"kind", "led"}, {"pixelWidth", 1920}, {"pixelHeight", 1080}, {"maxLines", 2}};
    // 1e30 is a whole number but beyond 64 bits, and 1920.5 is not whole. A boolean is not taken
    // as a number. "physicalWidthM" may be missing, but once present its type counts.
    const std::vector<std::pair<std::string, json>> broken = {
        {"kind", "LED"},          {"kind", 1},          {"pixelWidth", 1920.5}, {"pixelWidth", "1920"},
        {"pixelWidth", true},     {"maxLines", nullptr}, {"name", 3},           {"physicalWidthM", "6"},
        {"pixelHeight", 1e30},    {"physicalWidthM", false},
    };
    for (const auto& [key, value] : broken) {
        // A fresh copy for each entry leaves a single fault in the record, so the path in the
        // error can only be that key.
        auto j = good;
        j[key] = value;
        try {
            (void)j.get<DisplayDevice>();
            ADD_FAILURE() << key << " = " << value.dump();
        } catch (const DecodingError& error) {
            EXPECT_EQ(error.path, key) << error.what(); // the one strict reader names where it failed
        }
    }
    for (const char* key : {"name", "kind", "pixelWidth", "pixelHeight", "maxLines"}) {
        auto j = good;
        j.erase(key);
        EXPECT_THROW(j.get<DisplayDevice>(), DecodingError) << key;
    }
    EXPECT_THROW(json::array().get<DisplayDevice>(), DecodingError);

    // From here on this name hides the helper style() of the same name.
    const json style = {{"fontName", "F"}, {"fontSizePx", 64}, {"lineSpacing", 1.2}, {"sideMarginPercent", 4}};
    EXPECT_EQ(style.get<TextStyle>().fontSizePx, 64.0); // an integer is a number
    for (const auto& [key, value] : std::vector<std::pair<std::string, json>>{
             {"maxTitleChars", 40.5}, {"maxTitleChars", "40"}, {"fontSizePx", "64"}, {"lineSpacing", true}}) {
        auto j = style;
        j[key] = value;
        EXPECT_THROW(j.get<TextStyle>(), DecodingError) << key;
    }
    auto noSize = style;
    noSize.erase("fontSizePx");
    EXPECT_THROW(noSize.get<TextStyle>(), DecodingError);
    EXPECT_THROW((json{{"name", "V"}}).get<Venue>(), DecodingError);
    EXPECT_THROW((json{{"name", "V"}, {"minVisualAngleArcmin", 16}, {"farthestSeatM", "30"}}).get<Venue>(), DecodingError);
}
