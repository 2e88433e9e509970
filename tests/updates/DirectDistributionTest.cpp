#include "app/window/LumetraDocument.h"
#include "app/output/OutputManager.h"
#include "app/platform/Preferences.h"
#include "app/updates/DirectDistribution.h"
#include "app/updates/UpdatesSettings.h"
#include "app/window/WindowModel.h"
#include "app/window/WindowServices.h"

#include "UpdateFixtures.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QUrlQuery>

#include <gtest/gtest.h>

namespace lumetra {
namespace {

using testing::FeedEntry;
using testing::ReleaseKey;
using testing::UpdateServer;

// The updates object over a scratch preferences file and a show that is live when the test says.
struct Distribution {
    QTemporaryDir dir;
    QTemporaryDir downloads;
    ReleaseKey key;
    UpdateServer server;
    Preferences preferences{std::filesystem::path(dir.filePath(QStringLiteral("preferences.json")).toStdString())};
    bool live = false;
    DirectDistribution updates{preferences, [this] { return live; }, server.settings(key, downloads)};

    std::vector<QString> offered;
    std::vector<QString> shown;  // "up to date", "no server", errors
    std::vector<QString> opened; // packages handed to the installer
    int asked = 0;
    bool answer = true;

    Distribution()
    {
        server.serve(FeedEntry{}, key);
        UpdateHooks hooks;
        hooks.askAutomaticChecks = [this](std::function<void(bool)> reply) {
            ++asked;
            reply(answer);
        };
        hooks.offerUpdate = [this](const UpdateOffer& offer, std::function<void(bool)> reply) {
            offered.push_back(offer.version);
            reply(answer);
        };
        hooks.showUpToDate = [this] { shown.push_back(QStringLiteral("up to date")); };
        hooks.showNoServer = [this] { shown.push_back(QStringLiteral("no server")); };
        hooks.showError = [this](const QString& message) { shown.push_back(message); };
        hooks.openPackage = [this](const QString& path) {
            opened.push_back(path);
            return true;
        };
        updates.setHooks(hooks);
    }
    size_t feedRequests() const
    {
        size_t n = 0;
        for (const auto& r : server.service.requests) n += r.target == "/feed.json";
        return n;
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
        d.updates.start();
        d.settle();
        EXPECT_EQ(d.asked, 0);
        EXPECT_EQ(d.feedRequests(), on ? 1u : 0u) << on;
        EXPECT_EQ(d.offered.size(), on ? 1u : 0u) << on;
    }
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
    d.updates.checkForUpdates();
    EXPECT_FALSE(d.updates.mayCheckForUpdates());
    d.settle();
    EXPECT_EQ(d.feedRequests(), 0u) << "a check asked for during a show is dropped";

    // A scheduled check that finds an update as the show goes live shows nothing and holds it.
    d.live = false;
    d.updates.start();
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
    EXPECT_FALSE(d.updates.deferredUpdate());
    d.settle();
    EXPECT_EQ(d.feedRequests(), 2u);
    EXPECT_EQ(d.offered, std::vector<QString>{QStringLiteral("0.2.0")});
}

TEST(DirectDistribution, AnAcceptedUpdateIsProvenThenHandedToTheInstallerButNeverDuringAShow)
{
    Distribution d;
    d.updates.checkForUpdates();
    ASSERT_TRUE(testing::runUntil([&] { return !d.opened.empty() || !d.shown.empty(); }));
    ASSERT_EQ(d.opened.size(), 1u) << (d.shown.empty() ? "" : d.shown.front().toStdString());
    EXPECT_TRUE(d.opened.front().endsWith(QLatin1String("lumetra_0.2.0_amd64.deb")));

    // The show goes live while the package downloads: it is not handed over, and comes back later.
    d.opened.clear();
    d.server.service.hold = true;
    d.updates.checkForUpdates();
    ASSERT_TRUE(d.server.service.waitForRequests(3));
    d.server.service.answer(2, d.server.service.handler(d.server.service.requests[2]));
    ASSERT_TRUE(d.server.service.waitForRequests(4));
    d.live = true;
    d.server.service.answer(3, d.server.service.handler(d.server.service.requests[3]));
    d.settle();
    EXPECT_TRUE(d.opened.empty());
    EXPECT_TRUE(d.shown.empty());
    EXPECT_TRUE(d.updates.deferredUpdate());
}

TEST(DirectDistribution, TheOperatorsCheckReportsEveryOutcome)
{
    Distribution d;
    d.server.serve(FeedEntry{.version = QStringLiteral("0.1.0")}, d.key);
    d.updates.checkForUpdates();
    d.settle();
    d.server.feed = "{}";
    d.updates.checkForUpdates();
    d.settle();
    ASSERT_EQ(d.shown.size(), 2u);
    EXPECT_EQ(d.shown[0], "up to date");
    EXPECT_TRUE(d.shown[1].contains(QLatin1String("cannot read")));

    // A download refused for its signature is reported and nothing reaches the installer.
    FeedEntry forged;
    d.server.serve(forged, ReleaseKey());
    d.shown.clear();
    d.updates.checkForUpdates();
    ASSERT_TRUE(testing::runUntil([&] { return !d.shown.empty(); }));
    EXPECT_TRUE(d.shown.front().contains(QLatin1String("not signed"))) << d.shown.front().toStdString();
    EXPECT_TRUE(d.opened.empty());

    UpdaterSettings none;
    DirectDistribution withoutServer(d.preferences, [] { return false; }, none);
    UpdateHooks hooks;
    hooks.showNoServer = [&] { d.shown.push_back(QStringLiteral("no server")); };
    withoutServer.setHooks(hooks);
    withoutServer.checkForUpdates();
    d.settle();
    EXPECT_EQ(d.shown.back(), "no server");
}

TEST(DirectDistribution, AWindowLeavingShowRunsTheHeldBackCheck)
{
    Distribution d;
    d.answer = false;
    d.preferences.set("updates.automaticChecks", true);
    LumetraDocument document;
    const WindowServices app = WindowServices::application();
    WindowModel model(document, {app.output, app.phones, app.preferences, app.translator, app.translationSetup,
                                 app.translationClient, app.translationKeys, d.updates, app.profiles});
    model.appeared();
    d.live = false;
    d.updates.start();
    model.setMode(Mode::show);
    d.live = true;
    d.settle();
    ASSERT_TRUE(d.updates.deferredUpdate());
    d.live = false;
    model.setMode(Mode::edit);
    d.settle();
    EXPECT_FALSE(d.updates.deferredUpdate());
    EXPECT_EQ(d.feedRequests(), 2u);
    EXPECT_EQ(d.offered.size(), 1u);
    model.windowClosed();
}

TEST(Feedback, TheMailCarriesVersionBuildSystemAndModel)
{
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
    EXPECT_TRUE(QUrlQuery(feedbackMail(info)).queryItemValue(QStringLiteral("body"), QUrl::FullyDecoded).endsWith("A&B=C #1 +x"));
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
    const auto write = [&](const char* name, const QByteArray& bytes) {
        QFile file(dir.filePath(QLatin1String(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    };
    EXPECT_EQ(hardwareModel(dir.path()), "");
    write("sys_vendor", "ACME\n");
    EXPECT_EQ(hardwareModel(dir.path()), "ACME");
    write("product_name", "Stage \xff 5\n");
    EXPECT_EQ(hardwareModel(dir.path()), QStringLiteral("ACME Stage \uFFFD 5"));
}

TEST(UpdatesSettings, TheToggleWritesEachChangeAndCheckNowWaitsForTheShowsEnd)
{
    Distribution d;
    d.preferences.set("updates.automaticChecks", true);
    OutputManager& output = OutputManager::shared();
    UpdatesSettings view(d.updates, output);
    EXPECT_TRUE(view.automaticToggle()->isChecked());
    view.automaticToggle()->setChecked(false);
    EXPECT_EQ(d.preferences.boolean("updates.automaticChecks"), false);
    view.automaticToggle()->setChecked(true);
    EXPECT_EQ(d.preferences.boolean("updates.automaticChecks"), true);
    EXPECT_TRUE(view.note()->text().contains(QLatin1String("127.0.0.1")));
    EXPECT_TRUE(UpdatesSettings::noteText({}).contains(QLatin1String("no update server")));

    EXPECT_TRUE(view.checkNowButton()->isEnabled());
    output.setShowLive(true);
    EXPECT_FALSE(view.checkNowButton()->isEnabled());
    output.setShowLive(false);
    EXPECT_TRUE(view.checkNowButton()->isEnabled());
}

} // namespace
} // namespace lumetra
