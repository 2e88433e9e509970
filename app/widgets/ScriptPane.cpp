/*
 * Measures a script page once, then scrolls and paints from the stored positions. relayout stacks
 * the elements from the top and records each one's top and height; painting, tooltips and
 * scrolling all look elements up in that table. Those positions are page coordinates, and the
 * scroll bar's value is the distance between them and the viewport. A new page or font has to
 * reset the laid-out width before relayout, which otherwise does nothing at an unchanged width.
 * Scrolling to the current element waits until the first layout after a show has settled.
 */
#include "app/widgets/ScriptPane.h"

#include <QEasingCurve>
#include <QEvent>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QScrollBar>
#include <QTimer>
#include <QToolTip>

#include <algorithm>

namespace lumetra {
namespace {

// relayout measures with these distances and paintElement draws with them; a distance used in only
// one of the two would make rows overlap or drift from their measured place.
constexpr int sidePadding = 16;
constexpr int verticalPadding = 12;
constexpr int elementSpacing = 10;
constexpr int actPadding = 8;
constexpr int speechPaddingV = 4;
constexpr int speechPaddingH = 8; // the highlight reaches this far beyond the text column
constexpr int speechRowSpacing = 2;
constexpr int headerSpacing = 6;
constexpr double anchor = 0.3;

QString qstring(std::u16string_view s) { return QString::fromUtf16(s.data(), qsizetype(s.size())); }
QString qstring(const PackedLine& s)
{
    return s.isLatin1() ? QString::fromLatin1(s.latin1().data(), qsizetype(s.size())) : qstring(s.utf16());
}

// The height of a text wrapped at `width`; one line when it fits, which most do.
int textHeight(const QFontMetrics& metrics, const QString& text, int width)
{
    // An empty text still takes up one line, so its row does not collapse.
    if (text.isEmpty()) return metrics.height();
    if (!text.contains(u'\n') && metrics.horizontalAdvance(text) <= width) return metrics.height();
    // The height of 1 << 20 is only room to wrap into; the result is the height the text really
    // needs.
    return metrics.boundingRect(QRect(0, 0, std::max(1, width), 1 << 20), Qt::TextWordWrap, text).height();
}

QFont scaled(const QFont& base, double factor, QFont::Weight weight = QFont::Normal, bool italic = false)
{
    QFont font = base;
    // A font sized in pixels reports a point size of -1, so it is scaled by its pixel size
    // instead, rounded and kept at 1 or more.
    if (base.pointSizeF() > 0) font.setPointSizeF(base.pointSizeF() * factor);
    else font.setPixelSize(std::max(1, int(base.pixelSize() * factor + 0.5)));
    font.setWeight(weight);
    font.setItalic(italic);
    return font;
}

} // namespace

std::optional<int64_t> scriptCurrentElement(const SpokenScript& script, const std::optional<Uuid>& current)
{
    if (!current) return std::nullopt;
    return script.place.find(*current);
}

int scriptAnchorOffset(int top, int height, int viewportHeight, int maxOffset)
{
    // An element at 1000 with height 100 in a viewport of 500 gives 1000 + 30 - 150 = 880. Near
    // the top of the page the result can be negative and becomes 0; near the end it stops at
    // maxOffset.
    const double target = top + anchor * height - anchor * viewportHeight;
    return std::clamp(int(std::lround(target)), 0, std::max(0, maxOffset));
}

QString untitledMarkText()
{
    //: Script pane: after the speaker of a speech for which no title was made
    return ScriptPane::tr("no title");
}

QString untitledMarkHelp()
{
    //: Help text of the "no title" mark of the script pane
    return ScriptPane::tr("Spoken with no title: nothing is sent here");
}

ScriptPane::ScriptPane(bool large, QWidget* parent) : QAbstractScrollArea(parent), large_(large)
{
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A bar that is always there keeps the viewport's width independent of the page's length, so
    // the text does not wrap anew when the page outgrows the view.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setFocusPolicy(Qt::NoFocus);
    verticalScrollBar()->setSingleStep(20);
    viewport()->setBackgroundRole(QPalette::Base);
    makeFonts();
}

// The semantic styles of the page, relative to the widget's font (the body size).
void ScriptPane::makeFonts()
{
    const QFont body = font();
    fonts_.headline = scaled(body, 1.0, QFont::Bold);
    fonts_.subheadline = scaled(body, 0.85, QFont::Bold);
    const QFont callout = scaled(body, 0.92);
    fonts_.reading = large_ ? scaled(body, 1.0) : callout;
    fonts_.readingItalic = fonts_.reading;
    fonts_.readingItalic.setItalic(true);
    fonts_.speaker = scaled(body, large_ ? 0.92 : 0.77, QFont::DemiBold);
    fonts_.caption = scaled(body, 0.77);
    fonts_.captionItalic = scaled(body, 0.77, QFont::Normal, true);
}

void ScriptPane::setScript(const SpokenScript& script)
{
    // Taken even when the page is unchanged, since setCurrent looks titles up here later without
    // having the script at hand.
    place_ = script.place;
    untitled_ = script.untitled;
    // Only a new page is measured again: the "no title" marks sit on the header rows.
    if (script.page != page_) {
        page_ = script.page;
        // contentWidth is at least 1, so -1 never matches and forces relayout to measure.
        laidOutWidth_ = -1;
        relayout();
    }
    // The title is the same, but the new script may hold it in another element or in none. The
    // pane scrolls only when that answer changes.
    const auto index = scriptCurrentElement(script, current_);
    if (index != currentIndex_) {
        currentIndex_ = index;
        // A hidden pane only remembers the index. Its next showEvent jumps there, and until that
        // jump is done an animation would start from a position about to be replaced.
        if (index && isVisible() && !firstScrollPending_) scrollToCurrent(true);
    }
    viewport()->update();
}

void ScriptPane::setCurrent(const std::optional<Uuid>& current)
{
    if (current == current_) return;
    current_ = current;
    std::optional<int64_t> index;
    if (current) index = place_.find(*current);
    viewport()->update();
    // Two titles of one speech keep the element: only the highlight would follow, and it is the same.
    if (index == currentIndex_) return;
    currentIndex_ = index;
    if (index && isVisible() && !firstScrollPending_) scrollToCurrent(true);
}

int ScriptPane::contentWidth() const { return std::max(1, viewport()->width() - 2 * sidePadding); }

void ScriptPane::relayout()
{
    const int width = contentWidth();
    // Show, resize and the delayed first scroll all call this; at an unchanged width they cost
    // nothing.
    if (width == laidOutWidth_) return;
    laidOutWidth_ = width;
    ++layoutCount_;
    const QFontMetrics headline(fonts_.headline), subheadline(fonts_.subheadline), reading(fonts_.reading),
        readingItalic(fonts_.readingItalic), speaker(fonts_.speaker), captionItalic(fonts_.captionItalic);
    // Entry i belongs to element i of the page, which the lookups and painting depend on.
    placed_.assign(page_.size(), {});
    int y = verticalPadding;
    for (size_t i = 0; i < page_.size(); ++i) {
        const ScriptElementView element = page_[i];
        Placed& placed = placed_[i];
        if (i > 0) y += elementSpacing;
        placed.top = y;
        switch (element.kind) {
        case ScriptElement::Kind::act:
            // With a line height of 20 a first act is 8 + 20 = 28 high: it starts at 12 and the
            // next element at 12 + 28 + 10 = 50.
            placed.height = actPadding + textHeight(headline, qstring(element.text), width);
            break;
        case ScriptElement::Kind::scene:
            placed.height = textHeight(subheadline, qstring(element.text), width);
            break;
        case ScriptElement::Kind::action:
            placed.height = textHeight(readingItalic, qstring(element.text), width);
            break;
        case ScriptElement::Kind::centered:
            placed.height = textHeight(reading, qstring(element.text), width);
            break;
        case ScriptElement::Kind::speech: {
            // The header row is as high as the taller of the speaker and the mark, whether or not
            // a mark is shown, so marks can change without a new layout. A header of 15 and two
            // lines of 20 give 4 + 15 + 2 * (2 + 20) + 4 = 67.
            int height = speechPaddingV + std::max(speaker.height(), captionItalic.height());
            for (const ScriptElement::Line& line : element.lines)
                height += speechRowSpacing
                          + textHeight(line.isDirection ? readingItalic : reading, qstring(line.text), width);
            placed.height = height + speechPaddingV;
            break;
        }
        }
        y += placed.height;
    }
    totalHeight_ = y + verticalPadding;
    QScrollBar* bar = verticalScrollBar();
    bar->setPageStep(viewport()->height());
    // A page shorter than the viewport gets the range 0 to 0 and cannot scroll.
    bar->setRange(0, std::max(0, totalHeight_ - viewport()->height()));
}

// Element ids are their positions on the page; anything else is searched for.
std::optional<size_t> ScriptPane::indexOf(int64_t id) const
{
    // Only indices valid in both the page and the table are considered.
    const size_t count = std::min(page_.size(), placed_.size());
    if (id >= 0 && size_t(id) < count && page_[size_t(id)].id == id) return size_t(id);
    for (size_t i = 0; i < count; ++i)
        if (page_[i].id == id) return i;
    return std::nullopt;
}

QRect ScriptPane::elementRect(int64_t id) const
{
    const auto index = indexOf(id);
    if (!index) return {};
    return QRect(sidePadding, placed_[*index].top, laidOutWidth_, placed_[*index].height);
}

QRect ScriptPane::untitledMarkRect(int64_t id) const
{
    const auto index = indexOf(id);
    if (!index || !untitled_.count(id) || page_[*index].kind != ScriptElement::Kind::speech) return {};
    const QFontMetrics speaker(fonts_.speaker), caption(fonts_.captionItalic);
    // The mark follows the speaker's name: a name 80 wide puts it 86 into the column. A name wider
    // than the column leaves it at the column's right edge.
    const int x = std::min(laidOutWidth_, speaker.horizontalAdvance(qstring(page_[*index].text)) + headerSpacing);
    return QRect(sidePadding + x, placed_[*index].top + speechPaddingV, caption.horizontalAdvance(untitledMarkText()),
                 std::max(speaker.height(), caption.height()));
}

int ScriptPane::scrollOffset() const { return verticalScrollBar()->value(); }

void ScriptPane::scrollToCurrent(bool animated)
{
    if (!currentIndex_) return;
    const QRect rect = elementRect(*currentIndex_);
    // An id that is not on the page gives an empty rectangle, and the view stays where it is.
    if (rect.isEmpty()) return;
    QScrollBar* bar = verticalScrollBar();
    const int target = scriptAnchorOffset(rect.top(), rect.height(), viewport()->height(), bar->maximum());
    // Two running animations would both drive the bar. Stopping also disposes of the old one, and
    // the QPointer keeps a finished animation from being used here after its deletion.
    if (animation_) animation_->stop();
    if (!animated) {
        bar->setValue(target);
        return;
    }
    // No start value is set, so the movement begins wherever the bar stands, even halfway through
    // an interrupted scroll.
    auto* animation = new QPropertyAnimation(bar, "value", this);
    animation->setDuration(200);
    animation->setEasingCurve(QEasingCurve::OutCubic);
    animation->setEndValue(target);
    animation_ = animation;
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void ScriptPane::showEvent(QShowEvent* event)
{
    QAbstractScrollArea::showEvent(event);
    relayout();
    // After the rows are laid out: on the next turn, straight to the current element.
    firstScrollPending_ = true;
    QPointer<ScriptPane> self(this);
    // The zero delay lets pending layout work run first; the width may have changed by then, so
    // relayout is called again before the jump.
    QTimer::singleShot(0, this, [self] {
        if (!self) return;
        self->firstScrollPending_ = false;
        self->relayout();
        self->scrollToCurrent(false);
    });
}

void ScriptPane::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    relayout();
    QScrollBar* bar = verticalScrollBar();
    // relayout returns early when only the height changed, so the page step and range are set here
    // as well.
    bar->setPageStep(viewport()->height());
    bar->setRange(0, std::max(0, totalHeight_ - viewport()->height()));
}

void ScriptPane::changeEvent(QEvent* event)
{
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        makeFonts();
        // The width is the same but the stored heights belong to the old fonts.
        laidOutWidth_ = -1;
        relayout();
        viewport()->update();
    }
}

// The binary search needs the elements in page order, as relayout places them. A y in the gap
// between two elements finds the lower one: with one ending at 40 and the next starting at 50,
// both 40 and 45 give the second. Below the last element there is nothing.
std::optional<size_t> ScriptPane::elementAt(int y) const
{
    // The first element whose bottom is below y.
    const auto it = std::partition_point(placed_.begin(), placed_.end(),
                                         [y](const Placed& p) { return p.top + p.height <= y; });
    if (it == placed_.end()) return std::nullopt;
    return size_t(it - placed_.begin());
}

bool ScriptPane::viewportEvent(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        // The mark rectangles are in page coordinates, so the scroll offset is added to the mouse
        // position.
        const QPoint at = help->pos() + QPoint(0, scrollOffset());
        if (const auto index = elementAt(at.y()); index && untitledMarkRect(page_[*index].id).contains(at)) {
            QToolTip::showText(help->globalPos(), untitledMarkHelp(), viewport());
        } else {
            QToolTip::hideText();
            event->ignore();
        }
        return true;
    }
    return QAbstractScrollArea::viewportEvent(event);
}

void ScriptPane::paintEvent(QPaintEvent* event)
{
    QPainter painter(viewport());
    painter.setRenderHint(QPainter::Antialiasing);
    const int offset = scrollOffset();
    const QRect dirty = event->rect();
    // From here on everything is drawn in page coordinates; only the exposed rectangle has to be
    // converted by adding the offset.
    painter.translate(0, -offset);
    const auto first = elementAt(dirty.top() + offset);
    if (!first) return;
    for (size_t i = *first; i < page_.size() && i < placed_.size(); ++i) {
        // Tops only grow down the page, so the first element below the exposed area ends the loop.
        if (placed_[i].top > dirty.bottom() + offset) break;
        paintElement(painter, page_[i], placed_[i], laidOutWidth_);
    }
}

void ScriptPane::paintElement(QPainter& painter, const ScriptElementView& element, const Placed& placed, int width) const
{
    const QPalette& colours = palette();
    const QColor primary = colours.color(QPalette::Text);
    const QColor secondary = colours.color(QPalette::PlaceholderText);
    QColor tertiary = secondary;
    tertiary.setAlphaF(secondary.alphaF() * 0.65);
    const QRect box(sidePadding, placed.top, width, placed.height);
    const auto draw = [&](const QFont& font, const QColor& colour, const QRect& rect, int flags, const QString& text) {
        painter.setFont(font);
        painter.setPen(colour);
        painter.drawText(rect, flags | Qt::TextWordWrap, text);
    };
    switch (element.kind) {
    case ScriptElement::Kind::act:
        draw(fonts_.headline, primary, box.adjusted(0, actPadding, 0, 0), Qt::AlignLeft | Qt::AlignTop,
             qstring(element.text));
        return;
    case ScriptElement::Kind::scene:
        draw(fonts_.subheadline, secondary, box, Qt::AlignLeft | Qt::AlignTop, qstring(element.text));
        return;
    case ScriptElement::Kind::action:
        draw(fonts_.readingItalic, tertiary, box, Qt::AlignLeft | Qt::AlignTop, qstring(element.text));
        return;
    case ScriptElement::Kind::centered:
        draw(fonts_.reading, secondary, box, Qt::AlignHCenter | Qt::AlignTop, qstring(element.text));
        return;
    case ScriptElement::Kind::speech:
        break;
    }
    // The stored index is compared with the element's id, not its position in the loop; without a
    // current element nothing matches.
    const bool current = currentIndex_ == element.id;
    if (current) {
        QColor accent = colours.color(QPalette::Highlight);
        accent.setAlphaF(0.18);
        QPainterPath shape;
        // The highlight widens the text column by 8 on both sides, which stays inside the side
        // padding of 16.
        shape.addRoundedRect(QRectF(box.adjusted(-speechPaddingH, 0, speechPaddingH, 0)), 6, 6);
        painter.fillPath(shape, accent);
    }
    const QFontMetrics speaker(fonts_.speaker);
    const int header = std::max(speaker.height(), QFontMetrics(fonts_.captionItalic).height());
    int y = placed.top + speechPaddingV;
    draw(fonts_.speaker, current ? primary : secondary, QRect(sidePadding, y, width, header),
         Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, qstring(element.text));
    if (const QRect mark = untitledMarkRect(element.id); !mark.isEmpty())
        draw(fonts_.captionItalic, tertiary, mark.adjusted(0, 0, 2, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
             untitledMarkText());
    y += header;
    const QFontMetrics reading(fonts_.reading), readingItalic(fonts_.readingItalic);
    for (const ScriptElement::Line& line : element.lines) {
        y += speechRowSpacing;
        const QString text = qstring(line.text);
        const QFontMetrics& metrics = line.isDirection ? readingItalic : reading;
        // Measured with the same font and width as in relayout, so the rows add up to the height
        // reserved for the speech.
        const int height = textHeight(metrics, text, width);
        draw(line.isDirection ? fonts_.readingItalic : fonts_.reading,
             line.isDirection ? tertiary : (current ? primary : secondary), QRect(sidePadding, y, width, height),
             Qt::AlignLeft | Qt::AlignTop, text);
        y += height;
    }
}

} // namespace lumetra
