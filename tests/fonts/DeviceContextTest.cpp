#include "bench/support/GeneratedPlay.h"
#include "engine/Display.h"
#include "engine/Fitting.h"
#include "engine/Legibility.h"
#include "engine/Script.h"
#include "engine/Text.h"
#include "engine/fonts/Fonts.h"
#include "tests/support/Probe.h"

#include <gtest/gtest.h>

#include <future>

using namespace lumetra;

namespace {

const DisplayDevice projector{u"Projector FHD", DisplayDevice::Kind::projector, 1920, 1080, std::nullopt, 2};

TextStyle style(const char16_t* font) { return {font, 64, 1.2, 4, std::nullopt}; }

} // namespace

TEST(DeviceContext, MeasuresInTheStyleFont)
{
    const auto context = deviceMeasureContext(projector, style(u"Helvetica-Bold"), 6.0);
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
    const auto context = deviceMeasureContext(projector, style(u"Helvetica-Bold"), minimum);
    EXPECT_DOUBLE_EQ(context.width(u"abc"), textWidth(u"abc", makeFont(u"Helvetica-Bold", 64)) * 1.5);
    EXPECT_EQ(context.nominalChars, static_cast<int64_t>(1766.4 / minimum));
}

TEST(DeviceContext, UnknownFontStillMeasuresRealWidths)
{
    const auto context = deviceMeasureContext(projector, style(u"NoSuchFont-Regular"), 6.0);
    EXPECT_GT(context.width(u"A line of dialogue"), 300.0);
    EXPECT_LT(context.nominalChars, 100);
}

namespace {

// The device context measured string by string, as a width function that cannot prepare texts.
MeasureContext measuringStrings(const MeasureContext& context)
{
    MeasureContext plain = context;
    plain.width = [width = context.width](std::u16string_view s) { return width(s); };
    return plain;
}

std::vector<SpeechBlock> corpusSpeeches(size_t count)
{
    std::vector<SpeechBlock> blocks;
    bool inSpeech = false;
    for (const auto& line : script::scriptLines(utf16(lumetra::testing::readFile(LUMETRA_CORPUS "/shakespeare-excerpts.txt")))) {
        if (text::isBlank(line)) {
            if (inSpeech && blocks.size() == count) break;
            inSpeech = false;
        } else if (!inSpeech && text::endsWith(line, u":")) {
            blocks.push_back(SpeechBlock{u"I", u"1", std::u16string(line.substr(0, line.size() - 1)), {}});
            inSpeech = true;
        } else if (!blocks.empty()) {
            blocks.back().text += text::trim(line) + u" ";
        }
    }
    return blocks;
}

} // namespace

// Reading candidate lines off one shaping of each speech cuts exactly as shaping every candidate:
// the generated play in the default style, real speeches in a font scaled to the minimum letter
// width, and the play again on several threads at once.
TEST(DeviceContext, PreparedSpeechesCutLikeMeasuringEveryString)
{
    const auto play = parseScript(bench::generatedPlay());
    const auto context = deviceMeasureContext(projector, style(u"Helvetica-Bold"), 6.0);
    ASSERT_NE(context.width.target<PreparableWidth>(), nullptr);
    const auto titles = makeTitles(play, context);
    EXPECT_EQ(titles, makeTitles(play, measuringStrings(context)));

    const DisplayDevice screen{u"Screen", DisplayDevice::Kind::screen, 1000, 600, std::nullopt, 4};
    const auto scaled = deviceMeasureContext(screen, {u"Times-Roman", 30, 1.2, 5, std::nullopt}, 20.0);
    const auto speeches = corpusSpeeches(400);
    EXPECT_EQ(makeTitles(speeches, scaled), makeTitles(speeches, measuringStrings(scaled)));

    std::vector<std::future<bool>> runs;
    for (int t = 0; t < 3; ++t)
        runs.push_back(std::async(std::launch::async, [&] { return makeTitles(play, context) == titles; }));
    for (auto& run : runs) EXPECT_TRUE(run.get());
}
