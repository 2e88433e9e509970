#include "app/platform/QtPreferences.h"
#include "app/settings/DisplaysSettings.h"

#include "tests/realx/ShowOnX.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>
#include <QSet>

// A desk whose second display is an X screen of its own (no Xinerama): both screens start at 0,0,
// and neither is a copy of the other.

namespace lumetra::testing {
namespace {

class TwoXScreensShow : public VisitFixture {};

TEST_F(TwoXScreensShow, TheSecondXScreenShowsTheLiveTitle)
{
    const QList<QScreen*> screens = QGuiApplication::screens();
    ASSERT_EQ(screens.size(), 2);
    QScreen* operatorScreen = QGuiApplication::primaryScreen();
    QScreen* audience = screens[0] == operatorScreen ? screens[1] : screens[0];
    ASSERT_EQ(audience->geometry(), operatorScreen->geometry()) << "both at the origin";

    DocumentWindow* window = openVisit();
    ASSERT_NE(window, nullptr);
    OutputManager& output = services.output();
    ASSERT_TRUE(waitUntil([&] { return output.displays().size() == 2; }));

    // Two displays told apart, neither taken for a mirror of the other.
    const auto& displays = output.displays();
    EXPECT_NE(displays[0].name.toStdString(), displays[1].name.toStdString());
    EXPECT_NE(displays[0].id.toStdString(), displays[1].id.toStdString());
    EXPECT_TRUE(output.warnings().isEmpty()) << output.warnings().join(u'\n').toStdString();
    ASSERT_EQ(output.candidateDisplays().size(), 1u);
    ASSERT_TRUE(output.target());
    EXPECT_FALSE(output.target()->isMain);
    {
        DisplaysSettings tab(QtPreferences::shared(), output);
        const QStringList rows = tab.displayRows();
        ASSERT_EQ(rows.size(), 2);
        EXPECT_NE(rows[0].section(u'\n', 0, 0), rows[1].section(u'\n', 0, 0)) << "the names";
        EXPECT_TRUE(tab.warningRows().isEmpty());
    }

    ASSERT_TRUE(enterShow(window));
    ShowController& show = window->model().show();
    const auto& titles = document->project().titles;
    realX().press("space");
    ASSERT_TRUE(waitUntil([&] { return show.liveID() == titles[0].id; }, 5000));

    // The titles window stands on the second X screen, as the X server says, and shows the title.
    ASSERT_TRUE(waitUntil([&] { return output.titlesWindow() && output.titlesWindow()->isVisible(); }, 5000));
    QWidget* titlesWindow = output.titlesWindow();
    EXPECT_EQ(titlesWindow->screen(), audience);
    EXPECT_EQ(realX().xScreenOf(titlesWindow->winId()), audience == screens[1] ? 1 : 0);
    EXPECT_EQ(titlesWindowLines(output), show.liveLines(show.projected()));
    EXPECT_TRUE(waitUntil([&] { return showsATitle(audience, audience->geometry()); }, 5000))
        << "the second X screen's pixels hold the title";
    EXPECT_FALSE(showsATitle(operatorScreen, operatorScreen->geometry())) << "nothing covers the operator's screen";

    // GO changes the picture there.
    const QImage before = screenPixels(audience, audience->geometry());
    realX().press("space");
    ASSERT_TRUE(waitUntil([&] { return show.liveID() == titles[1].id; }, 5000));
    EXPECT_EQ(titlesWindowLines(output), show.liveLines(show.projected()));
    EXPECT_TRUE(waitUntil([&] { return screenPixels(audience, audience->geometry()) != before; }, 5000));
}

} // namespace
} // namespace lumetra::testing
