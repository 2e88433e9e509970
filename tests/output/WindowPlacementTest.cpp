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

} // namespace
} // namespace lumetra
