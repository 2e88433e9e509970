#include "app/output/OutputSurface.h"

#include "app/output/GeometryEditing.h"
#include "app/output/TitleText.h"

#include <QPaintEvent>
#include <QPainter>
#include <QPen>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace lumetra {
namespace {

constexpr int gridDivisions = 8;
// Pixels of a title image per device pixel: resampled at twice the resolution, the warped edges
// stay as sharp as outlines filled under the warp.
constexpr double titleOversampling = 2;
// Titles held drawn: the live one, the next, the playhead's and the one before.
constexpr size_t heldTitleImages = 4;

QRectF areaRectOf(const OutputSurfaceContent& content, double w, double h)
{
    const GeometryRect area = content.geometry.area.standardized();
    return QRectF(area.x * w, area.y * h, area.width * w, area.height * h);
}

// Device pixels per point of what the painter paints on.
double deviceScale(const QPainter& painter)
{
    const QPaintDevice* device = painter.device();
    const double ratio = device ? device->devicePixelRatioF() : 1.0;
    return ratio > 0 && std::isfinite(ratio) ? ratio : 1.0;
}

// The smallest rectangle holding every pixel that is not fully transparent; empty when none is.
QRect inkBounds(const QImage& image)
{
    // Read once: QImage's accessors are calls, and this runs over every pixel of a title drawn at
    // twice the display's resolution.
    const int width = image.width(), height = image.height();
    int left = width, right = -1, top = -1, bottom = -1;
    for (int y = 0; y < height; ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        int first = 0;
        while (first < width && qAlpha(row[first]) == 0) ++first;
        if (first == width) continue;
        int last = width - 1;
        while (qAlpha(row[last]) == 0) --last;
        left = std::min(left, first);
        right = std::max(right, last);
        if (top < 0) top = y;
        bottom = y;
    }
    return top < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

void paintWarpedLayer(QPainter& painter, double w, double h, const OutputSurfaceContent& content,
                      TitleImages* images)
{
    const QRectF areaRect = areaRectOf(content, w, h);
    const QTransform warp = cornerPinTransform(content.geometry.corners, w, h);

    painter.save();
    painter.setTransform(warp, true);

    if (content.guide == AdjustMode::corners) {
        QPen pen(QColor::fromRgbF(1, 1, 1, 0.6));
        pen.setWidthF(1);
        painter.strokePath(guideGridPath(QRectF(0, 0, w, h), gridDivisions), pen);
    }

    if (!content.lines.empty() && areaRect.width() > 0) {
        if (images && !warp.isIdentity()) {
            const double scale = deviceScale(painter) * titleOversampling;
            if (const TitleImages::Image* image = images->image(content.lines, content.settings, areaRect.size(), scale)) {
                painter.setRenderHint(QPainter::SmoothPixmapTransform);
                painter.drawImage(image->rect.translated(areaRect.topLeft()), image->image);
            }
        } else {
            const TitleText text(content.lines, content.settings, areaRect.width(), Qt::white);
            text.paint(painter, areaRect);
        }
    }

    if (content.guide == AdjustMode::area) {
        QPen pen(Qt::red);
        pen.setWidthF(2);
        pen.setDashPattern({10.0 / 2, 6.0 / 2}); // in units of the pen's width
        pen.setJoinStyle(Qt::MiterJoin);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        // Stroked inside its border: the outline's outer edge is the area's edge.
        painter.drawRect(areaRect.adjusted(1, 1, -1, -1));
    }
    painter.restore();
}

void paintMasks(QPainter& painter, double w, double h, const OutputSurfaceContent& content)
{
    const OutputGeometry& g = content.geometry;
    const QColor band = content.masksSeeThrough ? QColor::fromRgbF(0, 0, 0, 0.7) : QColor(Qt::black);
    const bool edges = content.guide == AdjustMode::masks;
    constexpr double edge = 2;

    struct Band {
        QRectF rect;
        QRectF edge; // the inner edge line, inside the band
    };
    const double top = g.maskTop * h, bottom = g.maskBottom * h, left = g.maskLeft * w, right = g.maskRight * w;
    const Band bands[] = {
        {QRectF(0, 0, w, top), QRectF(0, top - edge, w, edge)},
        {QRectF(0, h - bottom, w, bottom), QRectF(0, h - bottom, w, edge)},
        {QRectF(0, 0, left, h), QRectF(left - edge, 0, edge, h)},
        {QRectF(w - right, 0, right, h), QRectF(w - right, 0, edge, h)},
    };
    for (const Band& b : bands) {
        if (b.rect.width() > 0 && b.rect.height() > 0) painter.fillRect(b.rect, band);
        if (edges) painter.fillRect(b.edge, Qt::red);
    }
}

} // namespace

const TitleImages::Image* TitleImages::image(const std::vector<std::u16string>& lines, const ProjectSettings& settings,
                                             const QSizeF& areaSize, double scale)
{
    const auto found = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) {
        return e.scale == scale && e.areaSize == areaSize && e.lines == lines && e.settings == settings;
    });
    if (found != entries_.end()) {
        if (found != entries_.begin()) {
            Entry entry = std::move(*found);
            entries_.erase(found);
            entries_.push_front(std::move(entry));
        }
        return entries_.front().image.image.isNull() ? nullptr : &entries_.front().image;
    }

    Entry entry{lines, settings, areaSize, scale, {}};
    const TitleText text(lines, settings, areaSize.width(), Qt::white);
    const double height = text.idealHeight(areaSize.width());
    if (height > 0 && scale > 0 && std::isfinite(scale)) {
        // The lines' box, centred in the area as TitleText places them, with room for the parts of
        // letters that reach beyond a line's height or the padding.
        const double margin = text.metrics().fontSize * 0.5;
        const QRectF box(-margin, (areaSize.height() - height) / 2 - margin, areaSize.width() + 2 * margin,
                         height + 2 * margin);
        const QSize pixels(int(std::ceil(box.width() * scale)), int(std::ceil(box.height() * scale)));
        // A title too large to hold in memory is left to be drawn directly.
        if (pixels.width() > 0 && pixels.height() > 0 && qint64(pixels.width()) * pixels.height() <= 64'000'000) {
            QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            QPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setRenderHint(QPainter::TextAntialiasing);
            painter.scale(scale, scale);
            painter.translate(-box.topLeft());
            text.paint(painter, QRectF(QPointF(0, 0), areaSize));
            painter.end();
            // GO warps every pixel of the image: only the ink's box is kept, with a clear pixel
            // around it so that the filtered edges stay as they were.
            QRect kept = inkBounds(image);
            kept = kept.isEmpty() ? image.rect() : kept.adjusted(-1, -1, 1, 1) & image.rect();
            if (kept != image.rect()) image = image.copy(kept);
            entry.image = {std::move(image),
                           QRectF(box.topLeft() + QPointF(kept.topLeft()) / scale, QSizeF(kept.size()) / scale)};
        }
    }
    ++made_;
    entries_.push_front(std::move(entry));
    if (entries_.size() > heldTitleImages) entries_.pop_back();
    return entries_.front().image.image.isNull() ? nullptr : &entries_.front().image;
}

QTransform cornerPinTransform(const std::vector<GeometryPoint>& corners, double width, double height)
{
    if (isUnitSquare(corners) || !(width > 0) || !(height > 0)) return {};
    const std::optional<Homography> m = Homography::unitSquareToQuad(corners);
    if (!m) return {};
    const double w = width, h = height;
    // The unit-square map conjugated by the scale to the surface, acting on row vectors (X, Y, 1).
    return QTransform(m->a, m->d * h / w, m->g / w,
                      m->b * w / h, m->e, m->h / h,
                      m->c * w, m->f * h, 1);
}

QPainterPath guideGridPath(const QRectF& rect, int divisions)
{
    divisions = std::max(1, divisions);
    QPainterPath path;
    path.addRect(rect.adjusted(1, 1, -1, -1));
    for (int i = 1; i < divisions; ++i) {
        const double x = rect.left() + rect.width() * i / divisions;
        const double y = rect.top() + rect.height() * i / divisions;
        path.moveTo(x, rect.top());
        path.lineTo(x, rect.bottom());
        path.moveTo(rect.left(), y);
        path.lineTo(rect.right(), y);
    }
    path.moveTo(rect.topLeft());
    path.lineTo(rect.bottomRight());
    path.moveTo(rect.topRight());
    path.lineTo(rect.bottomLeft());
    return path;
}

void paintOutputSurface(QPainter& painter, const QSizeF& size, const OutputSurfaceContent& content,
                        TitleImages* images)
{
    const double w = size.width(), h = size.height();
    // Every fraction is scaled by the size: an empty or unreadable size has nothing to scale to.
    if (!(w > 0) || !(h > 0) || !std::isfinite(w) || !std::isfinite(h)) return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.fillRect(QRectF(0, 0, w, h), Qt::black);
    paintWarpedLayer(painter, w, h, content, images);
    paintMasks(painter, w, h, content);
    painter.restore();
}

SurfaceFrames::SurfaceFrames() = default;

SurfaceFrames::~SurfaceFrames()
{
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    changed_.notify_all();
    if (thread_.joinable()) thread_.join();
}

void SurfaceFrames::request(std::vector<Key> keys)
{
    {
        std::lock_guard lock(mutex_);
        if (keys == wanted_) return;
        wanted_ = std::move(keys);
        std::erase_if(ready_, [&](const auto& frame) {
            return std::find(wanted_.begin(), wanted_.end(), frame.first) == wanted_.end();
        });
        if (!thread_.joinable() && !wanted_.empty()) thread_ = std::thread([this] { run(); });
    }
    changed_.notify_all();
}

SurfaceFrames::Frame SurfaceFrames::frame(const Key& key) const
{
    std::lock_guard lock(mutex_);
    for (const auto& [drawn, frame] : ready_)
        if (drawn == key) return frame;
    return {};
}

bool SurfaceFrames::waitUntilDrawn(int ms) const
{
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::milliseconds(ms), [this] {
        return !drawing_ && std::all_of(wanted_.begin(), wanted_.end(), [this](const Key& key) {
            return std::any_of(ready_.begin(), ready_.end(), [&](const auto& frame) { return frame.first == key; });
        });
    });
}

int SurfaceFrames::made() const
{
    std::lock_guard lock(mutex_);
    return made_;
}

void SurfaceFrames::run()
{
    // The thread's own title images: the GUI thread's are never touched here.
    TitleImages images;
    // The picture without lines that the last one was compared with.
    std::optional<std::pair<Key, QImage>> blank;
    std::unique_lock lock(mutex_);
    for (;;) {
        const auto next = std::find_if(wanted_.begin(), wanted_.end(), [this](const Key& key) {
            return std::none_of(ready_.begin(), ready_.end(), [&](const auto& frame) { return frame.first == key; });
        });
        if (stop_) return;
        if (next == wanted_.end()) {
            changed_.wait(lock);
            continue;
        }
        drawing_ = *next;
        const Key key = *next;
        lock.unlock();
        Frame frame{drawSurfaceFrame(key, &images), {}};
        Key base = key;
        base.content.lines.clear();
        if (!blank || blank->first != base) blank.emplace(base, drawSurfaceFrame(base, &images));
        frame.ink = differingPixels(frame.image, blank->second);
        lock.lock();
        drawing_.reset();
        ++made_;
        // Kept only while still wanted: a request that came meanwhile may have dropped it.
        if (std::find(wanted_.begin(), wanted_.end(), key) != wanted_.end()) ready_.emplace_back(key, std::move(frame));
        changed_.notify_all();
    }
}

QImage drawSurfaceFrame(const SurfaceFrames::Key& key, TitleImages* images)
{
    const double ratio = key.ratio > 0 && std::isfinite(key.ratio) ? key.ratio : 1.0;
    const QSize pixels(int(std::lround(key.size.width() * ratio)), int(std::lround(key.size.height() * ratio)));
    if (pixels.isEmpty()) return {};
    // Opaque, as a window's backing store: the surface paints every pixel, black first.
    QImage image(pixels, QImage::Format_RGB32);
    image.setDevicePixelRatio(ratio);
    QPainter painter(&image);
    paintOutputSurface(painter, QSizeF(key.size), key.content, images);
    return image;
}

QRect differingPixels(const QImage& a, const QImage& b)
{
    if (a.size() != b.size() || a.format() != b.format() || a.depth() != 32) return a.rect() | b.rect();
    const int width = a.width(), height = a.height();
    int left = width, right = -1, top = -1, bottom = -1;
    for (int y = 0; y < height; ++y) {
        const auto* rowA = reinterpret_cast<const quint32*>(a.constScanLine(y));
        const auto* rowB = reinterpret_cast<const quint32*>(b.constScanLine(y));
        int first = 0;
        while (first < width && rowA[first] == rowB[first]) ++first;
        if (first == width) continue;
        int last = width - 1;
        while (rowA[last] == rowB[last]) --last;
        left = std::min(left, first);
        right = std::max(right, last);
        if (top < 0) top = y;
        bottom = y;
    }
    return top < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

OutputSurface::OutputSurface(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAutoFillBackground(false);
}

void OutputSurface::setContent(OutputSurfaceContent content)
{
    if (content == content_) return;
    // Only a new title is painted at once: a drag of the geometry's corners keeps its repaints
    // gathered by the event loop.
    const bool newLines = content.lines != content_.lines;
    content_ = std::move(content);
    paintPending_ = true;
    if (!paintAtOnce_ || !newLines || !isVisible()) {
        update();
        return;
    }
    // The rest of the window already shows the new picture: only where either title differs from
    // the picture without lines is painted and sent to the display.
    const std::optional<QRect> changed = changedArea();
    if (changed && !changed->isEmpty()) repaint(*changed);
    else repaint();
}

SurfaceFrames::Key OutputSurface::key() const { return {content_, size(), devicePixelRatioF()}; }

std::optional<QRect> OutputSurface::changedArea() const
{
    if (!shown_) return std::nullopt;
    const SurfaceFrames::Key now = key();
    SurfaceFrames::Key base = now;
    base.content.lines.clear();
    if (base != shown_->base) return std::nullopt;
    QRect pixels = shown_->ink;
    if (!content_.lines.empty()) {
        const SurfaceFrames::Frame frame = frames_.frame(now);
        if (frame.image.isNull()) return std::nullopt;
        pixels |= frame.ink;
    }
    if (pixels.isEmpty()) return QRect();
    // In points, taking in every point a changed pixel touches.
    const double ratio = now.ratio > 0 ? now.ratio : 1.0;
    const QRect points(QPoint(int(std::floor(pixels.left() / ratio)), int(std::floor(pixels.top() / ratio))),
                       QPoint(int(std::ceil((pixels.right() + 1) / ratio)) - 1,
                              int(std::ceil((pixels.bottom() + 1) / ratio)) - 1));
    return points & rect();
}

void OutputSurface::setUpcoming(std::vector<std::vector<std::u16string>> upcoming)
{
    if (upcoming == upcoming_) return;
    upcoming_ = std::move(upcoming);
    if (!paintPending_) prepareSoon();
}

void OutputSurface::prepareSoon()
{
    if (prepareScheduled_) return;
    prepareScheduled_ = true;
    QTimer::singleShot(0, this, [this] {
        prepareScheduled_ = false;
        prepare(upcoming_);
    });
}

void OutputSurface::prepare(const std::vector<std::vector<std::u16string>>& upcoming)
{
    if (width() <= 0 || height() <= 0) return;
    // The face is resolved here, on the GUI thread, so that the drawing thread only finds it.
    titleTextFont(content_.settings.style.fontName, 1);
    std::vector<SurfaceFrames::Key> keys;
    for (const auto& lines : upcoming) {
        if (lines.empty() || lines == content_.lines) continue;
        SurfaceFrames::Key key{content_, size(), devicePixelRatioF()};
        key.content.lines = lines;
        if (std::find(keys.begin(), keys.end(), key) == keys.end()) keys.push_back(std::move(key));
    }
    frames_.request(std::move(keys));
}

void OutputSurface::paintEvent(QPaintEvent* event)
{
    // paintOutputSurface fills the whole surface black first; the widget is opaque. Either way the
    // painter is clipped to the area asked for, and the window shows the whole picture after.
    QPainter painter(this);
    const SurfaceFrames::Key now = key();
    SurfaceFrames::Key base = now;
    base.content.lines.clear();
    const SurfaceFrames::Frame frame = frames_.frame(now);
    if (!frame.image.isNull()) {
        painter.drawImage(QPointF(0, 0), frame.image);
        ++paintsFromFrames_;
        shown_ = Shown{std::move(base), frame.ink};
    } else {
        paintOutputSurface(painter, QSizeF(size()), content_, &images_);
        ++paintsDrawn_;
        // Without lines the picture is the one without lines; a title drawn now has no known ink.
        if (content_.lines.empty()) shown_ = Shown{std::move(base), QRect()};
        else shown_.reset();
    }
    lastPainted_ = event->rect();
    paintPending_ = false;
    prepareSoon();
}

} // namespace lumetra
