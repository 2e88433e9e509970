#include "app/editor/EditView.h"
#include "app/project/LumetraDocument.h"
#include "app/window/DocumentWindow.h"
#include "app/window/LumetraApp.h"
#include "app/window/WindowController.h"

#include "tests/support/AppFixture.h"

#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QApplication>
#include <QFile>
#include <QItemSelectionModel>
#include <QPushButton>
#include <QTableView>
#include <QTest>

namespace lumetra {
namespace {

using testing::waitUntil;

class FirstWindowTest : public testing::VisitFixture {};

// An empty window shows its placeholder: the titles list, which nobody sees there, is not made
// before the first frame.
TEST_F(FirstWindowTest, AnEmptyWindowOpensWithoutTheTitlesList)
{
    app = makeApp();
    ASSERT_TRUE(app->start({}));
    DocumentWindow* window = app->windowOf(app->controller().documents().front());
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->findChild<EditView*>(), nullptr);
    auto* import = window->findChild<QPushButton*>(QStringLiteral("importScript"));
    ASSERT_NE(import, nullptr);
    EXPECT_TRUE(import->isVisible());
    // Asked for, it is there at once and shows the project as it is.
    EditView* list = window->editView();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->table()->model()->rowCount(), 0);
}

// The script given at launch comes up as titles: the list is made in time for its page, holds
// every title, and takes the first keys the operator types.
TEST_F(FirstWindowTest, TheListOfAScriptOpenedAtLaunchTakesTheFirstKeys)
{
    const QString script = dir.filePath("The Visit.fountain");
    ASSERT_TRUE(QFile::copy(QStringLiteral(LUMETRA_TEST_DATA "/window/visit.fountain"), script));
    app = makeApp();
    ASSERT_TRUE(app->start({script}));
    document = static_cast<LumetraDocument*>(app->controller().documents().front());
    DocumentWindow* window = app->windowOf(document);
    ASSERT_TRUE(waitUntil([&] { return !document->project().titles.empty() && !window->model().state().working; }));
    QApplication::setActiveWindow(window);

    auto* list = window->findChild<EditView*>();
    ASSERT_NE(list, nullptr) << "made as the titles came";
    EXPECT_TRUE(list->isVisible());
    QTableView* table = list->table();
    ASSERT_EQ(table->model()->rowCount(), int(document->project().titles.size()));
    ASSERT_GE(document->project().titles.size(), 2u);

    table->setFocus();
    table->setCurrentIndex(table->model()->index(0, 0));
    ASSERT_EQ(window->model().state().selection, document->project().titles[0].id);
    QTest::keyClick(table, Qt::Key_Down);
    EXPECT_EQ(window->model().state().selection, document->project().titles[1].id);
    // The window's own state reaches the list too: a selection made elsewhere is shown there.
    window->model().setState([&](WindowController::State& s) { s.selection = document->project().titles[0].id; });
    EXPECT_EQ(table->selectionModel()->selectedRows().value(0).row(), 0);
}

} // namespace
} // namespace lumetra
