/*
 * Builds a row of hidden widgets once, then fills, shows and hides them on each setState(). The
 * items computed from the state are matched to widgets by kind, through a map made in the
 * constructor. The picker and the translate menu are refilled only when their lists change, and
 * the kept copy of the picker's list also turns a chosen row back into a language code. A callback
 * left empty makes its control do nothing.
 */
#include "app/editor/StatusBar.h"

#include "app/widgets/Symbols.h"
#include "app/widgets/TitleLook.h"
#include "app/widgets/TitleMarks.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QToolButton>

namespace lumetra {
namespace {

constexpr int symbolSize = 12;

// The colour reaches only the button's text, through its palette; a caller that sets an icon draws
// it in the same colour itself. The button has no parent until the bar's layout takes it.
QToolButton* plainButton(const QColor& color)
{
    auto* button = new QToolButton;
    button->setAutoRaise(true);
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    QPalette p = button->palette();
    p.setColor(QPalette::ButtonText, color);
    button->setPalette(p);
    return button;
}

} // namespace

StatusBar::StatusBar(Callbacks callbacks, QWidget* parent) : QWidget(parent), callbacks_(std::move(callbacks))
{
    setFont(captionFont(font()));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 6, 12, 6);
    row->setSpacing(16);
    using Kind = StatusBarItem::Kind;

    picker_ = new QComboBox;
    //: The hidden label of the language picker, read by screen readers.
    picker_->setAccessibleName(QCoreApplication::translate("StatusBar", "Language"));
    picker_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // Qt emits activated only for the user's own choice, so setting the index from code does not
    // call back. Rows are in the order of choices_, which makes the index valid for both.
    connect(picker_, &QComboBox::activated, this, [this](int index) {
        if (index >= 0 && size_t(index) < choices_.size() && callbacks_.chooseLanguage)
            callbacks_.chooseLanguage(choices_[size_t(index)].code);
    });
    count_ = new QLabel;
    QWidget* untranslated = labelWithSymbol(untranslatedText_, untranslatedSymbol_);
    translate_ = plainButton(palette().color(QPalette::WindowText));
    translate_->setPopupMode(QToolButton::InstantPopup);
    translateMenu_ = new QMenu(translate_);
    translate_->setMenu(translateMenu_);
    QWidget* blank = labelWithSymbol(blankText_, blankSymbol_);
    measure_ = new QLabel;
    doNotFit_ = plainButton(systemRed());
    doNotFit_->setIcon(symbolIcon(QStringLiteral("exclamationmark.triangle.fill"), systemRed()));
    connect(doNotFit_, &QToolButton::clicked, this, [this] {
        if (callbacks_.correct) callbacks_.correct(CorrectionMode::doNotFit);
    });
    spelling_ = plainButton(systemOrange());
    spelling_->setIcon(symbolIcon(QStringLiteral("textformat.abc.dottedunderline"), systemOrange()));
    connect(spelling_, &QToolButton::clicked, this, [this] {
        if (callbacks_.correct) callbacks_.correct(CorrectionMode::spelling);
    });

    // For untranslated and blank the map holds the box around symbol and text, so showing or
    // hiding the box acts on both labels.
    widgets_ = {{Kind::languagePicker, picker_}, {Kind::count, count_},       {Kind::untranslated, untranslated},
                {Kind::translateMissing, translate_}, {Kind::blank, blank}, {Kind::measure, measure_},
                {Kind::doNotFit, doNotFit_}, {Kind::spelling, spelling_}};
    // This list sets the order from left to right; the map cannot, as it is sorted by kind.
    for (QWidget* w : {static_cast<QWidget*>(picker_), static_cast<QWidget*>(count_), untranslated,
                       static_cast<QWidget*>(translate_), blank, static_cast<QWidget*>(measure_),
                       static_cast<QWidget*>(doNotFit_), static_cast<QWidget*>(spelling_)}) {
        row->addWidget(w);
        w->hide();
    }
    row->addStretch(1);
}

// Both references are outputs: they receive labels that the returned box owns.
QWidget* StatusBar::labelWithSymbol(QLabel*& text, QLabel*& symbol)
{
    auto* box = new QWidget;
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    symbol = new QLabel;
    text = new QLabel;
    row->addWidget(symbol);
    row->addWidget(text);
    return box;
}

QWidget* StatusBar::itemWidget(StatusBarItem::Kind kind) const
{
    auto it = widgets_.find(kind);
    return it == widgets_.end() ? nullptr : it->second;
}

void StatusBar::setState(const StatusBarState& state, const std::optional<std::u16string>& language)
{
    using Kind = StatusBarItem::Kind;
    items_ = statusBarItems(state);
    fillPicker(state.languages, language);
    fillTranslateMenu(state.missingServices);
    // The pointers refer to elements of items_, which must stay unchanged until the loop below
    // ends.
    std::map<Kind, const StatusBarItem*> shown;
    for (const StatusBarItem& item : items_) shown[item.kind] = &item;

    // A pixmap does not follow the palette or the screen, so symbols are redrawn here with the
    // current colour and pixel ratio.
    const QColor secondary = secondaryColor(palette().color(QPalette::WindowText));
    for (const auto& [kind, widget] : widgets_) {
        auto it = shown.find(kind);
        widget->setVisible(it != shown.end());
        if (it == shown.end()) continue;
        const StatusBarItem& item = *it->second;
        widget->setToolTip(item.help);
        widget->setEnabled(item.enabled);
        switch (kind) {
        // Its rows and selection were already set by fillPicker().
        case Kind::languagePicker: break;
        case Kind::count: count_->setText(item.text); break;
        case Kind::untranslated:
            untranslatedText_->setText(item.text);
            untranslatedSymbol_->setPixmap(symbolPixmap(item.symbol, secondary, symbolSize, devicePixelRatioF()));
            break;
        case Kind::translateMissing: translate_->setText(item.text); break;
        case Kind::blank:
            blankText_->setText(item.text);
            blankSymbol_->setPixmap(symbolPixmap(item.symbol, secondary, symbolSize, devicePixelRatioF()));
            break;
        case Kind::measure: measure_->setText(item.text); break;
        case Kind::doNotFit: doNotFit_->setText(item.text); break;
        case Kind::spelling: spelling_->setText(item.text); break;
        }
    }
}

// The selection is set even when the list is unchanged: with codes en and fr and the language fr,
// the loop stops at i = 1 and selects row 1. A language without a match leaves the selection
// alone.
void StatusBar::fillPicker(const std::vector<LanguageChoice>& choices, const std::optional<std::u16string>& language)
{
    if (choices != choices_) {
        choices_ = choices;
        // Clearing and adding rows moves the current index; the blocker keeps that from being
        // signalled as a change.
        const QSignalBlocker block(picker_);
        picker_->clear();
        for (const LanguageChoice& choice : choices_) picker_->addItem(choice.name);
    }
    for (size_t i = 0; i < choices_.size(); ++i) {
        if (choices_[i].code == language) {
            const QSignalBlocker block(picker_);
            picker_->setCurrentIndex(int(i));
            return;
        }
    }
}

void StatusBar::fillTranslateMenu(const std::vector<TranslationService>& services)
{
    // An equal list keeps the existing actions, so repeated state updates do not rebuild the menu.
    if (services == services_ && !translateMenu_->isEmpty()) return;
    services_ = services;
    translateMenu_->clear();
    for (TranslationService service : services_) {
        // The service is captured by value, so the action does not depend on the loop variable or
        // on later changes to services_.
        translateMenu_->addAction(translateMissingItem(service), this, [this, service] {
            if (callbacks_.translateMissing) callbacks_.translateMissing(service);
        });
    }
}

} // namespace lumetra
