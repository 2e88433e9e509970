/*
 * Checks the helpers that turn inspector input into values: snapping, reading and writing numbers
 * in a locale, the title length toggle, matching a device against saved profiles, and choosing a
 * font member. The number and profile checks use fixed inputs, so their exact results can be
 * compared. Font choice runs first over a small fake catalog with known names, then over the
 * installed fonts, where only relations between the results are checked.
 */
#include "app/inspector/FontChoice.h"
#include "app/inspector/InspectorValues.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

namespace lumetra::inspector {
namespace {

// Fixed locales keep the results independent of the machine's settings. The two swap their
// separators: 1,920.5 in English is 1.920,5 in German.
const QLocale english(QLocale::English, QLocale::UnitedStates);
const QLocale german(QLocale::German, QLocale::Germany);

TEST(InspectorValues, SlidersSnapHalvesAwayFromZero)
{
    struct Case {
        double value, step, snapped;
    };
    // 3.3 by 0.5 is 6.6 steps, so 7 steps, 3.5. Neither 1.025 nor 0.05 is exact in binary, so
    // their quotient can land just beside 20.5, yet it must still go up to 21 steps. A step of
    // zero or less leaves the value as it is.
    const Case cases[] = {
        {12.5, 1, 13}, {12.49, 1, 12}, {-12.5, 1, -13}, {3.3, 0.5, 3.5}, {3.2, 0.5, 3},
        {1.27, 0.05, 1.25}, {1.025, 0.05, 1.05}, {7, 0, 7}, {7, -1, 7},
    };
    for (const Case& c : cases) EXPECT_NEAR(snapToStep(c.value, c.step), c.snapped, 1e-12) << c.value << " by " << c.step;
    EXPECT_EQ(formatDecimal(snapToStep(1.27, 0.05), german, 2, 2), "1,25");
}

TEST(InspectorValues, FieldsParseInTheLocaleAndRefuseWhatIsNotANumber)
{
    EXPECT_EQ(parseDecimal("12.5", english), 12.5);
    EXPECT_EQ(parseDecimal(" 12,5 ", german), 12.5);
    // The comma groups digits in English, so this is 1920 and not 1.92.
    EXPECT_EQ(parseDecimal("1,920", english), 1920);
    EXPECT_EQ(parseDecimal("-3", english), -3);
    // 1e400 is well formed but beyond the range of a double; like "inf", it must give no value.
    for (const char* bad : {"", "  ", "abc", "12abc", "inf", "nan", "1e400"})
        EXPECT_EQ(parseDecimal(bad, english), std::nullopt) << bad;
    // Sizes, distances and angles refuse 0 and below: the last value stays.
    for (const char* refused : {"0", "-1", "-0.5", "0.0"})
        EXPECT_EQ(parseDecimal(refused, english, NumberRule::positive), std::nullopt) << refused;
    EXPECT_EQ(parseDecimal("0.1", english, NumberRule::positive), 0.1);

    EXPECT_EQ(parseInteger("1920", english), 1920);
    // A fraction is refused, not cut down to 1920.
    EXPECT_EQ(parseInteger("1920.5", english), std::nullopt);
    EXPECT_EQ(parseInteger("abc", english), std::nullopt);
    EXPECT_EQ(parseInteger("0", english, NumberRule::positive), std::nullopt);
}

TEST(InspectorValues, NumbersAreWrittenInTheLocale)
{
    EXPECT_EQ(formatInteger(1920, english, false), "1920");
    EXPECT_EQ(formatInteger(19200, german), "19.200");
    // The last two arguments are the fewest and the most fraction digits: 0 to 2 writes 4 as "4",
    // while 2 to 2 pads 1.2 to "1.20".
    EXPECT_EQ(formatDecimal(4, english, 0, 2), "4");
    EXPECT_EQ(formatDecimal(4.5, german, 0, 2), "4,5");
    EXPECT_EQ(formatDecimal(4.567, english, 0, 2), "4.57");
    EXPECT_EQ(formatDecimal(20, english, 0, 1), "20");
    EXPECT_EQ(formatDecimal(1.2, english, 2, 2), "1.20");
    EXPECT_EQ(formatShortest(16, english), "16");
    EXPECT_EQ(formatShortest(16.5, german), "16,5");
}

TEST(InspectorValues, TheTitleLengthToggleOffers80AfterItWasOff)
{
    EXPECT_EQ(titleLengthToggled(true, std::nullopt), 80);
    // A length that is already set survives switching on; only an absent one becomes 80.
    EXPECT_EQ(titleLengthToggled(true, 60), 60);
    EXPECT_EQ(titleLengthToggled(false, 60), std::nullopt);
    // Off then on again: the 60 was dropped with the toggle.
    EXPECT_EQ(titleLengthToggled(true, titleLengthToggled(false, 60)), 80);
}

TEST(InspectorValues, SavedProfilesAreKnownByName)
{
    DisplayDevice stage{u"Main stage", DisplayDevice::Kind::projector, 1920, 1080, 6.0, 2};
    DisplayDevice led{u"LED", DisplayDevice::Kind::led, 960, 64, std::nullopt, 1};
    const std::vector<DisplayDevice> saved{led, stage};

    EXPECT_TRUE(isSavedProfile(saved, stage));
    EXPECT_FALSE(differsFromSaved(saved, stage));
    DisplayDevice edited = stage;
    // The name still matches a saved profile but the contents no longer do, which is what counts
    // as edited.
    edited.pixelWidth = 1280;
    EXPECT_FALSE(isSavedProfile(saved, edited));
    EXPECT_TRUE(differsFromSaved(saved, edited));
    DisplayDevice unsaved = edited;
    unsaved.name = u"Studio";
    // With no saved profile called Studio there is nothing to differ from, so an unsaved device is
    // not reported as edited.
    EXPECT_FALSE(differsFromSaved(saved, unsaved));

    // Choosing replaces every field, a physical width the current device lacked included.
    const auto chosen = savedProfile(saved, u"Main stage");
    ASSERT_TRUE(chosen);
    EXPECT_EQ(*chosen, stage);
    EXPECT_FALSE(savedProfile(saved, u"Nowhere"));

    EXPECT_EQ(profileMenuTitle("Main stage", true), "Main stage (edited)");
    EXPECT_EQ(profileMenuTitle("Main stage", false), "Main stage");
}

// Two families with their faces, and a name drawn in another face's place.
class FakeFonts : public FontCatalog {
public:
    // "Empty" is listed but has no members, for the case where choosing a family must keep the
    // current font.
    std::vector<std::u16string> families() const override { return {u"Nimbus Sans", u"Serif One", u"Empty"}; }
    std::vector<FontMember> members(std::u16string_view family) const override
    {
        // The order matters: the first member is taken when the wanted style is missing.
        if (family == u"Nimbus Sans")
            return {{u"NimbusSans-Regular", u"Regular"}, {u"NimbusSans-Bold", u"Bold"}, {u"NimbusSans-Italic", u"Italic"}};
        if (family == u"Serif One") return {{u"SerifOne-Roman", u"Roman"}, {u"SerifOne-Bold", u"Bold"}};
        return {};
    }
    std::u16string familyOf(std::u16string_view name) const override
    {
        if (name.starts_with(u"NimbusSans") || name == u"Helvetica-Bold") return u"Nimbus Sans";
        if (name.starts_with(u"SerifOne")) return u"Serif One";
        // An empty family marks an unknown name, which fontFamilyOf turns into Helvetica.
        return {};
    }
    std::u16string drawnName(std::u16string_view name) const override
    {
        return name == u"Helvetica-Bold" ? u"NimbusSans-Bold" : std::u16string(name);
    }
};

TEST(FontChoice, ChoosingAFamilyKeepsTheStyleWhenItCan)
{
    const FakeFonts fonts;
    EXPECT_EQ(fontFamilyOf(fonts, u"NimbusSans-Bold"), u"Nimbus Sans");
    EXPECT_EQ(fontFamilyOf(fonts, u"Unknown-Face"), u"Helvetica");
    // The metric twin stands for Helvetica-Bold: its Bold is the current style.
    ASSERT_TRUE(currentFontMember(fonts, u"Helvetica-Bold"));
    EXPECT_EQ(currentFontMember(fonts, u"Helvetica-Bold")->styleName, u"Bold");
    EXPECT_FALSE(currentFontMember(fonts, u"Unknown-Face"));

    // Helvetica-Bold is drawn as NimbusSans-Bold, whose style is Bold, and the Serif One member
    // with that style name is SerifOne-Bold.
    EXPECT_EQ(chooseFontFamily(fonts, u"Helvetica-Bold", u"Serif One"), u"SerifOne-Bold");
    EXPECT_EQ(chooseFontFamily(fonts, u"NimbusSans-Italic", u"Serif One"), u"SerifOne-Roman") << "no Italic: first";
    // An unknown face has no current style to carry over, so the first member is taken.
    EXPECT_EQ(chooseFontFamily(fonts, u"Unknown-Face", u"Serif One"), u"SerifOne-Roman");
    EXPECT_EQ(chooseFontFamily(fonts, u"NimbusSans-Bold", u"Empty"), u"NimbusSans-Bold") << "no members: unchanged";
}

TEST(FontChoice, TheInstalledFontsAreListedWithTheirStyles)
{
    const std::vector<std::u16string>& families = fontFamilies();
    ASSERT_FALSE(families.empty());
    const std::u16string family = fontFamilyOf(installedFonts(), u"Helvetica-Bold");
    EXPECT_NE(std::find(families.begin(), families.end(), family), families.end());
    const auto member = currentFontMember(installedFonts(), u"Helvetica-Bold");
    ASSERT_TRUE(member) << "the metric twin's bold stands for it";
    // Installed fonts name their styles themselves, so containing "Bold" is enough.
    EXPECT_NE(member->styleName.find(u"Bold"), std::u16string::npos);
}

} // namespace
} // namespace lumetra::inspector
