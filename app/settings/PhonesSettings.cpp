#include "app/settings/PhonesSettings.h"

#include "app/phones/PhoneServer.h"
#include "app/widgets/PreferenceControls.h"

#include <QLabel>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QFontDatabase>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace lumetra {
namespace {

constexpr int codePixels = 600; // four times the size drawn, scaled down without smoothing
constexpr int codeSide = 150;
constexpr int codePadding = 8;

QWidget* section(QVBoxLayout* form, const QString& title = {})
{
    auto* box = new QGroupBox(title);
    new QVBoxLayout(box);
    form->addWidget(box);
    return box;
}

QVBoxLayout* column(QWidget* box) { return static_cast<QVBoxLayout*>(box->layout()); }

// A service's block: its QR code, then a column of `items`, top-aligned, 16 points apart.
QWidget* block(QRCodeImage*& code, QVBoxLayout*& items)
{
    auto* widget = new QWidget;
    auto* row = new QHBoxLayout(widget);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(16);
    code = new QRCodeImage;
    row->addWidget(code, 0, Qt::AlignTop);
    items = new QVBoxLayout;
    items->setSpacing(8);
    row->addLayout(items, 1);
    return widget;
}

// The count under a block's buttons, in the secondary colour.
QLabel* countLabel(QVBoxLayout* items)
{
    auto* label = new QLabel;
    label->setTextFormat(Qt::PlainText);
    label->setForegroundRole(QPalette::PlaceholderText);
    items->addWidget(label);
    items->addStretch();
    return label;
}

} // namespace

QRCodeImage::QRCodeImage(QWidget* parent) : QWidget(parent) { hide(); }

void QRCodeImage::setCode(const QString& text)
{
    code_ = text;
    const auto image = PhoneServer::qrCode(text, codePixels);
    hasImage_ = image.has_value();
    image_ = image.value_or(QImage());
    // Without an image the code takes no room.
    setFixedSize(hasImage_ ? QSize(codeSide + 2 * codePadding, codeSide + 2 * codePadding) : QSize(0, 0));
    setVisible(hasImage_);
    update();
}

void QRCodeImage::paintEvent(QPaintEvent*)
{
    if (!hasImage_) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath card;
    card.addRoundedRect(QRectF(rect()), 6, 6);
    painter.fillPath(card, Qt::white);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.drawImage(QRect(codePadding, codePadding, codeSide, codeSide), image_);
}

PhonesSettings::Parts PhonesSettings::partsFor(const State& s)
{
    Parts parts;
    parts.audienceBlock = s.enabled && s.port && s.phoneURL;
    parts.remoteBlock = s.remoteEnabled && s.port && s.remoteURL;
    parts.problem = s.problem.has_value();
    parts.noNetwork = s.port && !s.phoneURL;
    parts.networkNote = s.port.has_value();
    return parts;
}

PhonesSettings::PhonesSettings(PhoneServer& server, QWidget* parent) : QWidget(parent), server_(server)
{
    // The form scrolls rather than squeezing its parts: with both services on it is taller than the
    // Settings frame, and a squeezed QR plate loses its quiet zone and stops reading.
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    outer->addWidget(scroll);
    auto* content = new QWidget;
    auto* form = new QVBoxLayout(content);
    scroll->setWidget(content);
    const QFont mono = [this] {
        QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        font.setPointSizeF(this->font().pointSizeF() * 1.25);
        return font;
    }();

    //: Settings > Phones: section header
    QWidget* audience = section(form, tr("Titles for the Audience"));
    //: Settings > Phones: toggle of the spectators' service
    phonesToggle_ = new QCheckBox(tr("Show the titles on phones"));
    connect(phonesToggle_, &QCheckBox::clicked, this, [this](bool on) { server_.setPhonesEnabled(on); });
    column(audience)->addWidget(phonesToggle_);
    column(audience)->addWidget(captionLabel(
        //: Settings > Phones: explanation of the spectators' service
        tr("A support to the display: spectators on the same Wi-Fi open a page in their browser and read the title "
           "that is on the display. No Internet and no app are needed.")));
    QVBoxLayout* items = nullptr;
    audienceBlock_ = block(phoneCode_, items);
    address_ = new QLabel;
    address_->setTextFormat(Qt::PlainText);
    address_->setFont(mono);
    address_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    items->addWidget(address_);
    //: Settings > Phones: copies the spectators' address
    auto* copyAddress = new QPushButton(tr("Copy Address"));
    connect(copyAddress, &QPushButton::clicked, this, &PhonesSettings::copyAddress);
    //: Settings > Phones: copies the QR code of the spectators' address as an image
    auto* copyCode = new QPushButton(tr("Copy QR Code"));
    connect(copyCode, &QPushButton::clicked, this, &PhonesSettings::copyQRCode);
    for (QPushButton* button : {copyAddress, copyCode}) items->addWidget(button, 0, Qt::AlignLeft);
    phoneCount_ = countLabel(items);
    column(audience)->addWidget(audienceBlock_);

    //: Settings > Phones: section header
    QWidget* remote = section(form, tr("Remote Control"));
    //: Settings > Phones: toggle of the operator's phone remote
    remoteToggle_ = new QCheckBox(tr("Remote control from a phone"));
    connect(remoteToggle_, &QCheckBox::clicked, this, [this](bool on) { server_.setRemoteEnabled(on); });
    column(remote)->addWidget(remoteToggle_);
    column(remote)->addWidget(captionLabel(
        //: Settings > Phones: explanation of the phone remote
        tr("The operator's phone scans this code and becomes a remote: GO, previous and next title, blackout. It "
           "works only in Show; the computer's keyboard keeps working.")));
    remoteBlock_ = block(remoteCode_, items);
    items->addWidget(symbolLabel(QStringLiteral("lock"),
                                 //: Settings > Phones: warning beside the remote's QR code
                                 tr("Anyone with this code can give GO: show it only to the operator, never to the "
                                    "audience.")));
    //: Settings > Phones: copies the remote's address
    auto* copyLink = new QPushButton(tr("Copy Link"));
    connect(copyLink, &QPushButton::clicked, this, &PhonesSettings::copyLink);
    //: Settings > Phones: makes a new remote code, after a confirmation
    auto* newCode = new QPushButton(tr("New Code…"));
    //: Settings > Phones: help tip of "New Code…"
    newCode->setToolTip(tr("Make a new code: phones with the old one stop working"));
    connect(newCode, &QPushButton::clicked, this, &PhonesSettings::askForNewCode);
    for (QPushButton* button : {copyLink, newCode}) items->addWidget(button, 0, Qt::AlignLeft);
    remoteCount_ = countLabel(items);
    column(remote)->addWidget(remoteBlock_);

    problemSection_ = section(form);
    column(problemSection_)->addWidget(symbolLabel(QStringLiteral("exclamationmark.triangle"), QString(), &problem_));
    noNetwork_ = section(form);
    column(noNetwork_)->addWidget(symbolLabel(
        QStringLiteral("wifi.slash"),
        //: Settings > Phones: the computer has no address on a local network
        tr("This computer is not on a network: connect it to the Wi-Fi of the venue.")));
    networkNote_ = section(form);
    column(networkNote_)->addWidget(captionLabel(
        //: Settings > Phones: note on the venue's network
        tr("The computer and the phones must be on the same Wi-Fi, and the network must let devices reach each other "
           "(guest networks often do not: bring your own router). The address changes if the computer gets another "
           "address on the network: check the QR code before printing it.")));
    form->addStretch();

    for (auto signal : {&PhoneServer::portChanged, &PhoneServer::phoneCountChanged, &PhoneServer::remoteCountChanged,
                        &PhoneServer::problemChanged, &PhoneServer::enabledChanged, &PhoneServer::remoteEnabledChanged,
                        &PhoneServer::remoteKeyChanged})
        connect(&server_, signal, this, &PhonesSettings::refresh);
    refresh();
}

void PhonesSettings::showEvent(QShowEvent* event)
{
    // The computer's network address is not observed: what it is now shows when the tab is shown.
    refresh();
    QWidget::showEvent(event);
}

PhonesSettings::State PhonesSettings::state() const
{
    return {server_.isEnabled(), server_.isRemoteEnabled(), server_.port(), server_.problem(), server_.phoneURL(),
            server_.remoteURL()};
}

void PhonesSettings::refresh()
{
    const State s = state();
    parts_ = partsFor(s);
    phonesToggle_->setChecked(s.enabled);
    remoteToggle_->setChecked(s.remoteEnabled);

    audienceBlock_->setVisible(parts_.audienceBlock);
    if (parts_.audienceBlock) {
        address_->setText(*s.phoneURL);
        phoneCode_->setCode(*s.phoneURL);
        //: Settings > Phones: number of spectators' phones following the titles
        phoneCount_->setText(tr("%1 phones connected").arg(server_.phoneCount()));
    }
    remoteBlock_->setVisible(parts_.remoteBlock);
    if (parts_.remoteBlock) {
        // The remote's address is never shown as text: only its code and Copy Link.
        remoteCode_->setCode(*s.remoteURL);
        //: Settings > Phones: number of phone remotes connected
        remoteCount_->setText(tr("%1 remotes connected").arg(server_.remoteCount()));
    }
    problemSection_->setVisible(parts_.problem);
    problem_->setText(s.problem.value_or(QString())); // the server's own words
    noNetwork_->setVisible(parts_.noNetwork);
    networkNote_->setVisible(parts_.networkNote);
}

void PhonesSettings::copyAddress()
{
    if (const auto url = server_.phoneURL()) {
        QClipboard* clipboard = QApplication::clipboard();
        clipboard->clear();
        clipboard->setText(*url);
    }
}

void PhonesSettings::copyLink()
{
    if (const auto url = server_.remoteURL()) {
        QClipboard* clipboard = QApplication::clipboard();
        clipboard->clear();
        clipboard->setText(*url);
    }
}

void PhonesSettings::copyQRCode()
{
    const auto url = server_.phoneURL();
    if (!url) return;
    const auto image = PhoneServer::qrCode(*url, codePixels);
    if (!image) return; // the pasteboard is left as it was
    QClipboard* clipboard = QApplication::clipboard();
    clipboard->clear();
    clipboard->setImage(*image);
}

void PhonesSettings::askForNewCode()
{
    if (confirmation_) confirmation_->close();
    auto* box = new QMessageBox(this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setIcon(QMessageBox::Question);
    //: Settings > Phones: confirmation of a new remote code
    box->setText(tr("Make a new remote code?"));
    //: Settings > Phones: confirmation of a new remote code
    box->setInformativeText(tr("Phones with the old code stop working at once and must scan the new QR code."));
    //: Settings > Phones: the confirmation's button
    QPushButton* make = box->addButton(tr("New Code"), QMessageBox::AcceptRole);
    box->addButton(QMessageBox::Cancel);
    box->setDefaultButton(QMessageBox::Cancel);
    connect(make, &QPushButton::clicked, this, [this] { server_.newRemoteKey(); });
    connect(box, &QMessageBox::finished, this, [this, box] {
        if (confirmation_ == box) confirmation_ = nullptr;
    });
    confirmation_ = box;
    box->open();
}

} // namespace lumetra
