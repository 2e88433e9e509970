#pragma once

// One row of the Show screen's list of titles: the live mark, the number, the speaker (or the
// announcement mark) and the text in the projected language, the playhead's row highlighted.
// A title without text in that language shows the text it has elsewhere, marked as missing,
// since the display stays empty for it.

#include "app/output/ShowController.h"
#include "app/widgets/LaidOutText.h"

#include <QAbstractListModel>
#include <QGlyphRun>
#include <QImage>
#include <QPointer>
#include <QStyledItemDelegate>

#include <deque>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

class QTextLayout;

namespace lumetra {

class ShowRules;

struct ShowRowText {
    enum class Kind {
        blank,    // no text in any language: "Blank (blackout)"
        text,     // the text in the projected language
        fallback, // no text in that language: the text it has in another one
    };
    Kind kind = Kind::text;
    QString text; // the lines joined by line breaks
    bool announcement = false; // no speaker, with text

    bool operator==(const ShowRowText&) const = default;
};

ShowRowText showRowText(const TitleItem& title, const LanguageCode& language);

// A line of digits as lineTextLayout lays it out, and as drawLineText draws it.
struct DigitLine {
    QGlyphRun glyphs;
    qreal advance = 0;
    qreal ascent = 0;
    qreal descent = 0;
};
// Numbers set in one font from its digits' glyphs, laid out once: shaping each row's number anew
// cost as much as the row's title. Only where the font sets every pair of digits as the two digits
// alone (no kerning, no joining, one font for all ten), so a number's glyphs and their places are
// those lineTextLayout gives it.
class DigitGlyphs {
public:
    explicit DigitGlyphs(const QFont& font);
    const QFont& font() const { return font_; }
    // None when the text is not ASCII digits alone, or the font sets digits in context.
    std::optional<DigitLine> line(const QString& text) const;

private:
    QFont font_;
    bool usable_ = false;
    QRawFont raw_;
    quint32 glyph_[10] = {};
    qreal advance_[10] = {};
    qreal baseline_ = 0;
    qreal ascent_ = 0;
    qreal descent_ = 0;
};
void drawDigitLine(QPainter* painter, const DigitLine& line, const QRect& rect, Qt::Alignment alignment);
// "Not translated into the projected language: the display stays empty for this title"
QString notProjectedHelp();

// The rows of the list: one per title of the screen, then one empty row, half the list's height,
// so the last titles can be scrolled to the middle.
class ShowListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { TitleIndexRole = Qt::UserRole + 1, IsLiveRole, IsPlayheadRole, IsMarginRole };

    explicit ShowListModel(const ShowRules& view, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // The titles changed: every row again.
    void reload();
    // The live title or the playhead moved: only the rows concerned, and only their live and
    // playhead roles (their text and height stay).
    void rowsChanged(std::optional<size_t> a, std::optional<size_t> b);
    void setMarginHeight(int height);
    // A change of these roles only marks a row live or the playhead's: its text and height stay.
    static bool onlyMarksChanged(const QList<int>& roles);
    int marginHeight() const { return marginHeight_; }

private:
    const ShowRules& view_;
    int marginHeight_ = 0;
};

class ShowRowDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit ShowRowDelegate(const ShowRules& view, QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    // The rows' heights measured and text laid out so far no longer hold: their text or language
    // changed.
    void forgetHeights() const;
    // Rows whose text was laid out to paint them; for tests.
    int layoutsMade() const { return layoutsMade_; }
    // Rows drawn, whole or in part, rather than copied from their kept picture; for tests.
    int rowsDrawn() const { return rowsDrawn_; }
    // Rows whose number was shaped as text rather than set from its font's digits; for tests.
    int numbersShaped() const { return numbersShaped_; }

private:
    // What a row paints that costs shaping text: kept while its text, font and width stay.
    struct PaintedRow {
        ShowRowText text;
        std::u16string who;
        PackedLines lines; // the title's lines the text was joined from; empty for a blank or fallback text
        QFont font;
        int columnWidth = -1;
        int lineHeight = 0; // of the title font
        QFont numberFont;
        QFont captionFont;
        std::optional<DigitLine> digits;     // the number, where its font allows
        std::shared_ptr<QTextLayout> number; // otherwise
        std::shared_ptr<QTextLayout> speaker; // elided to its column
        std::shared_ptr<QTextLayout> layout;
        // The row as last drawn whole, over the list's background, and what it was drawn for.
        struct Picture {
            QImage image;
            bool live = false;
            bool playhead = false;
            QSize size;
            qint64 palette = 0;
            QRgb under = 0;
            Qt::LayoutDirection direction = Qt::LeftToRight;
        };
        std::optional<Picture> picture;
    };

    int measuredHeight(const QStyleOptionViewItem& option, size_t row, int width) const;
    PaintedRow& paintedRow(const QStyleOptionViewItem& option, size_t row, int columnWidth) const;
    void drawRow(QPainter* painter, const QStyleOptionViewItem& option, const PaintedRow& painted, bool live,
                 bool playhead, const QRectF& visible) const;
    void paintDivider(QPainter* painter, const QStyleOptionViewItem& option) const;
    // Keeps `row`'s picture among the last few drawn, handing the oldest one's memory on.
    void keepPicture(size_t row) const;

    const ShowRules& view_;
    // The list asks for a row's size at every paint of it and every scroll step: measuring its
    // wrapped text each time costs more than the paint. Kept for one width and font.
    mutable std::vector<int> heights_; // -1: not measured
    mutable int heightsWidth_ = -1;
    mutable QFont heightsFont_;
    mutable QPointer<const QAbstractItemModel> heightsModel_;
    // A row is repainted for each GO that marks it and each scroll step that shows it: shaping its
    // text each time was most of the list's share of a GO.
    mutable std::unordered_map<size_t, PaintedRow> painted_;
    mutable int layoutsMade_ = 0;
    mutable int rowsDrawn_ = 0;
    mutable int numbersShaped_ = 0;
    // Each scroll step to the playhead repaints the strip it uncovered, cutting through a row or
    // two: those rows are copied from a picture of them drawn once instead of drawing their text at
    // every step. Only the last few rows drawn keep one (a row of a full-screen list is ~400 KB).
    mutable std::deque<size_t> pictured_;
    // Speakers' names laid out, by name (or announcement) and font.
    mutable std::unordered_map<QString, std::shared_ptr<QTextLayout>> speakers_;
    mutable QImage sparePicture_;
    // What the rows take from the font they were last given: the title font's line height, the
    // numbers' digits, the caption font for speakers.
    struct RowFonts {
        QFont base;
        int lineHeight = 0;
        DigitGlyphs digits;
        QFont caption;
        QString captionKey;
    };
    mutable std::optional<RowFonts> fonts_;
    // The line under each row, drawn once per width, colour and pixel ratio: an antialiased line
    // drawn directly is blended span by span through Qt's thread pool.
    mutable QImage divider_;
    mutable QColor dividerColor_;
};

} // namespace lumetra
