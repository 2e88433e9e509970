#include "app/updates/UpdatesSettings.h"

#include "app/output/OutputManager.h"
#include "app/widgets/PreferenceControls.h"
#include "app/updates/DirectDistribution.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace lumetra {

UpdatesSettings::UpdatesSettings(DirectDistribution& updates, OutputManager& output, QWidget* parent)
    : QWidget(parent), updates_(updates), output_(output)
{
    auto* layout = new QVBoxLayout(this);
    //: Settings, Updates tab
    automatic_ = new QCheckBox(tr("Check for updates automatically"));
    // The setting as it is when the tab is made; each change by the operator is written at once.
    automatic_->setChecked(updates_.automaticChecks());
    connect(automatic_, &QCheckBox::toggled, this, [this](bool on) { updates_.setAutomaticChecks(on); });
    layout->addWidget(automatic_);

    note_ = captionLabel(noteText(updates_.serverHost()));
    layout->addWidget(note_);
    layout->addSpacing(8);

    //: Settings, Updates tab: checks for a new version now
    checkNow_ = new QPushButton(tr("Check Now"));
    connect(checkNow_, &QPushButton::clicked, this, [this] { updates_.checkForUpdates(); });
    layout->addWidget(checkNow_, 0, Qt::AlignLeft);
    layout->addStretch();

    connect(&output_, &OutputManager::showLiveChanged, this, &UpdatesSettings::refresh);
    refresh();
}

QString UpdatesSettings::noteText(const QString& host)
{
    if (host.isEmpty())
        //: Settings, Updates tab, for a build made without an update server
        return tr("This build of Lumetra has no update server: it never asks for new versions.");
    //: Settings, Updates tab; %1 is the update server's host name
    return tr("Lumetra asks %1 whether a new beta is out, sending only its version: nothing about you or your "
              "projects. Never during Show.")
        .arg(host);
}

void UpdatesSettings::refresh() { checkNow_->setEnabled(!output_.isShowLive()); }

} // namespace lumetra
