#include "tests/realx/DeskShow.h"

#include <gtest/gtest.h>

// The icon the window manager shows beside a window's title and in its task switcher: the
// application's own, given with the window on the desk's X server.

namespace lumetra::testing {
namespace {

class DeskWindowIcon : public DeskShowFixture {};

TEST_F(DeskWindowIcon, TheWindowGivesTheWindowManagerTheApplicationsIcon)
{
    ASSERT_TRUE(openShow(4));
    QList<QSize> sizes;
    ASSERT_TRUE(waitUntil([&] { return !(sizes = realX().iconSizesOf(window->winId())).isEmpty(); }, 5000))
        << "no _NET_WM_ICON on the window";
    for (const QSize size : {QSize(16, 16), QSize(32, 32), QSize(48, 48)}) EXPECT_TRUE(sizes.contains(size)) << size.width();
}

} // namespace
} // namespace lumetra::testing
