/*
 * Paints the cells of the titles table and works out how high its rows must be. RowHeights
 * measures and remembers heights; sizeHint asks it for the title column, and paintTitle draws with
 * the same fonts and padding, so that text and row agree. paint draws the background first and
 * then the column's content from the model's roles. Texts drawn again and again are kept laid out
 * by laidOut, which serves left-to-right painters; the others use drawText.
 */
#include "app/editor/TitlesDelegate.h"

#include "app/widgets/LaidOutText.h"
#include "app/widgets/Symbols.h"
#include "app/widgets/TitleLook.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QHelpEvent>
#include <QToolTip>
#include <QFontMetrics>
#include <QPainter>
#include <QTextLayout>

#include <cmath>

namespace lumetra {
namespace {

constexpr int symbolSize = 14;
constexpr int symbolGap = 4;
// Texts kept laid out: three cells of a few screens of rows.
constexpr qsizetype keptTexts = 600;

// The height of a text wrapped at word boundaries into `width`, each line break kept.
int wrappedHeight(const QString& text, const QFont& font, int width)
{
    const QFontMetrics metrics(font);
    // A column narrower than its padding would give a width of 0 or less, hence the minimum of 1.
    // The great height leaves room for however many lines the text wraps into.
    const QRect bounds = metrics.boundingRect(QRect(0, 0, std::max(width, 1), 1 << 20),
                                              Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, text);
    // An empty text has no bounds to speak of but still takes one line.
    return std::max(bounds.height(), metrics.height());
}

} // namespace

void RowHeights::setFont(const QFont& font)
{
    // Cached heights and estimates belong to one font. Setting the same font again keeps them,
    // which spares measuring the rows anew.
    if (font == font_) return;
    font_ = font;
    cache_.clear();
    estimates_.clear();
}

QFont RowHeights::italicFont() const
{
    QFont f = font_;
    f.setItalic(true);
    return f;
}

int RowHeights::height(const QString& text, TitleForm form, int width)
{
    // The form is part of the key because the same text is measured upright as a title and italic
    // as a fallback.
    Key key{text, int(form), width};
    if (auto it = cache_.constFind(key); it != cache_.constEnd()) return *it;
    ++measurements_;
    // The padding goes off the width here and is added to the height below; paintTitle insets its
    // rectangle by the same amounts. A change to one side must be made to the other, or text is
    // cut off.
    const int textWidth = width - 2 * horizontalPadding;
    int h = 0;
    switch (form) {
    case TitleForm::text: h = wrappedHeight(text, font_, textWidth); break;
    case TitleForm::fallback: h = wrappedHeight(text, italicFont(), textWidth); break;
    // A blank title is one line high at any width.
    case TitleForm::blank: h = QFontMetrics(italicFont()).height(); break;
    }
    h += 2 * verticalPadding;
    // Widths change in steps while a window is resized; keep the cache from growing without end.
    if (cache_.size() > 200000) cache_.clear();
    // Inserted after the possible clearing, so the height just measured is kept.
    cache_.insert(std::move(key), h);
    return h;
}

std::optional<int> RowHeights::cached(const QString& text, TitleForm form, int width) const
{
    // Looks without measuring; no value means that height() would have to do the work.
    if (auto it = cache_.constFind(Key{text, int(form), width}); it != cache_.constEnd()) return *it;
    return std::nullopt;
}

int RowHeights::estimate(const QString& text, TitleForm form)
{
    // Counts written lines and leaves wrapping out, so no width is needed: "a\nb" counts as 2 and
    // is measured through the sample "X\nX".
    const qsizetype lines = form == TitleForm::blank ? 1 : text.count(u'\n') + 1;
    // Leaves the text itself out, so all titles of one form and line count share a single
    // measurement.
    const std::pair<int, qsizetype> key{int(form), lines};
    if (auto it = estimates_.constFind(key); it != estimates_.constEnd()) return *it;
    // One short line per line of the text, wide enough never to wrap.
    QString sample = QStringLiteral("X");
    for (qsizetype i = 1; i < lines; ++i) sample += QStringLiteral("\nX");
    const QFont font = form == TitleForm::text ? font_ : italicFont();
    const int h = (form == TitleForm::blank ? QFontMetrics(font).height() : wrappedHeight(sample, font, 1 << 16))
                  + 2 * verticalPadding;
    if (estimates_.size() > 1000) estimates_.clear();
    estimates_.insert(key, h);
    return h;
}

TitlesDelegate::TitlesDelegate(RowHeights& heights, QObject* parent) : QStyledItemDelegate(parent), heights_(heights) {}

QSize TitlesDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // The other columns don't wrap, so the standard hint serves them.
    if (Column(index.column()) != Column::title) return QStyledItemDelegate::sizeHint(option, index);
    const auto form = TitleForm(index.data(FormRole).toInt());
    // The height follows from this width, so option.rect has to carry the column's width. An empty
    // rectangle is measured as if the column were one pixel wide.
    const int width = std::max(option.rect.width(), 1);
    return {width, heights_.height(index.data(Qt::DisplayRole).toString(), form, width)};
}

bool TitlesDelegate::announcementLabelFits(const QFontMetrics& metrics, int cellWidth)
{
    const int width = cellWidth - 2 * RowHeights::horizontalPadding;
    // A label 70 wide needs 14 + 4 + 70 = 88 between the paddings. paintCharacter and helpEvent
    // both ask here, so the tooltip is held back exactly when the label is drawn.
    return symbolSize + symbolGap + metrics.horizontalAdvance(marks::announcement()) <= width;
}

bool TitlesDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                               const QModelIndex& index)
{
    // The announcement mark's help text belongs to the symbol shown alone; beside its label it
    // would only repeat it.
    if (event && event->type() == QEvent::ToolTip && Column(index.column()) == Column::character
        && index.data(AnnouncementRole).toBool() && announcementLabelFits(option.fontMetrics, option.rect.width())) {
        // A tip left from another cell would otherwise stay up; returning true then marks the
        // event as handled.
        QToolTip::hideText();
        return true;
    }
    return QStyledItemDelegate::helpEvent(event, view, option, index);
}

const QTextLayout& TitlesDelegate::laidOut(const QString& text, const QFont& font, Shape shape, int width,
                                           const QFontMetrics* metrics) const
{
    // A single line is laid out the same at any width, so its key uses 0 and it survives a resize.
    // Wrapped and elided texts get an entry for each width.
    TextKey key{text, font, shape, shape == Shape::line ? 0 : width};
    if (auto it = texts_.constFind(key); it != texts_.constEnd()) return **it;
    ++textsLaidOut_;
    std::shared_ptr<QTextLayout> layout;
    switch (shape) {
    case Shape::wrapped: layout = wrappedTextLayout(text, font, width); break;
    case Shape::line: layout = lineTextLayout(text, font); break;
    case Shape::elided:
        // The text is cut before it is laid out, while the key keeps it whole, so another width
        // cuts it afresh. Given metrics must belong to the given font, since the key records just
        // the font.
        layout = lineTextLayout((metrics ? *metrics : QFontMetrics(font)).elidedText(text, Qt::ElideRight, width), font);
        break;
    }
    // At the limit the whole cache goes, which also frees the layouts. A returned reference must
    // therefore be used before the next call.
    if (texts_.size() >= keptTexts) texts_.clear();
    return **texts_.insert(std::move(key), std::move(layout));
}

// Laid out as drawText lays out a left-to-right painter's text; a right-to-left one mirrors the
// alignment and the text's direction, and draws as drawText does.
bool TitlesDelegate::keepsLaidOut(const QPainter* painter) { return painter->layoutDirection() == Qt::LeftToRight; }

void TitlesDelegate::drawWrapped(QPainter* painter, const QString& text, const QFont& font, const QRect& r) const
{
    if (keepsLaidOut(painter)) {
        // The kept layout carries its font; drawText below takes the painter's instead, which is
        // why that path sets it. The pen is the caller's on both.
        drawWrappedText(painter, laidOut(text, font, Shape::wrapped, r.width()), r);
        return;
    }
    painter->setFont(font);
    painter->drawText(r, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, text);
}

void TitlesDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    opt.text.clear();
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    // The style draws the panel with any selection highlight behind the cell; the text was emptied
    // because this delegate draws its own on top.
    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &opt, painter, widget);

    const bool selected = option.state & QStyle::State_Selected;
    // The two weaker colours are derived from this one, so they follow the selection too.
    const QColor primary = option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text);
    const QColor secondary = secondaryColor(primary);
    const QColor tertiary = tertiaryColor(primary);

    // Pen, font and antialiasing are changed per column; restoring them keeps one cell's settings
    // out of the next. The column methods may return early because the restore is done here.
    painter->save();
    switch (Column(index.column())) {
    case Column::number: {
        painter->setPen(secondary);
        const QRect r = option.rect.adjusted(RowHeights::horizontalPadding, 0, -RowHeights::horizontalPadding, 0);
        if (keepsLaidOut(painter)) {
            drawLineText(painter, laidOut(index.data(Qt::DisplayRole).toString(), option.font, Shape::line), r, Qt::AlignRight);
        } else {
            painter->setFont(option.font);
            painter->drawText(r, Qt::AlignRight | Qt::AlignVCenter, index.data(Qt::DisplayRole).toString());
        }
        break;
    }
    case Column::character: paintCharacter(painter, option, index, primary, secondary); break;
    case Column::title: paintTitle(painter, option, index, primary, secondary, tertiary); break;
    case Column::length: paintLength(painter, option, index, secondary); break;
    }
    painter->restore();
}

void TitlesDelegate::paintCharacter(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index,
                                    const QColor& primary, const QColor& secondary) const
{
    const QRect r = option.rect.adjusted(RowHeights::horizontalPadding, 0, -RowHeights::horizontalPadding, 0);
    // Needed by the label and by the right-to-left path, which draw with the painter's own font.
    painter->setFont(option.font);
    if (!index.data(AnnouncementRole).toBool()) {
        painter->setPen(secondary);
        const QString name = index.data(Qt::DisplayRole).toString();
        if (keepsLaidOut(painter))
            drawLineText(painter, laidOut(name, option.font, Shape::elided, r.width(), &option.fontMetrics), r, Qt::AlignLeft);
        else
            painter->drawText(r, Qt::AlignLeft | Qt::AlignVCenter, option.fontMetrics.elidedText(name, Qt::ElideRight, r.width()));
        return;
    }
    // The mark with its label when both fit the column, else the symbol alone.
    const bool selected = option.state & QStyle::State_Selected;
    const QColor color = usesAnnouncementColor(true, selected) ? announcementColor() : primary;
    const QString label = marks::announcement();
    // The pixmap is asked for at the device's pixel ratio so that it stays sharp on a dense
    // screen; without a device the ratio is 1.
    const QPixmap symbol = symbolPixmap(QString::fromLatin1(marks::announcementSymbol), color, symbolSize,
                                        painter->device() ? painter->device()->devicePixelRatioF() : 1.0);
    // Centres the symbol: in a row 34 high it starts (34 - 14) / 2 = 10 below the top.
    const int y = r.top() + (r.height() - symbolSize) / 2;
    painter->drawPixmap(r.left(), y, symbol);
    if (announcementLabelFits(option.fontMetrics, option.rect.width())) {
        painter->setPen(color);
        painter->drawText(r.adjusted(symbolSize + symbolGap, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, label);
    }
}

void TitlesDelegate::paintTitle(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index,
                                const QColor& primary, const QColor& secondary, const QColor& tertiary) const
{
    if (index.data(EditingRole).toBool()) return; // the inline field covers the cell
    const QRect r = option.rect.adjusted(RowHeights::horizontalPadding, RowHeights::verticalPadding,
                                         -RowHeights::horizontalPadding, -RowHeights::verticalPadding);
    const auto form = TitleForm(index.data(FormRole).toInt());
    const QString text = index.data(Qt::DisplayRole).toString();
    const bool selected = option.state & QStyle::State_Selected;
    switch (form) {
    case TitleForm::text: {
        const bool announcement = index.data(AnnouncementRole).toBool();
        // The announcement colour depends on the selection as well, so both go into the choice;
        // otherwise the text takes the row's primary colour.
        painter->setPen(usesAnnouncementColor(announcement, selected) ? announcementColor() : primary);
        drawWrapped(painter, text, heights_.font(), r);
        break;
    }
    case TitleForm::fallback:
        painter->setPen(tertiary);
        drawWrapped(painter, text, heights_.italicFont(), r);
        break;
    case TitleForm::blank: {
        const QFont font = heights_.italicFont();
        const int lineHeight = QFontMetrics(font).height();
        // The symbol is no higher than its line and at most 18. A line of 22 gives 18 and an
        // offset of 2; a line of 15 gives 15 and no offset.
        const int size = std::min(lineHeight, 18);
        const QPixmap symbol = symbolPixmap(QString::fromLatin1(marks::blankSymbol), secondary, size,
                                            painter->device() ? painter->device()->devicePixelRatioF() : 1.0);
        painter->drawPixmap(r.left(), r.top() + (lineHeight - size) / 2, symbol);
        painter->setFont(font);
        painter->setPen(secondary);
        // Starts after the symbol and a slightly wider gap: 18 + 4 + 2 = 24 to the right for the
        // largest symbol.
        painter->drawText(r.adjusted(size + symbolGap + 2, 0, 0, 0), Qt::AlignLeft | Qt::AlignTop, text);
        break;
    }
    }
}

void TitlesDelegate::paintLength(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index,
                                 const QColor& secondary) const
{
    const QVariant dot = index.data(FitDotRole);
    // Without a value for the dot the cell stays empty.
    if (!dot.isValid()) return;
    const auto kind = FitDot(dot.toInt());
    constexpr double diameter = 10;
    // Taken in floating point: a cell 21 wide has its centre at 10.5, where an integer centre
    // would shift the dot by half a pixel.
    const QPointF centre = QRectF(option.rect).center();
    QRectF circle(centre.x() - diameter / 2, centre.y() - diameter / 2, diameter, diameter);
    painter->setRenderHint(QPainter::Antialiasing);
    if (kind == FitDot::blank) {
        constexpr double stroke = 1.5;
        painter->setPen(QPen(secondary, stroke));
        painter->setBrush(Qt::NoBrush);
        // A pen draws half its width on each side of the path. Moving the path in by 0.75 all
        // round makes it 8.5 wide, and the ring's outer edge is then 10 like the filled dots.
        painter->drawEllipse(circle.adjusted(stroke / 2, stroke / 2, -stroke / 2, -stroke / 2));
    } else {
        painter->setPen(Qt::NoPen);
        painter->setBrush(dotColor(kind, secondary));
        painter->drawEllipse(circle);
    }
}

} // namespace lumetra
