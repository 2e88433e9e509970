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

    // Speeches the shaping cannot all be read off: a word wider than a line, scripts the face
    // lacks or that read right to left, combining marks, hyphens and dashes, a long speech cut
    // window by window; in a face whose rows stop early and in one that holds a single line.
    std::vector<SpeechBlock> tricky;
    for (const char16_t* text : {
             u"A word wider than any line: Pneumonoultramicroscopicsilhouettesupercalifragilisticexpialidocious"
             u"nessesandmoreandmore and then short words follow, quickly, quickly.",
             u"The \u039A\u03B1\u03BB\u03B7\u03BC\u03AD\u03C1\u03B1 and \u041F\u0440\u0438\u0432\u0435\u0442 "
             u"and \u4F60\u597D\u4E16\u754C, AV end. Then \u05E9\u05DC\u05D5\u05DD \u05E2\u05D5\u05DC\u05DD, "
             u"\u0645\u0631\u062D\u0628\u0627 AV \u0628\u0627\u0644\u0639\u0627\u0644\u0645 back to English.",
             u"Caf\u00E9 e\u0301te\u0301 A\u030A n\u0303 \u1EC7 a\u0308\u0301 fi\u0301 T\u0301o; "
             u"\U0001F600 and \U0001F3AD\u200D\U0001F525 \U0001F44D\U0001F3FD too!",
             u"Well-known, self-aware, mother-in-law's twenty-three-year-old \u2014 dashes\u2014and -- these; "
             u"\"AV\" LT Yo P. V, fi ffl office affluent waffle, AVATAR. 123 \u2014 45 \u2026 T. Wa.",
         })
        tricky.push_back(SpeechBlock{u"I", u"1", u"ANNA", text});
    std::u16string longSpeech;
    for (const auto& block : corpusSpeeches(300)) longSpeech += block.text;
    tricky.push_back(SpeechBlock{u"I", u"1", u"BORIS", longSpeech});
    for (const auto& trickyContext :
         {context, deviceMeasureContext(projector, {u"DejaVuSerif-Italic", 90, 1.2, 1, std::nullopt}, 0.0),
          deviceMeasureContext(screen, {u"DejaVuSans", 40, 1.2, 3, 90}, 0.0)})
        EXPECT_EQ(makeTitles(tricky, trickyContext), makeTitles(tricky, measuringStrings(trickyContext)));

    std::vector<std::future<bool>> runs;
    for (int t = 0; t < 3; ++t)
        runs.push_back(std::async(std::launch::async, [&] { return makeTitles(play, context) == titles; }));
    for (auto& run : runs) EXPECT_TRUE(run.get());
}
