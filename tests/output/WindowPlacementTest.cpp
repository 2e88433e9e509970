#include "app/output/WindowPlacement.h"

#include <gtest/gtest.h>

namespace lumetra {
namespace {

TEST(WindowPlacement, AFrameIsMovedTheLeastThatPutsItWhollyOnTheScreen)
{
    const QRect visible(0, 25, 1600, 875);
    struct Case {
        QRect frame, expected;
    } cases[] = {
        {{480, 319, 640, 600}, {480, 300, 640, 600}},   // below the bottom edge: up by what stuck out
        {{100, 100, 640, 600}, {100, 100, 640, 600}},   // inside: left alone
        {{1200, 0, 640, 300}, {960, 25, 640, 300}},     // off the right and above the top
        {{-50, 40, 2000, 1000}, {0, 25, 1600, 875}},    // larger than the screen: shrunk to it
    };
    for (const Case& c : cases) EXPECT_EQ(frameInside(c.frame, visible), c.expected) << c.frame.y();
}

TEST(WindowPlacement, ThePreviewOpensBesideTheWindowOrClearOfThePanels)
{
    const QRect visible(0, 0, 1600, 900);
    const QSize preview(640, 360);
    // A window on the left half: the preview goes to its right, level with its top.
    EXPECT_EQ(previewPosition(visible, preview, QRect(0, 100, 900, 680), std::nullopt), QPoint(900, 100));
    // On the right: to its left, kept on the screen vertically.
    EXPECT_EQ(previewPosition(visible, preview, QRect(700, 700, 900, 200), std::nullopt), QPoint(60, 540));
    // No room beside a maximised window: the first corner clear of the panels at its top.
    const QRect maximised(0, 0, 1600, 900);
    EXPECT_EQ(previewPosition(visible, preview, maximised, QRect(12, 60, 1576, 450)), QPoint(960, 540));
    // Panels down the right side: bottom left.
    EXPECT_EQ(previewPosition(visible, preview, maximised, QRect(900, 0, 700, 900)), QPoint(0, 540));
    // Panels everywhere: bottom right all the same.
    EXPECT_EQ(previewPosition(visible, preview, maximised, visible), QPoint(960, 540));
    EXPECT_EQ(previewPosition(visible, preview, std::nullopt, std::nullopt), QPoint(960, 540));
}

// Before the window system has framed a window its decorations are unknown: the frames of windows
// already framed stand in, never less than the allowance.
TEST(WindowPlacement, AWindowIsPlacedWithRoomForItsFrame)
{
    const QRect visible(0, 0, 1920, 1080);
    const QMargins allowance = frameAllowance({});
    EXPECT_GE(allowance.top(), 21);
    EXPECT_EQ(frameAllowance({QMargins(1, 21, 1, 1)}), allowance);
    EXPECT_EQ(frameAllowance({QMargins(1, 48, 12, 1), QMargins(2, 21, 1, 1)}), QMargins(8, 48, 12, 8));
    // The own area of a window at the screen's top edge goes down by its title bar; one at the
    // bottom goes up by its bottom border; too tall a window loses the frame's height.
    const QMargins frame(1, 21, 1, 1);
    EXPECT_EQ(areaInside(QRect(1280, 0, 640, 360), frame, visible), QRect(1279, 21, 640, 360));
    EXPECT_EQ(areaInside(QRect(100, 720, 640, 360), frame, visible), QRect(100, 719, 640, 360));
    EXPECT_EQ(areaInside(QRect(0, 0, 1920, 1080), frame, visible), QRect(1, 21, 1918, 1058));
}

TEST(WindowPlacement, AWindowOpeningDuringAShowStaysClearOfTheShowsWindow)
{
    const QRect visible(0, 0, 1920, 1080);
    const QRect centred(560, 240, 800, 600);
    struct Case {
        QRect show;
        std::optional<QRect> expected;
    } cases[] = {
        {{0, 0, 500, 1080}, centred},                       // already clear: left where it is
        {{0, 0, 1000, 1080}, QRect(1000, 240, 800, 600)},   // right of the show's window
        {{1000, 0, 920, 1080}, QRect(200, 240, 800, 600)},  // left of it
        {{0, 0, 1920, 400}, QRect(560, 400, 800, 600)},     // below it
        {{0, 0, 1920, 1080}, std::nullopt},                 // it fills the screen: no room
        {{300, 100, 1300, 900}, std::nullopt},              // no band wide or tall enough
    };
    for (const Case& c : cases) EXPECT_EQ(frameClearOf(centred, c.show, visible), c.expected) << c.show.width();
}

} // namespace
} // namespace lumetra
