/*
 * Runs the update checks against a local server, with a clock the test moves and a flag that says
 * whether a show is live. A check fetches the feed, an update it finds is offered through a hook,
 * an accepted offer downloads the package, and the package goes to the openPackage hook. The tests
 * follow this path by counting the server's requests and by what the hooks recorded. A live show
 * blocks or cuts short each of these stages, and the held-back work comes again afterwards. The
 * mail for feedback, the hand-over to software installers and the settings page are tested here
 * too.
 */
#include "app/project/LumetraDocument.h"
#include "app/output/OutputManager.h"
#include "app/output/ShowController.h"
#include "app/platform/Preferences.h"
#include "app/services/ApplicationServices.h"
#include "app/updates/DirectDistribution.h"
#include "app/updates/PackageInstaller.h"
#include "app/updates/UpdatesSettings.h"
#include "app/window/ModeSwitch.h"
#include "app/window/WindowController.h"
#include "app/services/WindowServices.h"

#include "UpdateFixtures.h"
#include "tests/support/OutputFakes.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QUrlQuery>

#include <gtest/gtest.h>

#include <utility>

namespace lumetra {
namespace {

using testing::FeedEntry;
using testing::ReleaseKey;
using testing::UpdateServer;

// A clock the test moves; it wakes what is due as it passes.
struct FakeClock : UpdateClock {
    // A fixed start in UTC keeps the daily checks independent of the machine's clock and time
    // zone.
    QDateTime time = QDateTime(QDate(2026, 12, 1), QTime(19, 30), Qt::UTC);
    QDateTime wake;
    std::function<void()> onWake;

    QDateTime now() const override { return time; }
    // Holds one appointment: a new call replaces the time and the callback of the one before.
    void wakeAt(const QDateTime& when, std::function<void()> w) override
    {
        wake = when;
        onWake = std::move(w);
    }
    void advanceHours(int hours)
    {
        // Time moves a minute per step, not in one jump, so a callback sees the minute it was due,
        // and an appointment it makes in turn can come due within the same call. Advancing 1 hour
        // takes 60 steps.
        for (int i = 0; i < hours * 60; ++i) {
            time = time.addSecs(60);
            // The callback is taken out before it runs, because it may call wakeAt itself;
            // clearing onWake afterwards would lose the new appointment.
            if (onWake && wake <= time) std::exchange(onWake, nullptr)();
        }
    }
};

// The updates object over a scratch preferences file and a show that is live when the test says.
struct Distribution {
    // The order of the members matters: preferences needs dir, and updates needs preferences,
    // live, key, downloads and the server before it is built.
    QTemporaryDir dir;
    QTemporaryDir downloads;
    ReleaseKey key;
    UpdateServer server;
    Preferences preferences{std::filesystem::path(dir.filePath(QStringLiteral("preferences.json")).toStdString())};
    bool live = false;
    // The lambda reads live each time it is asked, so a test can change the flag without telling
    // updates. setLive changes it and tells updates as well.
    DirectDistribution updates{preferences, [this] { return live; }, server.settings(key, downloads)};

    FakeClock clock;

    std::vector<QString> offered;
    std::vector<QString> shown;  // "up to date", "no server", errors
    std::vector<QString> opened; // packages handed to the installer
    int asked = 0;
    int closed = 0; // times every dialog was closed
    // Serves both questions: whether to check automatically and whether to take an offered update.
    bool answer = true;
    // When false, the offer's reply is kept in openOffer and the test answers it later.
    bool answerAtOnce = true;
    std::function<void(bool)> openOffer; // an offer not answered yet

    Distribution()
    {
        // The clock and the hooks are in place before a test starts a check. The default feed
        // entry offers version 0.2.0, signed with the key that updates was set up with.
        updates.setClock(clock);
        server.serve(FeedEntry{}, key);
        updates.setHooks(hooks());
    }
    // The hooks record into this object, so another DirectDistribution can be given them and its
    // results read here.
    UpdateHooks hooks()
    {
        UpdateHooks hooks;
        hooks.askAutomaticChecks = [this](std::function<void(bool)> reply) {
            ++asked;
            reply(answer);
        };
        hooks.offerUpdate = [this](const UpdateOffer& offer, std::function<void(bool)> reply) {
            offered.push_back(offer.version);
            if (answerAtOnce) reply(answer);
            else openOffer = std::move(reply);
        };
        hooks.closeDialogs = [this] { ++closed; };
        hooks.showUpToDate = [this] { shown.push_back(QStringLiteral("up to date")); };
        hooks.showNoServer = [this] { shown.push_back(QStringLiteral("no server")); };
        hooks.showError = [this](const QString& message) { shown.push_back(message); };
        hooks.openPackage = [this](const QString& path, std::function<void(bool)> taken) {
            opened.push_back(path);
            // Reports the package as taken, so no error about the hand-over follows.
            taken(true);
        };
        return hooks;
    }
    size_t requestsFor(const char* target) const
    {
        size_t n = 0;
        // The comparison adds 1 for a request to exactly this target and 0 for another.
        for (const auto& r : server.service.requests) n += r.target == target;
        return n;
    }
    size_t feedRequests() const { return requestsFor("/feed.json"); }
    size_t packageRequests() const { return requestsFor("/lumetra_0.2.0_amd64.deb"); }
    // The show goes live or ends, as the output manager tells it.
    void setLive(bool on)
    {
        // The flag changes before the call, so that it already agrees if updates asks for it while
        // handling the change.
        live = on;
        updates.showLiveChanged(on);
    }
    // Lets the network and the timers run for a moment.
    void settle() { testing::runUntil([] { return false; }, 300); }
};

TEST(DirectDistribution, LaunchChecksOnceWhenAutomaticChecksAreOnAndAsksOnlyTheFirstTime)
{
    for (const bool on : {true, false}) {
        Distribution d;
        d.preferences.set("updates.automaticChecks", on);
        d.answer = false; // the offer is declined
        d.updates.start();
        // The second start must add nothing: with automatic checks on, the server still sees one
        // feed request.
        d.updates.start();
        d.settle();
        EXPECT_EQ(d.asked, 0);
        EXPECT_EQ(d.feedRequests(), on ? 1u : 0u) << on;
        EXPECT_EQ(d.offered.size(), on ? 1u : 0u) << on;
    }
    // With no preference stored, the first launch asks. The answer, here no, is stored and no
    // check follows.
    Distribution first;
    first.answer = false;
    first.updates.start();
    first.settle();
    EXPECT_EQ(first.asked, 1);
    EXPECT_EQ(first.preferences.boolean("updates.automaticChecks"), false);
    EXPECT_EQ(first.feedRequests(), 0u);
}

TEST(DirectDistribution, NothingRunsOrShowsDuringAShowAndTheHeldBackUpdateComesAfter)
{
    Distribution d;
    d.preferences.set("updates.automaticChecks", true);
    d.answer = false;
    d.live = true;
    // Dropped means more than delayed: no request is sent, even though the event loop runs
    // afterwards.
    d.updates.checkForUpdates();
    EXPECT_FALSE(d.updates.mayCheckForUpdates());
    d.settle();
    EXPECT_EQ(d.feedRequests(), 0u) << "a check asked for during a show is dropped";

    // A scheduled check that finds an update as the show goes live shows nothing and holds it.
    d.live = false;
    d.updates.start();
    // Changed after start() and before the event loop runs, without telling updates: the check
    // goes on to its end, finds the update and only then learns that a show is live.
    d.live = true;
    d.settle();
    EXPECT_EQ(d.feedRequests(), 1u);
    EXPECT_TRUE(d.offered.empty());
    EXPECT_TRUE(d.updates.deferredUpdate());
    d.updates.runDeferredUpdate(); // another window left Show, but this show is still live
    d.settle();
    EXPECT_EQ(d.feedRequests(), 1u);

    d.live = false;
    d.updates.runDeferredUpdate();
    // The mark is cleared as soon as the held-back check starts, not when it ends.
    EXPECT_FALSE(d.updates.deferredUpdate());
    d.settle();
    // The feed is fetched again, so the offer rests on a fresh answer and not on the one held
    // since the show.
    EXPECT_EQ(d.feedRequests(), 2u);
    EXPECT_EQ(d.offered, std::vector<QString>{QStringLiteral("0.2.0")});
}

TEST(DirectDistribution, AnAcceptedUpdateIsProvenThenHandedToTheInstallerButNeverDuringAShow)
{
    Distribution d;
    d.updates.checkForUpdates();
    // Waits for a message as well as for a package, so a failure shows its text at the next check
    // instead of running into the time limit.
    ASSERT_TRUE(testing::runUntil([&] { return !d.opened.empty() || !d.shown.empty(); }));
    ASSERT_EQ(d.opened.size(), 1u) << (d.shown.empty() ? "" : d.shown.front().toStdString());
    EXPECT_TRUE(d.opened.front().endsWith(QLatin1String("lumetra_0.2.0_amd64.deb")));

    // The show goes live while the package downloads: it is not handed over, and comes back later.
    d.opened.clear();
    // From here the server keeps requests until the test answers them. The first check used
    // requests 0 and 1, for the feed and the package, so this one makes 2 and 3.
    d.server.service.hold = true;
    d.updates.checkForUpdates();
    ASSERT_TRUE(d.server.service.waitForRequests(3));
    d.server.service.answer(2, d.server.service.handler(d.server.service.requests[2]));
    ASSERT_TRUE(d.server.service.waitForRequests(4));
    // The package request is already on its way, so the download finishes during the show and is
    // stopped just before the hand-over.
    d.live = true;
    d.server.service.answer(3, d.server.service.handler(d.server.service.requests[3]));
    d.settle();
    EXPECT_TRUE(d.opened.empty());
    EXPECT_TRUE(d.shown.empty());
    EXPECT_TRUE(d.updates.deferredUpdate());
}

// Software installers on a PATH the test sets: each a script that notes how it was called and exits
// with the status given (empty: not on the machine).
struct Installers {
    QTemporaryDir bin;
    // Read while the members are built, before the constructor replaces PATH; the destructor puts
    // it back for the tests that follow.
    QByteArray path = qgetenv("PATH");
    Installers(const QByteArray& gnomeSoftware, const QByteArray& discover)
    {
        add("gnome-software", gnomeSoftware);
        add("plasma-discover", discover);
        // PATH holds this directory alone, so an installer on the machine is not found. The
        // scripts still run, since they name /bin/sh in full and use commands built into the
        // shell.
        qputenv("PATH", QFile::encodeName(bin.path()));
    }
    ~Installers() { qputenv("PATH", path); }
    void add(const char* name, const QByteArray& exit)
    {
        // No script is written for an empty command, which makes the program missing from PATH.
        if (exit.isEmpty()) return;
        QFile script(bin.filePath(QLatin1String(name)));
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        // Notes the program's name without its directory, then its arguments, on one line. The
        // note comes before the exit command, so a script that kills itself has been counted too.
        script.write("#!/bin/sh\necho \"${0##*/} $*\" >> '" + QFile::encodeName(log()) + "'\n" + exit + "\n");
        script.close();
        // Without the execute permission the script could not be started as a program.
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    QString log() const { return bin.filePath(QStringLiteral("calls")); }
    QStringList calls() const
    {
        QFile file(log());
        // The log is created by the first script that runs, so a missing file means that none was
        // started.
        if (!file.open(QIODevice::ReadOnly)) return {};
        return QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
    }
};

TEST(DirectDistribution, APackageNoInstallerTakesIsReportedWithItsPlaceAndTheCommandThatInstallsIt)
{
    struct Case {
        const char* name;
        QByteArray gnomeSoftware, discover; // exit command of each, empty when missing
        bool taken;
        QStringList called;                 // programs started, in order
    };
    // The second installer is tried only after the first fails. With exit 3 and then exit 0 both
    // are called and the package is taken; with exit 0 first, plasma-discover is not called
    // although it is there.
    const Case cases[] = {
        {"no installer", "", "", false, {}},
        {"GNOME Software fails", "exit 1", "", false, {"gnome-software"}},
        {"GNOME Software dies", "kill -9 $$", "", false, {"gnome-software"}},
        {"GNOME Software takes it", "exit 0", "exit 0", true, {"gnome-software"}},
        {"Discover after GNOME Software failed", "exit 3", "exit 0", true, {"gnome-software", "plasma-discover"}},
        {"both fail", "exit 1", "exit 1", false, {"gnome-software", "plasma-discover"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Distribution d;
        // Lives for one case: at the end of the loop body PATH is restored before the next case
        // sets its own.
        Installers installers(c.gnomeSoftware, c.discover);
        UpdateHooks hooks;
        hooks.offerUpdate = [](const UpdateOffer&, std::function<void(bool)> reply) { reply(true); };
        hooks.showError = [&](const QString& message) { d.shown.push_back(message); };
        bool handedOver = false;
        // The application's own hand-over, followed to its answer.
        hooks.openPackage = [&](const QString& path, std::function<void(bool)> taken) {
            d.opened.push_back(path);
            // The answer is noted for the test and passed on as well, because updates needs a
            // refusal to report the error.
            handOverPackage(path, [&handedOver, taken](bool ok) {
                handedOver = true;
                taken(ok);
            });
        };
        d.updates.setHooks(hooks);
        d.updates.checkForUpdates();
        // The longer limit leaves time for real processes to start and end, up to two in a case.
        ASSERT_TRUE(testing::runUntil([&] { return handedOver; }, 10000));
        d.settle();
        ASSERT_EQ(d.opened.size(), 1u);
        const QString package = d.opened.front();
        QStringList called;
        // The part of the line before the first space is the program's name.
        for (const QString& call : installers.calls()) called << call.section(u' ', 0, 0);
        EXPECT_EQ(called, c.called);
        if (!c.called.isEmpty()) {
            // The two programs take the path differently: here it is joined to the option with an
            // equals sign, while plasma-discover gets it as an argument of its own.
            EXPECT_EQ(installers.calls().front(), QStringLiteral("gnome-software --local-filename=") + package);
        }
        if (c.called.size() > 1) {
            EXPECT_EQ(installers.calls()[1], QStringLiteral("plasma-discover --local-filename ") + package);
        }
        if (c.taken) {
            EXPECT_TRUE(d.shown.empty());
            continue;
        }
        ASSERT_EQ(d.shown.size(), 1u);
        // The message gives the path in quotation marks for reading, and ends with the command so
        // that it can be copied whole.
        EXPECT_TRUE(d.shown.front().contains(u'“' + package + u'”')) << d.shown.front().toStdString();
        EXPECT_TRUE(d.shown.front().endsWith(QStringLiteral("sudo apt install ") + package))
            << d.shown.front().toStdString();
    }
}

TEST(PackageInstaller, TheCommandToInstallByHandQuotesAPathTheShellWouldSplit)
{
    // Letters, digits, slashes, dots, plus signs, hyphens and underscores mean nothing special to
    // the shell, so this path stays without quotes.
    EXPECT_EQ(manualInstallCommand(QStringLiteral("/home/op/.cache/Lumetra/updates/lumetra_0.2.0+git5.ab12cd3-1_amd64.deb")),
              QStringLiteral("sudo apt install /home/op/.cache/Lumetra/updates/lumetra_0.2.0+git5.ab12cd3-1_amd64.deb"));
    // An apostrophe cannot stand inside single quotes: the quote is closed, an escaped apostrophe
    // added and the quote opened again. The space in the path is covered by the quotes.
    EXPECT_EQ(manualInstallCommand(QStringLiteral("/home/Jo's box/u pd/l.deb")),
              QStringLiteral("sudo apt install '/home/Jo'\\''s box/u pd/l.deb'"));
    // apt takes a bare name for a package in its repositories; the leading ./ makes it a file.
    EXPECT_EQ(manualInstallCommand(QStringLiteral("l.deb")), QStringLiteral("sudo apt install ./l.deb"));
}

TEST(DirectDistribution, TheOperatorsCheckReportsEveryOutcome)
{
    Distribution d;
    // This version is no newer than the running one, so the operator is told that all is up to
    // date.
    d.server.serve(FeedEntry{.version = QStringLiteral("0.1.0")}, d.key);
    d.updates.checkForUpdates();
    d.settle();
    // Valid JSON without the fields of a feed: the check ends with a message that it cannot be
    // read.
    d.server.feed = "{}";
    d.updates.checkForUpdates();
    d.settle();
    ASSERT_EQ(d.shown.size(), 2u);
    EXPECT_EQ(d.shown[0], "up to date");
    EXPECT_TRUE(d.shown[1].contains(QLatin1String("cannot read")));

    // A download refused for its checksum is reported and nothing reaches the installer.
    d.server.serve(FeedEntry{}, d.key);
    d.server.package = "other bytes, same size";
    d.shown.clear();
    d.updates.checkForUpdates();
    ASSERT_TRUE(testing::runUntil([&] { return !d.shown.empty(); }));
    EXPECT_TRUE(d.shown.front().contains(QLatin1String("size"))) << d.shown.front().toStdString();
    EXPECT_TRUE(d.opened.empty());

    UpdaterSettings none;
    // Settings left at their defaults name no feed. The operator's check then ends in showNoServer
    // instead of a request.
    DirectDistribution withoutServer(d.preferences, [] { return false; }, none);
    UpdateHooks hooks;
    hooks.showNoServer = [&] { d.shown.push_back(QStringLiteral("no server")); };
    withoutServer.setHooks(hooks);
    withoutServer.checkForUpdates();
    d.settle();
    // The last entry is compared, since shown still holds the message about the refused download.
    EXPECT_EQ(d.shown.back(), "no server");
}

TEST(DirectDistribution, AWindowLeavingShowRunsTheHeldBackCheck)
{
    Distribution d;
    d.answer = false;
    d.preferences.set("updates.automaticChecks", true);
    LumetraDocument document;
    ApplicationServices services;
    const WindowServices& app = services.window();
    // The window gets this test's updates object in place of the application's, so leaving Show in
    // the window acts on the check held back here.
    WindowController model(document, {app.output, app.phones, app.preferences, app.translator, app.translationSetup,
                                 app.translationClient, app.translationKeys, d.updates, app.profiles, app.spelling});
    model.appeared();
    d.live = false;
    d.updates.start();
    model.modes().setMode(Mode::show);
    // The check began with no show live; the flag changes before its answer is handled, so the
    // update is held.
    d.live = true;
    d.settle();
    ASSERT_TRUE(d.updates.deferredUpdate());
    d.live = false;
    // The flag is cleared first: a window that leaves Show while the show is still live would not
    // start the held-back check.
    model.modes().setMode(Mode::edit);
    d.settle();
    EXPECT_FALSE(d.updates.deferredUpdate());
    EXPECT_EQ(d.feedRequests(), 2u);
    // Found twice but offered once, since the first find came during the show.
    EXPECT_EQ(d.offered.size(), 1u);
    model.windowClosed();
}

TEST(DirectDistribution, AForgedFeedIsNeverOfferedDownloadedOrShown)
{
    Distribution d;
    FeedEntry forged{.notes = QStringLiteral("URGENT: install now")};
    // Signed with a fresh key that updates does not know, so the signature is there but does not
    // match.
    d.server.serve(forged, ReleaseKey());
    d.preferences.set("updates.automaticChecks", true);
    d.updates.start();            // the scheduled check
    d.settle();
    d.updates.checkForUpdates(); // and the operator's
    d.settle();
    // The second forgery has no signature at all; it must be refused with the same message.
    FeedEntry unsigned_{.sign = false};
    d.server.serve(unsigned_, d.key);
    d.updates.checkForUpdates();
    d.settle();
    // One scheduled check and two by the operator reached the server, yet the two messages below
    // come from the operator's checks alone.
    EXPECT_EQ(d.feedRequests(), 3u);
    EXPECT_TRUE(d.offered.empty());
    // The scheduled check says nothing; each of the operator's checks ends with why nothing is
    // offered, and never with a word of the feed.
    ASSERT_EQ(d.shown.size(), 2u);
    for (const QString& shown : d.shown) {
        EXPECT_EQ(shown, "The update server sent an answer that is not signed by Lumetra's makers, so it was not used.");
    }
    EXPECT_EQ(d.packageRequests(), 0u);
    EXPECT_TRUE(d.opened.empty());
}

// A feed sent a byte at a time never goes silent long enough for the transfer timeout: the check
// still ends by its time limit, with an answer to the operator and silence for a scheduled check.
TEST(DirectDistribution, ACheckEndsByItsTimeLimitEvenWhenTheServerTrickles)
{
    Distribution d;
    d.server.service.hold = true;
    // A second updates object with a time limit of 1.5 seconds, recording through the hooks of d.
    UpdaterSettings settings = d.server.settings(d.key, d.downloads);
    settings.checkTimeLimitMs = 1500;
    DirectDistribution updates(d.preferences, [] { return false; }, settings);
    updates.setClock(d.clock);
    updates.setHooks(d.hooks());
    QTimer trickle;
    trickle.setInterval(100);
    QObject::connect(&trickle, &QTimer::timeout, [&] {
        // Sends one more byte to each request still open, every 100 ms, far more often than the
        // check's limit.
        for (size_t i = 0; i < d.server.service.requests.size(); ++i) {
            if (!d.server.service.requests[i].answered) d.server.service.send(i, " ");
        }
    });
    trickle.start();
    size_t headed = 0;
    // Gives each new request its head without finishing the reply. The count headed is kept across
    // both rounds, so no request gets a second head.
    const auto headNew = [&] {
        for (; headed < d.server.service.requests.size(); ++headed) d.server.service.answerHead(headed, 200, 100000);
    };

    for (bool asked : {true, false}) {
        d.shown.clear();
        QElapsedTimer clock;
        clock.start();
        if (asked) updates.checkForUpdates();
        else {
            d.preferences.set("updates.automaticChecks", true);
            updates.start();
        }
        // The request arrives while the event loop runs, so the head is sent from inside the
        // condition that is polled.
        ASSERT_TRUE(testing::runUntil([&] {
            headNew();
            return !updates.updater().busy();
        }, 8000)) << "asked " << asked;
        // The 100 ms below the limit allow for timers that fire slightly early. A check that
        // failed at once for another reason would not get this far.
        EXPECT_GE(clock.elapsed(), 1400);
        if (asked) EXPECT_EQ(d.shown, std::vector<QString>{"The update server did not answer in time."});
        else EXPECT_TRUE(d.shown.empty());
    }
    EXPECT_EQ(d.feedRequests(), 2u);
    EXPECT_TRUE(d.offered.empty());
}

TEST(DirectDistribution, ABuildWithoutAFeedNeverAsksOrChecks)
{
    Distribution d;
    UpdaterSettings none;
    DirectDistribution withoutServer(d.preferences, [] { return false; }, none);
    int asked = 0;
    UpdateHooks hooks;
    hooks.askAutomaticChecks = [&](std::function<void(bool)> answer) {
        ++asked;
        answer(true);
    };
    withoutServer.setHooks(hooks);
    withoutServer.setClock(d.clock);
    withoutServer.start();
    // Three days would bring several daily checks if a build without a feed kept a schedule.
    d.clock.advanceHours(72);
    d.settle();
    EXPECT_EQ(asked, 0);
    // The question was not asked, so no answer may be stored for it.
    EXPECT_FALSE(d.preferences.contains("updates.automaticChecks"));
    EXPECT_TRUE(d.server.service.requests.empty());
}

TEST(DirectDistribution, AutomaticChecksRunOnceADayAndADueCheckWaitsForTheShowsEnd)
{
    Distribution d;
    d.answer = false;
    d.preferences.set("updates.automaticChecks", true);
    d.updates.start();
    d.settle();
    EXPECT_EQ(d.feedRequests(), 1u) << "at launch";
    // An hour short of a day nothing is due; the next hour brings the second check.
    d.clock.advanceHours(23);
    d.settle();
    EXPECT_EQ(d.feedRequests(), 1u);
    d.clock.advanceHours(1);
    d.settle();
    EXPECT_EQ(d.feedRequests(), 2u) << "a day later";
    // Declining an update does not silence it: the next daily check offers it again.
    EXPECT_EQ(d.offered.size(), 2u);

    // The next one falls during an evening's show: it runs when the show ends, not before.
    d.clock.advanceHours(20);
    d.setLive(true);
    d.clock.advanceHours(6);
    d.settle();
    EXPECT_EQ(d.feedRequests(), 2u);
    EXPECT_TRUE(d.offered.size() == 2u && d.shown.empty());
    d.setLive(false);
    d.settle();
    EXPECT_EQ(d.feedRequests(), 3u);
    EXPECT_EQ(d.offered.size(), 3u);
    // The day counts from that check.
    d.clock.advanceHours(23);
    d.settle();
    EXPECT_EQ(d.feedRequests(), 3u);
    d.clock.advanceHours(1);
    d.settle();
    EXPECT_EQ(d.feedRequests(), 4u);

    // Turned off, no day checks; turned on again, the next day does.
    d.updates.setAutomaticChecks(false);
    d.clock.advanceHours(48);
    d.settle();
    EXPECT_EQ(d.feedRequests(), 4u);
    d.updates.setAutomaticChecks(true);
    // One check in the first day after turning it on: the two days spent turned off are not made
    // up for.
    d.clock.advanceHours(24);
    d.settle();
    EXPECT_EQ(d.feedRequests(), 5u);
    EXPECT_TRUE(d.shown.empty()) << "scheduled checks say nothing unless they find something";
}

TEST(DirectDistribution, AShowStopsTheCheckOrDownloadUnderWayClosesTheDialogsAndResumesThemAfter)
{
    Distribution d;
    testing::FakeService& service = d.server.service;
    // The server keeps each request open until the test answers it, so a show can begin at a
    // chosen stage. Requests 0, 1 and 2 are for the feed, 3 and 4 for the package.
    service.hold = true;

    // A check under way is cut short, and runs again once the show is over.
    d.updates.checkForUpdates();
    ASSERT_TRUE(service.waitForRequests(1));
    d.setLive(true);
    // The server sees the connection close, which shows that the transfer itself was stopped and
    // not just its result ignored.
    ASSERT_TRUE(testing::runUntil([&] { return service.requests[0].dropped; }));
    EXPECT_EQ(d.closed, 1);
    d.setLive(false);
    ASSERT_TRUE(service.waitForRequests(2));
    EXPECT_EQ(service.requests[1].target, "/feed.json");

    // An offer still open when the show goes live is closed; its late answer counts for nothing,
    // and it comes again after the show.
    d.answerAtOnce = false;
    service.answer(1, service.handler(service.requests[1]));
    ASSERT_TRUE(testing::runUntil([&] { return bool(d.openOffer); }));
    d.setLive(true);
    EXPECT_EQ(d.closed, 2);
    // Accepts the offer that the show already closed. Taking the reply out of openOffer also lets
    // the later wait see a new offer and not this one.
    std::exchange(d.openOffer, nullptr)(true);
    d.settle();
    EXPECT_EQ(d.packageRequests(), 0u);
    d.setLive(false);
    ASSERT_TRUE(service.waitForRequests(3));
    service.answer(2, service.handler(service.requests[2]));
    ASSERT_TRUE(testing::runUntil([&] { return bool(d.openOffer); }));
    EXPECT_EQ(d.offered.size(), 2u);

    // Accepted, the download starts; a show stops it, and it starts again when the show ends.
    std::exchange(d.openOffer, nullptr)(true);
    ASSERT_TRUE(service.waitForRequests(4));
    EXPECT_EQ(service.requests[3].target, "/lumetra_0.2.0_amd64.deb");
    // Part of the package is sent, so the show begins in the middle of the download.
    service.answerPartly(3, service.handler(service.requests[3]), 4);
    d.settle();
    d.setLive(true);
    ASSERT_TRUE(testing::runUntil([&] { return service.requests[3].dropped; }));
    EXPECT_EQ(d.closed, 3);
    d.settle();
    EXPECT_TRUE(d.opened.empty());
    EXPECT_TRUE(d.shown.empty());
    d.setLive(false);
    ASSERT_TRUE(service.waitForRequests(5));
    EXPECT_EQ(service.requests[4].target, "/lumetra_0.2.0_amd64.deb") << "resumed without asking again";
    service.answer(4, service.handler(service.requests[4]));
    ASSERT_TRUE(testing::runUntil([&] { return !d.opened.empty(); }));
    // Still two offers: the acceptance given before the show holds for the repeated download.
    EXPECT_EQ(d.offered.size(), 2u);
    EXPECT_TRUE(d.shown.empty());
}

TEST(Feedback, TheMailCarriesVersionBuildSystemAndModel)
{
    // The values are the version, build, system, model and address, in that order.
    FeedbackInfo info{QStringLiteral("0.3.0"), QStringLiteral("?"), QStringLiteral("Debian GNU/Linux 12, Linux 6.1"),
                      QStringLiteral("ACME Stage 5"), QStringLiteral("beta@lumetra.example")};
    const QUrl mail = feedbackMail(info);
    ASSERT_TRUE(mail.isValid());
    EXPECT_EQ(mail.scheme(), "mailto");
    EXPECT_EQ(mail.path(), "beta@lumetra.example");
    const QUrlQuery query(mail);
    EXPECT_EQ(query.queryItems(QUrl::FullyDecoded).front().first, "subject");
    EXPECT_EQ(query.queryItemValue(QStringLiteral("subject"), QUrl::FullyDecoded), "Lumetra 0.3.0 (?) beta feedback");
    EXPECT_EQ(query.queryItemValue(QStringLiteral("body"), QUrl::FullyDecoded),
              "Write your feedback here.\n\n\n---\nLumetra 0.3.0 (?)\nSystem: Debian GNU/Linux 12, Linux 6.1\n"
              "Computer: ACME Stage 5");
    // Text that would end a query item stays inside it.
    info.model = QStringLiteral("A&B=C #1 +x");
    // Left unescaped, & would start another item, # would end the query and + could be read as a
    // space. The text has to come back unchanged.
    EXPECT_TRUE(QUrlQuery(feedbackMail(info)).queryItemValue(QStringLiteral("body"), QUrl::FullyDecoded).endsWith("A&B=C #1 +x"));
    // Without an address there is nobody to write to, and the result is an invalid URL.
    info.address.clear();
    EXPECT_FALSE(feedbackMail(info).isValid());
}

TEST(Feedback, WithoutAMailProgramTheAddressIsShown)
{
    Distribution d;
    d.updates.setFeedbackInfo({QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("s"), QString(),
                               QStringLiteral("beta@lumetra.example")});
    std::vector<QUrl> mails;
    QString alert;
    bool mailProgram = false;
    UpdateHooks hooks;
    // Asked again at each sendFeedback, so switching the variable changes the outcome without new
    // hooks.
    hooks.hasMailProgram = [&] { return mailProgram; };
    hooks.openMail = [&](const QUrl& url) {
        mails.push_back(url);
        return true;
    };
    hooks.showFeedbackAddress = [&](const QString& address) { alert = address; };
    d.updates.setHooks(hooks);
    d.updates.sendFeedback();
    EXPECT_TRUE(mails.empty());
    EXPECT_EQ(alert, "beta@lumetra.example");
    alert.clear();
    mailProgram = true;
    d.updates.sendFeedback();
    ASSERT_EQ(mails.size(), 1u);
    EXPECT_EQ(mails.front().path(), "beta@lumetra.example");
    EXPECT_TRUE(alert.isEmpty());
}

TEST(Feedback, TheModelComesFromTheFirmwareTables)
{
    QTemporaryDir dir;
    // Stands in for the firmware's files in a scratch directory, one value per file.
    const auto write = [&](const char* name, const QByteArray& bytes) {
        QFile file(dir.filePath(QLatin1String(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    };
    // With neither file there the model is empty, which is not an error.
    EXPECT_EQ(hardwareModel(dir.path()), "");
    write("sys_vendor", "ACME\n");
    // The vendor alone is enough, and the line end is removed.
    EXPECT_EQ(hardwareModel(dir.path()), "ACME");
    // The byte FF is not valid UTF-8. It becomes the replacement character, and the rest of the
    // name is kept after the vendor and a space.
    write("product_name", "Stage \xff 5\n");
    EXPECT_EQ(hardwareModel(dir.path()), QStringLiteral("ACME Stage \uFFFD 5"));
}

TEST(UpdatesSettings, TheToggleWritesEachChangeAndCheckNowWaitsForTheShowsEnd)
{
    Distribution d;
    d.preferences.set("updates.automaticChecks", true);
    testing::OutputRig rig;
    OutputManager& output = *rig.manager;
    UpdatesSettings view(d.updates, output);
    EXPECT_TRUE(view.automaticToggle()->isChecked());
    view.automaticToggle()->setChecked(false);
    EXPECT_EQ(d.preferences.boolean("updates.automaticChecks"), false);
    view.automaticToggle()->setChecked(true);
    EXPECT_EQ(d.preferences.boolean("updates.automaticChecks"), true);
    // The note names the host of the feed, here the local server.
    EXPECT_TRUE(view.note()->text().contains(QLatin1String("127.0.0.1")));
    EXPECT_TRUE(UpdatesSettings::noteText({}).contains(QLatin1String("no update server")));

    EXPECT_TRUE(view.checkNowButton()->isEnabled());
    ShowController show{&output};
    // The show must own the output before it leaves editing. The button follows this output and
    // not the flag in d, which stays false throughout.
    output.setOwner(&show);
    show.setEditing(false);
    EXPECT_FALSE(view.checkNowButton()->isEnabled());
    show.setEditing(true);
    EXPECT_TRUE(view.checkNowButton()->isEnabled());
}

} // namespace
} // namespace lumetra
