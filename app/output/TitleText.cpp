#include "app/output/TitleText.h"

#include "engine/fonts/Fonts.h"

#include <QFontDatabase>
#include <QPainter>
#include <QRawFont>
#include <QTextLayout>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <map>
#include <mutex>

namespace lumetra {
namespace {

// The pixel size the lines are laid out at. Large, so that Qt's advances, kept in 1/64 pixel,
// differ from the measurer's exact ones by a negligible fraction of a letter at any drawn size.
constexpr int layoutPixelSize = 512;
// Wrapping only where the measurer would not fit: a line it measured exactly at the width must
// not wrap on the last rounding of an advance (0.5 % of a letter, invisible on the display).
constexpr double wrapTolerance = 0.005 * layoutPixelSize;

// The face the measurer resolved for a font name, registered with Qt from its file: the family
// and style that Qt then picks are that file's.
QFont resolvedFont(const std::u16string& fontName)
{
    // The titles display's pictures are also drawn on a thread of their own.
    static std::mutex mutex;
    std::lock_guard lock(mutex);
    static std::map<std::u16string, QFont> byName;
    if (auto found = byName.find(fontName); found != byName.end()) return found->second;

    QFont font;
    const auto face = resolveFontFace(fontName);
    const QString path = QString::fromStdString(face->filePath());
    bool chosen = false;
    if (!path.isEmpty()) {
        static std::map<QString, QStringList> registered;
        auto families = registered.find(path);
        if (families == registered.end()) {
            const int id = QFontDatabase::addApplicationFont(path);
            families = registered.emplace(path, id >= 0 ? QFontDatabase::applicationFontFamilies(id) : QStringList())
                           .first;
        }
        const QRawFont raw(path, layoutPixelSize, QFont::PreferNoHinting);
        if (raw.isValid() && !raw.familyName().isEmpty()) {
            font.setFamily(raw.familyName());
            font.setStyleName(raw.styleName());
            chosen = true;
        } else if (!families->second.isEmpty()) {
            font.setFamily(families->second.front());
            chosen = true;
        }
    }
    if (!chosen) font.setFamily(QString::fromStdU16String(fontName));
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setKerning(true);
    byName.emplace(fontName, font);
    return font;
}

std::atomic<int> layoutsMadeSoFar{0};

} // namespace

int TitleText::layoutsMade() { return layoutsMadeSoFar.load(); }

TitleTextMetrics titleTextMetrics(const ProjectSettings& settings, double areaWidth)
{
    const TextStyle& style = settings.style;
    TitleTextMetrics m;
    const double pixelWidth = std::max(1.0, static_cast<double>(settings.device.pixelWidth));
    m.fontSize = std::max(1.0, areaWidth / pixelWidth * style.fontSizePx);
    m.lineGap = std::max(0.0, style.lineSpacing - 1) * m.fontSize;
    m.padding = style.sideMarginPercent / 100 * areaWidth;
    return m;
}

QFont titleTextFont(const std::u16string& fontName, int pixelSize)
{
    QFont font = resolvedFont(fontName);
    font.setPixelSize(std::max(1, pixelSize));
    return font;
}

struct TitleText::Layout {
    // What was laid out, and for what: the face, and the wrapping width and gap in layout units.
    std::vector<std::u16string> lines;
    std::u16string fontName;
    double lineWidth = -1;
    double gap = 0;
    std::vector<std::unique_ptr<QTextLayout>> paragraphs;
    double height = 0; // in layout units, gaps included
};

TitleText::TitleText(std::vector<std::u16string> lines, ProjectSettings settings, double areaWidth, QColor color)
    : lines_(std::move(lines)), settings_(std::move(settings)), areaWidth_(areaWidth), color_(color),
      metrics_(titleTextMetrics(settings_, areaWidth))
{
    // A style without a size, or no room at all, draws nothing rather than guessing a size.
    const double sizePx = settings_.style.fontSizePx;
    const bool drawable = std::isfinite(sizePx) && sizePx > 0 && std::isfinite(areaWidth) && areaWidth > 0
        && std::isfinite(metrics_.fontSize) && std::isfinite(metrics_.lineGap) && std::isfinite(metrics_.padding);
    if (drawable && !lines_.empty()) scale_ = metrics_.fontSize / layoutPixelSize;
}

TitleText::~TitleText() = default;
TitleText::TitleText(TitleText&&) noexcept = default;
TitleText& TitleText::operator=(TitleText&&) noexcept = default;

const TitleText::Layout& TitleText::layout(double width) const
{
    const double lineWidth = std::max(0.0, width - 2 * metrics_.padding) / scale_ + wrapTolerance;
    const double gap = metrics_.lineGap / scale_;
    if (layout_ && layout_->lineWidth == lineWidth && layout_->gap == gap) return *layout_;
    // Another drawing's layout is taken where Qt would lay the lines out alike: it keeps widths and
    // positions in 1/64 of a unit, and a drawing of another width computes the same width and gap
    // but for the last bits of a double.
    const auto inQtUnits = [](double value) { return std::llround(value * 64); };
    const auto fits = [&](const std::shared_ptr<const Layout>& laid) {
        return laid && inQtUnits(laid->lineWidth) == inQtUnits(lineWidth) && inQtUnits(laid->gap) == inQtUnits(gap)
            && laid->fontName == settings_.style.fontName && laid->lines == lines_;
    };
    if (fits(offered_)) {
        layout_ = offered_;
        return *layout_;
    }
    ++layoutsMadeSoFar;
    auto made = std::make_shared<Layout>();
    made->lines = lines_;
    made->fontName = settings_.style.fontName;
    made->lineWidth = lineWidth;
    made->gap = gap;
    const QFont font = titleTextFont(settings_.style.fontName, layoutPixelSize);
    QTextOption option(Qt::AlignHCenter);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    double y = 0;
    bool first = true;
    for (const std::u16string& text : lines_) {
        auto paragraph = std::make_unique<QTextLayout>(QString::fromStdU16String(text), font);
        paragraph->setTextOption(option);
        paragraph->setCacheEnabled(true);
        paragraph->beginLayout();
        for (QTextLine line = paragraph->createLine(); line.isValid(); line = paragraph->createLine()) {
            line.setLineWidth(lineWidth);
            if (!first) y += gap;
            first = false;
            line.setPosition(QPointF(0, y));
            y += line.height();
        }
        paragraph->endLayout();
        made->paragraphs.push_back(std::move(paragraph));
    }
    made->height = y;
    layout_ = std::move(made);
    return *layout_;
}

double TitleText::idealHeight(double width) const
{
    if (scale_ <= 0 || !std::isfinite(width)) return 0;
    return layout(width).height * scale_;
}

void TitleText::paint(QPainter& painter, const QRectF& rect) const
{
    if (scale_ <= 0 || !rect.isValid() || !std::isfinite(rect.width()) || !std::isfinite(rect.height())) return;
    const Layout& laid = layout(rect.width());
    const double height = laid.height * scale_;
    painter.save();
    painter.setPen(color_);
    painter.translate(rect.left() + metrics_.padding, rect.center().y() - height / 2);
    painter.scale(scale_, scale_);
    for (const auto& paragraph : laid.paragraphs) paragraph->draw(&painter, QPointF(0, 0));
    painter.restore();
}

} // namespace lumetra
