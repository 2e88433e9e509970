#include "app/output/OutputManager.h"
#include "app/platform/Preferences.h"
#include "app/updates/DirectDistribution.h"
#include "app/updates/UpdateDialogs.h"
#include "app/window/DocumentWindow.h"
#include "app/services/WindowServices.h"
#include "tests/support/AppFixture.h"

#include "UpdateFixtures.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>

#include <gtest/gtest.h>

namespace lumetra {
namespace {

using testing::FeedEntry;
using testing::ReleaseKey;
using testing::UpdateServer;
using testing::waitUntil;

// A project window over the application's services, with an updates object of the test's own that
// shows the application's real dialogs and follows the output manager's show.
class UpdatesInShowTest : public testing::VisitFixture {
protected:
    void SetUp() override
    {
        server.serve(FeedEntry{.package = QByteArray(100000, 'p')}, key);
        server.service.hold = true;
        preferences.set("updates.automaticChecks", false);
        QObject::connect(&services.output(), &OutputManager::showLiveChanged, &updates,
                         &DirectDistribution::showLiveChanged);
        UpdateHooks hooks = updateDialogs();
        hooks.openPackage = [this](const QString& path, std::function<void(bool)> taken) {
            opened.push_back(path);
            taken(true);
        };
        updates.setHooks(hooks);
    }
    // The window goes before the updates object it uses.
    void TearDown() override { app.reset(); }

    DocumentWindow* open()
    {
        const WindowServices& shared = services.window();
        return openVisit(WindowServices{shared.output, shared.phones, shared.preferences, shared.translator,
                                        shared.translationSetup, shared.translationClient, shared.translationKeys,
                                        updates, shared.profiles, shared.spelling});
    }
    // Answers the next request in full, or its first bytes only.
    void answer(size_t index, std::optional<qsizetype> first = std::nullopt)
    {
        ASSERT_TRUE(server.service.waitForRequests(index + 1));
        const testing::FakeReply reply = server.service.handler(server.service.requests[index]);
        // Qt reports download progress at most every 100 ms from the request's start.
        if (first) testing::runUntil([] { return false; }, 250);
        if (first) server.service.answerPartly(index, reply, *first);
        else server.service.answer(index, reply);
    }

    QTemporaryDir scratch, downloads;
    ReleaseKey key;
    UpdateServer server;
    Preferences preferences{std::filesystem::path(scratch.filePath(QStringLiteral("preferences.json")).toStdString())};
    DirectDistribution updates{preferences, [this] { return services.output().isShowLive(); },
                               server.settings(key, downloads)};
    std::vector<QString> opened;
};

std::vector<QWidget*> updateDialogsShown()
{
    std::vector<QWidget*> shown;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->isVisible() && widget->windowTitle() == QLatin1String("Software Update")) shown.push_back(widget);
    return shown;
}

QPushButton* buttonNamed(QWidget* dialog, const QString& text)
{
    for (QPushButton* button : dialog->findChildren<QPushButton*>())
        if (button->text() == text) return button;
    return nullptr;
}

TEST_F(UpdatesInShowTest, TheUpdatesDialogsAndDownloadWaitWhileTheWindowIsInShow)
{
    DocumentWindow* window = open();
    ASSERT_NE(window, nullptr);
    updates.checkForUpdates();
    answer(0);
    ASSERT_TRUE(waitUntil([] { return updateDialogsShown().size() == 1; }));

    // The offer goes as the window enters Show, and comes again when it is back in Edit.
    window->modeButton(Mode::show)->click();
    ASSERT_TRUE(services.output().isShowLive());
    EXPECT_TRUE(waitUntil([] { return updateDialogsShown().empty(); }));
    window->modeButton(Mode::edit)->click();
    answer(1);
    ASSERT_TRUE(waitUntil([] { return updateDialogsShown().size() == 1; }));

    // Install: the download's progress shows until the window enters Show, which stops it.
    QPushButton* install = buttonNamed(updateDialogsShown().front(), QStringLiteral("Install Update"));
    ASSERT_NE(install, nullptr);
    install->click();
    answer(2, 1000);
    ASSERT_TRUE(waitUntil([] {
        const auto shown = updateDialogsShown();
        return shown.size() == 1 && qobject_cast<QProgressDialog*>(shown.front());
    }));
    window->modeButton(Mode::show)->click();
    EXPECT_TRUE(waitUntil([&] { return server.service.requests[2].dropped; })) << "the download stopped";
    EXPECT_TRUE(waitUntil([] { return updateDialogsShown().empty(); }));
    testing::runUntil([] { return false; }, 200);
    EXPECT_EQ(server.service.requests.size(), 3u);

    // Back in Edit the download runs again, and the package goes to the installer.
    window->modeButton(Mode::edit)->click();
    answer(3);
    ASSERT_TRUE(waitUntil([&] { return !opened.empty(); }));
    EXPECT_EQ(server.service.requests[3].target, "/lumetra_0.2.0_amd64.deb");
    EXPECT_TRUE(waitUntil([] { return updateDialogsShown().empty(); }));
}

// Help › Send Beta Feedback… in a build made without a feedback address says so, as Check for
// Updates does in a build without an update server.
TEST_F(UpdatesInShowTest, FeedbackWithoutAnAddressSaysThereIsNone)
{
    updates.setFeedbackInfo(
        {QStringLiteral("0.1.0"), QStringLiteral("7"), QStringLiteral("Debian"), QString(), QString()});
    DocumentWindow* window = open();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(testing::activate(window));
    QAction* feedback = nullptr;
    for (QAction* menu : window->menuBar()->actions())
        if (menu->menu())
            for (QAction* item : menu->menu()->actions())
                if (item->text() == QStringLiteral("Send Beta Feedback…")) feedback = item;
    ASSERT_NE(feedback, nullptr);
    feedback->trigger();
    QMessageBox* box = nullptr;
    ASSERT_TRUE(waitUntil(
        [&] {
            for (QWidget* widget : QApplication::topLevelWidgets())
                if (auto* shown = qobject_cast<QMessageBox*>(widget); shown && shown->isVisible()) box = shown;
            return box != nullptr;
        },
        5000));
    EXPECT_EQ(box->text(), "This build of Lumetra has no feedback address.");
    EXPECT_EQ(box->informativeText(), "Feedback on it goes to whoever built it or gave it to you.");
    box->close();
}

} // namespace
} // namespace lumetra
