#include "app/output/PreviewPanel.h"

#include "app/widgets/TitleMarks.h"
#include "app/output/TitleText.h"

#include <QPaintEngine>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <vector>

namespace lumetra {
namespace {

constexpr int headingGap = 4; // between the heading and the box
constexpr int dotSize = 7;
constexpr int dotGap = 5;

} // namespace

QString PreviewPanel::title(Role role)
{
    switch (role) {
    case Role::live:
        //: Panel: the title on the display now
        return tr("LIVE");
    case Role::blackout:
        //: Panel: the display is dark
        return tr("BLACKOUT");
    case Role::next:
        //: Panel: the title that GO will show
        return tr("NEXT");
    case Role::offDisplay:
        //: Panel: this window's live title, which the titles display does not show
        return tr("NOT ON THE DISPLAY");
    }
    return {};
}

QColor PreviewPanel::color(Role role)
{
    switch (role) {
    case Role::live: return systemGreen();
    case Role::blackout: return systemOrange();
    case Role::next:
    case Role::offDisplay: break;
    }
    return QColor(255, 255, 255, 140); // the secondary colour on the dark palette
}

double PreviewPanel::aspectRatio(const DisplayDevice& device)
{
    const double width = device.pixelWidth < 2 ? 1.0 : double(device.pixelWidth);
    const double height = device.pixelHeight < 2 ? 1.0 : double(device.pixelHeight);
    return width / height;
}

PreviewPanel::PreviewPanel(Role role, QWidget* parent) : QWidget(parent), role_(role)
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setFocusPolicy(Qt::NoFocus);
    setAccessibleName(title(role));
}

void PreviewPanel::set(Role role, std::vector<std::u16string> lines, const ProjectSettings& settings,
                       const PreviewPanel* laidOutBy)
{
    if (role == role_ && lines == lines_ && settings == settings_) return;
    const bool ratioChanged = aspectRatio(settings.device) != aspectRatio(settings_.device);
    const bool headingStays = role == role_ && !ratioChanged;
    role_ = role;
    lines_ = std::move(lines);
    settings_ = settings;
    text_.reset();
    offered_ = laidOutBy && laidOutBy != this && laidOutBy->text_ ? laidOutBy->text_->laidOut() : nullptr;
    if (accessibleName() != title(role)) setAccessibleName(title(role));
    if (ratioChanged) updateGeometry();
    // Everything the box draws lies within its bounds: the heading and the room around stay.
    if (headingStays) update(boxRect().toAlignedRect());
    else update();
}

int PreviewPanel::headingHeight() const
{
    QFont caption = font();
    caption.setPointSizeF(caption.pointSizeF() * 0.85);
    return std::max(dotSize, QFontMetrics(caption).height());
}

int PreviewPanel::heightForWidth(int width) const
{
    return headingHeight() + headingGap + static_cast<int>(std::ceil(width / aspectRatio(settings_.device)));
}

QSize PreviewPanel::sizeHint() const { return {320, heightForWidth(320)}; }

QRectF PreviewPanel::boxRect() const
{
    // The box fits within the space below the heading, keeping the display's proportions.
    const double top = headingHeight() + headingGap;
    const double availableWidth = width(), availableHeight = std::max(0.0, height() - top);
    const double ratio = aspectRatio(settings_.device);
    double w = availableWidth, h = w / ratio;
    if (h > availableHeight) {
        h = availableHeight;
        w = h * ratio;
    }
    return {0, top, w, h};
}

void PreviewPanel::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor tint = color(role_);

    // The heading: a dot for LIVE and BLACKOUT, then the title in the caption font.
    QFont caption = font();
    caption.setPointSizeF(caption.pointSizeF() * 0.85);
    const bool dim = role_ == Role::next || role_ == Role::offDisplay;
    caption.setBold(!dim);
    const int heading = headingHeight();
    // Not laid out again while only the box is repainted.
    if (event->region().intersects(QRect(0, 0, width(), heading))) {
        double x = 0;
        if (!dim) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(tint);
            painter.drawEllipse(QRectF(0, (heading - dotSize) / 2.0, dotSize, dotSize));
            x = dotSize + dotGap;
        }
        painter.setFont(caption);
        painter.setPen(tint);
        painter.drawText(QRectF(x, 0, width() - x, heading), Qt::AlignLeft | Qt::AlignVCenter, title(role_));
    }

    const QRectF box = boxRect();
    if (box.width() <= 0 || box.height() <= 0) return;
    QColor textColor(Qt::white);
    if (dim) textColor.setAlphaF(0.5f);
    if (!text_ || textWidth_ != box.width() || textColor_ != textColor) {
        text_.emplace(lines_, settings_, box.width(), textColor);
        text_->offer(std::move(offered_));
        offered_.reset();
        textWidth_ = box.width();
        textColor_ = textColor;
    }

    // The box's fill and border from an image of them made once over the colour around the box:
    // stroking the dashed, rounded border anew cost as much as the title. Taken only where it puts
    // down the very pixels of drawing them now: the box on whole device pixels, one opaque colour
    // under its rounded corners (the only pixels where the fill does not cover what lies under
    // it and where the box ends within a pixel), and the title well inside the box, clear of the
    // border it would otherwise lie under.
    const std::optional<QRgb> under = colourUnderCorners(painter, box);
    boxFromImage_ = under && titleClearOfBorder(*text_, box);
    if (!boxFromImage_) {
        paintBox(painter, role_, box, *text_);
        return;
    }
    const double ratio = painter.deviceTransform().m11();
    if (frame_.isNull() || frameRole_ != role_ || frameBox_ != box.size() || frame_.devicePixelRatio() != ratio
        || frameUnder_ != *under) {
        frame_ = QImage(QRectF(QPointF(0, 0), box.size() * ratio).toAlignedRect().size(), QImage::Format_ARGB32_Premultiplied);
        frame_.setDevicePixelRatio(ratio);
        frame_.fill(QColor::fromRgb(*under));
        QPainter framePainter(&frame_);
        framePainter.setRenderHint(QPainter::Antialiasing);
        paintBox(framePainter, role_, QRectF(QPointF(0, 0), box.size()), std::nullopt);
        frameRole_ = role_;
        frameBox_ = box.size();
        frameUnder_ = *under;
    }
    painter.drawImage(box.topLeft(), frame_);
    text_->paint(painter, box);
}

std::optional<QRgb> PreviewPanel::colourUnderCorners(QPainter& painter, const QRectF& box)
{
    QPaintDevice* device = painter.paintEngine() ? painter.paintEngine()->paintDevice() : nullptr;
    if (!device || device->devType() != QInternal::Image) return std::nullopt;
    const auto* image = static_cast<const QImage*>(device);
    if (image->format() != QImage::Format_RGB32 && image->format() != QImage::Format_ARGB32_Premultiplied)
        return std::nullopt;
    const QTransform transform = painter.deviceTransform();
    if (transform.type() > QTransform::TxScale || transform.m11() != transform.m22() || transform.m11() <= 0)
        return std::nullopt;
    const QRectF mapped = transform.mapRect(box);
    const QRect pixels = mapped.toAlignedRect();
    if (QPointF(pixels.topLeft()) != mapped.topLeft() || !image->rect().contains(pixels)) return std::nullopt;
    // The pixels the fill leaves partly uncovered: the corners' squares, as far as the rounding and
    // the border reach, and the last column and row where the box ends within a pixel.
    const int side = std::min({static_cast<int>(std::ceil(8 * transform.m11())), pixels.width(), pixels.height()});
    std::vector<QRect> partial{QRect(pixels.topLeft(), QSize(side, side)),
                               QRect(pixels.right() - side + 1, pixels.top(), side, side),
                               QRect(pixels.left(), pixels.bottom() - side + 1, side, side),
                               QRect(pixels.right() - side + 1, pixels.bottom() - side + 1, side, side)};
    if (mapped.right() != pixels.right() + 1) partial.emplace_back(pixels.right(), pixels.top(), 1, pixels.height());
    if (mapped.bottom() != pixels.bottom() + 1) partial.emplace_back(pixels.left(), pixels.bottom(), pixels.width(), 1);
    std::optional<QRgb> colour;
    for (const QRect& area : partial)
        for (int y = area.top(); y <= area.bottom(); ++y) {
            const auto* line = reinterpret_cast<const QRgb*>(image->constScanLine(y));
            for (int x = area.left(); x <= area.right(); ++x) {
                if (qAlpha(line[x]) != 255 || (colour && line[x] != *colour)) return std::nullopt;
                colour = line[x];
            }
        }
    return colour;
}

bool PreviewPanel::titleClearOfBorder(const TitleText& text, const QRectF& box)
{
    // Past the rounding and the border, with room for letters that reach beyond their line.
    const double margin = 8 + 0.25 * text.metrics().fontSize;
    const double height = text.idealHeight(box.width());
    return height <= 0 || (text.metrics().padding >= margin && (box.height() - height) / 2 >= margin);
}

void PreviewPanel::paintBox(QPainter& painter, Role role, const QRectF& box, const std::optional<std::reference_wrapper<const TitleText>>& text)
{
    const bool dim = role == Role::next || role == Role::offDisplay;
    QPainterPath rounded;
    rounded.addRoundedRect(box, 6, 6);
    painter.save();
    painter.setClipPath(rounded);
    painter.fillRect(box, dim ? QColor::fromRgbF(0.16f, 0.16f, 0.16f) : QColor(Qt::black));
    if (text) text->get().paint(painter, box);
    painter.restore();
    paintBorder(painter, role, box);
}

void PreviewPanel::paintBorder(QPainter& painter, Role role, const QRectF& box)
{
    const QColor tint = color(role);
    const bool dim = role == Role::next || role == Role::offDisplay;
    QPen border(tint);
    border.setCapStyle(Qt::FlatCap);
    border.setJoinStyle(Qt::MiterJoin);
    border.setMiterLimit(10);
    if (dim) {
        QColor dashed = tint;
        dashed.setAlphaF(dashed.alphaF() * 0.5f);
        border.setColor(dashed);
        border.setWidthF(1);
        border.setDashPattern({5, 4});
    } else {
        border.setWidthF(2);
    }
    painter.setPen(border);
    painter.setBrush(Qt::NoBrush);
    const double inset = border.widthF() / 2;
    painter.drawRoundedRect(box.adjusted(inset, inset, -inset, -inset), 6 - inset, 6 - inset);
}

} // namespace lumetra
