#include "tests/support/AppFixture.h"
#include "tests/support/RealX.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QWidget>

// The servers themselves: what the desk's tests rely on them to do.

namespace lumetra::testing {
namespace {

class KeyCounter : public QWidget {
public:
    int presses = 0;
    int flaggedRepeats = 0;

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        ++presses;
        if (event->isAutoRepeat()) ++flaggedRepeats;
    }
};

bool focus(QWidget& widget)
{
    widget.setFocusPolicy(Qt::StrongFocus);
    if (!activate(&widget)) return false;
    widget.setFocus();
    // Qt may count the window active before the window manager has handed it the X focus, where
    // XTest's keys go.
    return waitUntil([&] { return widget.hasFocus() && realX().focusWindow() == widget.winId(); }, 5000);
}

// A key held for two seconds reaches the app as a press and about 37 repeats (500 ms, then 25 a
// second); the tests of held keys mean nothing on a server that does not repeat.
TEST(DeskServer, RepeatsAHeldKey)
{
    KeyCounter counter;
    counter.resize(300, 200);
    ASSERT_TRUE(focus(counter));
    counter.presses = 0;
    realX().hold("space", 2000);
    EXPECT_GE(counter.presses, 20);
}

TEST(TwoXScreensServer, ShowsTwoScreensEachAtTheOrigin)
{
    const QList<QScreen*> screens = QGuiApplication::screens();
    ASSERT_EQ(screens.size(), 2);
    EXPECT_EQ(screens[0]->geometry().topLeft(), QPoint(0, 0));
    EXPECT_EQ(screens[1]->geometry().topLeft(), QPoint(0, 0));
    EXPECT_FALSE(screens[0]->virtualSiblings().contains(screens[1]));
}

TEST(ThreeOutputsServer, ShowsThreeOutputsSideBySideAndTheirUnplugging)
{
    ASSERT_EQ(QGuiApplication::screens().size(), 3);
    ASSERT_TRUE(realX().xrandr({QStringLiteral("--output"), QStringLiteral("DUMMY2"), QStringLiteral("--off")}));
    EXPECT_TRUE(waitUntil([] { return QGuiApplication::screens().size() == 2; }, 10000));
}

} // namespace
} // namespace lumetra::testing
