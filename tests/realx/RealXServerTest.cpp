#include "tests/realx/Activate.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QWidget>

#include <xcb/xcb.h>

#include <cstdlib>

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
    if (!activateOnX(&widget)) return false;
    widget.setFocus();
    return waitUntil([&] { return widget.hasFocus(); }, 5000);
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

// A window opened the moment a server is up is framed by the window manager and handed the X
// focus: one mapped while openbox is still starting is lost, and the keys sent to it go nowhere.
TEST(DeskServer, FramesAndFocusesAWindowOpenedAsSoonAsItIsUp)
{
    RealX fresh(RealX::Kind::desk);
    ASSERT_FALSE(fresh.display().isEmpty()) << qPrintable(fresh.error());
    xcb_connection_t* connection = xcb_connect(fresh.display().constData(), nullptr);
    ASSERT_EQ(xcb_connection_has_error(connection), 0);
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    const xcb_window_t window = xcb_generate_id(connection);
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, root, 0, 0, 300, 200, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
    xcb_map_window(connection, window);
    xcb_flush(connection);
    const auto framed = [&] {
        xcb_query_tree_reply_t* tree = xcb_query_tree_reply(connection, xcb_query_tree(connection, window), nullptr);
        const bool inFrame = tree && tree->parent != root;
        std::free(tree);
        return inFrame;
    };
    EXPECT_TRUE(waitUntil(framed, 10000)) << "the window was never framed";
    EXPECT_TRUE(waitUntil([&] { return fresh.focusWindow() == window; }, 10000)) << "the window never had the keys";
    xcb_disconnect(connection);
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
