#include "app/widgets/LaidOutText.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>
#include <QtMath>

namespace lumetra {

// The text laid out as QPainter::drawText lays it out left-aligned and word-wrapped in a column of that width:
// line breaks kept, words wrapped, each line on a whole pixel below the one before.
std::shared_ptr<QTextLayout> wrappedTextLayout(QString text, const QFont& font, int width)
{
    text.replace(u'\n', QChar::LineSeparator);
    auto layout = std::make_shared<QTextLayout>(text, font);
    layout->setCacheEnabled(true);
    QTextOption option(Qt::AlignLeft);
    option.setWrapMode(QTextOption::WordWrap);
    layout->setTextOption(option);
    const qreal leading = QFontMetricsF(font).leading();
    qreal height = -leading;
    layout->beginLayout();
    for (;;) {
        QTextLine line = layout->createLine();
        if (!line.isValid()) break;
        line.setLineWidth(width);
        height = qCeil(height + leading);
        line.setPosition(QPointF(0, height));
        height += line.height();
    }
    layout->endLayout();
    return layout;
}

// One line, laid out as QPainter::drawText lays out a text without line breaks or wrapping.
std::shared_ptr<QTextLayout> lineTextLayout(const QString& text, const QFont& font)
{
    auto layout = std::make_shared<QTextLayout>(text, font);
    layout->setCacheEnabled(true);
    layout->beginLayout();
    QTextLine line = layout->createLine();
    if (line.isValid()) {
        line.setLineWidth(0x01000000);
        line.setPosition(QPointF(0, 0));
    }
    layout->endLayout();
    return layout;
}

// Draws a line laid out by lineTextLayout where drawText draws it in `rect`, centred vertically on the
// line's exact height and aligned left or right; clipped only when it overflows.
void drawLineText(QPainter* painter, const QTextLayout& layout, const QRect& rect, Qt::Alignment alignment)
{
    if (layout.lineCount() == 0) return;
    const QTextLine line = layout.lineAt(0);
    const qreal height = line.ascent() + line.descent();
    const qreal y = (rect.height() - height) / 2;
    const qreal x = alignment & Qt::AlignRight ? rect.width() - line.horizontalAdvance() : 0;
    const bool clip = line.naturalTextWidth() > rect.width() || height > rect.height();
    if (clip) {
        painter->save();
        painter->setClipRect(rect, Qt::IntersectClip);
    }
    line.draw(painter, QPointF(rect.x() + x, rect.y() + y));
    if (clip) painter->restore();
}

// Draws a laid-out text in its column as drawText draws it: clipped only when it overflows.
void drawWrappedText(QPainter* painter, const QTextLayout& layout, const QRect& column, const QRectF& visible)
{
    const QRectF bounds = layout.boundingRect();
    const bool clip = bounds.width() > column.width() || bounds.height() > column.height();
    if (clip) {
        painter->save();
        painter->setClipRect(column, Qt::IntersectClip);
    }
    QRectF lines;
    if (visible.isValid() && layout.lineCount() > 0) {
        const qreal room = layout.lineAt(0).height();
        lines = visible.adjusted(0, -room, 0, room);
    }
    layout.draw(painter, column.topLeft(), {}, lines);
    if (clip) painter->restore();
}

} // namespace lumetra
