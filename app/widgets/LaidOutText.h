#pragma once

#include <QFont>
#include <QRect>
#include <QString>

#include <memory>

class QPainter;
class QTextLayout;

namespace lumetra {

// Text laid out once and drawn, as often as a row is painted, where QPainter::drawText draws it:
// word-wrapped from the top left of a column, or one line centred vertically in a rectangle and
// aligned left or right.
std::shared_ptr<QTextLayout> wrappedTextLayout(QString text, const QFont& font, int width);
// Lines wholly outside `visible` (when given), with a line's height of room for letters reaching
// beyond their line, are not drawn: they would leave no pixel.
void drawWrappedText(QPainter* painter, const QTextLayout& layout, const QRect& column, const QRectF& visible = {});
std::shared_ptr<QTextLayout> lineTextLayout(const QString& text, const QFont& font);
void drawLineText(QPainter* painter, const QTextLayout& layout, const QRect& rect, Qt::Alignment alignment);

} // namespace lumetra
