#include "app/updates/DirectDistribution.h"

#include "app/platform/Preferences.h"
#include "app/updates/BuildSettings.h"
#include "app/updates/PackageInstaller.h"

#include <QCoreApplication>
#include <QFile>
#include <QPointer>
#include <QStandardPaths>
#include <QSysInfo>
#include <QUrlQuery>

#include <utility>

namespace lumetra {
namespace {

const std::string automaticChecksKey(preference::automaticUpdateChecks.key);

QString orQuestionMark(const QString& text) { return text.isEmpty() ? QStringLiteral("?") : text; }

QString firmwareValue(const QString& folder, const char* name)
{
    QFile file(folder + u'/' + QLatin1String(name));
    if (!file.open(QIODevice::ReadOnly)) return {};
    // Invalid bytes become the replacement character.
    return QString::fromUtf8(file.read(256)).trimmed();
}

} // namespace

QString hardwareModel(const QString& folder)
{
    const QString vendor = firmwareValue(folder, "sys_vendor");
    const QString product = firmwareValue(folder, "product_name");
    if (product.isEmpty()) return vendor;
    if (vendor.isEmpty() || product.startsWith(vendor)) return product;
    return vendor + u' ' + product;
}

FeedbackInfo currentFeedbackInfo()
{
    return {orQuestionMark(QCoreApplication::applicationVersion()), orQuestionMark(buildSettings::buildNumber()),
            QSysInfo::prettyProductName() + QStringLiteral(", ") + QSysInfo::kernelType() + u' '
                + QSysInfo::kernelVersion(),
            hardwareModel(), buildSettings::feedbackAddress()};
}

QUrl feedbackMail(const FeedbackInfo& info)
{
    if (info.address.isEmpty()) return {};
    const QString product = QStringLiteral("Lumetra ") + info.version + QStringLiteral(" (") + info.build + u')';
    const QString diagnostics =
        product + u'\n' + QStringLiteral("System: ") + info.system + u'\n' + QStringLiteral("Computer: ") + info.model;
    //: The start of the beta feedback mail's text
    const QString body = QCoreApplication::translate("Updates", "Write your feedback here.") + QStringLiteral("\n\n\n---\n")
                       + diagnostics;
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("subject"), product + QStringLiteral(" beta feedback"));
    query.addQueryItem(QStringLiteral("body"), body);
    QUrl url;
    url.setScheme(QStringLiteral("mailto"));
    url.setPath(info.address);
    url.setQuery(query);
    return url.isValid() ? url : QUrl();
}

DirectDistribution::DirectDistribution(Preferences& preferences, std::function<bool()> showLive,
                                       UpdaterSettings settings, QObject* parent)
    : QObject(parent), preferences_(preferences), showLive_(std::move(showLive)), settings_(std::move(settings))
{
}

DirectDistribution::~DirectDistribution() = default;

Updater& DirectDistribution::updater()
{
    if (!updater_) {
        updater_ = std::make_unique<Updater>(settings_);
        connect(updater_.get(), &Updater::checked, this, &DirectDistribution::checked);
        connect(updater_.get(), &Updater::downloaded, this, &DirectDistribution::downloaded);
        connect(updater_.get(), &Updater::downloadFailed, this, &DirectDistribution::downloadFailed);
        connect(updater_.get(), &Updater::progress, this, [this](qint64 received, qint64 total) {
            if (hooks_.showProgress) hooks_.showProgress(received, total, [this] { cancelDownload(); });
        });
    }
    return *updater_;
}

bool DirectDistribution::automaticChecks() const { return preferences_.value(preference::automaticUpdateChecks); }

void DirectDistribution::setAutomaticChecks(bool on) { preferences_.set(automaticChecksKey, on); }

void DirectDistribution::start()
{
    if (started_) return;
    started_ = true;
    updater();
    // A build without an update server has nothing to check, so nothing to ask about.
    if (settings_.feed.isEmpty()) return;
    // Armed whatever the setting: turning automatic checks on later needs no launch.
    scheduleCheck(clock_->now().addSecs(scheduledCheckInterval));
    if (!preferences_.contains(automaticChecksKey) && hooks_.askAutomaticChecks) return askAutomaticChecks();
    if (automaticChecks()) runCheck(Asked::scheduled);
}

void DirectDistribution::askAutomaticChecks()
{
    if (showLive_()) {
        questionWaiting_ = true;
        return;
    }
    questionOpen_ = true;
    hooks_.askAutomaticChecks([this, generation = dialogsClosed_](bool on) {
        if (generation != dialogsClosed_) return; // closed by a show: asked again after it
        questionOpen_ = false;
        setAutomaticChecks(on);
        if (on) runCheck(Asked::scheduled);
    });
}

void DirectDistribution::runCheck(Asked asked)
{
    if (showLive_()) {
        // The operator's check is dropped (its menu item is disabled anyway); a scheduled one waits.
        if (asked == Asked::scheduled && !waitingCheck_) waitingCheck_ = asked;
        return;
    }
    // A check would cut short the download the operator accepted.
    if (downloading_) {
        if (asked == Asked::scheduled) scheduleCheck(clock_->now().addSecs(scheduledCheckInterval));
        return;
    }
    asked_ = asked;
    scheduleCheck(clock_->now().addSecs(scheduledCheckInterval));
    updater().check();
}

void DirectDistribution::scheduleCheck(const QDateTime& when) { clock_->wakeAt(when, [this] { scheduledCheckDue(); }); }

void DirectDistribution::scheduledCheckDue()
{
    if (!automaticChecks()) return scheduleCheck(clock_->now().addSecs(scheduledCheckInterval));
    runCheck(Asked::scheduled);
}

void DirectDistribution::checkForUpdates() { runCheck(Asked::operatorCheck); }

bool DirectDistribution::mayShowScheduledUpdate()
{
    if (!showLive_()) return true;
    deferredUpdate_ = true;
    return false;
}

void DirectDistribution::showLiveChanged(bool live)
{
    if (live) holdForShow();
    else runDeferredUpdate();
}

void DirectDistribution::holdForShow()
{
    if (!showLive_()) return;
    if (downloading_) waitingDownload_ = std::exchange(downloading_, std::nullopt);
    else if (updater_ && updater_->busy()) waitingCheck_ = asked_;
    if (updater_) updater_->cancel();
    // An offer the operator has not answered comes again, as the operator's check, after the show.
    if (std::exchange(offerOpen_, false)) deferredUpdate_ = true;
    if (std::exchange(questionOpen_, false)) questionWaiting_ = true;
    ++dialogsClosed_;
    if (hooks_.closeDialogs) hooks_.closeDialogs();
}

void DirectDistribution::runDeferredUpdate()
{
    if (showLive_()) return;
    if (std::exchange(questionWaiting_, false)) askAutomaticChecks();
    if (waitingDownload_) {
        // The operator said Install: the download starts again, and nothing else is asked.
        deferredUpdate_ = false;
        waitingCheck_.reset();
        install(*std::exchange(waitingDownload_, std::nullopt));
        return;
    }
    if (deferredUpdate_) {
        deferredUpdate_ = false;
        waitingCheck_.reset();
        checkForUpdates();
        return;
    }
    if (const std::optional<Asked> asked = std::exchange(waitingCheck_, std::nullopt)) runCheck(*asked);
}

void DirectDistribution::checked(const UpdateCheck& check)
{
    const bool asked = asked_ == Asked::operatorCheck;
    using Outcome = UpdateCheck::Outcome;
    // A show that went live while the check ran sees nothing of it; an update waits for its end.
    if (showLive_()) {
        if (check.outcome == Outcome::available) deferredUpdate_ = true;
        return;
    }
    switch (check.outcome) {
    case Outcome::available:
        if (!hooks_.offerUpdate) return;
        offerOpen_ = true;
        hooks_.offerUpdate(*check.offer, [this, offer = *check.offer, generation = dialogsClosed_](bool install) {
            if (generation != dialogsClosed_) return; // closed by a show: offered again after it
            offerOpen_ = false;
            if (install) this->install(offer);
        });
        return;
    case Outcome::upToDate:
        if (asked && hooks_.showUpToDate) hooks_.showUpToDate();
        return;
    case Outcome::noServer:
        if (asked && hooks_.showNoServer) hooks_.showNoServer();
        return;
    case Outcome::failed:
        if (asked && hooks_.showError) hooks_.showError(check.message);
        return;
    case Outcome::dropped:
        // Nothing of a feed that is not the makers' is shown (the updater logged it); the operator
        // who asked learns only that it was not used.
        if (asked && hooks_.showError)
            //: The operator's update check got a feed not signed by the release key; nothing of it is shown
            hooks_.showError(tr("The update server sent an answer that is not signed by Lumetra's makers, so it was "
                                "not used."));
        return;
    }
}

void DirectDistribution::install(const UpdateOffer& offer)
{
    if (showLive_()) {
        waitingDownload_ = offer;
        return;
    }
    downloading_ = offer;
    updater().download(offer);
}

void DirectDistribution::cancelDownload()
{
    downloading_.reset();
    updater().cancel();
}

void DirectDistribution::downloaded(const QString& path)
{
    downloading_.reset();
    if (hooks_.showProgress) hooks_.showProgress(0, 0, {});
    // Never handed over during a show: the check runs again once it is over.
    if (!mayShowScheduledUpdate()) return;
    if (!hooks_.openPackage) return notHandedOver(path);
    hooks_.openPackage(path, [self = QPointer<DirectDistribution>(this), path](bool taken) {
        if (self && !taken) self->notHandedOver(path);
    });
}

void DirectDistribution::notHandedOver(const QString& path)
{
    // A show that went live meanwhile hears nothing of it: the check runs again once it is over.
    if (!mayShowScheduledUpdate()) return;
    if (hooks_.showError)
        //: The update was downloaded and proven but no installer took it; %1 is the file, %2 the
        //: command that installs it
        hooks_.showError(tr("The update was downloaded to “%1”, but no software installer on this computer "
                            "could open it. To install it, run this command in a terminal:\n\n%2")
                             .arg(path, manualInstallCommand(path)));
}

void DirectDistribution::downloadFailed(const QString& message)
{
    downloading_.reset();
    if (hooks_.showProgress) hooks_.showProgress(0, 0, {});
    if (!showLive_() && hooks_.showError) hooks_.showError(message);
}

void DirectDistribution::sendFeedback()
{
    const FeedbackInfo info = feedback_ ? *feedback_ : currentFeedbackInfo();
    if (info.address.isEmpty()) {
        if (hooks_.showNoFeedbackAddress) hooks_.showNoFeedbackAddress();
        return;
    }
    const QUrl mail = feedbackMail(info);
    if (mail.isValid() && hooks_.hasMailProgram && hooks_.hasMailProgram() && hooks_.openMail && hooks_.openMail(mail))
        return;
    if (hooks_.showFeedbackAddress) hooks_.showFeedbackAddress(info.address);
}

} // namespace lumetra
