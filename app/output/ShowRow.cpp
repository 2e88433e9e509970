/*
 * Turns the titles of a show into list rows and paints them while laying out as little text as
 * possible. The model reads titles and marks through ShowRules and adds one margin row after the
 * last title. The delegate measures each row's height once, keeps the laid-out texts of rows it
 * has painted, and copies a row from a kept picture when only a strip of it is repainted. A model
 * reset, or a data change of more than the live and playhead marks, empties these stores, so a
 * changed text has to be announced through the model.
 */
#include "app/output/ShowRow.h"

#include "app/widgets/LaidOutText.h"
#include "app/widgets/Symbols.h"
#include "app/widgets/TitleMarks.h"
#include "app/widgets/TitleLook.h"
#include "app/output/ShowRules.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QFontDatabase>
#include <QPaintEngine>
#include <QPainter>
#include <QTextLayout>
#include <QtMath>

#include <algorithm>
#include <cmath>
#include <utility>

namespace lumetra {
namespace {

constexpr int sidePadding = 16;
constexpr int verticalPadding = 10;
constexpr int gap = 12;
constexpr int markWidth = 14;
constexpr int numberWidth = 44;
constexpr int speakerWidth = 120;
constexpr int symbolSize = 14;

// The line feeds keep the title's own line breaks when the text is wrapped later; no lines give an
// empty string.
QString joined(const std::vector<std::u16string>& lines)
{
    QStringList parts;
    for (const auto& line : lines) parts << QString::fromStdU16String(line);
    return parts.join(u'\n');
}

QFont numberFont(const QFont& base)
{
    QFont f = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // A font sized in pixels reports a point size of -1; 12 points stand in for it.
    f.setPointSizeF(base.pointSizeF() > 0 ? base.pointSizeF() : 12);
    return f;
}

// The sum is 16 + 14 + 12 + 44 + 12 + 120 + 12 = 230. drawRow walks the same columns step by step,
// so a new or resized column has to change in both places.
int textColumnX() { return sidePadding + markWidth + gap + numberWidth + gap + speakerWidth + gap; }

// The width the title's text wraps in, for a row of the given width: the text column, less the
// warning icon of a title shown in another language.
int wrapWidth(int width, ShowRowText::Kind kind)
{
    // A row 800 wide leaves 800 - 230 - 16 = 554 for the text, or 534 beside the warning icon. The
    // floor of 40 keeps the width positive in a very narrow list.
    const int column = width - textColumnX() - sidePadding;
    return std::max(40, kind == ShowRowText::Kind::fallback ? column - symbolSize - 6 : column);
}

// A row is as wide as the list shows it.
int rowWidth(const QStyleOptionViewItem& option, const QObject* list)
{
    // The option's widget comes first, then the delegate's parent; with no view from either, the
    // option's own rectangle decides.
    const auto* view = qobject_cast<const QAbstractItemView*>(option.widget ? option.widget : list);
    return view ? view->viewport()->width() : option.rect.width();
}

QFont rowTextFont(const QFont& base, ShowRowText::Kind kind)
{
    // The marker of a blank title is set in the list's own font, so that it does not read as title
    // text.
    QFont font = kind == ShowRowText::Kind::blank ? base : titleFont(base);
    if (kind == ShowRowText::Kind::fallback) font.setItalic(true);
    return font;
}

constexpr int wrapFlags = Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap;

// Rows laid out and kept: those in view, many times over.
constexpr size_t keptRows = 256;

} // namespace

// Finds out whether numbers in this font can be put together digit by digit with the same result
// as laying them out, and records each digit's glyph and advance for that. usable_ is set only by
// the last statement, so a check that fails on the way returns without it.
DigitGlyphs::DigitGlyphs(const QFont& font) : font_(font)
{
    // Every pair of digits once: kerning or joining between any two shows as a glyph or a place
    // other than the digits' own.
    QString pairs = QStringLiteral("0");
    // For a = 1 and b = 2 this appends 1221, which holds 12, 22 and 21. The finished sample is 201
    // digits long.
    for (int a = 0; a < 10; ++a)
        for (int b = a; b < 10; ++b) {
            pairs += QChar(u'0' + a);
            pairs += QChar(u'0' + b);
            if (b != a) pairs += QChar(u'0' + b), pairs += QChar(u'0' + a);
        }
    // The line refers to its layout, so the layout has to stay alive as long as the line is used;
    // both callers hold it in a local variable.
    const auto lineOf = [](const QTextLayout& layout) -> std::optional<QTextLine> {
        if (layout.lineCount() != 1) return std::nullopt;
        return layout.lineAt(0);
    };
    const auto sample = lineTextLayout(pairs, font);
    const auto sampleLine = lineOf(*sample);
    if (!sampleLine) return;
    const QList<QGlyphRun> runs = sampleLine->glyphRuns();
    // One run means one font for all digits, and a glyph for each character rules out joined
    // digits. Any flag, such as an underline, would be lost when the run is built by hand.
    if (runs.size() != 1 || runs[0].glyphIndexes().size() != pairs.size() || runs[0].flags() != QGlyphRun::GlyphRunFlags())
        return;
    raw_ = runs[0].rawFont();
    ascent_ = sampleLine->ascent();
    descent_ = sampleLine->descent();
    for (int digit = 0; digit < 10; ++digit) {
        const auto alone = lineTextLayout(QString(QChar(u'0' + digit)), font);
        const auto line = lineOf(*alone);
        if (!line) return;
        const QList<QGlyphRun> own = line->glyphRuns();
        // Each digit alone must come from the same raw font with the same ascent and descent, or
        // one set of metrics could not serve every number. A natural width equal to the advance
        // lets the width of a line be summed from advances.
        if (own.size() != 1 || own[0].glyphIndexes().size() != 1 || own[0].rawFont() != raw_ || line->ascent() != ascent_
            || line->descent() != descent_ || line->naturalTextWidth() != line->horizontalAdvance())
            return;
        glyph_[digit] = own[0].glyphIndexes()[0];
        advance_[digit] = line->horizontalAdvance();
        // The baseline of 0 stands for all digits; the comparison of places below fails if another
        // digit sits at a different height.
        if (digit == 0) baseline_ = own[0].positions()[0].y();
    }
    const QList<quint32> glyphs = runs[0].glyphIndexes();
    const QList<QPointF> places = runs[0].positions();
    qreal x = 0;
    for (qsizetype i = 0; i < pairs.size(); ++i) {
        const int digit = pairs[i].unicode() - u'0';
        // The sample must look exactly as if its digits had been set one after another: the same
        // glyph as the digit alone, placed where the advances before it end.
        if (glyphs[i] != glyph_[digit] || places[i] != QPointF(x, baseline_)) return;
        x += advance_[digit];
    }
    // The summed width must also match the laid-out one, because right alignment is worked out
    // from it.
    usable_ = x == sampleLine->horizontalAdvance() && x == sampleLine->naturalTextWidth();
}

// Sets the digits side by side from the recorded glyphs. With an advance of 8 for each digit, 207
// gets the places 0, 8 and 16 and a line advance of 24. None tells the caller to lay the text out
// in the ordinary way.
std::optional<DigitLine> DigitGlyphs::line(const QString& text) const
{
    if (!usable_ || text.isEmpty()) return std::nullopt;
    QList<quint32> glyphs;
    QList<QPointF> places;
    glyphs.reserve(text.size());
    places.reserve(text.size());
    qreal x = 0;
    for (const QChar c : text) {
        // The number passes through a translation that may add other characters; a single one
        // sends the whole text back to ordinary layout.
        if (c < u'0' || c > u'9') return std::nullopt;
        const int digit = c.unicode() - u'0';
        glyphs.push_back(glyph_[digit]);
        places.push_back(QPointF(x, baseline_));
        x += advance_[digit];
    }
    DigitLine line;
    line.glyphs.setRawFont(raw_);
    line.glyphs.setGlyphIndexes(glyphs);
    line.glyphs.setPositions(places);
    line.advance = x;
    line.ascent = ascent_;
    line.descent = descent_;
    return line;
}

// As drawLineText draws the same digits laid out by lineTextLayout.
void drawDigitLine(QPainter* painter, const DigitLine& line, const QRect& rect, Qt::Alignment alignment)
{
    const qreal height = line.ascent + line.descent;
    const qreal y = (rect.height() - height) / 2;
    // A line too wide for the rectangle gets a negative start when aligned right: an advance of 50
    // in 44 gives -6, and the clip then cuts the leading digits, not the last ones.
    const qreal x = alignment & Qt::AlignRight ? rect.width() - line.advance : 0;
    const bool clip = line.advance > rect.width() || height > rect.height();
    if (clip) {
        painter->save();
        painter->setClipRect(rect, Qt::IntersectClip);
    }
    painter->drawGlyphRun(QPointF(rect.x() + x, rect.y() + y), line.glyphs);
    if (clip) painter->restore();
}

// Chooses between the three looks of a row: blank for a title without text, the text in the
// projected language, or another language's text when the projected one has none.
ShowRowText showRowText(const TitleItem& title, const LanguageCode& language)
{
    ShowRowText row;
    const bool hasText = title.hasText();
    // Set before the language is considered, so an announcement stays one in a fallback row. A
    // blank title is never an announcement.
    row.announcement = title.who.empty() && hasText;
    if (!hasText) {
        row.kind = ShowRowText::Kind::blank;
        row.text = marks::blankTitle();
        return row;
    }
    const auto lines = title.linesIn(language);
    if (!lines.empty()) {
        row.text = joined(lines);
        return row;
    }
    row.kind = ShowRowText::Kind::fallback;
    // The kind stays fallback even when no other lines are found; the text is then empty.
    if (const auto fallback = title.fallbackLines(language)) row.text = joined(fallback->lines);
    return row;
}

QString notProjectedHelp()
{
    //: Help text over a title of the Show list that has no text in the projected language
    return QCoreApplication::translate("ShowRow",
                                       "Not translated into the projected language: the display stays empty for this title");
}

ShowListModel::ShowListModel(const ShowRules& view, QObject* parent) : QAbstractListModel(parent), view_(view) {}

int ShowListModel::rowCount(const QModelIndex& parent) const
{
    // The margin row is counted even without titles, so an empty show has one row. A valid parent
    // has none because the list is flat.
    return parent.isValid() ? 0 : static_cast<int>(view_.titles().size()) + 1;
}

QVariant ShowListModel::data(const QModelIndex& index, int role) const
{
    const auto& titles = view_.titles();
    if (!index.isValid() || index.row() < 0) return {};
    const auto row = static_cast<size_t>(index.row());
    // The first row past the titles is the margin. It answers its own role alone; its height
    // reaches the delegate through marginHeight.
    if (row >= titles.size()) return role == IsMarginRole ? QVariant(true) : QVariant();
    const TitleItem& title = titles[row];
    switch (role) {
    case TitleIndexRole: return QVariant::fromValue(qulonglong(row));
    // Having the live id is not enough: the mark also needs the live title to be on the display.
    // With no live id the comparison is false for every title.
    case IsLiveRole: return view_.isLiveOnDisplay() && view_.controller().liveID() == title.id;
    case IsPlayheadRole: return view_.playhead() == title.id;
    case IsMarginRole: return false;
    case Qt::ToolTipRole:
        return showRowText(title, view_.controller().projected()).kind == ShowRowText::Kind::fallback
                   ? QVariant(notProjectedHelp())
                   : QVariant();
    case Qt::AccessibleTextRole: {
        const ShowRowText text = showRowText(title, view_.controller().projected());
        // The name and the text go in with one call, so a percent sign and digit inside a
        // speaker's name are not taken for a place to fill.
        return QStringLiteral("%1 %2 %3").arg(row + 1).arg(QString::fromStdU16String(title.who), text.text);
    }
    default: return {};
    }
}

Qt::ItemFlags ShowListModel::flags(const QModelIndex& index) const
{
    // The margin is neither enabled nor selectable. Titles are enabled but not selectable, since
    // the playhead is drawn from its own role and not from a selection.
    if (!index.isValid() || static_cast<size_t>(index.row()) >= view_.titles().size()) return Qt::NoItemFlags;
    return Qt::ItemIsEnabled;
}

void ShowListModel::reload()
{
    // Nothing happens between the two calls because the model keeps no rows of its own. The reset
    // makes views ask again, and makes a connected delegate drop its heights and layouts.
    beginResetModel();
    endResetModel();
}

void ShowListModel::rowsChanged(std::optional<size_t> a, std::optional<size_t> b)
{
    // Meant for a mark that moves from one row to another; either may be none, and a row past the
    // titles is passed over.
    for (const auto& row : {a, b}) {
        if (!row || *row >= view_.titles().size()) continue;
        const QModelIndex i = index(static_cast<int>(*row));
        // The roles are named so that onlyMarksChanged holds and the delegate keeps its heights
        // and layouts through a GO.
        emit dataChanged(i, i, {IsLiveRole, IsPlayheadRole});
    }
}

bool ShowListModel::onlyMarksChanged(const QList<int>& roles)
{
    // An empty list of roles means in Qt that anything may have changed, so it does not count as
    // marks only.
    return !roles.isEmpty() && std::all_of(roles.begin(), roles.end(), [](int role) {
        return role == IsLiveRole || role == IsPlayheadRole;
    });
}

void ShowListModel::setMarginHeight(int height)
{
    // An equal height must return here: the signal below carries a role that is not a mark, on
    // which a connected delegate drops all heights and layouts.
    if (height == marginHeight_) return;
    marginHeight_ = height;
    const QModelIndex margin = index(rowCount() - 1);
    emit dataChanged(margin, margin, {Qt::SizeHintRole});
}

ShowRowDelegate::ShowRowDelegate(const ShowRules& view, QObject* parent) : QStyledItemDelegate(parent), view_(view) {}

QSize ShowRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // Never narrower than 230 + 100 = 330, which leaves the text column some room in a small
    // window.
    const int width = std::max(rowWidth(option, parent()), textColumnX() + 100);
    if (index.data(ShowListModel::IsMarginRole).toBool()) {
        const auto* model = qobject_cast<const ShowListModel*>(index.model());
        return {width, model ? model->marginHeight() : 0};
    }
    const auto row = index.data(ShowListModel::TitleIndexRole).toULongLong();
    const auto& titles = view_.titles();
    if (row >= titles.size()) return {width, 0};
    // A row's height follows its text: measured again after anything but its live or playhead mark
    // changed.
    if (index.model() != heightsModel_) {
        // Connected the first time the model is seen: sizeHint is a const call.
        auto* self = const_cast<ShowRowDelegate*>(this);
        // Changes in a model no longer shown must not empty the stores filled from the new one.
        if (heightsModel_) disconnect(heightsModel_, nullptr, self, nullptr);
        heightsModel_ = index.model();
        connect(heightsModel_, &QAbstractItemModel::modelReset, self, &ShowRowDelegate::forgetHeights);
        connect(heightsModel_, &QAbstractItemModel::dataChanged, self,
                [self](const QModelIndex&, const QModelIndex&, const QList<int>& roles) {
                    if (!ShowListModel::onlyMarksChanged(roles)) self->forgetHeights();
                });
        forgetHeights();
    }
    // The heights hold for one width, one font and one number of titles. If any of these differs,
    // all rows go back to -1, not measured, and each is measured when it is next asked for.
    if (width != heightsWidth_ || option.font != heightsFont_ || heights_.size() != titles.size()) {
        heights_.assign(titles.size(), -1);
        heightsWidth_ = width;
        heightsFont_ = option.font;
    }
    // A reference into heights_, which measuredHeight must therefore leave alone.
    int& height = heights_[row];
    if (height < 0) height = measuredHeight(option, row, width);
    return {width, height};
}

// Drops everything derived from the titles' text and the list's font, not the heights alone.
// painted_ and pictured_ go together because the second lists rows of the first. The width of -1
// matches no real width, so the next sizeHint sets the heights up again.
void ShowRowDelegate::forgetHeights() const
{
    heights_.clear();
    heightsWidth_ = -1;
    painted_.clear();
    pictured_.clear();
    speakers_.clear();
    fonts_.reset();
}

// Returns the row's kept layouts, or makes them anew when its speaker, text, font or column width
// has changed. The reference points into painted_, so it holds only until the store is next
// emptied.
ShowRowDelegate::PaintedRow& ShowRowDelegate::paintedRow(const QStyleOptionViewItem& option, size_t row,
                                                               int columnWidth) const
{
    const TitleItem& title = view_.titles()[row];
    const LanguageCode& language = view_.controller().projected();
    // A row painted again for each scroll step and GO that touches it: its text in the projected
    // language is compared as the title stores it, without joining its lines anew.
    const PackedLines& lines = title.linesIn(language);
    const auto found = painted_.find(row);
    if (found != painted_.end() && found->second.columnWidth == columnWidth && found->second.font == option.font
        && found->second.who == title.who.str()) {
        if (!lines.empty() && found->second.lines == lines) return found->second;
        // No lines in the projected language means blank or fallback. The whole text is compared
        // here, since the other language's lines can change while the projected ones stay empty.
        if (lines.empty() && found->second.lines.empty() && found->second.text == showRowText(title, language))
            return found->second;
    }
    ShowRowText text = showRowText(title, language);
    // The text column's width, less the warning icon of a title shown in another language.
    const int textWidth = text.kind == ShowRowText::Kind::fallback ? columnWidth - symbolSize - 6 : columnWidth;
    // The store is emptied whole when it reaches 256 rows, and rows in view are laid out again as
    // they are painted. The iterator found above is invalid after this and is not used again.
    if (painted_.size() >= keptRows) {
        painted_.clear();
        pictured_.clear();
    }
    // Bounded separately from the rows, since every title could name a different speaker.
    if (speakers_.size() >= keptRows) speakers_.clear();
    // This may be an outdated entry for the same row, so every field is written again below. Its
    // picture goes first, as it shows the old text.
    PaintedRow& painted = painted_[row];
    painted.picture.reset();
    painted.who = title.who.str();
    painted.font = option.font;
    painted.columnWidth = columnWidth;
    // Left empty for a blank or fallback row, which tells the lookup above to compare the text
    // instead.
    painted.lines = text.kind == ShowRowText::Kind::text ? lines : PackedLines();
    // What every row takes from the list's font, worked out once for it.
    if (!fonts_ || fonts_->base != option.font) {
        // DigitGlyphs lays out the long sample and ten single digits, too much work for each row,
        // so it is made again only when the list's font changes.
        const QFont caption = captionFont(option.font);
        fonts_.emplace(RowFonts{option.font, QFontMetrics(titleFont(option.font)).height(), DigitGlyphs(numberFont(option.font)),
                                caption, caption.key()});
    }
    painted.lineHeight = fonts_->lineHeight;
    painted.numberFont = fonts_->digits.font();
    painted.captionFont = fonts_->caption;
    //: The number of a title in the Show list
    const QString number = QCoreApplication::translate("ShowRow", "%1").arg(row + 1);
    painted.digits = fonts_->digits.line(number);
    // Exactly one of digits and number is set, and drawRow relies on that when it picks how to
    // draw.
    painted.number = painted.digits ? nullptr : lineTextLayout(number, painted.numberFont);
    if (!painted.digits) ++numbersShaped_;
    // A play has a few speakers over thousands of rows: each name is elided and laid out once.
    const QString speakerKey = fonts_->captionKey + QChar(0)
        + (text.announcement ? QStringLiteral("A") : QStringLiteral("N") + QString::fromStdU16String(painted.who));
    // The letter in the key keeps the two kinds apart: an announcement ends in A, while a speaker
    // called A ends in NA. The font's key comes first because the same name is elided differently
    // in another font.
    auto& speaker = speakers_[speakerKey];
    if (!speaker) {
        const QFontMetrics caption(painted.captionFont);
        speaker = lineTextLayout(
            text.announcement ? caption.elidedText(marks::announcement(), Qt::ElideRight, speakerWidth - symbolSize - 4)
                              : caption.elidedText(QString::fromStdU16String(painted.who), Qt::ElideRight, speakerWidth),
            painted.captionFont);
    }
    painted.speaker = speaker;
    painted.layout.reset();
    // A blank row has no layout; drawRow draws its marker directly and must not reach for one.
    if (text.kind != ShowRowText::Kind::blank) {
        painted.layout = wrappedTextLayout(text.text, rowTextFont(option.font, text.kind), textWidth);
        ++layoutsMade_;
    }
    // Moved last, because the steps above still read it.
    painted.text = std::move(text);
    return painted;
}

void ShowRowDelegate::paintDivider(QPainter* painter, const QStyleOptionViewItem& option) const
{
    const QRect r = option.rect;
    QColor color = option.palette.color(QPalette::Mid);
    color.setAlphaF(0.4f);
    const qreal ratio = painter->device()->devicePixelRatioF();
    const QSize size = QSize(r.width() + 2, 3) * ratio;
    // The line is kept as an image and drawn again only for another row width, pixel ratio or
    // colour. A row 800 wide at a ratio of 2 needs 1604 by 6 pixels.
    if (divider_.size() != size || divider_.devicePixelRatio() != ratio || dividerColor_ != color) {
        // The antialiased line from the row's left to its right on its bottom pixel row, with a pixel
        // of room on every side for the edges the antialiasing spreads.
        divider_ = QImage(size, QImage::Format_ARGB32_Premultiplied);
        divider_.setDevicePixelRatio(ratio);
        divider_.fill(Qt::transparent);
        QPainter line(&divider_);
        line.setRenderHint(QPainter::Antialiasing);
        line.setPen(color);
        line.drawLine(1, 1, r.width(), 1);
        dividerColor_ = color;
    }
    // Starting one to the left and one above the bottom cancels the room around the line, so it
    // lands on the row's last pixel row from edge to edge.
    painter->drawImage(QPoint(r.left() - 1, r.bottom() - 1), divider_);
}

int ShowRowDelegate::measuredHeight(const QStyleOptionViewItem& option, size_t row, int width) const
{
    const ShowRowText text = showRowText(view_.titles()[row], view_.controller().projected());
    const QFont font = rowTextFont(option.font, text.kind);
    // The text wraps at word boundaries within its column, never cut mid-word.
    int textHeight = QFontMetrics(font).lineSpacing();
    // The rectangle is far higher than any title, so only the width shapes the wrapped text. A
    // fallback row without text keeps the height of one line.
    if (text.kind != ShowRowText::Kind::blank && !text.text.isEmpty())
        textHeight = QFontMetrics(font).boundingRect(QRect(0, 0, wrapWidth(width, text.kind), 1 << 20), wrapFlags, text.text).height();
    // At least one title line high, because the number and the speaker stand in a line of that
    // height. A text of 18 beside a title line of 22 gives 22 + 20 = 42.
    return std::max(textHeight, QFontMetrics(titleFont(option.font)).height()) + 2 * verticalPadding;
}

namespace {

// The opaque colour the list fills under its rows, when a row's picture drawn over it and copied
// onto the device puts down the very pixels of drawing the row there: a raster image of the usual
// formats, no scaling but a whole pixel ratio, the row on whole device pixels, drawn plainly.
std::optional<QRgb> pictureBackground(const QPainter* painter, const QStyleOptionViewItem& option, QImage::Format& format)
{
    // A widget's painter draws into the window's backing store, an image.
    const QPaintDevice* device = painter->paintEngine() ? painter->paintEngine()->paintDevice() : nullptr;
    if (!device || device->devType() != QInternal::Image) return std::nullopt;
    // Written before the later checks, so the caller may use the format only when a colour comes
    // back.
    format = static_cast<const QImage*>(device)->format();
    if (format != QImage::Format_RGB32 && format != QImage::Format_ARGB32_Premultiplied) return std::nullopt;
    // With opacity, overlapping strokes would each be blended when drawn singly but only once as a
    // finished picture.
    if (painter->opacity() != 1 || painter->compositionMode() != QPainter::CompositionMode_SourceOver)
        return std::nullopt;
    const QTransform transform = painter->deviceTransform();
    const qreal ratio = transform.m11();
    // Rotation, mirroring and uneven scales are refused, as is a ratio such as 1.5, where row
    // edges can fall inside a device pixel.
    if (transform.type() > QTransform::TxScale || ratio != transform.m22() || ratio != std::round(ratio) || ratio < 1)
        return std::nullopt;
    const QRectF mapped = transform.mapRect(QRectF(option.rect));
    // A row moved by a fraction of a pixel has edges that no copied image can match.
    if (QRectF(mapped.toAlignedRect()) != mapped) return std::nullopt;
    const auto* view = qobject_cast<const QAbstractItemView*>(option.widget);
    const QWidget* viewport = view ? view->viewport() : nullptr;
    // Only a viewport that fills its own background tells which colour lies under the row.
    if (!viewport || !viewport->autoFillBackground()) return std::nullopt;
    const QBrush& brush = viewport->palette().brush(viewport->backgroundRole());
    // A gradient or a translucent brush has no single colour to fill the picture with.
    if (brush.style() != Qt::SolidPattern || !brush.isOpaque()) return std::nullopt;
    return brush.color().rgba();
}

// Rows whose picture is kept: more than a scroll step's strip ever crosses.
constexpr size_t keptPictures = 8;

} // namespace

// Marks the row as the one whose picture was used last and lets the oldest go once more than eight
// are listed. The row just added stands at the back, so its own picture is never the one dropped
// here.
void ShowRowDelegate::keepPicture(size_t row) const
{
    // Taken out before it is added again, so a row stands in the list once.
    if (const auto at = std::find(pictured_.begin(), pictured_.end(), row); at != pictured_.end()) pictured_.erase(at);
    pictured_.push_back(row);
    if (pictured_.size() <= keptPictures) return;
    const auto oldest = painted_.find(pictured_.front());
    pictured_.pop_front();
    // The listed row may have lost its picture since, when its layouts were made anew or the
    // picture went out of date.
    if (oldest == painted_.end() || !oldest->second.picture) return;
    // The image is kept for the next picture, which saves allocating one of the same size; a spare
    // already waiting stays.
    if (sparePicture_.isNull()) sparePicture_ = std::move(oldest->second.picture->image);
    oldest->second.picture.reset();
}

namespace {

// A list whose viewport paints no background of its own (ShowList, while its background is one
// solid colour) leaves each row to lay it down, as the viewport's fill would have.
void fillListBackground(QPainter* painter, const QStyleOptionViewItem& option)
{
    const auto* view = qobject_cast<const QAbstractItemView*>(option.widget);
    const QWidget* viewport = view ? view->viewport() : nullptr;
    // With this attribute Qt does not erase the viewport first, so pixels left from an earlier
    // paint would show through a row that did not fill its rectangle.
    if (!viewport || !viewport->testAttribute(Qt::WA_OpaquePaintEvent)) return;
    painter->fillRect(option.rect, viewport->palette().brush(viewport->backgroundRole()));
}

} // namespace

// Gets the row's layouts, works out which part is being repainted, then either copies the row's
// picture, making it first if needed, or draws the row directly.
void ShowRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const auto row = index.data(ShowListModel::TitleIndexRole).toULongLong();
    const auto& titles = view_.titles();
    // The margin shows nothing but the background, which still has to be laid down.
    if (index.data(ShowListModel::IsMarginRole).toBool() || row >= titles.size()) {
        fillListBackground(painter, option);
        return;
    }
    const bool live = index.data(ShowListModel::IsLiveRole).toBool();
    const bool playhead = index.data(ShowListModel::IsPlayheadRole).toBool();
    const QRect r = option.rect;

    const int textX = r.left() + textColumnX();
    const int columnWidth = std::max(0, r.right() - sidePadding - textX);
    PaintedRow& painted = paintedRow(option, row, columnWidth);

    // A scroll step repaints only the strip it uncovered: what lies wholly outside the area being
    // repainted is not drawn.
    QRectF visible = r;
    // The system clip is in device coordinates, so it is mapped back into the row's. If the
    // transform has no inverse, the whole row counts as visible.
    if (const QPaintEngine* engine = painter->paintEngine(); engine && !engine->systemClip().isEmpty()) {
        bool invertible = false;
        const QTransform toRow = painter->deviceTransform().inverted(&invertible);
        if (invertible) visible &= toRow.mapRect(QRectF(engine->systemClip().boundingRect()));
    }
    if (painter->hasClipping()) visible &= painter->clipBoundingRect();

    // A row cut by the strip being repainted is copied from its picture, made the first time; a row
    // repainted whole (marked live or as the playhead, or shown anew) is drawn.
    QImage::Format format = QImage::Format_Invalid;
    auto& picture = painted.picture;
    const auto under = pictureBackground(painter, option, format);
    const qreal ratio = painter->deviceTransform().m11();
    // Everything the picture's pixels depend on must match, or old marks or colours would be
    // copied. Text and font are not compared because paintedRow drops the picture when they
    // change.
    const bool current = under && picture && picture->live == live && picture->playhead == playhead
        && picture->size == r.size() && picture->image.devicePixelRatio() == ratio && picture->image.format() == format
        && picture->palette == option.palette.cacheKey() && picture->under == *under
        && picture->direction == painter->layoutDirection();
    // An outdated picture is dropped here, so that any picture left further down is current or
    // freshly made.
    if (under && !current && picture) {
        if (sparePicture_.isNull()) sparePicture_ = std::move(picture->image);
        picture.reset();
    }
    // If a scroll uncovers 10 pixels of a row 42 high, the whole row is drawn into an image once,
    // and the next steps copy from it.
    if (under && !current && !visible.contains(QRectF(r))) {
        QImage image = std::exchange(sparePicture_, QImage());
        const QSize pixels = r.size() * ratio;
        // The spare serves only if its size and format fit; the fill below then covers all its old
        // pixels.
        if (image.size() != pixels || image.format() != format) image = QImage(pixels, format);
        image.setDevicePixelRatio(ratio);
        image.fill(QColor::fromRgba(*under));
        {
            // A new painter starts with default settings, so those of the list's painter are
            // carried over. The block ends this painter before the image is moved into the
            // picture.
            QPainter drawing(&image);
            drawing.setRenderHints(painter->renderHints());
            drawing.setLayoutDirection(painter->layoutDirection());
            drawing.setFont(painter->font());
            drawing.setPen(painter->pen());
            drawing.setBrush(painter->brush());
            // drawRow works in the list's coordinates; the shift puts the row's top left corner at
            // the image's origin.
            drawing.translate(-r.topLeft());
            // The full row is passed as visible, not the strip, since later strips will need the
            // other parts.
            drawRow(&drawing, option, painted, live, playhead, r);
        }
        picture = PaintedRow::Picture{std::move(image), live, playhead, r.size(), option.palette.cacheKey(), *under,
                                      painter->layoutDirection()};
    }
    if (current || (under && picture)) {
        keepPicture(row);
        painter->drawImage(r.topLeft(), picture->image);
        return;
    }
    // Reached when no picture can be used, or when the whole row is repainted without a current
    // one.
    fillListBackground(painter, option);
    drawRow(painter, option, painted, live, playhead, visible);
}

void ShowRowDelegate::drawRow(QPainter* painter, const QStyleOptionViewItem& option, const PaintedRow& painted,
                              bool live, bool playhead, const QRectF& visible) const
{
    // Counts real drawings, into a picture or onto the list; copying a picture adds nothing.
    ++rowsDrawn_;
    const QRect r = option.rect;
    const QColor primary = option.palette.color(QPalette::Text);
    const QColor secondary = secondaryColor(primary);

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // The tint goes down before marks and text, so that they stand on it undimmed.
    if (playhead) {
        QColor accent = option.palette.color(QPalette::Highlight);
        accent.setAlphaF(0.25f);
        painter->fillRect(r, accent);
    }
    const int top = r.top() + verticalPadding;
    int x = r.left() + sidePadding;

    // The text column, and the width its text wraps in.
    const int textX = x + markWidth + gap + numberWidth + gap + speakerWidth + gap;
    const QRect column(textX, top, std::max(0, r.right() - sidePadding - textX), r.height() - 2 * verticalPadding);
    const QRect textRect =
        painted.text.kind == ShowRowText::Kind::fallback ? column.adjusted(symbolSize + 6, 0, 0, 0) : column;
    const int lineHeight = painted.lineHeight;

    // The live mark keeps its room whether shown or not, so the columns never shift.
    if (live) {
        const QPixmap mark = symbolPixmap(QStringLiteral("play.fill"), systemGreen(), symbolSize, painter->device()->devicePixelRatioF());
        // Centred on the first line: at a line height of 22 the symbol starts 4 below the line's
        // top.
        painter->drawPixmap(x, top + (lineHeight - symbolSize) / 2, mark);
    }
    x += markWidth + gap;

    // The number and the speaker stand on the first line.
    const bool firstLineVisible = QRectF(r.left(), top - lineHeight, r.width(), 3 * lineHeight).intersects(visible);
    painter->setPen(secondary);
    // Skipped when the repainted part touches neither the first line nor the line's height of room
    // above and below it, kept for glyphs that reach out of their line.
    if (firstLineVisible && painted.digits)
        drawDigitLine(painter, *painted.digits, QRect(x, top, numberWidth, lineHeight), Qt::AlignRight);
    else if (firstLineVisible)
        drawLineText(painter, *painted.number, QRect(x, top, numberWidth, lineHeight), Qt::AlignRight);
    x += numberWidth + gap;

    const QRect speaker(x, top, speakerWidth, lineHeight);
    // The symbol and its gap take 18 of the 120, and the word was elided to the 102 that remain.
    if (firstLineVisible && painted.text.announcement) {
        const QPixmap mark = symbolPixmap(QString::fromLatin1(marks::announcementSymbol), announcementColor(), symbolSize,
                                          painter->device()->devicePixelRatioF());
        painter->drawPixmap(x, top + (lineHeight - symbolSize) / 2, mark);
        painter->setPen(announcementColor());
        drawLineText(painter, *painted.speaker, speaker.adjusted(symbolSize + 4, 0, 0, 0), Qt::AlignLeft);
    } else if (firstLineVisible) {
        painter->setPen(secondary);
        drawLineText(painter, *painted.speaker, speaker, Qt::AlignLeft);
    }

    switch (painted.text.kind) {
    case ShowRowText::Kind::blank: {
        const QPixmap moon = symbolPixmap(QString::fromLatin1(marks::blankSymbol), secondary, symbolSize,
                                          painter->device()->devicePixelRatioF());
        painter->drawPixmap(column.left(), top + (lineHeight - symbolSize) / 2, moon);
        // The font is set here because this text is drawn directly, without a layout that carries
        // its own.
        painter->setFont(option.font);
        painter->setPen(secondary);
        painter->drawText(QRect(column.left() + symbolSize + 6, top, column.width() - symbolSize - 6, lineHeight),
                          Qt::AlignLeft | Qt::AlignVCenter, painted.text.text);
        break;
    }
    case ShowRowText::Kind::text:
        // This kind always has text, so an empty speaker is enough to tell an announcement.
        painter->setPen(painted.who.empty() ? announcementColor() : primary);
        drawWrappedText(painter, *painted.layout, textRect, visible);
        break;
    case ShowRowText::Kind::fallback: {
        const QPixmap warning = symbolPixmap(QStringLiteral("exclamationmark.triangle.fill"), announcementColor(),
                                             symbolSize, painter->device()->devicePixelRatioF());
        painter->drawPixmap(column.left(), top + (lineHeight - symbolSize) / 2, warning);
        painter->setPen(tertiaryColor(primary));
        // textRect starts 20 further right than the column, past the warning icon, and the layout
        // was wrapped that much narrower.
        drawWrappedText(painter, *painted.layout, textRect, visible);
        break;
    }
    }

    // Drawn last, so the playhead's tint does not cover the line.
    paintDivider(painter, option);
    painter->restore();
}

} // namespace lumetra
