/*
 * Measures and paints one script row from a paragraph, its display text and a style. The role
 * picks the style and the style picks the font; layOut then breaks the text into lines for both
 * measureHeight and paint, so the two agree as long as they get the same row width. Heights stands
 * in front of measureHeight and remembers results for one width at a time. The role area is built
 * from fixed constants shared by roleContentWidth, warningRect and roleControlHit, so the painted
 * mark, its tooltip area and the press area move together.
 */
#include "app/structure/ParagraphCell.h"

#include "app/widgets/Symbols.h"
#include "app/widgets/TitleLook.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QTextLayout>

#include <cmath>

namespace lumetra::paragraphCell {
namespace {

using Kind = ReviewParagraph::Role::Kind;

// Lays the text out in `width` the way it is painted: at word boundaries, and anywhere inside a
// word longer than the line. Returns the height of the lines.
qreal layOut(QTextLayout& layout, const QString& text, const QFont& font, int width)
{
    layout.setText(text);
    layout.setFont(font);
    QTextOption option(Qt::AlignLeft | Qt::AlignTop);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    // Keeps the line data after endLayout, so that paint can draw the layout without working it
    // out again.
    layout.setCacheEnabled(true);
    qreal y = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // The width must be set before the height is read and before the next createLine, because
        // it decides where this line ends.
        line.setLineWidth(width);
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    layout.endLayout();
    return y;
}

constexpr QColor yellow(255, 204, 0);

// An upward and a downward stroke, 6 pixels wide. In the 11 pixel high box paint passes, starting
// at y = 7, the upper tip lies at 8 and the lower one at 17. Pen, brush and render hint stay
// changed; the restore at the end of paint undoes that.
void paintChevron(QPainter& painter, const QRectF& r, const QColor& colour)
{
    QPainterPath path;
    const qreal cx = r.center().x();
    const qreal half = 3;
    path.moveTo(cx - half, r.top() + 4);
    path.lineTo(cx, r.top() + 1);
    path.lineTo(cx + half, r.top() + 4);
    path.moveTo(cx - half, r.bottom() - 4);
    path.lineTo(cx, r.bottom() - 1);
    path.lineTo(cx + half, r.bottom() - 4);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(colour, 1.3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(path);
}

} // namespace

Style styleOf(const ReviewParagraph::Role& role)
{
    switch (role.kind) {
    case Kind::act:
    case Kind::scene: return Style::heading;
    case Kind::speech: return Style::speech;
    case Kind::direction:
    case Kind::other: break;
    }
    return Style::direction;
}

QFont font(Style style)
{
    QFont f = QApplication::font();
    if (style == Style::heading) f.setBold(true);
    if (style == Style::direction) f.setItalic(true);
    return f;
}

// A row 800 wide leaves 800 - 194 - 16 = 590 for the text. Below a row width of 260 the result
// stays at 50, so the text column then reaches into the right margin or past the row.
int textWidth(int width) { return std::max(minTextWidth, width - textLeft - textRightMargin); }

QRect textRect(int width, int height)
{
    return {textLeft, verticalPadding, textWidth(width), std::max(0, height - 2 * verticalPadding)};
}

QRect roleRect() { return {roleLeft, roleTop, roleWidth, roleHeight}; }

int roleContentWidth(qreal nameWidth)
{
    // The gap counts twice, before the name and between name and chevron. A name 40.2 wide gives
    // 41 + 4 = 45, then 45 + 4 + 10 = 59. A name 300 wide is cut to the room of 156 and gives 170,
    // the full role width.
    const int w = int(std::ceil(nameWidth)) + chevronGap;
    const int room = roleWidth - chevronWidth - chevronGap;
    return (room > 0 ? std::min(room, w) : std::min(0, w)) + chevronGap + chevronWidth;
}

// The mark ends 4 pixels before the name's area: a width of 59 puts it at x = 103 to 118, and
// roleControlHit starts at 119 for the same name, so mark and role control do not overlap.
QRect warningRect(int visibleNameWidth) { return {roleRight - std::min(roleWidth, visibleNameWidth) - 20, 5, 16, 15}; }

QRect warningRect(const ReviewParagraph& paragraph)
{
    const QFontMetricsF metrics(QApplication::font());
    const QString name = roleName(paragraph.role);
    const qreal nameWidth = metrics.horizontalAdvance(name);
    const bool heading = styleOf(paragraph.role) == Style::heading;
    // A heading has no chevron, so its bare text width counts; other roles include the chevron and
    // both gaps.
    return warningRect(heading ? int(std::ceil(nameWidth)) : roleContentWidth(nameWidth));
}

QString warningToolTip()
{
    //: Tooltip of the mark on a paragraph the import was unsure about
    return QCoreApplication::translate("StructureReview", "Not recognised: it may be a speech");
}

QString warningDescription()
{
    //: Accessible description of the mark on a paragraph the import was unsure about
    return QCoreApplication::translate("StructureReview", "To check");
}

bool roleControlHit(QPoint point, qreal nameWidth)
{
    if (!roleRect().contains(point)) return false;
    return point.x() >= roleRight - roleContentWidth(nameWidth) - 4;
}

QString displayText(std::u16string_view text)
{
    if (text.empty()) return QStringLiteral(" ");
    QString s = QString::fromUtf16(text.data(), qsizetype(text.size()));
    // QTextLayout does not break a line at LF, but it does at a line separator.
    s.replace(QChar(u'\n'), QChar::LineSeparator);
    return s;
}

int measureHeight(const QString& displayText, Style style, int width)
{
    QTextLayout layout;
    const qreal h = layOut(layout, displayText, font(style), textWidth(width));
    // Rounding up keeps a fractional last line inside the row: 30.4 becomes 31 + 8 = 39. The
    // minimum gives 17 + 8 = 25, which also holds the role area, whose lower edge is at 4 + 17 =
    // 21.
    return std::max(minTextHeight, int(std::ceil(h))) + 2 * verticalPadding;
}

QString roleName(const ReviewParagraph::Role& role)
{
    switch (role.kind) {
    case Kind::act:
        //: Role of a paragraph in the structure review: an act heading
        return QCoreApplication::translate("StructureReview", "Act");
    case Kind::scene:
        //: Role of a paragraph in the structure review: a scene heading
        return QCoreApplication::translate("StructureReview", "Scene");
    case Kind::speech: return QString::fromStdU16String(role.name);
    case Kind::direction:
    case Kind::other: break;
    }
    //: Role of a paragraph that is not spoken (a stage direction, a description)
    return QCoreApplication::translate("StructureReview", "Not Spoken");
}

Colours colours(const QPalette& palette, bool emphasized, Style style, bool isSpeech,
                const std::optional<QColor>& notSpokenColor)
{
    if (emphasized) {
        const QColor c = palette.color(QPalette::Active, QPalette::HighlightedText);
        return {c, c, c, c};
    }
    const QColor label = palette.color(QPalette::Text);
    const QColor secondary = secondaryColor(label);
    // In the order text, heading, label, chevron. isSpeech is false for headings too, but paint
    // draws those with the heading colour, so the not-spoken colour does not reach them.
    return {style == Style::direction ? secondary : label, secondary,
            isSpeech ? label : notSpokenColor.value_or(secondary), secondary};
}

void paint(QPainter& painter, const QPalette& palette, const RowPaint& row)
{
    const ReviewParagraph& p = *row.paragraph;
    const Style style = styleOf(p.role);
    const bool isSpeech = p.role.kind == Kind::speech;
    const bool heading = style == Style::heading;
    const Colours c = colours(palette, row.emphasized, style, isSpeech, row.notSpokenColor);

    painter.save();
    painter.translate(row.rect.topLeft());
    const int width = row.rect.width();
    const int height = row.rect.height();
    if (row.selected) {
        painter.fillRect(0, 0, width, height,
                         palette.color(row.emphasized ? QPalette::Active : QPalette::Inactive, QPalette::Highlight));
    }
    // The tint goes over the selection fill and under everything else, so a selected row to check
    // shows both.
    if (p.toCheck) {
        QColor tint = yellow;
        tint.setAlphaF(0.12f);
        painter.fillRect(0, 0, width, height, tint);
    }

    // The role area: the heading, or the name with its chevron, right-aligned against roleRight.
    const QFont labelFont = QApplication::font();
    const QFontMetricsF metrics(labelFont);
    painter.setFont(labelFont);
    const QString name = roleName(p.role);
    if (heading) {
        painter.setPen(c.heading);
        painter.drawText(roleRect(), Qt::AlignRight | Qt::AlignVCenter, name);
    } else {
        // The name ends at x = 168, leaving the last 14 pixels for gap and chevron, and is elided
        // beyond 156 pixels.
        const QRect label(roleLeft, roleTop, std::max(0, roleWidth - chevronWidth - chevronGap), roleHeight);
        painter.setPen(c.label);
        painter.drawText(label, Qt::AlignRight | Qt::AlignVCenter,
                         metrics.elidedText(name, Qt::ElideRight, label.width()));
        paintChevron(painter, QRectF(roleRight - chevronWidth, roleTop + 3, chevronWidth, 11), c.chevron);
    }
    if (p.toCheck) {
        const QRect r = warningRect(p);
        const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
        const QPixmap mark = symbolPixmap(QStringLiteral("exclamationmark.triangle.fill"), yellow, 14, ratio);
        painter.drawPixmap(r.left() + 1, r.top(), mark);
    }

    QTextLayout layout;
    const QRect text = textRect(width, height);
    // The width comes from the row as it is now. While a resize is pending it can differ from the
    // width the height was measured at, and the lines may then need more height than the row has.
    layOut(layout, row.text, font(style), text.width());
    painter.setPen(c.text);
    layout.draw(&painter, text.topLeft());
    painter.restore();
}

int Heights::height(const QString& displayText, Style style)
{
    // The style belongs to the key because bold and italic text can wrap differently. The width
    // does not, which is why setWidth has to drop all entries.
    Key key{displayText, int(style)};
    if (auto it = cache_.constFind(key); it != cache_.constEnd()) return *it;
    // Counts cache misses, that is real layouts, not calls.
    ++measurements_;
    const int h = measureHeight(displayText, style, width_);
    cache_.insert(std::move(key), h);
    return h;
}

void Heights::setWidth(int width)
{
    if (width == width_) return;
    width_ = width;
    cache_.clear();
}

} // namespace lumetra::paragraphCell
