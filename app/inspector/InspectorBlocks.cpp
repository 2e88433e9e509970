/*
 * Builds the widgets an inspector panel is made of: collapsible sections, labelled rows, and the
 * fields, sliders and menus that go in them. The editing widgets share one cycle: the owner pushes
 * a value in through a setter, the user's change goes out as a signal or callback, and the owner
 * is expected to push the resulting value back. The setters are therefore written so that a
 * returning value does not count as a new edit or disturb typing or dragging. Pop-up menus keep a
 * filler function and build their entries when opened.
 */
#include "app/inspector/InspectorBlocks.h"

#include "app/widgets/Symbols.h"
#include "app/platform/PlainText.h"

#include <QActionGroup>
#include <QCoreApplication>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QSlider>
#include <QStyle>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace lumetra::inspector {
namespace {

// Shared by headers, rows and notes, so that their text lines up at the same left and right edges.
constexpr int horizontalPadding = 10;
constexpr int labelColumn = 92;

QColor secondaryColor(const QWidget* widget)
{
    QColor color = widget->palette().color(QPalette::WindowText);
    color.setAlphaF(0.55);
    return color;
}

} // namespace

void setCardBackground(QWidget* widget)
{
    // Without this the widget would not paint its palette's Window colour, and the card would stay
    // invisible.
    widget->setAutoFillBackground(true);
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, QColor(255, 255, 255, 14)); // white at 0.055
    widget->setPalette(palette);
}

void setSecondary(QWidget* widget)
{
    QPalette palette = widget->palette();
    // The alpha is set to 0.55, not multiplied by it, so calling this twice on a widget does not
    // fade it further.
    const QColor color = secondaryColor(widget);
    palette.setColor(QPalette::WindowText, color);
    palette.setColor(QPalette::ButtonText, color);
    palette.setColor(QPalette::Text, color);
    widget->setPalette(palette);
}

// Section header

SectionHeader::SectionHeader(const QString& title, QWidget* parent) : QAbstractButton(parent), title_(title)
{
    setAttribute(Qt::WA_Hover);
    setMouseTracking(true);
    setCursor(Qt::PointingHandCursor);
    // Clicking a header leaves the keyboard focus where it is, for example in a field being
    // edited.
    setFocusPolicy(Qt::NoFocus);
    setMinimumHeight(26);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setText(title);
    // The caption is painted just while the pointer is over the header, so the accessible name
    // carries it at other times too. setExpanded has to renew it, since the caption depends on the
    // state.
    setAccessibleName(title + u' ' + caption());
}

QString SectionHeader::caption() const
{
    return expanded_
               //: Collapse an inspector section
               ? QCoreApplication::translate("Inspector", "Hide", "Collapse an inspector section")
               //: Expand an inspector section
               : QCoreApplication::translate("Inspector", "Show", "Expand an inspector section");
}

void SectionHeader::setExpanded(bool expanded)
{
    if (expanded_ == expanded) return;
    expanded_ = expanded;
    setAccessibleName(title_ + u' ' + caption());
    update();
}

QSize SectionHeader::sizeHint() const
{
    QFont bold = font();
    bold.setWeight(QFont::DemiBold);
    const QFontMetrics title(bold);
    const QFontMetrics plain(font());
    // Room for the wider of the two captions is counted whatever the state, so expanding or
    // collapsing does not change the hint.
    const int width = 2 * horizontalPadding + title.horizontalAdvance(title_) + 12
                      + std::max(plain.horizontalAdvance(tr("Hide", "Collapse an inspector section")),
                                 plain.horizontalAdvance(tr("Show", "Expand an inspector section")));
    return {width, std::max(26, title.height() + 8)};
}

void SectionHeader::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor(255, 255, 255, 14));
    const QRect inner = rect().adjusted(horizontalPadding, 0, -horizontalPadding, 0);
    QFont bold = font();
    bold.setWeight(QFont::DemiBold);
    painter.setFont(bold);
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(inner, Qt::AlignLeft | Qt::AlignVCenter, title_);
    // The caption keeps its place while hidden, so the title never moves.
    if (hovering_) {
        painter.setFont(font());
        painter.setPen(secondaryColor(this));
        painter.drawText(inner, Qt::AlignRight | Qt::AlignVCenter, caption());
    }
}

void SectionHeader::enterEvent(QEnterEvent* event)
{
    hovering_ = true;
    update();
    QAbstractButton::enterEvent(event);
}

void SectionHeader::leaveEvent(QEvent* event)
{
    hovering_ = false;
    update();
    QAbstractButton::leaveEvent(event);
}

// Section

InspectorSection::InspectorSection(const QString& title, QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(1);
    header_ = new SectionHeader(title);
    layout->addWidget(header_);
    body_ = new QWidget;
    rows_ = new QVBoxLayout(body_);
    rows_->setContentsMargins(0, 0, 0, 0);
    rows_->setSpacing(1);
    layout->addWidget(body_);
    // A click just asks for the opposite state. Header and body change when the owner calls
    // setExpanded, which keeps the two in step.
    connect(header_, &QAbstractButton::clicked, this, [this] { emit expandRequested(!header_->isExpanded()); });
}

void InspectorSection::setExpanded(bool expanded)
{
    header_->setExpanded(expanded);
    // Hiding the body takes all its rows out of the layout at once, while they keep their contents
    // for the next time.
    body_->setVisible(expanded);
}

void InspectorSection::addRow(QWidget* row) { rows_->addWidget(row); }

// Row label

RowLabel::RowLabel(const QString& text, QWidget* parent) : QLabel(parent), base_(font())
{
    setTextFormat(Qt::PlainText);
    setFixedWidth(labelColumn);
    setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    setFullText(text);
}

void RowLabel::setFullText(const QString& text)
{
    full_ = text;
    setToolTip({});
    fit();
}

void RowLabel::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    fit();
}

// Starts from base_ each time, not from the current font, so repeated resizes do not shrink the
// text again and again. The widths are tested against labelColumn, the label's fixed width.
void RowLabel::fit()
{
    QFont font = base_;
    // pointSizeF is -1 for a font sized in pixels; 10 points then stand in for it.
    const double size = base_.pointSizeF() > 0 ? base_.pointSizeF() : 10;
    font.setPointSizeF(size);
    // Shrink down to 85 % before cutting the text short.
    for (double scale = 1.0; scale >= 0.85 - 1e-9; scale -= 0.05) {
        font.setPointSizeF(size * scale);
        if (QFontMetrics(font).horizontalAdvance(full_) <= labelColumn) break;
    }
    setFont(font);
    setText(QFontMetrics(font).elidedText(full_, Qt::ElideRight, labelColumn));
}

// Middle-elided label

MiddleElidedLabel::MiddleElidedLabel(QWidget* parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setSecondary(this);
}

void MiddleElidedLabel::setFullText(const QString& text)
{
    // The full text is kept apart from the shown one, so the label can show more of it again when
    // it grows.
    full_ = text;
    updateGeometry();
    elide();
}

QSize MiddleElidedLabel::sizeHint() const
{
    const QMargins margins = contentsMargins();
    // Measured from the full text. The hint of an already elided text would hold the label at its
    // shortened width.
    return {fontMetrics().horizontalAdvance(full_) + margins.left() + margins.right() + 2, QLabel::sizeHint().height()};
}

QSize MiddleElidedLabel::minimumSizeHint() const
{
    const QMargins margins = contentsMargins();
    // The label may shrink until little more than a letter on each side of the ellipsis fits, but
    // a shorter text never asks for more than its own width.
    return {std::min(sizeHint().width(), fontMetrics().horizontalAdvance(QStringLiteral("M…M")) + margins.left() + margins.right()),
            QLabel::minimumSizeHint().height()};
}

void MiddleElidedLabel::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    elide();
}

void MiddleElidedLabel::elide()
{
    setText(fontMetrics().elidedText(full_, Qt::ElideMiddle, std::max(0, width())));
    // The tool tip carries the full text just when something was cut.
    setToolTip(text() == full_ ? QString() : plainText::toolTip(full_));
}

// Row

InspectorRow::InspectorRow(const QString& label, QWidget* content, QWidget* parent) : QWidget(parent), content_(content)
{
    setCardBackground(this);
    setMinimumHeight(24);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(horizontalPadding, 0, horizontalPadding, 0);
    layout->setSpacing(8);
    // The label has a fixed width, so the contents of all rows start from the same column; the
    // stretch gives the rest of the row to the content, aligned to the right. Adding them to the
    // layout makes both children of the row.
    layout->addWidget(new RowLabel(label));
    layout->addWidget(content, 1, Qt::AlignRight | Qt::AlignVCenter);
}

// Note

InspectorNote::InspectorNote(const QString& text, QWidget* parent) : QLabel(text, parent)
{
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setContentsMargins(horizontalPadding, 6, horizontalPadding, 6);
    QFont small = font();
    // A 12 point font becomes 10.2 points, and the result never goes below 6.
    small.setPointSizeF(std::max(6.0, small.pointSizeF() * 0.85));
    setFont(small);
    setCardBackground(this);
    setSecondary(this);
}

// Value field

ValueField::ValueField(int width, const QString& placeholder, QWidget* parent) : QLineEdit(parent)
{
    setFrame(false);
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setFixedWidth(width);
    setPlaceholderText(placeholder);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Base, Qt::transparent);
    setPalette(palette);
    // editingFinished also comes when the field merely loses the focus, so an unmodified text is
    // ignored and tabbing through commits nothing.
    connect(this, &QLineEdit::editingFinished, this, [this] {
        if (!isModified()) return;
        // Cleared before the signal, because a listener may call setShownText from inside it, and
        // that leaves the text alone while the field counts as modified.
        setModified(false);
        const QString typed = text();
        emit committed(typed);
        // Whatever was written (or not), the field shows the value again.
        setText(shown_);
    });
}

// The value is remembered even while the user is typing, but the typed text stays. Once editing
// ends, the field falls back to the latest value remembered here.
void ValueField::setShownText(const QString& text)
{
    shown_ = text;
    if (!isModified()) setText(text);
}

// Unit

UnitLabel::UnitLabel(const QString& text, QWidget* parent) : QLabel(text, parent)
{
    setTextFormat(Qt::PlainText);
    setMinimumWidth(16);
    setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    setSecondary(this);
}

// Slider

namespace {
// The slider works in whole positions from 0 to this number, whatever the scale. On a scale from 0
// to 200, position 2500 stands for 50, and position(50) gives 2500 again.
constexpr int sliderSteps = 10000;

// A wheel turned while the pointer merely crosses the slider scrolls the inspector: only a
// slider with the focus takes it, so nothing is edited (and no undo step made) by scrolling.
class FocusedWheelSlider : public QSlider {
public:
    using QSlider::QSlider;

protected:
    void wheelEvent(QWheelEvent* event) override
    {
        if (hasFocus()) QSlider::wheelEvent(event);
        else event->ignore();
    }
};
} // namespace

SliderValue::SliderValue(Scale scale, QWidget* parent) : QWidget(parent), scale_(std::move(scale))
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    slider_ = new FocusedWheelSlider(Qt::Horizontal);
    slider_->setRange(0, sliderSteps);
    slider_->setMaximumWidth(90);
    slider_->setFocusPolicy(Qt::NoFocus);
    layout->addWidget(slider_, 1);
    field_ = new ValueField(38, {});
    layout->addWidget(field_);
    layout->addWidget(new UnitLabel(scale_.unit));
    connect(slider_, &QSlider::valueChanged, this, [this](int pos) {
        // setValue moves the slider too. Without this test, showing a value would send it back as
        // an edit, snapped to a step.
        if (updating_) return;
        const double raw = scale_.minimum + (scale_.maximum - scale_.minimum) * pos / sliderSteps;
        // The second argument is true while the handle is held, which lets the owner tell the
        // running changes of a drag from a finished one.
        emit edited(snapToStep(raw, scale_.step), slider_->isSliderDown());
    });
    // Ends a drag by sending the value once more with false. It sends value_, which setValue
    // stores, so the owner has to hand each running edit back for this to be the last dragged
    // value.
    connect(slider_, &QSlider::sliderReleased, this, [this] { emit edited(value_, false); });
    connect(field_, &ValueField::committed, this, [this](const QString& typed) {
        // Text that does not parse emits nothing, and the field returns to its shown value by
        // itself.
        if (const auto parsed = parseDecimal(typed, QLocale(), scale_.rule)) emit edited(*parsed, false);
    });
}

// The inverse of the mapping in the valueChanged handler, rounded to the nearest position. An
// empty or reversed range and a value that is not finite give 0, which avoids a division by zero
// and an undefined clamp; values outside the range go to the nearer end.
int SliderValue::position(double value) const
{
    if (!(scale_.maximum > scale_.minimum) || !std::isfinite(value)) return 0;
    const double clamped = std::clamp(value, scale_.minimum, scale_.maximum);
    return static_cast<int>(std::lround((clamped - scale_.minimum) / (scale_.maximum - scale_.minimum) * sliderSteps));
}

void SliderValue::setValue(double value)
{
    value_ = value;
    updating_ = true;
    // A handle being held stays under the pointer; moving it to the snapped value would make it
    // jump during the drag. The field is updated all the same.
    if (!slider_->isSliderDown()) slider_->setValue(position(value));
    updating_ = false;
    field_->setShownText(formatDecimal(value, QLocale(), scale_.fraction, scale_.fraction));
}

// Pop-up

PopUp::PopUp(QWidget* parent) : QToolButton(parent)
{
    setAutoRaise(true);
    setPopupMode(QToolButton::InstantPopup);
    setToolButtonStyle(Qt::ToolButtonTextOnly);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    menu_ = new QMenu(this);
    setMenu(menu_);
    // The entries are made just before the menu appears, so setting choices costs little until
    // someone opens it.
    connect(menu_, &QMenu::aboutToShow, this, [this] { preparedMenu(); });
}

void PopUp::setTitle(const QString& title)
{
    // Font families, languages and profiles are named by whoever made them.
    if (const QString shown = plainText::menuText(title); text() != shown) setText(shown);
}

// Empties the menu and fills it anew, so entries from an earlier opening do not pile up. Without a
// filler the menu stays empty.
QMenu* PopUp::preparedMenu()
{
    menu_->clear();
    if (fill_) fill_(menu_);
    return menu_;
}

void PopUp::setFiller(std::function<void(QMenu*)> fill) { fill_ = std::move(fill); }

void addChoices(QMenu* menu, const QStringList& names, std::optional<int> checked, std::function<void(int)> choose)
{
    auto* group = new QActionGroup(menu);
    group->setExclusive(true);
    for (int i = 0; i < names.size(); ++i) {
        QAction* action = menu->addAction(plainText::menuText(names[i]));
        action->setCheckable(true);
        // An empty `checked` equals no index, so no entry gets a mark.
        action->setChecked(checked == i);
        group->addAction(action);
        // triggered comes from the user's choice and not from setChecked, so building the menu
        // never calls `choose`. The index is captured by value, as the loop variable is gone by
        // then.
        QObject::connect(action, &QAction::triggered, menu, [choose, i] {
            if (choose) choose(i);
        });
    }
}

void PopUp::setChoices(const QStringList& names, std::optional<int> checked, std::function<void(int)> choose)
{
    // The lists are captured by copy, because the menu is filled long after the caller's own
    // variables may have gone.
    setFiller([names, checked, choose](QMenu* menu) { addChoices(menu, names, checked, choose); });
}

// Name field

NameField::NameField(QWidget* parent) : QLineEdit(parent)
{
    setFrame(false);
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    //: Placeholder of a name field in the inspector
    setPlaceholderText(tr("Name"));
    QPalette palette = this->palette();
    palette.setColor(QPalette::Base, Qt::transparent);
    setPalette(palette);
}

void NameField::setName(const QString& name)
{
    // Setting an equal text would still move the caret and clear the undo history.
    if (text() == name) return;
    // Typing writes every keystroke; the value coming back must not move the caret.
    if (hasFocus() && isModified()) return;
    setText(name);
}

// Profile menu

ProfileMenu::ProfileMenu(QWidget* parent) : PopUp(parent)
{
    //: Tool tip of the saved-profile menus
    setToolTip(tr("Choose a saved profile, or save these values to use them in other projects"));
}

// The title changes at once, while the entries are built from a copy of the model at each opening.
// The owner has to call this again when the profiles or values change.
void ProfileMenu::setModel(const Model& model, std::function<void(const QString&)> choose, std::function<void()> save)
{
    setTitle(profileMenuTitle(model.current, model.differsFromSaved));
    setFiller([model, choose, save](QMenu* menu) {
        if (model.names.isEmpty()) {
            //: Entry of a profile menu when nothing was saved
            menu->addAction(tr("No saved profiles"))->setEnabled(false);
        }
        for (const QString& name : model.names)
            QObject::connect(menu->addAction(plainText::menuText(name)), &QAction::triggered, menu, [choose, name] {
                if (choose) choose(name);
            });
        menu->addSeparator();
        //: Entry of a profile menu
        QAction* saveAction = menu->addAction(tr("Save Profile"));
        // Saving is offered just while the model does not count as saved.
        saveAction->setEnabled(!model.isSaved);
        QObject::connect(saveAction, &QAction::triggered, menu, [save] {
            if (save) save();
        });
    });
}

// Font rows

FontRows::FontRows(const FontCatalog& catalog, QWidget* parent) : QWidget(parent), catalog_(catalog)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(1);
    family_ = new PopUp;
    style_ = new PopUp;
    //: Inspector row: the font family
    layout->addWidget(new InspectorRow(tr("Font"), family_));
    //: Inspector row: the style of the font (Bold, Italic…)
    layout->addWidget(new InspectorRow(tr("Style"), style_));
}

// Rebuilds both pop-ups for a name: the family and its list first, then the members of that family
// with the current one marked. Nothing is emitted here; `chosen` comes from the user's picks, and
// the owner answers by passing the new name back in.
void FontRows::setPostScriptName(const std::u16string& name)
{
    // The family list is long: the rows are built again only when the name changes.
    if (shown_ == name) return;
    shown_ = name;
    const std::u16string family = fontFamilyOf(catalog_, name);
    // The installed families come from the list read once for the process, recognised by the
    // catalog's address; another catalog is asked directly.
    const auto& families = &catalog_ == &installedFonts() ? fontFamilies() : catalog_.families();
    QStringList familyNames;
    std::optional<int> checkedFamily;
    for (size_t i = 0; i < families.size(); ++i) {
        familyNames.push_back(QString::fromStdU16String(families[i]));
        if (families[i] == family) checkedFamily = static_cast<int>(i);
    }
    family_->setTitle(QString::fromStdU16String(family));
    // The lambda keeps its own copy of the list the names came from, so an index from the menu
    // always points at the family shown there. The PostScript name is read from shown_ at the
    // moment of the pick.
    family_->setChoices(familyNames, checkedFamily, [this, families](int index) {
        if (!shown_) return;
        emit chosen(chooseFontFamily(catalog_, *shown_, families[static_cast<size_t>(index)]));
    });

    const std::vector<FontMember> members = catalog_.members(family);
    const std::optional<FontMember> current = currentFontMember(catalog_, name);
    QStringList styleNames;
    std::optional<int> checkedStyle;
    for (size_t i = 0; i < members.size(); ++i) {
        styleNames.push_back(QString::fromStdU16String(members[i].styleName));
        if (current && members[i] == *current) checkedStyle = static_cast<int>(i);
    }
    // When neither the name nor its drawn face is in the family, the style title is empty and no
    // style is marked, yet the styles can still be chosen.
    style_->setTitle(current ? QString::fromStdU16String(current->styleName) : QString());
    style_->setChoices(styleNames, checkedStyle, [this, members](int index) {
        // A style already belongs to one face, so its PostScript name is sent as it is, without
        // the matching by style that a family needs.
        emit chosen(members[static_cast<size_t>(index)].postScriptName);
    });
}

// Advice line

AdviceLine::AdviceLine(bool ok, const QString& text, QWidget* parent) : QWidget(parent)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    icon_ = new QLabel;
    layout->addWidget(icon_, 0, Qt::AlignTop);
    text_ = new QLabel;
    text_->setTextFormat(Qt::PlainText);
    text_->setWordWrap(true);
    layout->addWidget(text_, 1);
    // Starts from the opposite state, so that the first set does not return early and leave the
    // icon without a picture.
    ok_ = !ok;
    set(ok, text);
}

// The text is always replaced, but the icon is drawn again just when the state flips, so repeated
// advice of one kind costs no new pixmap.
void AdviceLine::set(bool ok, const QString& text)
{
    text_->setText(text);
    if (ok == ok_) return;
    ok_ = ok;
    const QColor color = ok ? QColor(52, 199, 89) : QColor(255, 149, 0);
    // Drawn for the screen's pixel ratio, which keeps the symbol sharp on high-density displays.
    icon_->setPixmap(symbolPixmap(ok ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("exclamationmark.triangle.fill"),
                                  color, 14, devicePixelRatioF()));
}

QString AdviceLine::text() const { return text_->text(); }

} // namespace lumetra::inspector
