/*
 * Shows the connected displays, the picker of the titles display, two output preferences and the
 * current warnings, and keeps them in step with their sources. Nothing shown is cached: displays,
 * target and warnings come from the output manager, the letter width from the preference store.
 * The manager's statusChanged rebuilds the rows, the picker and the warnings; a change of the
 * letter preference rewrites its field. User input takes the other direction, into the preferences
 * or the manager, and the page is redrawn from what they then hold.
 */
#include "app/settings/DisplaysSettings.h"

#include "app/output/OutputManager.h"
#include "app/platform/QtPreferences.h"
#include "app/widgets/PreferenceControls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace lumetra {
namespace {

// Kept as a QString because the preferences' changed signal names the preference by such a key.
const QString letterKey = preferenceKey(preference::minLetterWidthPx.key);

// Empties a box whose items are widgets. A nested layout would be deleted without the widgets in
// it, so the boxes passed here get their rows through addWidget.
void clear(QLayout* layout)
{
    // takeAt hands over the item, so it is deleted here, but the widget waits for the event loop:
    // a rebuild can start inside a signal of a widget that it removes, such as the picker's
    // activated.
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* widget = item->widget()) widget->deleteLater();
        delete item;
    }
}

} // namespace

DisplaysSettings::DisplaysSettings(QtPreferences& preferences, OutputManager& output, QWidget* parent)
    : QWidget(parent), preferences_(preferences), output_(output)
{
    auto* layout = new QVBoxLayout(this);
    //: Settings > Displays: section header
    auto* connected = new QGroupBox(tr("Connected displays"));
    displaysBox_ = new QVBoxLayout(connected);
    layout->addWidget(connected);

    //: Settings > Displays: section header
    auto* outputSection = new QGroupBox(tr("Output"));
    auto* column = new QVBoxLayout(outputSection);
    pickerBox_ = new QVBoxLayout;
    pickerBox_->setContentsMargins(0, 0, 0, 0);
    column->addLayout(pickerBox_);
    //: Settings > Displays: toggle
    inEdit_ = preferenceToggle(tr("Show the selected title on the display while editing"), preferences_,
                               preference::outputInEdit, [this](bool) { output_.refresh(); });
    column->addWidget(inEdit_);

    auto* letterRow = new QHBoxLayout;
    letterRow->setSpacing(4);
    letterField_ = new QLineEdit;
    letterField_->setFixedWidth(48);
    letterField_->setAlignment(Qt::AlignRight);
    //: Settings > Displays: accessible name of the narrowest letter's field and stepper
    letterField_->setAccessibleName(tr("Pixels"));
    // Runs on Return and when the field loses focus. Text that is not a number in the default
    // locale is replaced by the stored width. A number goes on as typed, because the 0 to 30 range
    // belongs to the stepper alone.
    connect(letterField_, &QLineEdit::editingFinished, this, [this] {
        bool ok = false;
        const double value = QLocale().toDouble(letterField_->text().trimmed(), &ok);
        if (ok) setLetterWidth(value);
        else showLetterWidth();
    });
    letterRow->addWidget(letterField_);
    auto* stepper = new QVBoxLayout;
    stepper->setSpacing(0);
    stepUp_ = new QToolButton;
    stepUp_->setArrowType(Qt::UpArrow);
    stepUp_->setFixedSize(18, 12);
    stepUp_->setAccessibleName(tr("Pixels"));
    stepDown_ = new QToolButton;
    stepDown_->setArrowType(Qt::DownArrow);
    stepDown_->setFixedSize(18, 12);
    stepDown_->setAccessibleName(tr("Pixels"));
    // Both buttons step from the stored width, not from text still being typed in the field.
    connect(stepUp_, &QToolButton::clicked, this, [this] { setLetterWidth(stepped(letterWidth(), 1)); });
    connect(stepDown_, &QToolButton::clicked, this, [this] { setLetterWidth(stepped(letterWidth(), -1)); });
    stepper->addWidget(stepUp_);
    stepper->addWidget(stepDown_);
    letterRow->addLayout(stepper);
    //: Settings > Displays: unit after the narrowest letter's field
    auto* unit = new QLabel(tr("px"));
    unit->setForegroundRole(QPalette::PlaceholderText);
    letterRow->addWidget(unit);
    letterRow->addStretch();
    auto* form = new QFormLayout;
    //: Settings > Displays: label of the narrowest letter's field
    form->addRow(tr("Narrowest sharp letter"), letterRow);
    column->addLayout(form);
    column->addWidget(captionLabel(
        //: Settings > Displays: explanation of the narrowest sharp letter
        tr("Letters narrower than this on the device are not sharp, so titles get fewer characters per line. Mostly "
           "matters for low-resolution LED strips. 0 turns it off.")));
    column->addWidget(captionLabel(
        //: Settings > Displays: how the displays are used
        tr("Lumetra follows the system's display settings: the primary display is for the operator. In Show the other "
           "external display goes black and shows the titles full screen; leaving Show frees it. The built-in "
           "display is never used for titles.")));
    warningsBox_ = new QVBoxLayout;
    warningsBox_->setContentsMargins(0, 0, 0, 0);
    column->addLayout(warningsBox_);
    layout->addWidget(outputSection);
    layout->addStretch();

    // Both signals only report later changes, so the two calls after the connections fill the page
    // the first time.
    connect(&output_, &OutputManager::statusChanged, this, &DisplaysSettings::rebuildDisplays);
    connect(&preferences_, &QtPreferences::changed, this, [this](const QString& key) {
        if (key == letterKey) showLetterWidth();
    });
    rebuildDisplays();
    showLetterWidth();
}

void DisplaysSettings::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Runs on every show, not just the first, and not at construction: building the page does not
    // start the output.
    output_.start();
}

// The first matching role wins. A built-in panel of 1440 × 900 that is also the main display reads
// "1440 × 900 px · main display", and "titles" is reached only by a target that is neither main
// nor built-in.
QString DisplaysSettings::displayDetail(const ConnectedDisplay& display) const
{
    const int width = display.pixelWidth, height = display.pixelHeight;
    //: Settings > Displays: the operator's display; %1 × %2 are its pixels
    if (display.isMain) return tr("%1 × %2 px · main display").arg(width).arg(height);
    //: A built-in display
    if (display.isBuiltIn) return tr("%1 × %2 px · built-in").arg(width).arg(height);
    //: This display shows the titles
    if (output_.target() && output_.target()->id == display.id) return tr("%1 × %2 px · titles").arg(width).arg(height);
    //: Settings > Displays: a display's pixels
    return tr("%1 × %2 px").arg(width).arg(height);
}

void DisplaysSettings::selectTitlesDisplay(const QString& id)
{
    // The candidates are read again because the display may have gone since the picker was filled.
    const auto candidates = output_.candidateDisplays();
    const auto found = std::find_if(candidates.begin(), candidates.end(), [&](const ConnectedDisplay& d) { return d.id == id; });
    if (found == candidates.end()) {
        rebuildDisplays(); // the picker shows the current target again
        return;
    }
    // The order matters: the new id is stored and the old target and lost name are dropped first,
    // so that refreshDisplays chooses with the new preference in place and no target left over.
    preferences_.set(QStringLiteral("output.display"), found->id.toStdString());
    output_.setLostName(std::nullopt);
    output_.setTarget(std::nullopt);
    output_.refreshDisplays();
}

double DisplaysSettings::stepped(double value, int direction)
{
    if (direction > 0) return value < stepperMaximum ? std::min(value + 1, stepperMaximum) : value;
    return value > stepperMinimum ? std::max(value - 1, stepperMinimum) : value;
}

// Built from the manager's data with the same displayDetail as the labels, not read back from the
// widgets. A line break parts the name from the detail.
QStringList DisplaysSettings::displayRows() const
{
    QStringList rows;
    for (const ConnectedDisplay& display : output_.displays()) rows << display.name + u'\n' + displayDetail(display);
    return rows;
}

QStringList DisplaysSettings::warningRows() const { return output_.warnings(); }

void DisplaysSettings::rebuildDisplays()
{
    clear(displaysBox_);
    for (const ConnectedDisplay& display : output_.displays()) {
        auto* row = new QWidget;
        auto* stack = new QVBoxLayout(row);
        stack->setContentsMargins(0, 0, 0, 0);
        stack->setSpacing(1);
        auto* name = new QLabel(display.name);
        // The name comes from outside the program; by default a QLabel would render text that
        // looks like markup.
        name->setTextFormat(Qt::PlainText);
        stack->addWidget(name);
        stack->addWidget(captionLabel(displayDetail(display)));
        displaysBox_->addWidget(row);
    }

    const auto candidates = output_.candidateDisplays();
    // With no real choice the whole form goes. The combo box is deleted along with it a little
    // later, so the pointer is cleared now, and the next rebuild with two candidates makes a new
    // one.
    if (candidates.size() < 2) {
        clear(pickerBox_);
        picker_ = nullptr;
    } else {
        if (!picker_) {
            auto* form = new QWidget;
            auto* row = new QFormLayout(form);
            row->setContentsMargins(0, 0, 0, 0);
            picker_ = new QComboBox;
            //: Settings > Displays: picker of the display that shows the titles
            row->addRow(tr("Titles display"), picker_);
            // activated fires only for a choice by the user, so refilling the box or setting its
            // index in code never selects a display.
            connect(picker_, &QComboBox::activated, this,
                    [this](int index) { selectTitlesDisplay(picker_->itemData(index).toString()); });
            pickerBox_->addWidget(form);
        }
        // Clearing and refilling moves the current index several times; the blocker keeps those
        // steps from listeners until the end of this branch.
        const QSignalBlocker quiet(picker_);
        picker_->clear();
        //: Settings > Displays: the picker's entry while no display is chosen
        if (!output_.target()) picker_->addItem(tr("Choose…"), QString());
        for (const ConnectedDisplay& display : candidates) picker_->addItem(display.name, display.id);
        // findData gives -1 when the target is not in the list. The max turns that into 0, so the
        // box shows its first entry rather than a blank; without a target that entry is "Choose…".
        const int current = picker_->findData(output_.target() ? output_.target()->id : QString());
        picker_->setCurrentIndex(std::max(current, 0));
    }

    clear(warningsBox_);
    for (const QString& warning : output_.warnings()) {
        QLabel* text = nullptr;
        // The call hands back the inner text label through the last argument, so that only the
        // text is made smaller: 12 points become 10.2.
        warningsBox_->addWidget(symbolLabel(QStringLiteral("exclamationmark.triangle"), warning, &text));
        QFont font = text->font();
        font.setPointSizeF(font.pointSizeF() * 0.85);
        text->setFont(font);
    }
}

double DisplaysSettings::letterWidth() const
{
    return preferences_.store().value(preference::minLetterWidthPx);
}

// Typed and stepped values both end here. A stored change reaches the field through the changed
// signal; an unchanged one sends none, so the field is rewritten directly and loses any other
// spelling of the same number.
void DisplaysSettings::setLetterWidth(double value)
{
    // An unchanged value writes nothing: the preference follows its default until really changed.
    if (value == letterWidth()) showLetterWidth();
    else preferences_.set(letterKey, value);
}

// setText does not emit editingFinished, so showing a value cannot store it again.
void DisplaysSettings::showLetterWidth() { letterField_->setText(localeDecimal(letterWidth(), 1)); }

} // namespace lumetra
