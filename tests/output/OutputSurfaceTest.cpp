#include "app/output/OutputSurface.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QTest>

#include <cmath>
#include <optional>

namespace lumetra {
namespace {

QImage painted(const OutputSurfaceContent& content, QSize size, TitleImages* images = nullptr)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::magenta); // anything the surface leaves unpainted shows
    QPainter painter(&image);
    paintOutputSurface(painter, QSizeF(size), content, images);
    return image;
}

// Columns of a row whose pixel passes the test.
template <class Test>
std::optional<std::pair<int, int>> span(const QImage& image, int y, Test test)
{
    int first = -1, last = -1;
    for (int x = 0; x < image.width(); ++x) {
        if (!test(image.pixelColor(x, y))) continue;
        if (first < 0) first = x;
        last = x;
    }
    if (first < 0) return std::nullopt;
    return std::pair{first, last};
}

bool lit(const QColor& c) { return c.red() > 128 && c.green() > 128; }
bool red(const QColor& c) { return c.red() > 128 && c.green() < 80; }
bool black(const QColor& c) { return c.red() == 0 && c.green() == 0 && c.blue() == 0; }

// The box around the lit pixels.
std::optional<QRect> ink(const QImage& image)
{
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        if (auto s = span(image, y, lit)) box |= QRect(QPoint(s->first, y), QPoint(s->second, y));
    if (box.isNull()) return std::nullopt;
    return box;
}

const std::vector<GeometryPoint> keystone{{0.1, 0}, {0.9, 0}, {1, 1}, {0, 1}};

TEST(OutputSurface, TheDefaultTitleIsCentredOnBlack)
{
    OutputSurfaceContent content;
    content.lines = {u"Where is the king?", u"Gone hunting."};
    const QImage image = painted(content, {960, 540});
    EXPECT_TRUE(black(image.pixelColor(0, 0)));
    EXPECT_TRUE(black(image.pixelColor(959, 539)));
    const auto box = ink(image);
    ASSERT_TRUE(box);
    EXPECT_NEAR(box->center().x(), 480, 4);
    EXPECT_NEAR(box->center().y(), 270, 4);
}

TEST(OutputSurface, MasksCutTheWarpedPictureToThePixel)
{
    OutputSurfaceContent content;
    content.guide = AdjustMode::corners; // a white grid line every 125 rows and columns
    content.geometry.corners = keystone;
    content.geometry.maskTop = 0.2;
    content.geometry.maskLeft = 0.1;
    const QSize size(1000, 1000);

    const QImage opaque = painted(content, size);
    for (int y : {0, 125, 199}) EXPECT_FALSE(span(opaque, y, [](QColor c) { return !black(c); })) << "row " << y;
    EXPECT_TRUE(span(opaque, 200, [](QColor c) { return !black(c); }) ||
                span(opaque, 250, [](QColor c) { return !black(c); }))
        << "the picture goes on below the band";
    for (int y : {300, 900}) EXPECT_TRUE(black(opaque.pixelColor(99, y)) && black(opaque.pixelColor(0, y)));

    content.masksSeeThrough = true;
    const QImage seeThrough = painted(content, size);
    // The grid's middle line (x = 500 at the top, kept there by the symmetric keystone) under the band.
    const QColor under = seeThrough.pixelColor(500, 60);
    EXPECT_GT(under.red(), 10) << "the see-through band lets the picture show";
    EXPECT_LT(under.red(), 110) << "dimmed to 0.3";

    content.guide = AdjustMode::masks;
    content.masksSeeThrough = false;
    const QImage edges = painted(content, size);
    EXPECT_TRUE(red(edges.pixelColor(500, 199))) << "the top band's edge lies inside it";
    EXPECT_TRUE(black(edges.pixelColor(500, 197)));
    EXPECT_TRUE(red(edges.pixelColor(98, 500))) << "the left band's edge";
}

TEST(OutputSurface, AKeystonePinNarrowsTheTopOfTheAreaOutline)
{
    OutputSurfaceContent content;
    content.guide = AdjustMode::area;
    const QSize size(1000, 500);

    const auto square = span(painted(content, size), 0, red);
    ASSERT_TRUE(square);
    // Dashed: the ends of a side fall on a dash or a gap.
    EXPECT_LE(square->first, 1);
    EXPECT_GE(square->second, 980);

    content.geometry.corners = keystone;
    const QImage warped = painted(content, size);
    const auto top = span(warped, 1, red);
    ASSERT_TRUE(top);
    EXPECT_NEAR(top->first, 100, 3);
    EXPECT_NEAR(top->second, 890, 14);
    const auto bottom = span(warped, 498, red);
    ASSERT_TRUE(bottom);
    EXPECT_LE(bottom->first, 20);
    EXPECT_GE(bottom->second, 980);
}

TEST(OutputSurface, UnusableSizesAndCornersDrawSafely)
{
    OutputSurfaceContent content;
    content.lines = {u"Nothing to see"};
    for (QSize size : {QSize(0, 100), QSize(100, 0)}) {
        QImage image(QSize(8, 8), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::magenta);
        QPainter painter(&image);
        paintOutputSurface(painter, QSizeF(size), content); // no division by zero, nothing drawn
        EXPECT_EQ(image.pixelColor(0, 0), QColor(Qt::magenta));
    }

    // A project can carry any number of corners: the picture is then drawn unwarped.
    for (const std::vector<GeometryPoint>& corners :
         {std::vector<GeometryPoint>{{0, 0}, {1, 0}, {1, 1}}, std::vector<GeometryPoint>{},
          std::vector<GeometryPoint>{{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0.5, 0.5}},
          std::vector<GeometryPoint>{{0, 0}, {1, 1}, {1, 0}, {0, 1}}}) {
        EXPECT_TRUE(cornerPinTransform(corners, 800, 600).isIdentity()) << corners.size();
        content.geometry.corners = corners;
        const auto box = ink(painted(content, {400, 200}));
        ASSERT_TRUE(box);
        EXPECT_NEAR(box->center().x(), 200, 4);
    }
}

TEST(OutputSurface, TheCornerPinMapsTheSurfaceCornersOntoThePins)
{
    EXPECT_TRUE(cornerPinTransform({{0, 0}, {1, 0}, {1, 1}, {0, 1}}, 1920, 1080).isIdentity());
    const QTransform t = cornerPinTransform(keystone, 1920, 1080);
    const std::pair<QPointF, QPointF> cases[] = {
        {{0, 0}, {192, 0}}, {{1920, 0}, {1728, 0}}, {{1920, 1080}, {1920, 1080}}, {{0, 1080}, {0, 1080}}};
    for (const auto& [from, to] : cases) {
        const QPointF got = t.map(from);
        EXPECT_NEAR(got.x(), to.x(), 1e-6) << from.x() << "," << from.y();
        EXPECT_NEAR(got.y(), to.y(), 1e-6);
    }
}

// The text's edges: over every pair of neighbouring pixels, the mean step of brightness weighted by
// the step, Σ d² / Σ |d|. A clean edge is one step of full height; a blurred one spreads it over
// several smaller steps.
double edgeSharpness(const QImage& image)
{
    double squares = 0, sum = 0;
    const auto add = [&](double d) {
        squares += d * d;
        sum += std::abs(d);
    };
    for (int y = 0; y + 1 < image.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        const auto* below = reinterpret_cast<const QRgb*>(image.constScanLine(y + 1));
        for (int x = 0; x + 1 < image.width(); ++x) {
            add((qGreen(row[x + 1]) - qGreen(row[x])) / 255.0);
            add((qGreen(below[x]) - qGreen(row[x])) / 255.0);
        }
    }
    return sum > 0 ? squares / sum : 0;
}

double totalInk(const QImage& image)
{
    double sum = 0;
    for (int y = 0; y < image.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) sum += qGreen(row[x]) / 255.0;
    }
    return sum;
}

// A warped title drawn through its image is the picture of its outlines filled under the warp:
// at the same place, with the same ink, and edges as sharp.
TEST(OutputSurface, AWarpedTitleThroughItsImageIsAsSharp)
{
    OutputSurfaceContent content;
    content.lines = {u"I have of late, but wherefore I know not,", u"lost all my mirth, forgone all custom."};
    content.geometry.area = {0.05, 0.6, 0.9, 0.35};
    content.geometry.corners = {{0.04, 0.02}, {0.97, 0}, {1, 1}, {0, 0.97}};
    const QSize size(1920, 1080);
    const QImage outlines = painted(content, size);
    TitleImages images;
    const QImage resampled = painted(content, size, &images);
    ASSERT_EQ(images.made(), 1);

    const auto before = ink(outlines), after = ink(resampled);
    ASSERT_TRUE(before && after);
    EXPECT_NEAR(after->left(), before->left(), 2);
    EXPECT_NEAR(after->right(), before->right(), 2);
    EXPECT_NEAR(after->top(), before->top(), 2);
    EXPECT_NEAR(after->bottom(), before->bottom(), 2);
    EXPECT_NEAR(totalInk(resampled) / totalInk(outlines), 1.0, 0.03);
    const double sharpness = edgeSharpness(resampled), reference = edgeSharpness(outlines);
    EXPECT_GE(sharpness, 0.95 * reference) << "outlines " << reference << ", image " << sharpness;

    // Drawn once: the next paint of the same title resamples the same image.
    painted(content, size, &images);
    EXPECT_EQ(images.made(), 1);
    // Unwarped, the outlines are filled as they always were.
    content.geometry.corners = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    EXPECT_EQ(painted(content, size, &images), painted(content, size));
    EXPECT_EQ(images.made(), 1);
}

// A picture drawn ahead on its own thread is, pixel for pixel, the picture drawn now; and it is
// found only for exactly what it was drawn for.
TEST(SurfaceFrames, APictureDrawnAheadIsThePictureDrawnNowAndOnlyForItsOwnContent)
{
    OutputSurfaceContent warpedTitle;
    warpedTitle.lines = {u"I have of late, but wherefore I know not,", u"lost all my mirth, forgone all custom."};
    warpedTitle.geometry.area = {0.05, 0.6, 0.9, 0.35};
    warpedTitle.geometry.corners = {{0.04, 0.02}, {0.97, 0}, {1, 1}, {0, 0.97}};
    warpedTitle.geometry.maskBottom = 0.03;
    OutputSurfaceContent flatTitle = warpedTitle;
    flatTitle.geometry.corners = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    const QSize size(960, 540);

    SurfaceFrames frames;
    const SurfaceFrames::Key warped{warpedTitle, size, 1}, flat{flatTitle, size, 1};
    frames.request({warped, flat});
    ASSERT_TRUE(frames.waitUntilDrawn(60000));
    EXPECT_EQ(frames.made(), 2);
    for (const auto& key : {warped, flat}) {
        const QImage ahead = frames.find(key);
        ASSERT_FALSE(ahead.isNull());
        TitleImages images;
        EXPECT_EQ(ahead.convertToFormat(QImage::Format_ARGB32_Premultiplied), painted(key.content, size, &images));
    }

    // Anything else than what it was drawn for finds nothing: the lines, a setting, the geometry,
    // the size, the pixel ratio.
    SurfaceFrames::Key other = warped;
    other.content.lines = {u"Another title"};
    EXPECT_TRUE(frames.find(other).isNull());
    other = warped;
    other.content.settings.style.fontSizePx += 2;
    EXPECT_TRUE(frames.find(other).isNull());
    other = warped;
    other.content.geometry.maskBottom = 0.05;
    EXPECT_TRUE(frames.find(other).isNull());
    other = warped;
    other.size = QSize(961, 540);
    EXPECT_TRUE(frames.find(other).isNull());
    other = warped;
    other.ratio = 2;
    EXPECT_TRUE(frames.find(other).isNull());

    // A picture no longer wanted is dropped.
    frames.request({flat});
    EXPECT_TRUE(frames.find(warped).isNull());
    EXPECT_FALSE(frames.find(flat).isNull());
    frames.request({});
    EXPECT_TRUE(frames.find(flat).isNull());
}

// A GO to a picture drawn ahead paints and sends only the area where the old or the new title
// differs from the picture without lines, and the window then shows, pixel for pixel, the new
// picture drawn now: warped and unwarped, from a title, to a title, to nothing and back.
TEST(OutputSurface, AGoRepaintsOnlyWhereTheTitlesAreAndShowsThePictureDrawnNow)
{
    OutputSurfaceContent content;
    content.geometry.area = {0.05, 0.6, 0.9, 0.35};
    content.geometry.maskBottom = 0.03;
    const std::vector<std::vector<std::u16string>> titles = {
        {u"I have of late, but wherefore I know not,", u"lost all my mirth, forgone all custom."},
        {u"A short one"},
        {u"and indeed it goes so heavily with my disposition", u"that this goodly frame, the earth,",
         u"seems to me a sterile promontory"},
    };
    for (const bool warped : {true, false}) {
        SCOPED_TRACE(warped ? "warped" : "unwarped");
        content.geometry.corners = warped ? std::vector<GeometryPoint>{{0.04, 0.02}, {0.97, 0}, {1, 1}, {0, 0.97}}
                                          : std::vector<GeometryPoint>{{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        OutputSurface surface;
        surface.setPaintAtOnce(true);
        surface.resize(960, 540);
        content.lines.clear();
        surface.setContent(content);
        surface.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&surface));
        // What the window system was sent, read back from the window's own pixels.
        const auto onScreen = [&] {
            return surface.screen()->grabWindow(surface.winId()).toImage().convertToFormat(QImage::Format_RGB32);
        };
        const auto drawnNow = [&] {
            TitleImages images;
            return drawSurfaceFrame({surface.content(), surface.size(), surface.devicePixelRatioF()}, &images);
        };
        // Each step: the next lines, whether they were drawn ahead, and whether only their area is
        // painted (not after a title drawn then: where it differs is not known).
        struct Step {
            std::vector<std::u16string> lines;
            bool ahead, partial;
        };
        const std::vector<Step> steps = {
            {titles[0], false, false}, {titles[1], true, false}, {titles[2], true, true},
            {{}, false, true},         {titles[0], true, true},  {titles[1], true, true},
        };
        for (size_t i = 0; i < steps.size(); ++i) {
            SCOPED_TRACE(i);
            const auto& [lines, ahead, partial] = steps[i];
            if (ahead) {
                surface.prepare({lines});
                ASSERT_TRUE(surface.frames().waitUntilDrawn(60000));
            }
            const int fromFrames = surface.paintsFromFrames();
            content.lines = lines;
            surface.setContent(content);
            EXPECT_EQ(onScreen(), drawnNow());
            EXPECT_EQ(surface.paintsFromFrames(), fromFrames + (ahead ? 1 : 0));
            const QRect area = surface.lastPainted();
            if (partial) {
                EXPECT_LT(area.width() * area.height(), surface.width() * surface.height() / 2) << "only the titles' area";
                EXPECT_GT(area.width() * area.height(), 0);
            } else {
                EXPECT_EQ(area, surface.rect());
            }
        }
    }
}

TEST(OutputSurface, GuideGridOfEightDivisions)
{
    const QPainterPath path = guideGridPath(QRectF(0, 0, 100, 100), 8);
    // The inset border (a closed rectangle of 5 elements), 14 lines and 2 diagonals of 2 each.
    ASSERT_EQ(path.elementCount(), 5 + 14 * 2 + 2 * 2);
    EXPECT_EQ(QPointF(path.elementAt(0)), QPointF(1, 1));
    EXPECT_EQ(QPointF(path.elementAt(2)), QPointF(99, 99));
    EXPECT_EQ(QPointF(path.elementAt(5)), QPointF(12.5, 0));
    EXPECT_EQ(QPointF(path.elementAt(6)), QPointF(12.5, 100));
    EXPECT_EQ(QPointF(path.elementAt(7)), QPointF(0, 12.5));
    EXPECT_EQ(guideGridPath(QRectF(0, 0, 10, 10), 0).elementCount(), 5 + 2 * 2) << "one division at least";
}

} // namespace
} // namespace lumetra
