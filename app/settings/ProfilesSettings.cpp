#include "app/settings/ProfilesSettings.h"

#include "app/document/ProfileStore.h"
#include "app/platform/PlainText.h"
#include "app/widgets/Symbols.h"
#include "app/widgets/PreferenceControls.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QShortcut>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <cmath>

namespace lumetra {
namespace {

constexpr int tagRole = Qt::UserRole + 1;

QString qstring(std::u16string_view s) { return QString::fromUtf16(s.data(), qsizetype(s.size())); }

QString deviceIcon(DisplayDevice::Kind kind)
{
    switch (kind) {
    case DisplayDevice::Kind::led: return QStringLiteral("rectangle.split.3x1");
    case DisplayDevice::Kind::projector: return QStringLiteral("videoprojector");
    case DisplayDevice::Kind::screen: return QStringLiteral("tv");
    }
    return {};
}

// Halves away from zero.
long long wholeMetres(double metres) { return static_cast<long long>(std::round(metres)); }

} // namespace

ProfileListRow::ProfileListRow(const QString& icon, const QString& name, const QString& detail, QWidget* parent)
    : QWidget(parent)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 2, 0, 2);
    layout->setSpacing(10);
    auto* symbol = new QLabel;
    symbol->setFixedWidth(28);
    symbol->setAlignment(Qt::AlignCenter);
    symbol->setPixmap(symbolPixmap(icon, palette().color(QPalette::PlaceholderText), 20, devicePixelRatioF()));
    layout->addWidget(symbol);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* title = new QLabel(name);
    title->setTextFormat(Qt::PlainText);
    texts->addWidget(title);
    texts->addWidget(captionLabel(detail));
    layout->addLayout(texts, 1);
}

ProfilesSettings::ProfilesSettings(ProfileStore& store, QWidget* parent) : QWidget(parent), store_(store)
{
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(0);
    list_ = new QTreeWidget;
    list_->setHeaderHidden(true);
    list_->setRootIsDecorated(false);
    list_->setAlternatingRowColors(true);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setContextMenuPolicy(Qt::CustomContextMenu);
    layout->addWidget(list_, 1);
    auto* divider = new QFrame;
    divider->setFrameShape(QFrame::HLine);
    layout->addWidget(divider);
    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(6, 6, 6, 6);
    bar->setSpacing(0);
    deleteButton_ = new QToolButton;
    deleteButton_->setAutoRaise(true);
    deleteButton_->setFixedSize(24, 20);
    deleteButton_->setText(QStringLiteral("−"));
    if (hasSymbol(QStringLiteral("minus")))
        deleteButton_->setIcon(symbolIcon(QStringLiteral("minus"), palette().color(QPalette::ButtonText)));
    //: Settings > Profiles: tooltip of the minus button
    deleteButton_->setToolTip(tr("Delete the selected profile"));
    connect(deleteButton_, &QToolButton::clicked, this, [this] { requestDelete(); });
    bar->addWidget(deleteButton_);
    bar->addStretch();
    layout->addLayout(bar);

    // The list's own delete command.
    for (const QKeySequence& keys : {QKeySequence(QKeySequence::Delete), QKeySequence(Qt::Key_Backspace)}) {
        auto* shortcut = new QShortcut(keys, list_, nullptr, nullptr, Qt::WidgetShortcut);
        connect(shortcut, &QShortcut::activated, this, [this] { requestDelete(); });
    }
    connect(list_, &QTreeWidget::itemSelectionChanged, this, [this] {
        const auto selected = list_->selectedItems();
        const QString tag = selected.isEmpty() ? QString() : selected.front()->data(0, tagRole).toString();
        selection_ = tag.isEmpty() ? std::nullopt : std::optional<QString>(tag);
        deleteButton_->setEnabled(selection_.has_value());
    });
    connect(list_, &QTreeWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        QTreeWidgetItem* item = list_->itemAt(at);
        const QString tag = item ? item->data(0, tagRole).toString() : QString();
        if (tag.isEmpty()) return;
        QMenu menu;
        //: Settings > Profiles: a row's context menu
        menu.addAction(tr("Delete…"), this, [this, tag] { requestDelete(tag); });
        menu.exec(list_->viewport()->mapToGlobal(at));
    });

    observer_ = store_.addObserver([this] { rebuild(); });
    rebuild();
}

ProfilesSettings::~ProfilesSettings() { store_.removeObserver(observer_); }

QString ProfilesSettings::deviceDetail(const DisplayDevice& device)
{
    QStringList parts;
    parts << QStringLiteral("%1 × %2 px").arg(device.pixelWidth).arg(device.pixelHeight);
    //: Settings > Profiles: a device's number of lines
    parts << tr("%1 lines").arg(device.maxLines);
    //: Settings > Profiles: a device's physical width in metres
    if (device.physicalWidthM) parts << tr("%1 m wide").arg(localeDecimal(*device.physicalWidthM, 2));
    return parts.join(QStringLiteral(" · "));
}

QString ProfilesSettings::venueDetail(const Venue& venue)
{
    QStringList parts;
    //: Settings > Profiles: distance to a venue's farthest seat, in whole metres
    if (venue.farthestSeatM) parts << tr("farthest seat %1 m").arg(wholeMetres(*venue.farthestSeatM));
    //: Settings > Profiles: distance to a venue's nearest seat, in whole metres
    if (venue.nearestSeatM) parts << tr("nearest %1 m").arg(wholeMetres(*venue.nearestSeatM));
    //: Settings > Profiles: a venue saved without seat distances
    if (parts.isEmpty()) return tr("No distances");
    return parts.join(QStringLiteral(" · "));
}

QString ProfilesSettings::profileTagName(const QString& tag)
{
    const qsizetype colon = tag.indexOf(u':');
    return colon < 0 ? QString() : tag.mid(colon + 1);
}

QString ProfilesSettings::deviceTag(const DisplayDevice& device) { return QStringLiteral("device:") + qstring(device.name); }

QString ProfilesSettings::venueTag(const Venue& venue) { return QStringLiteral("venue:") + qstring(venue.name); }

void ProfilesSettings::setSelection(std::optional<QString> tag)
{
    list_->clearSelection();
    if (tag) {
        for (int s = 0; s < list_->topLevelItemCount(); ++s) {
            QTreeWidgetItem* section = list_->topLevelItem(s);
            for (int r = 0; r < section->childCount(); ++r)
                if (section->child(r)->data(0, tagRole).toString() == *tag) section->child(r)->setSelected(true);
        }
    }
    selection_ = list_->selectedItems().isEmpty() ? std::nullopt : tag;
    deleteButton_->setEnabled(selection_.has_value());
}

void ProfilesSettings::requestDelete()
{
    if (!selection_) return;
    requestDelete(*selection_);
}

void ProfilesSettings::requestDelete(const QString& tag)
{
    pendingDelete_ = tag;
    showConfirmation();
}

void ProfilesSettings::confirmDelete()
{
    if (!pendingDelete_) return;
    const QString tag = *pendingDelete_;
    pendingDelete_.reset();
    if (confirmation_) confirmation_->close();
    const std::u16string name = profileTagName(tag).toStdU16String();
    if (tag.startsWith(QStringLiteral("device:"))) store_.deleteDevice(name);
    else if (tag.startsWith(QStringLiteral("venue:"))) store_.deleteVenue(name);
    if (selection_ == tag) setSelection(std::nullopt);
}

void ProfilesSettings::dismissDelete()
{
    pendingDelete_.reset();
    if (confirmation_) confirmation_->close();
}

void ProfilesSettings::showConfirmation()
{
    if (confirmation_) confirmation_->close();
    auto* box = new QMessageBox(this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setIcon(QMessageBox::Warning);
    //: Settings > Profiles: confirmation of a deletion; %1 is the profile's name
    box->setText(tr("Delete the profile “%1”?").arg(profileTagName(*pendingDelete_)));
    //: Settings > Profiles: confirmation of a deletion
    box->setInformativeText(tr("Projects that use it keep their values."));
    plainText::keep(*box);
    //: Settings > Profiles: the confirmation's destructive button
    QPushButton* remove = box->addButton(tr("Delete"), QMessageBox::DestructiveRole);
    box->addButton(QMessageBox::Cancel);
    box->setDefaultButton(QMessageBox::Cancel);
    // The box closes itself before any slot of ours on the button runs, so the
    // choice is read from the box once it has finished.
    connect(box, &QMessageBox::finished, this, [this, box, remove] {
        if (confirmation_ != box) return;
        confirmation_ = nullptr;
        if (box->clickedButton() == remove) confirmDelete();
        else pendingDelete_.reset(); // closed any other way: nothing is deleted
    });
    confirmation_ = box;
    box->open();
}

void ProfilesSettings::rebuild()
{
    const std::optional<QString> selected = selection_;
    {
        const QSignalBlocker quiet(list_);
        list_->clear();
        auto section = [this](const QString& title, const QString& hint, bool empty) {
            auto* header = new QTreeWidgetItem(list_, QStringList{title});
            header->setFlags(Qt::ItemIsEnabled);
            QFont font = header->font(0);
            font.setBold(true);
            header->setFont(0, font);
            if (empty) {
                auto* item = new QTreeWidgetItem(header);
                item->setFlags(Qt::ItemIsEnabled);
                list_->setItemWidget(item, 0, captionLabel(hint));
            }
            header->setExpanded(true);
            return header;
        };
        auto row = [this](QTreeWidgetItem* header, const QString& tag, ProfileListRow* widget) {
            auto* item = new QTreeWidgetItem(header);
            item->setData(0, tagRole, tag);
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            item->setSizeHint(0, widget->sizeHint());
            list_->setItemWidget(item, 0, widget);
        };
        //: Settings > Profiles: section header
        QTreeWidgetItem* devices = section(tr("Devices"),
                                           //: Settings > Profiles: shown while no device is saved
                                           tr("Save a device from the inspector of a project."), store_.devices().empty());
        for (const DisplayDevice& device : store_.devices())
            row(devices, deviceTag(device), new ProfileListRow(deviceIcon(device.kind), qstring(device.name), deviceDetail(device)));
        //: Settings > Profiles: section header
        QTreeWidgetItem* venues = section(tr("Locations"),
                                          //: Settings > Profiles: shown while no location is saved
                                          tr("Save a location from the inspector of a project."), store_.venues().empty());
        for (const Venue& venue : store_.venues())
            row(venues, venueTag(venue), new ProfileListRow(QStringLiteral("theatermasks"), qstring(venue.name), venueDetail(venue)));
    }
    setSelection(selected);
}

} // namespace lumetra
