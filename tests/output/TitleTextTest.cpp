/*
 * Renders title text into an in-memory image, white on black, and judges the layout by which
 * pixels are lit. The drawing tests build a TitleText from lines, settings and an area width,
 * paint it with drawn() and take the bounding box of the result from ink(). Height checks go
 * through idealHeight() instead, comparing two lines with a single short one. Since the engine
 * measures text at device size and the drawing is scaled to an area, one test feeds the engine's
 * longest fitting line to the drawing and expects the two to agree.
 */
#include "app/output/TitleText.h"
#include "engine/fonts/Fonts.h"
#include "engine/Fitting.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <cmath>
#include <optional>

namespace lumetra {
namespace {

// The box around every lit pixel of an image drawn white on black; none when nothing is lit.
std::optional<QRect> ink(const QImage& image)
{
    // The box starts inside out, so the first lit pixel sets each side; right stays at -1 only if
    // nothing was lit.
    int left = image.width(), right = -1, top = image.height(), bottom = -1;
    for (int y = 0; y < image.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            // Red alone is enough for white on black. Faint antialiased edges below 64 are not
            // counted, so the box can be a little tighter than the glyphs.
            if (qRed(row[x]) < 64) continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    if (right < 0) return std::nullopt;
    // A QRect made from two corners includes both, so bottom() is the last lit row itself.
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

QImage drawn(const TitleText& text, QSize size)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised pixels, which ink() could take for text.
    image.fill(Qt::black);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    text.paint(painter, QRectF(QPointF(0, 0), QSizeF(size)));
    return image;
}

ProjectSettings settings(int64_t pixelWidth, int64_t pixelHeight, double fontSizePx, int64_t maxLines = 2)
{
    ProjectSettings s = ProjectSettings::defaultSettings();
    s.device.pixelWidth = pixelWidth;
    s.device.pixelHeight = pixelHeight;
    s.device.maxLines = maxLines;
    s.style.fontSizePx = fontSizePx;
    return s;
}

TEST(TitleTextMetrics, ScaleWithTheAreaAgainstTheDevice)
{
    // Sizes scale by areaWidth / pixelWidth: 64 * 960 / 1920 = 32. The gap is the spacing beyond 1
    // times that size, 0.2 * 32 = 6.4, and never negative, so 0.8 gives 0. Padding is 4% of the
    // area: 38.4. In the last case 64 * 2 / 1920 is raised to 1, and the gap of 0.5 follows from
    // the raised size.
    struct Case {
        int64_t pixelWidth;
        double fontSizePx, lineSpacing, areaWidth;
        TitleTextMetrics expected;
    } cases[] = {
        {1920, 64, 1.2, 960, {32, 6.4, 38.4}},
        {1920, 64, 1.0, 960, {32, 0, 38.4}},
        {1920, 64, 0.8, 960, {32, 0, 38.4}},
        {0, 10, 1.0, 3, {30, 0, 0.12}}, // a device width of 0 counts as 1
        {1920, 64, 1.5, 2, {1, 0.5, 0.08}}, // a tiny area still gets 1 point
    };
    for (const Case& c : cases) {
        ProjectSettings s = settings(c.pixelWidth, 1080, c.fontSizePx);
        s.style.lineSpacing = c.lineSpacing;
        const TitleTextMetrics m = titleTextMetrics(s, c.areaWidth);
        EXPECT_NEAR(m.fontSize, c.expected.fontSize, 1e-9) << c.pixelWidth << " " << c.areaWidth;
        EXPECT_NEAR(m.lineGap, c.expected.lineGap, 1e-9) << c.lineSpacing;
        EXPECT_NEAR(m.padding, c.expected.padding, 1e-9) << c.areaWidth;
    }
}

TEST(TitleTextDrawing, LinesAreCentredAndEachOnItsOwn)
{
    const TitleText text({u"Hello there", u"Hi"}, settings(1920, 1080, 64), 960, Qt::white);
    const QImage image = drawn(text, {960, 540});
    const auto box = ink(image);
    ASSERT_TRUE(box);
    EXPECT_NEAR(box->center().x(), 480, 3);
    // Looser than the horizontal check, because lit pixels need not fill a line's height evenly
    // above and below.
    EXPECT_NEAR(box->center().y(), 270, 12);

    // The short second line is centred under the first.
    const int lowest = box->bottom() - 2;
    // Scans a single row just above the lowest lit one, which passes through the second line only;
    // left keeps the first lit column and right the last.
    int left = -1, right = -1;
    for (int x = 0; x < image.width(); ++x) {
        if (qRed(image.pixel(x, lowest)) < 64) continue;
        if (left < 0) left = x;
        right = x;
    }
    ASSERT_GE(left, 0);
    EXPECT_NEAR((left + right) / 2.0, 480, 3);
    // Fails if the row had crossed the much wider first line.
    EXPECT_LT(right - left, box->width() / 2);
}

TEST(TitleTextDrawing, ALongLineWrapsInsideThePadding)
{
    const ProjectSettings s = settings(1920, 1080, 64);
    const std::u16string longLine = u"Words enough to run far past one line of a narrow projection area, and then some more";
    const TitleText one({u"Short"}, s, 400, Qt::white);
    const TitleText wrapped({longLine}, s, 400, Qt::white);
    // One short line at the same width gives the height of a line; 1.9 leaves some slack below two
    // full lines.
    EXPECT_GT(wrapped.idealHeight(400), 1.9 * one.idealHeight(400)) << "two lines or more";

    const QImage image = drawn(wrapped, {400, 600});
    const auto box = ink(image);
    ASSERT_TRUE(box);
    // 16 pixels, so the ink has to stay between 15 and 385 with one pixel of tolerance.
    const double padding = 0.04 * 400;
    EXPECT_GE(box->left(), padding - 1);
    EXPECT_LE(box->right(), 400 - padding + 1);
    EXPECT_GT(box->top(), 0) << "nothing cut at the top";
    EXPECT_LT(box->bottom(), 599) << "nor at the bottom";
}

// The longest run of words from the start that the engine says fits one line of the device.
std::u16string longestFittingLine(const MeasureContext& measure)
{
    const std::u16string words =
        u"Where the bee sucks, there suck I: in a cowslip's bell I lie; there I couch when owls do cry. "
        u"On the bat's back I do fly after summer merrily. Merrily, merrily shall I live now.";
    std::u16string best;
    // Candidates end just before a space, so the last word is never tried. The result is empty if
    // even the first word is too wide, which the caller rules out.
    for (size_t space = words.find(u' '); space != std::u16string::npos; space = words.find(u' ', space + 1)) {
        const std::u16string candidate = words.substr(0, space);
        if (measure.width(candidate) > measure.maxWidth) break;
        best = candidate;
    }
    return best;
}

TEST(TitleTextDrawing, WhatTheEngineSaysFitsIsDrawnWithoutWrappingOrClipping)
{
    struct Device {
        int64_t width, height;
        double fontSizePx;
        double areaWidth;
    } devices[] = {{1920, 1080, 64, 640}, {1024, 128, 40, 900}, {3840, 2160, 96, 333}};
    for (const Device& d : devices) {
        const ProjectSettings s = settings(d.width, d.height, d.fontSizePx);
        // Measured at device size, while the title is laid out at the area's: 64 becomes about
        // 21.3 on the first device and 96 about 8.3 on the last. A line that only just fits shows
        // up differences between the two.
        const MeasureContext measure = deviceMeasureContext(s.device, s.style, 0);
        const std::u16string line = longestFittingLine(measure);
        ASSERT_FALSE(line.empty());
        const std::vector<std::u16string> lines{line, line};

        const TitleText title(lines, s, d.areaWidth, Qt::white);
        const TitleText single({u"A"}, s, d.areaWidth, Qt::white);
        const double gap = title.metrics().lineGap;
        // A wrap in either line would add at least another line's height, far beyond the
        // tolerance.
        EXPECT_NEAR(title.idealHeight(d.areaWidth), 2 * single.idealHeight(d.areaWidth) + gap, 0.01)
            << "two lines, not more, on " << d.width;

        // The 8 spare rows keep uncut text off the image's edges, so ink on the first or last row
        // means clipping.
        const QSize size(int(d.areaWidth), int(std::ceil(title.idealHeight(d.areaWidth))) + 8);
        const auto box = ink(drawn(title, size));
        ASSERT_TRUE(box);
        const double padding = title.metrics().padding;
        EXPECT_GE(box->left(), padding - 1.5) << d.width;
        EXPECT_LE(box->right(), d.areaWidth - padding + 1.5) << d.width;
        EXPECT_GT(box->top(), 0);
        EXPECT_LT(box->bottom(), size.height() - 1);
    }
}

TEST(TitleTextDrawing, NothingIsDrawnWithoutASizeOrLines)
{
    // A font size of 0 stays 0 here; it is not raised to the 1 point that a tiny area gets.
    const TitleText zero({u"Hello"}, settings(1920, 1080, 0), 960, Qt::white);
    EXPECT_FALSE(ink(drawn(zero, {960, 540})));
    EXPECT_EQ(zero.idealHeight(960), 0);
    const TitleText none({}, settings(1920, 1080, 64), 960, Qt::white);
    EXPECT_FALSE(ink(drawn(none, {960, 540})));
    // The image has a real size, so what is tested is the width of 0 given to the constructor, not
    // an empty rectangle to paint in.
    const TitleText noArea({u"Hello"}, settings(1920, 1080, 64), 0, Qt::white);
    EXPECT_FALSE(ink(drawn(noArea, {10, 10})));
}

} // namespace
} // namespace lumetra
