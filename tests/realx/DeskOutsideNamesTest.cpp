#include "app/platform/DocumentController.h"
#include "app/project/LumetraDocument.h"
#include "app/window/DocumentWindow.h"
#include "app/window/LumetraApp.h"

#include "tests/support/AppFixture.h"
#include "tests/support/RealX.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>

// File names are outside text: on the desk's X server, the window's title bar, the Window menu and
// Open Recent show them as they are written (a right-to-left override in the name turns nothing
// round) and lay them out safely (a name of 255 bytes leaves the menus narrower than the screen).

namespace lumetra::testing {
namespace {

const QChar fsi(0x2068), pdi(0x2069);

QMenu* menuTitled(QMenuBar* bar, const QString& title)
{
    for (QAction* action : bar->actions())
        if (action->menu() && action->text().remove(u'&') == title) return action->menu();
    return nullptr;
}

// The menu as the operator opens it on the screen; its items' texts.
QStringList openAndRead(QMenu* menu, QScreen* screen)
{
    menu->popup(screen->availableGeometry().topLeft() + QPoint(10, 10));
    waitUntil([&] { return menu->isVisible(); }, 2000);
    QStringList texts;
    for (QAction* action : menu->actions())
        if (!action->isSeparator()) texts << action->text();
    return texts;
}

class DeskOutsideNames : public AppFixture {};

TEST_F(DeskOutsideNames, ShowAsWrittenAndFitTheScreen)
{
    // A name with U+202E (RIGHT-TO-LEFT OVERRIDE) and one of 255 bytes, both projects.
    const QString reversing = QStringLiteral("\u202E") + QStringLiteral("artel.lumetra");
    const QString longest = QString(247, u'W') + QStringLiteral(".lumetra");
    ASSERT_EQ(QFile::encodeName(longest).size(), 255);
    for (const QString& name : {reversing, longest})
        ASSERT_TRUE(QFile::copy(QStringLiteral(LUMETRA_TEST_DATA "/project/full.json"), dir.filePath(name)));

    std::unique_ptr<LumetraApp> app = makeApp();
    ASSERT_TRUE(app->start({dir.filePath(reversing), dir.filePath(longest)}));
    ASSERT_EQ(app->controller().documents().size(), 2u);
    DocumentWindow* window = app->windowOf(app->controller().documents()[0]);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(activate(window));
    QScreen* screen = window->screen();

    // The title bar: the name as written, isolated from " — Lumetra".
    const QString title = fsi + QStringLiteral("artel.lumetra") + pdi + QStringLiteral(" — Lumetra");
    EXPECT_TRUE(waitUntil([&] { return realX().titleOf(window->winId()) == title; }, 5000))
        << qPrintable(realX().titleOf(window->winId()));

    // The Window menu and Open Recent: each name as written and isolated, the long one shortened in
    // its middle, keeping its start and its extension; neither menu wider than half the screen.
    const int half = screen->availableGeometry().width() / 2;
    QMenu* windows = menuTitled(window->menuBar(), QStringLiteral("Window"));
    ASSERT_NE(windows, nullptr);
    QMenu* file = menuTitled(window->menuBar(), QStringLiteral("File"));
    ASSERT_NE(file, nullptr);
    QMenu* recent = nullptr;
    for (QAction* action : file->actions())
        if (action->menu() && action->text() == QStringLiteral("Open Recent")) recent = action->menu();
    ASSERT_NE(recent, nullptr);
    for (QMenu* menu : {windows, recent}) {
        SCOPED_TRACE(menu->title().toStdString());
        const QStringList texts = openAndRead(menu, screen);
        EXPECT_LE(menu->width(), half) << "the menu is " << menu->width() << " px wide";
        EXPECT_TRUE(texts.contains(fsi + QStringLiteral("artel.lumetra") + pdi)) << texts.join(u'|').toStdString();
        const auto shortened = std::find_if(texts.begin(), texts.end(), [&](const QString& text) {
            return text.startsWith(fsi + QStringLiteral("WWW")) && text.endsWith(QStringLiteral(".lumetra") + pdi);
        });
        menu->hide();
        ASSERT_NE(shortened, texts.end()) << texts.join(u'|').toStdString();
        EXPECT_TRUE(shortened->contains(QChar(0x2026))) << "shortened in its middle";
        EXPECT_LT(shortened->size(), 100);
    }
}

} // namespace
} // namespace lumetra::testing
