/*
 * Edits one colour and the toggle that turns it on, with the picked colour held in memory and
 * written to the preferences after a delay. A choice in the dialog goes through setPicked, which
 * redraws the button and restarts a single-shot timer; when that runs out, storePickedColor writes
 * the hex text. Showing the page replaces the picked colour with the stored one, and hiding it
 * stops the timer, so the picked colour matters only while the page is visible.
 */
#include "app/settings/EditSettings.h"

#include "app/platform/QtPreferences.h"
#include "app/widgets/ColorHex.h"
#include "app/widgets/PreferenceControls.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

namespace lumetra {
namespace {

const QString coloredKey = preferenceKey(preference::notSpokenColored.key);
const QString colourKey = QStringLiteral("structure.notSpokenColor");
// Only the value before the first show; from then on the stored preference decides.
const QString defaultColour = QStringLiteral("#30B0C7");

QIcon swatch(const QColor& colour)
{
    QPixmap pixmap(28, 14);
    // A new pixmap has undefined contents, and the corners outside the rounded shape are not
    // painted over.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QColor(255, 255, 255, 90));
    painter.setBrush(colour);
    // Half a pixel is taken off each side so that the one-pixel outline falls on whole pixels: 28
    // × 14 is drawn from 0.5 to 27.5 and from 0.5 to 13.5.
    painter.drawRoundedRect(QRectF(pixmap.rect()).adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
    return QIcon(pixmap);
}

} // namespace

EditSettings::EditSettings(QtPreferences& preferences, QWidget* parent)
    : QWidget(parent), preferences_(preferences), picked_(colorFromHex(defaultColour))
{
    store_.setSingleShot(true);
    store_.setInterval(storeDelayMs);
    connect(&store_, &QTimer::timeout, this, &EditSettings::storePickedColor);

    auto* layout = new QVBoxLayout(this);
    //: Settings > Edit: section header
    auto* section = new QGroupBox(tr("Structure"));
    auto* form = new QVBoxLayout(section);
    //: Settings > Edit: colour the label of paragraphs that are not spoken
    colored_ = preferenceToggle(tr("Colour “Not Spoken”"), preferences_, preference::notSpokenColored);
    form->addWidget(colored_);
    auto* row = new QFormLayout;
    colourButton_ = new QPushButton;
    colourButton_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(colourButton_, &QPushButton::clicked, this, &EditSettings::openPicker);
    //: Settings > Edit: the colour picker's title
    row->addRow(tr("Colour"), colourButton_);
    form->addLayout(row);
    form->addWidget(captionLabel(
        //: Settings > Edit: explanation under the colour
        tr("In Edit > Structure, the label of text that is not spoken (descriptions, directions, cast lists) is "
           "shown in this colour, to tell it from the speeches at a glance.")));
    layout->addWidget(section);
    layout->addStretch();

    // Only the toggle's key is followed. A colour stored from elsewhere appears at the next show.
    connect(&preferences_, &QtPreferences::changed, this, [this](const QString& key) {
        if (key == coloredKey) updateControls();
    });
    updateControls();
}

void EditSettings::setPicked(const QColor& colour)
{
    // Rebuilding from red, green and blue drops the alpha, which the stored form has no place for.
    // The comparison uses the hex text, so a change too small to alter it does not restart the
    // timer. With changes at 0 and 100 ms, one write follows at 350 ms.
    const QColor opaque = QColor(colour.red(), colour.green(), colour.blue());
    const bool textChanged = hexFromColor(opaque) != hexFromColor(picked_);
    picked_ = opaque;
    updateControls();
    // Every change of the stored form restarts the wait: a colour being dragged is stored once.
    if (textChanged && isVisible()) store_.start();
}

void EditSettings::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    loadPickedColor();
}

void EditSettings::hideEvent(QHideEvent* event)
{
    // Stopped first, so a pending colour is not written after the page is gone. The dialog is a
    // window of its own and would stay open over another tab.
    store_.stop();
    if (picker_) picker_->hide();
    QWidget::hideEvent(event);
}

void EditSettings::loadPickedColor()
{
    // Set directly, not through setPicked, which would leave the timer alone when the text is the
    // same.
    picked_ = colorFromHex(stringPreference(preferences_, colourKey));
    updateControls();
    // Writes the normal form back when the stored text is not in it.
    store_.start();
}

void EditSettings::storePickedColor()
{
    const QString hex = hexFromColor(picked_);
    // The comparison makes the timer started by every show harmless: equal text causes no write.
    if (stringPreference(preferences_, colourKey) != hex) preferences_.set(colourKey, hex.toStdString());
}

// Turning the toggle off disables the button and hides the dialog but keeps the picked colour;
// turning it on again does not reopen the dialog.
void EditSettings::updateControls()
{
    const bool colored = preferences_.store().value(preference::notSpokenColored);
    colourButton_->setEnabled(colored);
    colourButton_->setIcon(swatch(picked_));
    colourButton_->setText(hexFromColor(picked_));
    if (picker_ && !colored) picker_->hide();
}

void EditSettings::openPicker()
{
    // Made on first use, then reused; the page owns it. Without buttons there is nothing to accept
    // or cancel, so each change in the dialog applies at once.
    if (!picker_) {
        picker_ = new QColorDialog(this);
        picker_->setOption(QColorDialog::ShowAlphaChannel, false);
        picker_->setOption(QColorDialog::NoButtons, true);
        //: Title of the colour picker of not-spoken text
        picker_->setWindowTitle(tr("Colour"));
        connect(picker_, &QColorDialog::currentColorChanged, this, &EditSettings::setPicked);
    }
    // If this comes back through setPicked, the hex text is equal and nothing is scheduled. raise
    // brings forward a dialog that is already open.
    picker_->setCurrentColor(picked_);
    picker_->show();
    picker_->raise();
}

} // namespace lumetra
