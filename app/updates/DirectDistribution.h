#pragma once

// The one software-update object: it owns the updater, decides when it may check and when what it
// found may be shown, and composes the feedback mail. Nothing about updates appears or runs while
// a show is live: the operator's check asked for then is dropped; a scheduled check, a check or
// download under way and an update found are held back until the show is over, and every update
// dialog is closed while it lasts. With automatic checks on, it checks at launch and then once a
// day while it runs.
//
// What the operator sees goes through hooks (the application's dialogs, or a test's recorder);
// without them nothing is shown and every question is answered no.

#include "app/updates/UpdateSchedule.h"
#include "app/updates/Updater.h"

#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

namespace lumetra {

class Preferences;

struct UpdateHooks {
    // Whether to check for updates automatically; asked at the first launch, once.
    std::function<void(std::function<void(bool)> answer)> askAutomaticChecks;
    // A newer version, with its release notes; answer true to download and install it.
    std::function<void(const UpdateOffer& offer, std::function<void(bool)> answer)> offerUpdate;
    // The results of a check the operator asked for.
    std::function<void()> showUpToDate;
    std::function<void()> showNoServer;
    // A failed check the operator asked for, or a failed download.
    std::function<void(const QString& message)> showError;
    // Download progress; total 0 ends it. Cancel stops the download.
    std::function<void(qint64 received, qint64 total, std::function<void()> cancel)> showProgress;
    // Closes every update dialog at once (a show went live); the answers of closed ones are ignored.
    std::function<void()> closeDialogs;
    // Hands a proven package to the system's package installer; `taken` follows, false when no
    // installer took it.
    std::function<void(const QString& path, std::function<void(bool taken)> taken)> openPackage;
    // Whether a mail program is set up, opening a mail address, and the alert with the address.
    std::function<bool()> hasMailProgram;
    std::function<bool(const QUrl& url)> openMail;
    std::function<void(const QString& address)> showFeedbackAddress;
    // Send Beta Feedback in a build made without a feedback address.
    std::function<void()> showNoFeedbackAddress;
};

// The texts of the feedback mail.
struct FeedbackInfo {
    QString version; // "?" when unknown
    QString build;   // "?" when unknown
    QString system;  // the system's name and version
    QString model;   // the computer's model, empty when unknown
    QString address; // the feedback address
};

// The mailto address of the feedback mail; invalid when none can be built.
QUrl feedbackMail(const FeedbackInfo& info);
// The running application's version, build, system and model, and the build's feedback address.
FeedbackInfo currentFeedbackInfo();
// The computer's vendor and model from the firmware tables (sys_vendor and product_name in
// `folder`), empty when they cannot be read.
QString hardwareModel(const QString& folder = QStringLiteral("/sys/class/dmi/id"));

class DirectDistribution : public QObject {
    Q_OBJECT
public:
    // `showLive` says whether a show is live; `settings` make the updater on first use.
    DirectDistribution(Preferences& preferences, std::function<bool()> showLive, UpdaterSettings settings,
                       QObject* parent = nullptr);
    ~DirectDistribution() override;

    void setHooks(UpdateHooks hooks) { hooks_ = std::move(hooks); }
    // The clock of the daily check (the wall clock unless set); the caller's, set before start().
    void setClock(UpdateClock& clock) { clock_ = &clock; }
    void setFeedbackInfo(FeedbackInfo info) { feedback_ = std::move(info); }

    // The updater, made on first use and kept.
    Updater& updater();

    // Called once after launch, after the output manager has started: one background check when
    // automatic checks are on, then one a day. A build without an update server checks and asks
    // nothing.
    void start();
    bool isStarted() const { return started_; }

    // The operator's check (menu, Check Now); nothing while a show is live.
    void checkForUpdates();
    // An update check held back during a live show.
    bool deferredUpdate() const { return deferredUpdate_; }
    // When no show is live: runs what a show held back (a download resumes, a held-back update
    // comes as the operator's check, a scheduled check runs, the first-launch question is asked).
    void runDeferredUpdate();
    // Follows the show: going live stops what runs and closes the dialogs, ending runs what waits.
    void showLiveChanged(bool live);

    // The automatic-checks setting (off until the operator says otherwise).
    bool automaticChecks() const;
    void setAutomaticChecks(bool on);
    // The update server's host, empty for a build without one.
    QString serverHost() const { return settings_.feed.host(); }

    // The answers that keep updates out of a show.
    bool mayCheckForUpdates() const { return !showLive_(); }
    // Whether an update found by a scheduled check may be shown now; no (and held back) while a
    // show is live.
    bool mayShowScheduledUpdate();

    void sendFeedback();

signals:
    // A check started or ended, a download started or ended.
    void busyChanged();

private:
    enum class Asked { scheduled, operatorCheck };
    void askAutomaticChecks();
    void runCheck(Asked asked);
    void scheduleCheck(const QDateTime& when);
    void scheduledCheckDue();
    void checked(const UpdateCheck& check);
    void install(const UpdateOffer& offer);
    void cancelDownload();
    void holdForShow();
    void downloaded(const QString& path);
    void notHandedOver(const QString& path);
    void downloadFailed(const QString& message);

    Preferences& preferences_;
    std::function<bool()> showLive_;
    UpdaterSettings settings_;
    std::unique_ptr<Updater> updater_;
    UpdateHooks hooks_;
    std::optional<FeedbackInfo> feedback_; // the running application's unless set
    SystemUpdateClock systemClock_;
    UpdateClock* clock_ = &systemClock_;
    bool started_ = false;
    bool deferredUpdate_ = false;
    Asked asked_ = Asked::scheduled;
    // What a show holds back: a check that came due or was cut short, an accepted download, the
    // first-launch question.
    std::optional<Asked> waitingCheck_;
    std::optional<UpdateOffer> waitingDownload_;
    bool questionWaiting_ = false;
    std::optional<UpdateOffer> downloading_;
    bool offerOpen_ = false;
    bool questionOpen_ = false;
    // Counts the times a show closed the dialogs: an answer from an older dialog is ignored.
    int dialogsClosed_ = 0;
};

// The output manager has an owner that is not in Edit mode.

} // namespace lumetra
