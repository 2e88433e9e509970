#include "tests/realx/DeskShow.h"

#include <gtest/gtest.h>

#include <QTimer>

// Keys held at the operator's desk: the X server repeats a held key (500 ms, then 25 a second) and
// Qt's own guess flags few of those repeats. GO, the blackout and Back to Live act once per press
// whatever the server sends; Up and Down step on while held.

namespace lumetra::testing {
namespace {

class DeskShowKeys : public DeskShowFixture {
protected:
    // Each of GO, the blackout and Back to Live held for two seconds acts exactly once; a fresh
    // press after each hold acts again, so nothing was left thinking the key is still down.
    void expectOneActionPerHold()
    {
        // Space: one title goes live.
        Counts& seen = count();
        realX().hold("space", 2000);
        EXPECT_EQ(seen.live, 1) << "Space held 2 s";
        EXPECT_EQ(liveIndex(), 0u);
        realX().press("space");
        EXPECT_EQ(liveIndex(), 1u) << "a fresh press is GO again";

        // B: the blackout goes on once and stays on.
        count();
        realX().hold("b", 2000);
        EXPECT_EQ(seen.blackout, 1) << "B held 2 s";
        EXPECT_TRUE(show().blackout());
        realX().press("b");
        EXPECT_FALSE(show().blackout()) << "a fresh press restores";

        // L: the remote moves the playhead on during the hold; only the press brings it back.
        const size_t after = liveIndex().value_or(0) + 1;
        while (playheadIndex().value_or(0) < after + 5) emit show().remoteCommand(RemoteCommand::next);
        int backs = 0;
        QObject scope;
        QObject::connect(&show(), &ShowController::playheadIDChanged, &scope, [&] {
            if (playheadIndex() == after) ++backs;
        });
        QTimer away;
        QObject::connect(&away, &QTimer::timeout, &scope, [&] {
            if (playheadIndex() == after) emit show().remoteCommand(RemoteCommand::next);
        });
        away.start(150);
        realX().hold("l", 2000);
        away.stop();
        EXPECT_EQ(backs, 1) << "L held 2 s";
    }
};

TEST_F(DeskShowKeys, GoBlackoutAndBackToLiveActOncePerHeldKey)
{
    ASSERT_NE(openShow(), nullptr);
    expectOneActionPerHold();
}

// The preview pictures the show and passes its keys on: the same rule there.
TEST_F(DeskShowKeys, HeldKeysActOnceWithTheTitlesPreviewFocused)
{
    ASSERT_NE(openShow(), nullptr);
    output().openPreview();
    QWidget* preview = output().previewWindow();
    ASSERT_NE(preview, nullptr);
    ASSERT_TRUE(activateOnX(preview));
    expectOneActionPerHold();
}

// The keyboard moves from the show's window to the preview while Space is held: the repeats that
// reach the preview are still repeats, and the release there ends the hold.
TEST_F(DeskShowKeys, AKeyHeldWhileTheKeyboardMovesToThePreviewActsOnce)
{
    ASSERT_NE(openShow(), nullptr);
    output().openPreview();
    QWidget* preview = output().previewWindow();
    ASSERT_NE(preview, nullptr);
    ASSERT_TRUE(activateOnX(window));
    window->showScreen()->list()->setFocus();
    Counts& seen = count();
    QTimer::singleShot(900, preview, [preview] { activate(preview); });
    realX().hold("space", 2500);
    ASSERT_EQ(QApplication::activeWindow(), preview);
    EXPECT_EQ(seen.live, 1) << "Space held 2.5 s across the move";
    realX().press("space");
    EXPECT_EQ(seen.live, 2) << "pressed again in the preview";
}

TEST_F(DeskShowKeys, UpAndDownStepOnWhileHeld)
{
    ASSERT_NE(openShow(), nullptr);
    Counts& seen = count();
    realX().hold("Down", 2000);
    EXPECT_GE(seen.playhead, 10) << "Down held 2 s";
    const size_t low = playheadIndex().value_or(0);
    realX().hold("Up", 1500);
    EXPECT_LT(playheadIndex().value_or(low), low - 5) << "Up held 1.5 s";
    EXPECT_EQ(seen.live, 0) << "moving the playhead puts nothing live";
}

// Held, Ctrl+N would open one window after another: each new window takes the keyboard and its
// own menu item the next repeat.
TEST_F(DeskShowKeys, AHeldMenuShortcutActsOnce)
{
    ASSERT_NE(openShow(), nullptr);
    const size_t before = app->controller().documents().size();
    realX().keyDown("Control_L");
    realX().hold("n", 2000);
    realX().keyUp("Control_L");
    waitUntil([] { return false; }, 300);
    EXPECT_EQ(app->controller().documents().size(), before + 1);
}

} // namespace
} // namespace lumetra::testing
