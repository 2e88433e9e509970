#pragma once

// One row of the script page: the role area (speaker or "Not Spoken" with a chevron, or the Act or
// Scene heading) with the to-check mark, and the paragraph's text wrapped to the column. The
// geometry is fixed in pixels; row heights are measured with the very layout that paints the
// text, so a measured row always holds its text.

#include "engine/ScriptReview.h"

#include <QColor>
#include <QFont>
#include <QHash>
#include <QRect>
#include <QString>

#include <optional>

class QPainter;
class QPalette;

namespace lumetra::paragraphCell {

// The font of a paragraph's text, by role: acts and scenes bold, speeches regular, the rest italic.
enum class Style { heading, speech, direction };
Style styleOf(const ReviewParagraph::Role& role);
QFont font(Style style);

// Geometry of a row of width `width` and height `height`.
constexpr int roleLeft = 12;
constexpr int roleTop = 4;
constexpr int roleWidth = 170;
constexpr int roleHeight = 17;
constexpr int roleRight = roleLeft + roleWidth; // the name and the heading are right-aligned here
constexpr int textLeft = 194;
constexpr int textRightMargin = 16;
constexpr int minTextWidth = 50;
constexpr int minTextHeight = 17;
constexpr int verticalPadding = 4;
constexpr int chevronWidth = 10;
constexpr int chevronGap = 4;

int textWidth(int width);
QRect textRect(int width, int height);
QRect roleRect();
// The width the name and the chevron take at the right end of the role control, from the width
// of the name's text.
int roleContentWidth(qreal nameWidth);
// The to-check mark, just left of the visible name (or heading) of that width.
QRect warningRect(int visibleNameWidth);
// Where the paragraph's to-check mark sits in its row (row coordinates), as painted.
QRect warningRect(const ReviewParagraph& paragraph);
// The mark's tooltip and its accessible description.
QString warningToolTip();
QString warningDescription();
// Whether a press at `point` (row coordinates) opens the role menu: only the name, the chevron
// and 4 pixels before the name; the empty left of the role area selects the row.
bool roleControlHit(QPoint point, qreal nameWidth);

// The text as laid out: LF becomes a line separator, an empty text one space.
QString displayText(std::u16string_view text);
// The height of a row showing that text in that style at that row width.
int measureHeight(const QString& displayText, Style style, int width);

// The name shown in the role area: "Act", "Scene", "Not Spoken" or the speaker.
QString roleName(const ReviewParagraph::Role& role);

struct Colours {
    QColor text;
    QColor heading;
    QColor label;
    QColor chevron;
};
// Emphasized: the row is selected in a focused list. The not-spoken colour colours only the
// "Not Spoken" label, never the text.
Colours colours(const QPalette& palette, bool emphasized, Style style, bool isSpeech,
                const std::optional<QColor>& notSpokenColor);

struct RowPaint {
    const ReviewParagraph* paragraph = nullptr;
    QString text; // displayText of the paragraph
    QRect rect;
    bool selected = false;
    bool emphasized = false;
    std::optional<QColor> notSpokenColor;
};
void paint(QPainter& painter, const QPalette& palette, const RowPaint& row);

// The row-height cache: one height per text and style at the current width. While a resize is
// pending the cache is frozen, so rows keep their heights until the width settles.
class Heights {
public:
    int height(const QString& displayText, Style style);
    int width() const { return width_; }
    // A new width empties the cache.
    void setWidth(int width);
    qint64 measurements() const { return measurements_; }

private:
    struct Key {
        QString text;
        int style;
        bool operator==(const Key&) const = default;
    };
    friend size_t qHash(const Key& key, size_t seed) { return qHashMulti(seed, key.text, key.style); }

    int width_ = -1;
    QHash<Key, int> cache_;
    qint64 measurements_ = 0;
};

} // namespace lumetra::paragraphCell
