#pragma once

// The one drawing of a title's lines, used by the titles display, the preview, the Show screen's
// panels and the settings canvases, so a title looks the same, in proportion, everywhere.
//
// The text is laid out in the device's own pixels, in the font file the engine's measurer resolved
// for the style, at the style's pixel size, unhinted; the drawing then scales it so that the
// device's full pixel width maps onto `areaWidth` points. A title the cutting made to fit the
// device is therefore drawn fitting, whatever the size it is drawn at.

#include "app/document/Project.h"

#include <QColor>
#include <QFont>
#include <QRectF>

#include <memory>
#include <string>
#include <vector>

class QPainter;
class QTextLayout;

namespace lumetra {

// Sizes in points for a drawing `areaWidth` points wide.
struct TitleTextMetrics {
    double fontSize = 1; // max(1, areaWidth / max(1, pixelWidth) × fontSizePx)
    double lineGap = 0;  // extra space between lines: max(0, lineSpacing − 1) × fontSize
    double padding = 0;  // on each side: sideMarginPercent / 100 × areaWidth

    bool operator==(const TitleTextMetrics&) const = default;
};

TitleTextMetrics titleTextMetrics(const ProjectSettings& settings, double areaWidth);

// The face the engine measures the style's font name with, at a pixel size, without hinting, so
// that Qt's advances are the measurer's.
QFont titleTextFont(const std::u16string& fontName, int pixelSize);

class TitleText {
public:
    TitleText(std::vector<std::u16string> lines, ProjectSettings settings, double areaWidth, QColor color);
    ~TitleText();
    TitleText(TitleText&&) noexcept;
    TitleText& operator=(TitleText&&) noexcept;

    const TitleTextMetrics& metrics() const { return metrics_; }

    // The height the lines take when offered `width` points: they wrap at the width less the
    // padding and are never cut short. 0 when nothing is drawn.
    double idealHeight(double width) const;
    // Draws the lines centred in `rect`, each line centred on the others. A title taller than the
    // rectangle runs over its top and bottom alike rather than being cut; the caller clips.
    void paint(QPainter& painter, const QRectF& rect) const;

    // The lines as last laid out, none before; and a layout offered from another drawing, taken
    // instead of laying the lines out again wherever this one would lay them out alike (the same
    // lines and face, wrapped at the same width in layout units, as a panel of another size but the
    // same device's proportions does). A layout is only shared on one thread.
    struct Layout;
    std::shared_ptr<const Layout> laidOut() const { return layout_; }
    void offer(std::shared_ptr<const Layout> layout) { offered_ = std::move(layout); }
    // Layouts made so far, on every thread; for tests.
    static int layoutsMade();

private:
    const Layout& layout(double width) const;

    std::vector<std::u16string> lines_;
    ProjectSettings settings_;
    double areaWidth_ = 0;
    QColor color_;
    TitleTextMetrics metrics_;
    double scale_ = 0; // points per layout unit; 0: nothing is drawn
    mutable std::shared_ptr<const Layout> layout_;
    std::shared_ptr<const Layout> offered_;
};

} // namespace lumetra
