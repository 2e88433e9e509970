#include "app/updates/DirectDistribution.h"

#include "app/output/OutputManager.h"
#include "app/platform/Preferences.h"
#include "app/updates/BuildSettings.h"

#include <QCoreApplication>
#include <QFile>
#include <QStandardPaths>
#include <QSysInfo>
#include <QUrlQuery>

namespace lumetra {
namespace {

const std::string automaticChecksKey = "updates.automaticChecks";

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

DirectDistribution& DirectDistribution::shared()
{
    static auto* distribution =
        new DirectDistribution(Preferences::shared(), [] { return isShowLive(); }, UpdaterSettings::fromBuild());
    return *distribution;
}

Updater& DirectDistribution::updater()
{
    if (!updater_) {
        updater_ = std::make_unique<Updater>(settings_);
        connect(updater_.get(), &Updater::checked, this, &DirectDistribution::checked);
        connect(updater_.get(), &Updater::downloaded, this, &DirectDistribution::downloaded);
        connect(updater_.get(), &Updater::downloadFailed, this, &DirectDistribution::downloadFailed);
        connect(updater_.get(), &Updater::progress, this, [this](qint64 received, qint64 total) {
            if (hooks_.showProgress) hooks_.showProgress(received, total, [this] { updater().cancel(); });
        });
    }
    return *updater_;
}

bool DirectDistribution::automaticChecks() const { return preferences_.boolean(automaticChecksKey).value_or(false); }

void DirectDistribution::setAutomaticChecks(bool on) { preferences_.set(automaticChecksKey, on); }

void DirectDistribution::start()
{
    if (started_) return;
    started_ = true;
    updater();
    if (!preferences_.contains(automaticChecksKey) && hooks_.askAutomaticChecks) {
        hooks_.askAutomaticChecks([this](bool on) {
            setAutomaticChecks(on);
            if (on) runCheck(Asked::scheduled);
        });
        return;
    }
    if (automaticChecks()) runCheck(Asked::scheduled);
}

void DirectDistribution::runCheck(Asked asked)
{
    if (!mayCheckForUpdates()) return;
    asked_ = asked;
    updater().check();
}

void DirectDistribution::checkForUpdates() { runCheck(Asked::operatorCheck); }

bool DirectDistribution::mayShowScheduledUpdate()
{
    if (!showLive_()) return true;
    deferredUpdate_ = true;
    return false;
}

void DirectDistribution::runDeferredUpdate()
{
    if (!deferredUpdate_ || showLive_()) return;
    deferredUpdate_ = false;
    checkForUpdates();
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
        hooks_.offerUpdate(*check.offer, [this, offer = *check.offer](bool install) {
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
    }
}

void DirectDistribution::install(const UpdateOffer& offer)
{
    if (!mayShowScheduledUpdate()) return;
    updater().download(offer);
}

void DirectDistribution::downloaded(const QString& path)
{
    if (hooks_.showProgress) hooks_.showProgress(0, 0, {});
    // Never handed over during a show: the check runs again once it is over.
    if (!mayShowScheduledUpdate()) return;
    if (hooks_.openPackage && hooks_.openPackage(path)) return;
    if (hooks_.showError)
        //: The update was downloaded and proven but no installer took it; %1 is the file
        hooks_.showError(tr("The update was downloaded to “%1”, but the software installer could not be opened. "
                            "Open the file with your software installer.")
                             .arg(path));
}

void DirectDistribution::downloadFailed(const QString& message)
{
    if (hooks_.showProgress) hooks_.showProgress(0, 0, {});
    if (!showLive_() && hooks_.showError) hooks_.showError(message);
}

void DirectDistribution::sendFeedback()
{
    const FeedbackInfo info = feedback_ ? *feedback_ : currentFeedbackInfo();
    const QUrl mail = feedbackMail(info);
    if (!mail.isValid()) return;
    if (hooks_.hasMailProgram && hooks_.hasMailProgram() && hooks_.openMail && hooks_.openMail(mail)) return;
    if (hooks_.showFeedbackAddress) hooks_.showFeedbackAddress(info.address);
}

bool isShowLive() { return OutputManager::shared().isShowLive(); }

} // namespace lumetra
