/*
 * Runs the probe on device, style and venue records from the test data and checks the measures it
 * derives from them. The context command gives the room for text, legibility compares letter
 * height with what the farthest seat needs, and titles cuts a script to that room. The tests pass
 * records by path through device() and mostly read the JSON answer through run(), while the
 * refusal test calls runProbe itself to see the exit code and the error text.
 */
#include "tests/support/Probe.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>

using lumetra::testing::runProbe;
using lumetra::testing::testData;

namespace {

std::string device(const char* name) { return testData(std::string("device/") + name); }

// A failed run is recorded with its error text and gives null, so the output of a refused command
// is not parsed.
nlohmann::json run(const std::vector<std::string>& args, const std::string& input = "")
{
    const auto result = runProbe(args, input);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    return result.exitCode == 0 ? nlohmann::json::parse(result.out) : nlohmann::json();
}

} // namespace

TEST(DeviceProbe, ContextOfTheDefaultDeviceAndStyle)
{
    const auto context = run({"context", "--device", device("projector-fhd.json"), "--style",
                              device("helvetica-bold-64.json")});
    EXPECT_EQ(context, nlohmann::json::parse(R"({"maxLines": 2, "maxWidth": 1766.4, "nominalChars": 57})"));

    // A minimum letter width above the font's average scales every width, and a cap shows.
    const auto wide = run({"context", "--device", device("projector-fhd.json"), "--style",
                           device("helvetica-bold-64-cap-40.json"), "--min-letter", "40"});
    // The least letter width replaces the font's average: 1766.4 / 40 = 44.16, so 44 whole letters
    // fit, against 57 without it.
    EXPECT_EQ(wide["nominalChars"], 44);
    EXPECT_EQ(wide["maxTitleChars"], 40);
}

TEST(DeviceProbe, LegibilityOfAWallFromTheFarthestSeat)
{
    const auto result = run({"legibility", "--device", device("led-wall-6m.json"), "--style",
                             device("helvetica-bold-64.json"), "--venue", device("hall-30m.json")});
    EXPECT_NEAR(result["capHeightRatio"].get<double>(), 0.718, 1e-9);
    // The ratio times the letter size on the wall: 0.718 * 0.2 m = 0.1436 m.
    EXPECT_NEAR(result["capHeightM"].get<double>(), 0.1436, 1e-9);
    EXPECT_NEAR(result["requiredCapHeightM"].get<double>(), 0.139627, 1e-6);
    EXPECT_EQ(result["isLegible"], true);
    // Rounded up, since a smaller size would miss the need: 64 * 0.139627 / 0.1436 = 62.2, and 62
    // px would give capitals of 0.1391 m.
    EXPECT_EQ(result["minimumLegibleFontSizePx"], 63);

    const auto unknown = run({"legibility", "--device", device("projector-fhd.json"), "--style",
                              device("helvetica-bold-64.json"), "--venue", device("hall-unknown-seats.json")});
    // Values that cannot be worked out are left out of the answer altogether, not sent as null or
    // zero.
    EXPECT_FALSE(unknown.contains("capHeightM"));
    EXPECT_FALSE(unknown.contains("minimumLegibleFontSizePx"));
}

TEST(DeviceProbe, TitlesCutInTheRealFont)
{
    const std::string script = "JOHN\nTo be, or not to be, that is the question: whether tis nobler in the mind to "
                               "suffer the slings and arrows of outrageous fortune, or to take arms against a sea "
                               "of troubles.\n";
    const auto titles = run({"titles", "--device", device("projector-fhd.json"), "--style",
                             device("helvetica-bold-64.json")},
                            script);
    ASSERT_EQ(titles.size(), 2u);
    // Lines are not simply filled: the first has 42 characters and "whether" would bring it to 50,
    // still under the nominal 57, yet it breaks at the colon.
    EXPECT_EQ(titles[0]["lines"], nlohmann::json::parse(R"(["To be, or not to be, that is the question:",
        "whether tis nobler in the mind to suffer the slings"])"));
}

TEST(DeviceProbe, RefusesBrokenRecords)
{
    // A venue record stands where a device is expected. It is readable JSON of the wrong kind, and
    // the error has to name the file at fault.
    const auto result = runProbe({"context", "--device", device("hall-30m.json"), "--style",
                                  device("helvetica-bold-64.json")}, "");
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(result.err.find("hall-30m.json"), std::string::npos);
}

// With no font at all on the system, text still measures as something: zero widths would make
// every title fit on one line.
TEST(DeviceProbe, NoFontsStillMeasureText)
{
    // The variable belongs to the whole test process, so it is set just before the run and removed
    // right after it; left in place, it would change the fonts of later tests.
    setenv("FONTCONFIG_FILE", device("no-fonts.conf").c_str(), 1);
    const auto context = run({"context", "--device", device("projector-fhd.json"), "--style",
                              device("helvetica-bold-64.json")});
    unsetenv("FONTCONFIG_FILE");
    // The bounds are loose because the exact count depends on the fallback measure. On a width of
    // 1766.4 they allow average letters between about 9 and 88 pixels.
    EXPECT_GT(context["nominalChars"].get<int>(), 20);
    EXPECT_LT(context["nominalChars"].get<int>(), 200);
}
