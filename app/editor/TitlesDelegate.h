#pragma once

// Paints the cells of the titles list from the model's roles, and measures the height of a title
// row. Heights are cached by text, form and width, so a change of one title measures that title
// only and scrolling back measures nothing. Rows out of view take an estimate from their count of
// lines, which needs no layout: a long play opens without laying out every title.

#include "app/editor/TitlesModel.h"

#include <QFont>
#include <QHash>
#include <QStyledItemDelegate>

#include <memory>
#include <optional>

class QTextLayout;

namespace lumetra {

class RowHeights {
public:
    // The title font of the list; a different font empties the cache.
    void setFont(const QFont& font);
    const QFont& font() const { return font_; }
    QFont italicFont() const;

    // The height of a row whose Title cell holds the text in that form, laid out in `width`
    // points (the column's width).
    int height(const QString& text, TitleForm form, int width);
    // The measured height when the cache holds it; never lays anything out.
    std::optional<int> cached(const QString& text, TitleForm form, int width) const;
    // The height of the text's lines when none wraps: what height() gives for a text that fits.
    int estimate(const QString& text, TitleForm form);
    // How many texts were laid out to find a height; grows on a cache miss only.
    qint64 measurements() const { return measurements_; }
    void clear() { cache_.clear(); }

    static constexpr int verticalPadding = 8;
    static constexpr int horizontalPadding = 6;

private:
    struct Key {
        QString text;
        int form;
        int width;
        bool operator==(const Key&) const = default;
    };
    friend size_t qHash(const Key& key, size_t seed) { return qHashMulti(seed, key.text, key.form, key.width); }

    QFont font_;
    QHash<Key, int> cache_;
    // Estimates by form and count of lines.
    QHash<std::pair<int, qsizetype>, int> estimates_;
    qint64 measurements_ = 0;
};

class TitlesDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit TitlesDelegate(RowHeights& heights, QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;
    // Whether the announcement mark shows its label beside the symbol in a cell this wide.
    static bool announcementLabelFits(const QFontMetrics& metrics, int cellWidth);
    // Texts laid out to paint cells, all told: a cell painted again with the same text, font and
    // width takes its text as laid out before. For tests.
    qint64 textsLaidOut() const { return textsLaidOut_; }

private:
    // How a cell's text is laid out: wrapped into the width (a title), on one line (a number), or
    // elided to the width on one line (a speaker's name).
    enum class Shape { wrapped, line, elided };
    struct TextKey {
        QString text;
        QFont font;
        Shape shape;
        int width;
        bool operator==(const TextKey&) const = default;
    };
    friend size_t qHash(const TextKey& key, size_t seed)
    {
        return qHashMulti(seed, key.text, key.font, int(key.shape), key.width);
    }
    // `metrics` elide: the view's, which elided the name before.
    static bool keepsLaidOut(const QPainter* painter);
    void drawWrapped(QPainter* painter, const QString& text, const QFont& font, const QRect& r) const;
    const QTextLayout& laidOut(const QString& text, const QFont& font, Shape shape, int width = 0,
                               const QFontMetrics* metrics = nullptr) const;

    void paintCharacter(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index,
                        const QColor& primary, const QColor& secondary) const;
    void paintTitle(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index,
                    const QColor& primary, const QColor& secondary, const QColor& tertiary) const;
    void paintLength(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index,
                     const QColor& secondary) const;

    RowHeights& heights_;
    // A cell is painted again for every selection, focus change and strip a scroll uncovers;
    // shaping its text each time was most of the paint. Only the texts of rows painted lately are
    // kept: the cache is emptied when it holds more than a few screens of them.
    mutable QHash<TextKey, std::shared_ptr<QTextLayout>> texts_;
    mutable qint64 textsLaidOut_ = 0;
};

} // namespace lumetra
