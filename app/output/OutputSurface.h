#pragma once

// The one painting of the titles display: black, then the title placed in the projection area and
// warped by the corner pin, then the edge masks laid over the warped result in display
// coordinates. The titles window, the preview and the settings' corner and mask editors all paint
// through it, so what the operator adjusts is what the audience sees.

#include "app/document/OutputGeometry.h"
#include "app/document/Project.h"
#include "app/output/AdjustMode.h"

#include <QImage>
#include <QPainterPath>
#include <QRectF>
#include <QSizeF>
#include <QTransform>
#include <QWidget>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

class QPainter;

namespace lumetra {

struct OutputSurfaceContent {
    OutputGeometry geometry;
    std::vector<std::u16string> lines; // empty: no text
    ProjectSettings settings = ProjectSettings::defaultSettings();
    std::optional<AdjustMode> guide;   // which adjustment guide to draw, if any
    bool masksSeeThrough = false;      // the editors' see-through bands (black at 0.7)

    bool operator==(const OutputSurfaceContent&) const = default;
};

// The projective map of a W × H surface that moves its corners onto the corner-pin points
// (fractions of the surface). The identity for the unit square, for corners that give no usable
// map (not four points of a convex quadrilateral) and for an empty surface.
QTransform cornerPinTransform(const std::vector<GeometryPoint>& corners, double width, double height);

// The adjustment grid over a rectangle: its border inset by 1 point, the inner lines of
// `divisions` columns and rows over the rectangle itself, and both diagonals.
QPainterPath guideGridPath(const QRectF& rect, int divisions);

// Titles drawn once, unwarped, into images of their own bounding boxes. Filling every glyph's
// outline under a perspective map costs several milliseconds; resampling an image that was drawn
// ahead costs a fraction of that, and drawn at twice the resolution it keeps the edges as sharp.
// Holds the last few titles.
class TitleImages {
public:
    struct Image {
        QImage image;  // white text on transparent, `scale` pixels per point
        QRectF rect;   // where it goes, in points from the area's top-left corner
    };

    // The image of lines drawn in an area of `areaSize` points at `scale` pixels per point; made
    // when it is not held yet. None when nothing would be drawn.
    const Image* image(const std::vector<std::u16string>& lines, const ProjectSettings& settings,
                       const QSizeF& areaSize, double scale);
    size_t size() const { return entries_.size(); }
    int made() const { return made_; }

private:
    struct Entry {
        std::vector<std::u16string> lines;
        ProjectSettings settings;
        QSizeF areaSize;
        double scale = 0;
        Image image;
    };
    std::deque<Entry> entries_; // the most recently used first
    int made_ = 0;
};

// Paints the surface into `size` points from the painter's origin. A surface with no width or
// height paints nothing. With `images`, a warped title is drawn through an image of it (kept
// there); without, its outlines are filled under the warp.
void paintOutputSurface(QPainter& painter, const QSizeF& size, const OutputSurfaceContent& content,
                        TitleImages* images = nullptr);

// Whole pictures of a surface drawn ahead on a thread of their own, so that showing one of them
// costs the GUI thread a copy of its pixels. A picture is found only for exactly the content,
// size and pixel ratio it was drawn for: one drawn before a setting, the geometry or the lines
// changed is never found, and one still being drawn is not found either (the caller draws now).
class SurfaceFrames {
public:
    struct Key {
        OutputSurfaceContent content;
        QSize size;       // in points
        double ratio = 1; // device pixels per point

        bool operator==(const Key&) const = default;
    };

    SurfaceFrames();
    ~SurfaceFrames();
    SurfaceFrames(const SurfaceFrames&) = delete;
    SurfaceFrames& operator=(const SurfaceFrames&) = delete;

    struct Frame {
        QImage image; // null: none
        // Where the picture differs from the same picture without lines, in device pixels: a window
        // that shows one picture of these lines' key needs only this and the shown one's repainted.
        QRect ink;
    };

    // The pictures wanted now, the first drawn first. Pictures no longer wanted are dropped, drawn
    // or not.
    void request(std::vector<Key> keys);
    // The finished picture of exactly `key`; null when there is none.
    QImage find(const Key& key) const { return frame(key).image; }
    Frame frame(const Key& key) const;
    // Waits until every wanted picture is drawn or `ms` have passed; for tests.
    bool waitUntilDrawn(int ms) const;
    // Pictures the thread has finished.
    int made() const;

private:
    void run();

    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::vector<Key> wanted_;
    std::vector<std::pair<Key, Frame>> ready_;
    std::optional<Key> drawing_;
    int made_ = 0;
    bool stop_ = false;
    std::thread thread_; // started with the first request
};

// The picture drawn by paintOutputSurface, as a window of that size and ratio shows it.
QImage drawSurfaceFrame(const SurfaceFrames::Key& key, TitleImages* images);
// The smallest rectangle holding every pixel where two pictures of one size differ; empty when none
// does, the whole picture when their sizes differ.
QRect differingPixels(const QImage& a, const QImage& b);

// A widget that shows one surface over its whole size.
class OutputSurface : public QWidget {
    Q_OBJECT
public:
    explicit OutputSurface(QWidget* parent = nullptr);

    const OutputSurfaceContent& content() const { return content_; }
    // Repaints only when the content changed.
    void setContent(OutputSurfaceContent content);
    // New lines are painted and shown at once, before whatever else the event loop holds (the
    // titles window: the audience's picture goes before the operator's window is redrawn).
    void setPaintAtOnce(bool atOnce) { paintAtOnce_ = atOnce; }
    // Has the pictures of titles that may come next drawn ahead, with the present geometry,
    // settings and size, so that a GO to one of them only copies it.
    void prepare(const std::vector<std::vector<std::u16string>>& upcoming);
    // The titles to prepare once the present picture is painted, while the operator waits for the
    // cue: never before, so that a GO is not held up by drawing the next one.
    void setUpcoming(std::vector<std::vector<std::u16string>> upcoming);
    const SurfaceFrames& frames() const { return frames_; }
    // Paints that showed a picture drawn ahead, and paints that drew the picture then.
    int paintsFromFrames() const { return paintsFromFrames_; }
    int paintsDrawn() const { return paintsDrawn_; }
    // The area the last paint covered, in points; for tests.
    QRect lastPainted() const { return lastPainted_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void prepareSoon();
    SurfaceFrames::Key key() const;
    // The area a new title changes, when only the lines changed since the shown picture, both
    // pictures' differences from the picture without lines are known and the new one is drawn.
    std::optional<QRect> changedArea() const;

    // What the window shows: the picture of a key without lines, and where it differs from it.
    struct Shown {
        SurfaceFrames::Key base;
        QRect ink;
    };

    OutputSurfaceContent content_;
    TitleImages images_;
    SurfaceFrames frames_;
    std::vector<std::vector<std::u16string>> upcoming_;
    std::optional<Shown> shown_;
    QRect lastPainted_;
    int paintsFromFrames_ = 0;
    int paintsDrawn_ = 0;
    bool paintPending_ = false;
    bool paintAtOnce_ = false;
    bool prepareScheduled_ = false;
};

} // namespace lumetra
