#include "app/document/LumetraDocument.h"
#include "app/output/OutputManager.h"
#include "app/output/ShowScreen.h"
#include "app/window/DocumentWindow.h"
#include "app/window/LumetraApp.h"
#include "app/window/MenuCommands.h"
#include "app/window/WindowModel.h"

#include "AppFixture.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QTest>

namespace lumetra {
namespace {

using testing::waitUntil;

class WindowShowTest : public testing::AppFixture {
protected:
    DocumentWindow* openVisit()
    {
        const QString script = dir.filePath("The Visit.fountain");
        if (!QFile::copy(QStringLiteral(LUMETRA_TEST_DATA "/window/visit.fountain"), script)) return nullptr;
        app = makeApp();
        if (!app->start({script})) return nullptr;
        document = static_cast<LumetraDocument*>(app->controller().documents()[0]);
        DocumentWindow* window = app->windowOf(document);
        if (!waitUntil([&] { return !document->pendingScript() && !window->model().state().working; })) return nullptr;
        return window;
    }

    std::unique_ptr<LumetraApp> app;
    LumetraDocument* document = nullptr;
};

TEST_F(WindowShowTest, EnteringShowClearsTheShowAndPutsThePlayheadOnTheFirstTitle)
{
    DocumentWindow* window = openVisit();
    ASSERT_NE(window, nullptr);
    WindowModel& model = window->model();
    const auto& titles = document->project().titles;
    ASSERT_GE(titles.size(), 3u);
    ShowController& show = model.show();
    // An earlier show left a title live and the display dark; another window owns the display.
    show.setLiveID(titles[1].id);
    show.setBlackout(true);
    ShowController other;
    OutputManager::shared().setOwner(&other);
    model.setState([](WindowModel::State& s) {
        s.searchPresented = true;
        s.searchText = QStringLiteral("visit");
        s.selection.reset();
    });

    EXPECT_TRUE(window->modeButton(Mode::show)->isEnabled());
    window->modeButton(Mode::show)->click();
    EXPECT_EQ(model.state().mode, Mode::show);
    EXPECT_FALSE(show.editing());
    EXPECT_FALSE(show.liveID()) << "nothing is live until GO";
    EXPECT_FALSE(show.blackout());
    EXPECT_EQ(OutputManager::shared().owner(), &show);
    EXPECT_EQ(model.state().selection, titles[0].id);
    EXPECT_EQ(show.selectedID(), titles[0].id);
    EXPECT_FALSE(model.state().searchPresented);
    EXPECT_TRUE(model.state().searchText.isEmpty());
    EXPECT_TRUE(window->modeButton(Mode::show)->isChecked());
    ASSERT_NE(window->showScreen(), nullptr);

    // The Show menu works on the screen's record.
    FocusedValues values = window->focusedValues();
    ASSERT_TRUE(values.showActions);
    EXPECT_FALSE(values.importScript) << "nothing is imported in Show mode";
    commands::perform(Command::go, values);
    EXPECT_EQ(show.liveID(), titles[0].id);
    EXPECT_EQ(model.state().selection, titles[1].id) << "the window's selection is the playhead";

    // Space with the focus in the list still means GO.
    window->show();
    QApplication::setActiveWindow(window);
    QApplication::processEvents();
    window->showScreen()->list()->setFocus();
    ASSERT_TRUE(window->showScreen()->list()->hasFocus());
    QTest::keyClick(window->showScreen()->list(), Qt::Key_Space);
    EXPECT_EQ(show.liveID(), titles[1].id);

    window->modeButton(Mode::edit)->click();
    EXPECT_EQ(model.state().mode, Mode::edit);
    EXPECT_EQ(window->showScreen(), nullptr) << "no screen, so no remote command is obeyed in Edit";
    EXPECT_FALSE(window->focusedValues().showActions);
    EXPECT_EQ(OutputManager::shared().owner(), &show) << "leaving Show keeps the display";
    emit show.remoteCommand(RemoteCommand::go);
    EXPECT_EQ(show.liveID(), titles[1].id);
    OutputManager::shared().setOwner(nullptr);
}

TEST_F(WindowShowTest, TheModeNeedsTitlesAndTheMenusPublishIt)
{
    app = makeApp();
    ASSERT_TRUE(app->start({}));
    app->controller().newDocument();
    auto* empty = static_cast<LumetraDocument*>(app->controller().documents().back());
    DocumentWindow* window = app->windowOf(empty);
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(window->modeButton(Mode::show)->isEnabled());
    const FocusedValues values = window->focusedValues();
    ASSERT_TRUE(values.windowActions);
    EXPECT_FALSE(values.windowActions->canSwitchMode);
    EXPECT_FALSE(commands::item(Command::showMode, values).enabled);
    EXPECT_EQ(window->modeButton(Mode::show)->focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(window->toolbarToggle(QStringLiteral("Inspector"))->focusPolicy(), Qt::NoFocus);

    window->toolbarToggle(QStringLiteral("Inspector"))->click();
    EXPECT_TRUE(window->model().isInspectorShown());
    EXPECT_TRUE(window->focusedValues().windowActions->isInspectorShown);
    window->toolbarToggle(QStringLiteral("Inspector"))->click();
    EXPECT_FALSE(window->model().isInspectorShown());
}

} // namespace
} // namespace lumetra
