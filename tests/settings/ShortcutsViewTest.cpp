/*
 * Checks the shortcuts table against the menus of a real document window, then the window that
 * displays it. The table is built from actions looked up in the menus, so the tests compare its
 * rows with those actions, change one key and build it again. The layout tests open the window
 * through the application and measure its labels.
 */
#include "app/settings/ShortcutsView.h"

#include "app/window/DocumentWindow.h"

#include "tests/support/AppFixture.h"

#include <QAction>
#include <QLabel>
#include <QMenuBar>

#include <set>

namespace lumetra {
namespace {

class ShortcutsViewTest : public testing::AppFixture {};

// Commands are looked up by enum value, the other menu items by object name. Both lambdas keep the
// plain window pointer, so the result must not be used after the window is gone.
ShortcutsView::MenuActions actionsOf(DocumentWindow* window)
{
    return {[window](Command c) { return window->commandAction(c); },
            [window](const QString& name) { return window->menuBar()->findChild<QAction*>(name); }};
}

TEST_F(ShortcutsViewTest, TheTableShowsTheKeysTheMenusUse)
{
    auto app = makeApp();
    ASSERT_TRUE(app->start({}));
    auto* window = app->windowOf(app->controller().documents().front());
    ASSERT_TRUE(window);
    const ShortcutsView::Sections table = ShortcutsView::shortcuts(actionsOf(window));
    // The sizes are asserted first because the rows below are reached by index.
    ASSERT_EQ(table.everywhere.size(), 5u);
    ASSERT_EQ(table.edit.size(), 10u);
    ASSERT_EQ(table.show.size(), 4u);

    // Every menu row carries exactly the keys of its menu item.
    auto keys = [&](Command c) { return ShortcutsView::keysText(window->commandAction(c)); };
    auto item = [&](const char* name) {
        QAction* action = window->menuBar()->findChild<QAction*>(name);
        EXPECT_TRUE(action) << name;
        return ShortcutsView::keysText(action);
    };
    // Pairs each row with the keys read from its menu action. Edit rows 5 to 8 and the Show
    // section are not compared here. Find next and find previous share a row, joined by two
    // spaces.
    const std::vector<std::pair<ShortcutsView::Shortcut, QString>> menuRows = {
        {table.everywhere[0], keys(Command::editMode)},      {table.everywhere[1], keys(Command::showMode)},
        {table.everywhere[2], keys(Command::importScript)},  {table.everywhere[3], item("save")},
        {table.everywhere[4], item("settings")},             {table.edit[0], keys(Command::titlesPane)},
        {table.edit[1], keys(Command::structurePane)},       {table.edit[2], keys(Command::toggleInspector)},
        {table.edit[3], keys(Command::find)},
        {table.edit[4], keys(Command::findNext) + "  " + keys(Command::findPrevious)},
        {table.edit[9], item("undo")},
    };
    for (const auto& [row, menuKeys] : menuRows) {
        // Two empty texts would also be equal, so a menu item without keys has to fail on its own.
        EXPECT_FALSE(menuKeys.isEmpty()) << row.action.toStdString();
        EXPECT_EQ(row.keys, menuKeys) << row.action.toStdString();
    }
    // On Linux the keys read Ctrl, Alt and Shift.
    EXPECT_EQ(table.everywhere[0].keys, "Ctrl+1");
    EXPECT_EQ(table.everywhere[2].keys, "Ctrl+Shift+I");
    EXPECT_EQ(table.edit[0].keys, "Ctrl+Alt+1");
    EXPECT_EQ(table.edit[4].keys, "Ctrl+G  Ctrl+Shift+G");
    EXPECT_EQ(table.edit[9].keys, "Ctrl+Z");
    EXPECT_EQ(table.show[0].keys, "Space");

    // The table follows a changed menu key: it cannot drift.
    window->commandAction(Command::find)->setShortcut(QKeySequence(QStringLiteral("Ctrl+Shift+F")));
    // The table is a snapshot; the new key appears because shortcuts() is called again.
    EXPECT_EQ(ShortcutsView::shortcuts(actionsOf(window)).edit[3].keys, "Ctrl+Shift+F");

    // No two rows of a section share their keys.
    for (const auto* section : {&table.everywhere, &table.edit, &table.show}) {
        // A new set for each section: the same key may appear in two sections, but not twice in
        // one.
        std::set<QString> seen;
        for (const auto& row : *section) EXPECT_TRUE(seen.insert(row.keys).second) << row.keys.toStdString();
    }
}

TEST_F(ShortcutsViewTest, TheWindowIs440WideWithAKeyColumnOfAtLeast76)
{
    auto app = makeApp();
    ASSERT_TRUE(app->start({}));
    app->showShortcuts();
    auto* view = app->shortcutsWindow()->findChild<ShortcutsView*>();
    ASSERT_TRUE(view);
    EXPECT_EQ(view->width(), 440);
    EXPECT_EQ(view->sections().everywhere.front().keys, "Ctrl+1");
    int keyLabels = 0;
    for (QLabel* label : view->findChildren<QLabel*>()) {
        // One-letter keys need far less than 76 pixels themselves, so their labels show that the
        // column has a minimum width.
        if (label->text() == "B" || label->text() == "L") {
            ++keyLabels;
            EXPECT_GE(label->width(), 76);
        }
    }
    EXPECT_EQ(keyLabels, 2);
}

TEST_F(ShortcutsViewTest, EveryKeyAndActionIsShownWhole)
{
    auto app = makeApp();
    ASSERT_TRUE(app->start({}));
    app->showShortcuts();
    QWidget* window = app->shortcutsWindow();
    auto* view = window->findChild<ShortcutsView*>();
    ASSERT_TRUE(view);
    EXPECT_EQ(view->width(), 440);
    // The action texts are collected to tell action labels from all others in the loop below.
    const std::set<QString> actions = [&] {
        std::set<QString> out;
        for (const auto* section : {&view->sections().everywhere, &view->sections().edit, &view->sections().show})
            for (const auto& row : *section) out.insert(row.action);
        return out;
    }();
    int checked = 0;
    for (QLabel* label : view->findChildren<QLabel*>()) {
        SCOPED_TRACE(label->text().toStdString());
        // A label's position is relative to its parent, so it is mapped to the window before the
        // two rectangles are compared.
        const QRect inWindow(label->mapTo(window, QPoint(0, 0)), label->size());
        EXPECT_TRUE(window->rect().contains(inWindow)) << "inside the window";
        // Action texts may wrap, so their height is checked against what the width demands. Every
        // other label is measured as a single line.
        if (actions.count(label->text())) {
            EXPECT_GE(label->height(), label->heightForWidth(label->width())) << "all its lines";
        } else {
            EXPECT_GE(label->width(), label->fontMetrics().horizontalAdvance(label->text())) << "not cut";
        }
        ++checked;
    }
    // 5 + 10 + 4 rows make 19, each with one label for its keys and one for its action, so at
    // least 38. This also keeps the loop from passing on an empty view.
    EXPECT_GE(checked, 2 * 19);
    // The longest keys, two shortcuts in one row, are there in full.
    bool twoKeys = false;
    for (QLabel* label : view->findChildren<QLabel*>()) twoKeys |= label->text() == "Ctrl+G  Ctrl+Shift+G";
    EXPECT_TRUE(twoKeys);
}

} // namespace
} // namespace lumetra
