#include "engine/fonts/Fonts.h"

#include "engine/Text.h"
#include "tests/support/Probe.h"

#include <fontconfig/fontconfig.h>
#include <gtest/gtest.h>
#include <hb.h>

#include <algorithm>
#include <cmath>
#include <future>
#include <random>
#include <thread>
#include <vector>

using namespace lumetra;

// Fontconfig keeps a little memory that only FcFini returns; the library never calls it because
// other users of fontconfig may share the process.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace {

std::string fileName(const std::string& path) { return path.substr(path.rfind('/') + 1); }

// The advance of the whole string in a fresh HarfBuzz font and buffer, in font units.
double plainShapedAdvance(const FontFace& face, std::u16string_view s)
{
    hb_blob_t* blob = hb_blob_create_from_file(face.filePath().c_str());
    hb_face_t* hbFace = hb_face_create(blob, face.faceIndex());
    hb_font_t* font = hb_font_create(hbFace);
    hb_buffer_t* buffer = hb_buffer_create();
    const auto length = static_cast<int>(s.size());
    hb_buffer_add_utf16(buffer, reinterpret_cast<const uint16_t*>(s.data()), length, 0, length);
    hb_buffer_guess_segment_properties(buffer);
    hb_shape(font, buffer, nullptr, 0);
    unsigned count = 0;
    const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer, &count);
    int64_t sum = 0;
    for (unsigned i = 0; i < count; ++i) sum += positions[i].x_advance;
    hb_buffer_destroy(buffer);
    hb_font_destroy(font);
    hb_face_destroy(hbFace);
    hb_blob_destroy(blob);
    return static_cast<double>(sum);
}

// The face that fontconfig itself picks to draw `c` where a bold of `family` lacks it: the first
// face of its fallback order that has the character. Which face that is depends on the machine's
// fonts (DejaVu Sans on a bare system, Liberation Sans beside an office suite or a browser).
std::string fallbackFor(const char* family, char32_t c)
{
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
    FcPatternAddInteger(pattern, FC_WEIGHT, FC_WEIGHT_BOLD);
    FcCharSet* characters = FcCharSetCreate();
    FcCharSetAddChar(characters, c);
    FcPatternAddCharSet(pattern, FC_CHARSET, characters);
    FcCharSetDestroy(characters);
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcFontSet* sorted = FcFontSort(nullptr, pattern, FcTrue, nullptr, &result);
    std::string name;
    for (int i = 0; sorted && i < sorted->nfont && name.empty(); ++i) {
        FcCharSet* coverage = nullptr;
        FcChar8* postScript = nullptr;
        if (FcPatternGetCharSet(sorted->fonts[i], FC_CHARSET, 0, &coverage) == FcResultMatch
            && FcCharSetHasChar(coverage, c)
            && FcPatternGetString(sorted->fonts[i], FC_POSTSCRIPT_NAME, 0, &postScript) == FcResultMatch)
            name = reinterpret_cast<const char*>(postScript);
    }
    if (sorted) FcFontSetDestroy(sorted);
    FcPatternDestroy(pattern);
    return name;
}

} // namespace

TEST(Fonts, ResolvesPostScriptNamesToMetricTwins)
{
    struct Case {
        const char* name;
        const char* file;
    };
    const Case cases[] = {
        {"Helvetica-Bold", "NimbusSans-Bold.otf"},
        {"Helvetica", "NimbusSans-Regular.otf"},
        {"Helvetica-BoldOblique", "NimbusSans-BoldItalic.otf"},
        {"Times-Roman", "NimbusRoman-Regular.otf"},
        {"NimbusSans-Italic", "NimbusSans-Italic.otf"},
        {"DejaVuSans-Bold", "DejaVuSans-Bold.ttf"},
    };
    for (const auto& c : cases) {
        const auto face = resolveFontFace(utf16(c.name));
        EXPECT_EQ(fileName(face->filePath()), c.file) << c.name;
        EXPECT_EQ(face->faceIndex(), 0u) << c.name;
    }
    EXPECT_EQ(resolveFontFace(u"Helvetica-Bold")->postScriptName(), "NimbusSans-Bold");
}

TEST(Fonts, UnknownNamesFallBackToARealFace)
{
    for (const char16_t* name : {u"NoSuchFont-Bold", u"", u"-", u"Zz\u00E9\u4E00"}) {
        const auto font = makeFont(name, 64);
        EXPECT_FALSE(font.font->filePath().empty()) << utf8(name);
        EXPECT_GT(textWidth(u"Hello", font), 64.0) << utf8(name);
        EXPECT_GT(capHeightRatio(font), 0.5) << utf8(name);
    }
}

TEST(Fonts, WidthIsShapedUnhintedAndScalesWithSize)
{
    const auto big = makeFont(u"Helvetica-Bold", 1000);
    const auto small = makeFont(u"Helvetica-Bold", 64);
    // Nimbus Sans Bold advances at 1000 units per em: A 722, V 667, a 556, space 278.
    EXPECT_DOUBLE_EQ(textWidth(u"A", big), 722);
    EXPECT_LT(textWidth(u"AV", big), 722 + 667); // kerned
    EXPECT_DOUBLE_EQ(textWidth(u"a ", big), 556 + 278); // trailing space counts
    EXPECT_DOUBLE_EQ(textWidth(u"A", small), 722 * 0.064); // fractional
    EXPECT_DOUBLE_EQ(textWidth(u"", big), 0);
    EXPECT_NEAR(capHeightRatio(small), 0.718, 1e-9);
}

TEST(Fonts, SizeThatIsNotPositiveTakesTheDefault)
{
    const double twelve = textWidth(u"Hello", makeFont(u"Helvetica-Bold", 12));
    for (double size : {0.0, -64.0, std::nan("")})
        EXPECT_DOUBLE_EQ(textWidth(u"Hello", makeFont(u"Helvetica-Bold", size)), twelve) << size;
}

TEST(Fonts, MissingGlyphsAreMeasuredInAFallbackFace)
{
    const auto helvetica = makeFont(u"Helvetica-Bold", 100);
    const std::u16string hebrew = u"\u05E9\u05DC\u05D5\u05DD"; // not in Nimbus Sans
    const std::string fallback = fallbackFor("Nimbus Sans", U'\u05E9');
    ASSERT_FALSE(fallback.empty()) << "no installed face has Hebrew";
    ASSERT_NE(fallback.rfind("NimbusSans", 0), 0u);
    const auto other = makeFont(utf16(fallback), 100);
    ASSERT_EQ(other.font->postScriptName(), fallback);
    EXPECT_DOUBLE_EQ(textWidth(hebrew, helvetica), textWidth(hebrew, other)) << fallback;
    EXPECT_DOUBLE_EQ(textWidth(u"ab " + hebrew, helvetica), textWidth(u"ab ", helvetica) + textWidth(hebrew, other));
    // Greek and Cyrillic are in the face itself.
    EXPECT_GT(textWidth(u"\u03B1\u03B2\u03B3 \u0436\u0437", helvetica), 250);
}

TEST(Fonts, LongLineOfWordsTheFaceLacksIsMeasuredWhole)
{
    // A missing range per word: measuring once took time quadratic in the words.
    const auto helvetica = makeFont(u"Helvetica-Bold", 100);
    const auto other = makeFont(utf16(fallbackFor("Nimbus Sans", U'\u05E9')), 100);
    const std::u16string word = u"\u05E9\u05DC\u05D5\u05DD";
    constexpr int count = 60000;
    std::u16string line;
    for (int i = 0; i < count; ++i) line += word + u" ";
    const double unit = textWidth(word, other) + textWidth(u" ", helvetica);
    EXPECT_NEAR(textWidth(line, helvetica), count * unit, 1e-6 * count * unit);
}

TEST(Fonts, InjectedFaceMeasuresItsOwnAdvances)
{
    struct FixedFace : FontFace {
        double unitsPerEm() const override { return 1000; }
        double advance(std::u16string_view s) const override { return 500.0 * static_cast<double>(s.size()); }
        double capHeight() const override { return 650; }
    };
    const FontMetrics font{std::make_shared<FixedFace>(), 10};
    EXPECT_DOUBLE_EQ(textWidth(u"abc", font), 15);
    EXPECT_DOUBLE_EQ(capHeightRatio(font), 0.65);
}

TEST(Fonts, MeasuringFromManyThreadsGivesTheSameWidths)
{
    const std::vector<std::u16string> samples = {u"To be, or not to be", u"\u05E9\u05DC\u05D5\u05DD world",
                                                 u"\u03B1\u03B2\u03B3 AV fi", u"   "};
    const auto reference = makeFont(u"Helvetica-Bold", 64);
    std::vector<double> expected;
    for (const auto& s : samples) expected.push_back(textWidth(s, reference));

    std::vector<std::future<bool>> runs;
    for (int t = 0; t < 8; ++t) {
        runs.push_back(std::async(std::launch::async, [&, t] {
            const auto font = makeFont(t % 2 ? u"Helvetica-Bold" : u"NimbusSans-Bold", 64);
            bool same = true;
            for (int round = 0; round < 50; ++round)
                for (size_t i = 0; i < samples.size(); ++i) same = same && textWidth(samples[i], font) == expected[i];
            return same;
        }));
    }
    for (auto& run : runs) EXPECT_TRUE(run.get());
}

// Measuring reuses shaping buffers, also while a fallback face shapes inside another measurement:
// every width must stay that of shaping the whole string afresh.
TEST(Fonts, ReusedBuffersMeasureLikePlainShaping)
{
    const auto font = makeFont(u"Helvetica-Bold", 64);
    const std::vector<std::u16string> own = {
        u"AV To Wa fi fl office", u"Caf\u00E9 na\u00EFve \u00C5ngstr\u00F6m", u"e\u0301 combining",
        u"\u039A\u03B1\u03BB\u03B7\u03BC\u03AD\u03C1\u03B1", u"a", u"  trailing  ",
        std::u16string(3000, u'W') + u"AVATAR"};
    const std::vector<std::u16string> withFallback = {u"\u05E9\u05DC\u05D5\u05DD AV", u"To \U0001F600 fi",
                                                      u"\u05D0\u05D1 \U0001F3AD\u200D x"};
    std::vector<double> fallbackWidths;
    for (const auto& s : withFallback) fallbackWidths.push_back(textWidth(s, font));

    auto agrees = [&] {
        bool same = true;
        for (int round = 0; round < 3; ++round) {
            for (const auto& s : own) {
                const double plain = plainShapedAdvance(*font.font, s) * font.sizePx / font.font->unitsPerEm();
                EXPECT_EQ(textWidth(s, font), plain) << utf8(s);
                same = same && textWidth(s, font) == plain;
            }
            for (size_t i = 0; i < withFallback.size(); ++i) same = same && textWidth(withFallback[i], font) == fallbackWidths[i];
        }
        return same;
    };
    EXPECT_TRUE(agrees());
    std::vector<std::future<bool>> runs;
    for (int t = 0; t < 4; ++t) runs.push_back(std::async(std::launch::async, agrees));
    for (auto& run : runs) EXPECT_TRUE(run.get());
}

namespace {

// Texts whose ranges cross what shaping does between characters: kerning pairs, also across
// spaces, ligatures, combining marks, emoji, scripts the face lacks or that change the guessed
// script of a range (Greek, Cyrillic, Hebrew, CJK), digits and punctuation only, trailing spaces.
const std::vector<std::u16string>& rangeSamples()
{
    static const std::vector<std::u16string> samples = {
        u"AV To T. Wa \"AV\" LT Yo P. V, fi ffl office affluent waffle, AVATAR.  ",
        u"Caf\u00E9 e\u0301te\u0301 A\u030A n\u0303 \u1EC7 a\u0308\u0301 fi\u0301 T\u0301o ",
        u"Hey \U0001F600 you \U0001F3AD\u200D\U0001F525 \U0001F44D\U0001F3FD To fi  ",
        u"The \u039A\u03B1\u03BB\u03B7\u03BC\u03AD\u03C1\u03B1 and \u041F\u0440\u0438\u0432\u0435\u0442 and "
        u"\u4F60\u597D\u4E16\u754C, AV end ",
        u"\u05E9\u05DC\u05D5\u05DD AV \u05E2\u05D5\u05DC\u05DD To ",
        u"123 \u2014 45, (\"quoted\") \u2026 -- T. Wa ",
        u"\u0394\u03B5\u03BB\u03C4\u03B1 AV! \u041F\u0440\u0438\u0432\u0435\u0442, Wa fi",
    };
    return samples;
}

} // namespace

// Every range of a prepared text measures as the range shaped alone, whether its width is summed
// from the whole text's shaping or shaped again; the sums are checked against HarfBuzz itself.
TEST(Fonts, PreparedRangesMeasureLikeShapingThemAlone)
{
    for (const char16_t* name : {u"Helvetica-Bold", u"Times-Roman", u"DejaVuSans", u"DejaVuSerif-Italic"}) {
        const auto font = makeFont(name, 64);
        size_t summed = 0, ranges = 0;
        for (const auto& sample : rangeSamples()) {
            PreparedText prepared(sample, font);
            const auto advances = font.font->prepare(sample);
            ASSERT_NE(advances, nullptr);
            for (size_t b = 0; b <= sample.size(); ++b) {
                for (size_t e = b; e <= sample.size(); ++e) {
                    const std::u16string_view range = std::u16string_view(sample).substr(b, e - b);
                    ASSERT_EQ(prepared.width(b, e), textWidth(range, font))
                        << utf8(name) << " [" << b << ", " << e << ") of " << utf8(sample);
                    ++ranges;
                    if (const auto advance = advances->advance(b, e)) {
                        ++summed;
                        ASSERT_EQ(*advance, plainShapedAdvance(*font.font, range))
                            << utf8(name) << " [" << b << ", " << e << ") of " << utf8(sample);
                    }
                }
                // The row from b: every end at once, then cut after the first wider than a limit.
                std::vector<size_t> ends;
                for (size_t e = b; e <= sample.size(); ++e) ends.push_back(e);
                std::vector<double> row(ends.size());
                ASSERT_EQ(prepared.widths(b, ends.data(), ends.size(), HUGE_VAL, row.data()), ends.size());
                for (size_t i = 0; i < ends.size(); ++i)
                    ASSERT_EQ(row[i], prepared.width(b, ends[i])) << utf8(name) << " row " << b << " end " << ends[i];
                const double limit = row.back() / 2;
                const size_t wrote = prepared.widths(b, ends.data(), ends.size(), limit, row.data());
                const auto wider = std::find_if(ends.begin(), ends.end(), [&](size_t e) { return !(prepared.width(b, e) <= limit); });
                ASSERT_EQ(wrote, wider == ends.end() ? ends.size() : size_t(wider - ends.begin()) + 1);
            }
        }
        EXPECT_GT(summed, ranges / 10) << utf8(name); // most ranges cut mid-cluster or mid-word
    }
}

// Random ranges of a long real text, most of them between words as the cutting asks for them.
TEST(Fonts, PreparedRangesOfTheCorpusMeasureLikeShapingThemAlone)
{
    const std::string corpus = lumetra::testing::readFile(LUMETRA_CORPUS "/shakespeare-excerpts.txt");
    std::u16string text = utf16(corpus.substr(0, 20000));
    for (char16_t& c : text)
        if (c == u'\n') c = u' ';
    std::vector<size_t> wordStarts{0}, wordEnds{text.size()};
    for (size_t i = 1; i < text.size(); ++i) {
        if (text[i - 1] == u' ' && text[i] != u' ') wordStarts.push_back(i);
        if (text[i - 1] != u' ' && text[i] == u' ') wordEnds.push_back(i);
    }
    const auto font = makeFont(u"Helvetica-Bold", 64);
    PreparedText prepared(text, font);
    std::mt19937 random(5);
    for (int round = 0; round < 3000; ++round) {
        size_t b, e;
        if (round % 4 == 0) {
            b = std::uniform_int_distribution<size_t>(0, text.size())(random);
            e = std::min(text.size(), b + std::uniform_int_distribution<size_t>(0, 300)(random));
        } else {
            b = wordStarts[std::uniform_int_distribution<size_t>(0, wordStarts.size() - 1)(random)];
            const auto after = std::lower_bound(wordEnds.begin(), wordEnds.end(), b + 1);
            const auto last = std::min(wordEnds.end() - 1, after + 40);
            e = *(after + std::uniform_int_distribution<ptrdiff_t>(0, last - after)(random));
            if (round % 3 == 0 && e < text.size()) ++e; // with a trailing space
        }
        ASSERT_EQ(prepared.width(b, e), textWidth(std::u16string_view(text).substr(b, e - b), font))
            << "[" << b << ", " << e << ")";
    }
}
