/*
 * Drives OutputManager through fake displays, a fake chooser question and a fake keep-awake, and
 * checks which display gets the titles, when the operator is asked, and what the titles window
 * shows. Three inputs meet in the manager: the list of displays, the preferences and the owning
 * ShowController. Most tests set the displays, call start(), then make a controller the owner and
 * take it out of Edit. Questions held back during a show come through the event loop, so those
 * tests must process events before they look.
 */
#include "app/output/KeepAwake.h"
#include "app/output/OutputGeometryStore.h"
#include "app/output/OutputManager.h"
#include "app/output/OutputSurface.h"
#include "app/output/OutputView.h"
#include "app/platform/Preferences.h"
#include "app/platform/QtPreferences.h"

#include "tests/support/OutputFakes.h"
#include "tests/support/Titles.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTest>
#include <QTemporaryDir>
#include <QWidget>

#include <memory>

namespace lumetra {
namespace {

using namespace lumetra::testing;

// The rig brings the manager, its fakes and the stores. As a base class it outlives the fixture's
// own members, so the controller is destroyed while the manager still exists.
class OutputManagerTest : public ::testing::Test, protected testing::OutputRig {
protected:
    QWidget host;
    ShowController controller;

    void SetUp() override
    {
        manager->setHostWindowFinder([this] { return &host; });
        // The middle title is the longest, so a test for the adjusting sample can tell it from the
        // first title and from the playhead's.
        controller.setTitles({title({u"First line", u"second"}), title({u"The longest title", u"of them all"}),
                              title({u"Third"})});
    }

    // Enters Show without a live title. The show counts as under way only after a GO, and tests
    // that need this call go() themselves.
    void show()
    {
        manager->setOwner(&controller);
        controller.setEditing(false);
        manager->refresh();
    }
};

TEST_F(OutputManagerTest, OneExternalDisplayIsTheTargetWithoutAQuestion)
{
    // The remembered id matches no connected display. With a single candidate it is passed over
    // rather than asked about.
    store.set("output.display", "somewhere-else");
    displays.list = {laptop, display("2-2-2", 1440)};
    manager->start();
    ASSERT_TRUE(manager->target());
    EXPECT_EQ(manager->target()->id, "2-2-2");
    show();
    EXPECT_TRUE(question.asked.empty());
}

TEST_F(OutputManagerTest, TheOperatorsOwnScreenAloneGetsNoTitles)
{
    displays.list = {laptop};
    manager->start();
    show();
    EXPECT_FALSE(manager->target());
    EXPECT_FALSE(manager->titlesWindow());
    EXPECT_TRUE(question.asked.empty()) << "nothing to choose from";
}

TEST_F(OutputManagerTest, TheQuestionComesOncePerSetOfCandidates)
{
    displays.list = {laptop, display("5-5-5", 1440), display("4-4-4", 3360)};
    manager->start();
    EXPECT_FALSE(manager->target());
    EXPECT_TRUE(question.asked.empty()) << "nothing asked while no titles are due";

    show();
    ASSERT_EQ(question.asked.size(), 1u);
    // The names come in the order of the display list, not from left to right: 5-5-5 at x 1440 is
    // listed before 4-4-4 at 3360.
    EXPECT_EQ(question.asked[0], (QStringList{"Display 5-5-5", "Display 4-4-4"}));
    manager->refresh();
    EXPECT_EQ(question.asked.size(), 1u) << "not again while it is on screen";
    question.answer(1002); // Not Now
    manager->refresh();
    EXPECT_EQ(question.asked.size(), 1u) << "Not Now holds for the same pair";
    EXPECT_FALSE(manager->target());

    // A new display makes a new set: four candidates, three offered.
    displays.set({laptop, display("5-5-5", 1440), display("4-4-4", 3360), display("6-6-6", 5280),
                  display("7-7-7", 7200)});
    // set() makes the manager look again by itself. Not Now was recorded for the pair, and the
    // larger set does not match that record, so the question returns.
    ASSERT_EQ(question.asked.size(), 2u);
    EXPECT_EQ(question.asked[1].size(), 3);
    // 1001 picks the second name offered, here 4-4-4, and its id goes into the preferences.
    question.answer(1001);
    EXPECT_EQ(store.string("output.display"), u"4-4-4");
    ASSERT_TRUE(manager->target());
    EXPECT_EQ(manager->target()->id, "4-4-4");

    // Remembered: no question on a later run either.
    OutputManager later(preferences, geometry, displays, keepAwake, question);
    later.setHostWindowFinder([this] { return &host; });
    later.start();
    ASSERT_TRUE(later.target());
    EXPECT_EQ(later.target()->id, "4-4-4");
}

TEST_F(OutputManagerTest, NoDocumentWindowDefersTheQuestion)
{
    // The question needs a window to belong to. Without one the manager must not mark this set as
    // asked, or the operator would never get the choice.
    manager->setHostWindowFinder([] { return nullptr; });
    displays.list = {laptop, display("5-5-5", 1440), display("4-4-4", 3360)};
    manager->start();
    show();
    EXPECT_TRUE(question.asked.empty());
    manager->setHostWindowFinder([this] { return &host; });
    manager->refresh();
    EXPECT_EQ(question.asked.size(), 1u) << "nothing was recorded, so it comes at a later call";
}

// Displays that come and go during a show under way change nothing that takes the operator's keys:
// the titles stay where they are, and what is left to choose is asked once the show is over.
TEST_F(OutputManagerTest, DisplaysChangingMidShowWaitForItsEndToBeChosen)
{
    const ConnectedDisplay projector = display("2-2-2", 1440), led = display("3-3-3", 3360),
                           monitor = display("4-4-4", 5280);
    displays.list = {laptop, projector};
    manager->start();
    show();
    // From this GO on the show is under way, which is what holds back the question in the steps
    // below.
    controller.go(controller.titles()[0].id);
    QWidget* titles = manager->titlesWindow();
    ASSERT_TRUE(titles);

    // A second candidate leaves the choice open: the titles are held on their display.
    displays.set({laptop, projector, led});
    EXPECT_EQ(manager->target(), projector);
    // The same window pointer: the titles were neither closed nor rebuilt while the choice was
    // open.
    EXPECT_EQ(manager->titlesWindow(), titles);
    EXPECT_TRUE(question.asked.empty());
    // A third, and the display of the titles gone: no titles, and still no question.
    displays.set({laptop, led, monitor});
    // Two candidates are left and neither is chosen on its own, as that would put the titles on a
    // screen the operator did not pick. The lost display's name is kept for the status.
    EXPECT_FALSE(manager->target());
    EXPECT_EQ(manager->lostName(), projector.name);
    EXPECT_TRUE(question.asked.empty());

    // The show ends: the question comes on the next turn, and the answer is the target.
    controller.setEditing(true);
    // Still empty here: the question is put off to the event loop, so it does not open inside the
    // call to setEditing.
    EXPECT_TRUE(question.asked.empty());
    QCoreApplication::processEvents();
    ASSERT_EQ(question.asked.size(), 1u);
    EXPECT_EQ(question.asked[0], (QStringList{"Display 3-3-3", "Display 4-4-4"}));
    question.answer(1001);
    ASSERT_TRUE(manager->target());
    EXPECT_EQ(manager->target()->id, "4-4-4");
}

// Before the first GO nothing is under way: entering Show with the choice open asks at once, as
// the titles have nowhere to go; a held display is let go when the show ends.
TEST_F(OutputManagerTest, AShowNotUnderWayAsksAtOnceAndAHeldDisplayIsLetGoAfterTheShow)
{
    const ConnectedDisplay projector = display("2-2-2", 1440), led = display("3-3-3", 3360);
    displays.list = {laptop, projector};
    manager->start();
    show();
    controller.go(controller.titles()[0].id);
    displays.set({laptop, projector, led});
    ASSERT_EQ(manager->target(), projector);

    controller.setEditing(true);
    // The projector was held only because a show was under way. It had been chosen as the sole
    // candidate, which stores no id, so with two candidates there is no target.
    EXPECT_FALSE(manager->target()) << "the rules choose again: nothing is remembered";
    QCoreApplication::processEvents();
    ASSERT_EQ(question.asked.size(), 1u);
    question.answer(1002); // Not Now

    displays.set({laptop, projector, led, display("4-4-4", 5280)});
    // Clearing the live title leaves no show under way when Show begins again, so the question
    // comes inside setEditing(false), with no turn of the event loop.
    controller.setLiveID(std::nullopt);
    controller.setEditing(false);
    EXPECT_EQ(question.asked.size(), 2u) << "a new set, asked when Show begins";
}

TEST_F(OutputManagerTest, AnUnpluggedTitlesDisplayIsNamedUntilItReturns)
{
    const ConnectedDisplay projector = display("2-2-2", 1440);
    displays.list = {laptop, projector};
    manager->start();
    show();
    ASSERT_TRUE(manager->titlesWindow());

    // The laptop is still there but is no candidate, so the titles go nowhere instead of covering
    // the operator's screen.
    displays.set({laptop});
    EXPECT_FALSE(manager->target());
    EXPECT_EQ(manager->lostName(), projector.name);
    EXPECT_FALSE(manager->titlesWindow()) << "the titles window goes with its display";

    // As the sole candidate again, the projector is taken without a question, and the lost name is
    // cleared.
    displays.set({laptop, projector});
    EXPECT_EQ(manager->target(), projector);
    EXPECT_FALSE(manager->lostName());
    EXPECT_TRUE(manager->titlesWindow());
}

TEST_F(OutputManagerTest, MirroringAddsExactlyItsWarning)
{
    displays.list = {laptop};
    displays.mirroring = true;
    manager->start();
    ASSERT_EQ(manager->warnings().size(), 1);
    EXPECT_TRUE(manager->warnings()[0].startsWith("A display is mirroring another one"));
    displays.mirroring = false;
    // Changing the flag tells nobody; set() with the same list is what makes the manager read it
    // again.
    displays.set({laptop});
    EXPECT_TRUE(manager->warnings().isEmpty());
}

// xrandr --same-as: the only other output shows the main display's picture.
TEST_F(OutputManagerTest, AMirrorOfTheMainDisplayNeverCarriesTheTitles)
{
    // The second argument is the x of the display's left edge. At 0 and at 1000 the frame overlaps
    // the main display, at 1440 it lies clear of it.
    const ConnectedDisplay clone = display("2-2-2", 0);          // at the main display's origin
    const ConnectedDisplay overlapping = display("3-3-3", 1000);  // over part of it
    const ConnectedDisplay beside = display("4-4-4", 1440);
    for (const auto& mirror : {clone, overlapping}) {
        SCOPED_TRACE(mirror.id.toStdString());
        displays.set({laptop, mirror});
        manager->start();
        show();
        EXPECT_FALSE(manager->target());
        EXPECT_FALSE(manager->titlesWindow()) << "the operator's screen stays uncovered";
        EXPECT_TRUE(manager->candidateDisplays().empty());
        EXPECT_TRUE(question.asked.empty());
        // The fake's mirroring flag is not set here, so the warning follows from the overlapping
        // frames alone.
        ASSERT_EQ(manager->warnings().size(), 1) << "the banner says why, even when the system reports no mirror";
        EXPECT_TRUE(manager->warnings()[0].startsWith("A display is mirroring another one"));
    }

    // A real second display beside the mirror is chosen without a question.
    displays.set({laptop, clone, beside});
    EXPECT_EQ(manager->target(), beside);
    EXPECT_TRUE(manager->titlesWindow());
    EXPECT_TRUE(question.asked.empty());
    // Mirroring ends: the display is a candidate again.
    const ConnectedDisplay moved = display("2-2-2", 1440);
    displays.set({laptop, moved});
    EXPECT_EQ(manager->target(), moved);
    EXPECT_TRUE(manager->warnings().isEmpty());

    // A separate X screen starts at its own origin: the same frame, another picture.
    ConnectedDisplay ownScreen = clone;
    // Frames are compared within one desktop only. With another desktop number the same origin is
    // no overlap.
    ownScreen.desktop = 1;
    displays.set({laptop, ownScreen});
    EXPECT_EQ(manager->target(), ownScreen);
    EXPECT_TRUE(manager->warnings().isEmpty());
}

TEST_F(OutputManagerTest, WhenTheTitlesAreUp)
{
    // Titles are due in three cases: while adjusting, in Edit with output.inEdit on, and in Show.
    // Every step here changes one input, with no call to start(), so the answer does not wait for
    // a chosen display.
    EXPECT_FALSE(manager->showsTitles());
    manager->setAdjustMode(AdjustMode::corners);
    EXPECT_TRUE(manager->showsTitles()) << "adjusting needs no owner";
    manager->setAdjustMode(std::nullopt);
    manager->setOwner(&controller);
    EXPECT_FALSE(manager->showsTitles()) << "Edit without output.inEdit";
    store.set("output.inEdit", true);
    EXPECT_TRUE(manager->showsTitles());
    store.set("output.inEdit", false);
    controller.setEditing(false);
    EXPECT_TRUE(manager->showsTitles());
}

TEST_F(OutputManagerTest, WhatTheTitlesPictureShows)
{
    const auto& titles = controller.titles();
    EXPECT_TRUE(manager->displayedLines().empty()) << "no owner";
    manager->setAdjustMode(AdjustMode::area);
    // With neither an owner nor its titles to take a sample from, adjusting shows a built-in text.
    EXPECT_EQ(manager->displayedLines(), (std::vector<std::u16string>{u"The quick brown fox jumps over", u"the lazy dog of the surtitles."}));
    manager->setOwner(&controller);
    EXPECT_EQ(manager->displayedLines(), titles[1].lines) << "the owner's longest title as the sample";
    EXPECT_EQ(manager->surfaceContent().guide, AdjustMode::area);

    // The playhead goes to the third title, so the later check cannot pass by showing the sample
    // or the first title.
    controller.setPlayheadID(titles[2].id);
    manager->setAdjustMode(std::nullopt);
    EXPECT_TRUE(manager->displayedLines().empty()) << "Edit without output.inEdit";
    store.set("output.inEdit", true);
    EXPECT_EQ(manager->displayedLines(), titles[2].lines);

    controller.setEditing(false);
    controller.setLiveID(titles[0].id);
    // An adjust mode set during Show is kept from the picture: the live title stays and no guide
    // is drawn.
    manager->setAdjustMode(AdjustMode::masks);
    EXPECT_EQ(manager->displayedLines(), titles[0].lines) << "the audience never sees the sample";
    EXPECT_FALSE(manager->surfaceContent().guide);
    controller.setBlackout(true);
    EXPECT_TRUE(manager->displayedLines().empty());
}

TEST_F(OutputManagerTest, TheTitlesWindowCoversTheTargetAndFollowsTheShow)
{
    // A size of its own, so the window's geometry can match only by being taken from the display's
    // frame.
    const ConnectedDisplay projector = display("2-2-2", 1440, false, false, 1280, 1024);
    displays.list = {laptop, projector};
    manager->start();
    EXPECT_FALSE(manager->titlesWindow()) << "Edit, output.inEdit off";

    show();
    auto* window = qobject_cast<OutputView*>(manager->titlesWindow());
    ASSERT_TRUE(window);
    EXPECT_EQ(window->geometry(), projector.frame);
    EXPECT_TRUE(window->windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(window->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    // The window must not take the keyboard, or the operator's keys would go to the titles instead
    // of the controls.
    EXPECT_TRUE(window->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus));
    EXPECT_TRUE(window->isPointerHidden());
    EXPECT_TRUE(window->surface().content().lines.empty()) << "nothing until GO";

    const auto& titles = controller.titles();
    // No refresh() follows: the manager listens to the controller, and GO and blackout reach the
    // surface within the call.
    controller.setLiveID(titles[1].id);
    EXPECT_EQ(manager->titlesWindow(), window) << "GO changes the text, not the window";
    EXPECT_EQ(window->surface().content().lines, titles[1].lines);
    controller.setBlackout(true);
    EXPECT_TRUE(window->surface().content().lines.empty());
    EXPECT_EQ(manager->titlesWindow(), window) << "a blackout keeps the window up, black";

    store.set("show.hidePointer", false);
    manager->refresh();
    EXPECT_FALSE(window->isPointerHidden());

    // The same id with a new frame counts as the same display, so the window moves from x 1440 to
    // 2000.
    ConnectedDisplay moved = projector;
    moved.frame.moveLeft(2000);
    displays.set({laptop, moved});
    EXPECT_EQ(manager->titlesWindow(), window) << "moved, never rebuilt";
    EXPECT_EQ(window->geometry(), moved.frame);

    controller.setEditing(true);
    EXPECT_FALSE(manager->titlesWindow());
}

// The pictures a GO may show next are drawn whole on a thread of their own once the live title is
// painted; a GO to one of them copies it, and shows what drawing it then would show. A picture
// drawn before the settings changed is never put on air: the GO draws the title then.
TEST_F(OutputManagerTest, TheNextPicturesAreDrawnAheadAndNeverShownStale)
{
    displays.list = {laptop, display("2-2-2", 1440, false, false, 960, 540)};
    manager->start();
    OutputGeometry warped;
    // Corners away from the unit square make the titles go through an image, the costlier path, so
    // the comparison below covers the warp as well.
    warped.corners = {{0.04, 0.02}, {0.97, 0}, {1, 1}, {0, 0.97}};
    controller.setGeometry(warped);
    show();
    auto* window = qobject_cast<OutputView*>(manager->titlesWindow());
    ASSERT_TRUE(window);
    // Painting needs an exposed window; the paint counts below mean nothing before that.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    OutputSurface& surface = window->surface();
    const auto& titles = controller.titles();
    // What drawing the surface's content now shows: a warped title through an image of it.
    const auto drawnNow = [&] {
        // New images for each call, so the expected picture owes nothing to what the surface has
        // already drawn.
        TitleImages images;
        return drawSurfaceFrame({surface.content(), surface.size(), surface.devicePixelRatioF()}, &images);
    };
    // QImage equality takes the format into account, so the grabbed picture is brought to RGB32
    // before it is compared.
    const auto onScreen = [&] { return surface.grab().toImage().convertToFormat(QImage::Format_RGB32); };

    controller.setLiveID(titles[0].id);
    // Kept as the baseline: a later GO that finds its picture ready must leave this count
    // unchanged.
    const int drawn = surface.paintsDrawn();
    EXPECT_GE(drawn, 1) << "the live title is painted at once, before the event loop runs";
    controller.setPlayheadID(titles[1].id);
    EXPECT_EQ(surface.frames().made(), 0) << "nothing is drawn ahead of the live title";
    QCoreApplication::processEvents();
    ASSERT_TRUE(surface.frames().waitUntilDrawn(60000));
    // The playhead's title and the one after the live title are the same here, and the duplicate
    // is drawn once.
    EXPECT_EQ(surface.frames().made(), 1) << "the playhead's title, also the one after the live title";

    controller.setLiveID(titles[1].id);
    EXPECT_EQ(surface.content().lines, std::vector<std::u16string>({u"The longest title", u"of them all"}));
    EXPECT_EQ(surface.paintsFromFrames(), 1) << "the GO found its picture drawn";
    EXPECT_EQ(surface.paintsDrawn(), drawn);
    // The copied picture must equal a direct drawing pixel for pixel, or a GO would look different
    // depending on whether its picture was ready.
    EXPECT_EQ(onScreen(), drawnNow());

    // After this step a picture of the third title is ready, the second one made. The test then
    // makes it stale.
    controller.setPlayheadID(titles[2].id);
    QCoreApplication::processEvents();
    ASSERT_TRUE(surface.frames().waitUntilDrawn(60000));
    ASSERT_EQ(surface.frames().made(), 2);
    // The text grows after the next picture was drawn: that picture is for the old size.
    ProjectSettings larger = controller.settings();
    larger.style.fontSizePx += 10;
    controller.setSettings(larger);
    // Both counts are taken after the settings change, so a repaint caused by the change itself is
    // not credited to the GO.
    const int drawnBefore = surface.paintsDrawn(), fromFramesBefore = surface.paintsFromFrames();
    controller.setLiveID(titles[2].id);
    EXPECT_EQ(surface.content().settings, larger);
    EXPECT_EQ(onScreen(), drawnNow());
    // The event loop has not run since the change, so no new picture could be ordered. The GO had
    // the choice between the stale picture and drawing, and must draw.
    EXPECT_EQ(surface.frames().made(), 2) << "no picture of the new settings was drawn meanwhile";
    EXPECT_EQ(surface.paintsFromFrames(), fromFramesBefore) << "the stale picture is not shown";
    EXPECT_GT(surface.paintsDrawn(), drawnBefore);
}

TEST_F(OutputManagerTest, WhereWindowsCannotBePlacedTheTitlesGoFullScreen)
{
    displays.placesWindows = false;
    displays.list = {laptop, display("2-2-2", 1440)};
    manager->start();
    show();
    QWidget* window = manager->titlesWindow();
    ASSERT_TRUE(window);
    // Where the window cannot be given a position, full screen is what makes it cover the display.
    EXPECT_TRUE(window->isFullScreen());

    QWidget operatorWindow;
    // At x 1600 the window starts within the titles display, whose left edge is at 1440, so a move
    // to the main screen would show in its geometry.
    operatorWindow.setGeometry(1600, 100, 400, 300);
    operatorWindow.show();
    const QRect before = operatorWindow.geometry();
    manager->moveToMainScreen(&operatorWindow);
    manager->windowChanged(&operatorWindow);
    EXPECT_EQ(operatorWindow.geometry(), before) << "placement does nothing";
}

TEST_F(OutputManagerTest, ADestroyedOwnerIsNeverUsed)
{
    displays.list = {laptop, display("2-2-2", 1440)};
    manager->start();
    {
        // The controller dies at the end of this block while it is the owner, in Show and with a
        // live title.
        ShowController shortLived;
        shortLived.setTitles(controller.titles());
        manager->setOwner(&shortLived);
        shortLived.setEditing(false);
        shortLived.setLiveID(controller.titles()[0].id);
        manager->refresh();
        EXPECT_TRUE(manager->titlesWindow());
        EXPECT_TRUE(keepAwake.active);
    }
    // No refresh() comes in between: the manager must notice the destruction itself, drop the
    // pointer, close the window and end the keep-awake.
    EXPECT_EQ(manager->owner(), nullptr);
    EXPECT_TRUE(manager->displayedLines().empty());
    EXPECT_FALSE(manager->titlesWindow());
    EXPECT_FALSE(keepAwake.active) << "no live show, no keep-awake";
}

TEST_F(OutputManagerTest, KeepAwakeWhileAShowIsLive)
{
    manager->setOwner(&controller);
    manager->refresh();
    EXPECT_EQ(keepAwake.begins, 0);
    controller.setEditing(false);
    manager->refresh();
    manager->refresh();
    // Two refreshes, one begin: the manager acts on a change of state, so begins and ends stay
    // paired.
    EXPECT_EQ(keepAwake.begins, 1);
    store.set("show.keepAwake", false);
    manager->refresh();
    EXPECT_EQ(keepAwake.ends, 1);
    store.set("show.keepAwake", true);
    manager->refresh();
    controller.setEditing(true);
    manager->refresh();
    // The two begins are entering Show and turning the preference back on; the two ends are
    // turning it off and going back to Edit.
    EXPECT_EQ(keepAwake.begins, 2);
    EXPECT_EQ(keepAwake.ends, 2);
}

TEST_F(OutputManagerTest, TheStatusIsAnnouncedOnlyWhenItChanges)
{
    displays.list = {laptop, display("2-2-2", 1440)};
    manager->start();
    int announced = 0;
    QObject::connect(manager.get(), &OutputManager::statusChanged, [&] { ++announced; });
    manager->setOwner(&controller);
    EXPECT_EQ(announced, 1);
    controller.setEditing(false); // the titles come up
    // How many announcements the titles cause on coming up is left open. The count reached here is
    // the baseline instead.
    const int settled = announced;
    manager->refresh();
    manager->refresh();
    store.set("titles.fontSize", 40);
    EXPECT_EQ(announced, settled) << "refreshes that change nothing announce nothing";
    displays.set({laptop});
    EXPECT_GT(announced, settled) << "the titles display was unplugged";
    // The connected lambda refers to a local variable and stays connected as long as the manager
    // lives. Letting the owner go now means the controller's later destruction has no owner to
    // take away and no change to announce.
    manager->setOwner(nullptr);
}

TEST_F(OutputManagerTest, PixelSizeAndPreviewProportions)
{
    ProjectSettings empty = ProjectSettings::defaultSettings();
    empty.device.pixelWidth = 0;
    empty.device.pixelHeight = 0;
    controller.setSettings(empty);
    manager->setOwner(&controller);
    // A device size of zero is raised to one pixel each way, so a proportion computed from it does
    // not divide by zero.
    EXPECT_EQ(manager->outputPixelSize(), QSizeF(1, 1));

    // The preview is 640 wide and its height follows the display: 640 * 1080 / 1920 = 360, 640 *
    // 1024 / 1280 = 512 and 640 * 768 / 1024 = 480.
    const std::pair<QSize, int> cases[] = {{{1920, 1080}, 360}, {{1280, 1024}, 512}, {{1024, 768}, 480}};
    for (const auto& [pixels, height] : cases) {
        displays.list = {laptop, display("2-2-2", 1440, false, false, pixels.width(), pixels.height())};
        // The list was assigned directly, which tells nobody, so the manager is asked to read it
        // again before the preview takes its size.
        manager->refreshDisplays();
        manager->openPreview();
        QWidget* preview = manager->previewWindow();
        ASSERT_TRUE(preview);
        EXPECT_TRUE(manager->isPreviewOpen());
        EXPECT_EQ(preview->size(), QSize(640, height)) << pixels.width() << "x" << pixels.height();
        EXPECT_EQ(preview->windowTitle(), "Titles Preview");
        preview->close(); // the close button
        EXPECT_FALSE(manager->isPreviewOpen());
        // Closing lets go of the window, so the next round opens a new one at the new proportions.
        EXPECT_FALSE(manager->previewWindow());
    }
}

TEST_F(OutputManagerTest, GeometryEditsReachTheOwnersProjectOnceWithTheLast)
{
    OutputGeometry edited;
    manager->setGeometry(edited);
    edited.maskTop = 0.05;
    manager->setGeometry(edited);
    EXPECT_EQ(geometry.geometry(), edited) << "no owner: the stored geometry only";

    int saves = 0;
    OutputGeometry saved;
    // The callback keeps the number of saves and the last value, so ten saves and one save of an
    // early edit both fail.
    controller.setSaveGeometry([&](const OutputGeometry& g) { ++saves, saved = g; });
    manager->setOwner(&controller);
    for (int i = 1; i <= 10; ++i) {
        edited.maskBottom = i / 100.0;
        manager->setGeometry(edited);
    }
    EXPECT_EQ(manager->currentGeometry(), edited) << "the owner takes it at once";
    EXPECT_EQ(saves, 0);
    manager->flushGeometry();
    EXPECT_EQ(saves, 1);
    EXPECT_EQ(saved, edited);

    OutputGeometry broken = edited;
    broken.maskLeft = std::nan("");
    // The NaN is in one field, yet the whole edit is refused and the owner keeps its last good
    // geometry.
    manager->setGeometry(broken);
    EXPECT_EQ(manager->currentGeometry(), edited) << "a number that is not finite never comes in";
}

} // namespace
} // namespace lumetra
