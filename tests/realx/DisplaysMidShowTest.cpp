#include "app/platform/QtPreferences.h"
#include "app/window/WindowController.h"

#include "tests/realx/ShowOnX.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QPointer>
#include <QScreen>

// Displays plugged in and out while a show is live, on Xorg's dummy driver: DUMMY0 is the
// operator's, DUMMY1 and DUMMY2 stand to its right.

namespace lumetra::testing {
namespace {

const QRect dummy1(1920, 0, 1920, 1080), dummy2(3840, 0, 1920, 1080);

bool unplug(const char* output, int screensLeft)
{
    return realX().xrandr({QStringLiteral("--output"), QString::fromLatin1(output), QStringLiteral("--off")})
           && waitUntil([&] { return QGuiApplication::screens().size() == screensLeft; }, 10000);
}

bool plug(const char* output, const char* rightOf, int screensThen)
{
    return realX().xrandr({QStringLiteral("--output"), QString::fromLatin1(output), QStringLiteral("--mode"),
                           QStringLiteral("1920x1080"), QStringLiteral("--right-of"), QString::fromLatin1(rightOf)})
           && waitUntil([&] { return QGuiApplication::screens().size() == screensThen; }, 10000);
}

QScreen* screenAt(const QRect& area) { return QGuiApplication::screenAt(area.center()); }

class ThreeOutputsShow : public VisitFixture {
protected:
    // The window in Show with the first title live, its titles on `area`.
    void goLive(const QRect& area)
    {
        window = openVisit();
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(enterShow(window));
        realX().press("space");
        ASSERT_TRUE(waitUntil([&] { return show().liveID() == title(0).id; }, 5000));
        ASSERT_TRUE(waitUntil([&] { return output().titlesWindow() && output().titlesWindow()->isVisible(); }, 5000));
        ASSERT_TRUE(titlesShownOn(area));
    }

    // The titles window covers `area`, as the X server has it, and shows the live title there.
    bool titlesShownOn(const QRect& area)
    {
        QWidget* titles = output().titlesWindow();
        QScreen* screen = screenAt(area);
        return waitUntil(
            [&] {
                return titles && titles->isVisible() && realX().frameOf(titles->winId()) == area
                       && titlesWindowLines(output()) == show().liveLines(show().projected()) && screen
                       && showsATitle(screen, area);
            },
            5000);
    }

    // A question would be on screen by now.
    bool questionAsked() { return waitUntil([] { return !openQuestions().empty(); }, 1500); }

    OutputManager& output() { return services.output(); }
    ShowController& show() { return window->model().show(); }
    const TitleItem& title(size_t i) { return document->project().titles[i]; }

    DocumentWindow* window = nullptr;
};

TEST_F(ThreeOutputsShow, ADisplayPluggedInMidShowLeavesTheTitlesWhereTheyAre)
{
    ASSERT_TRUE(unplug("DUMMY2", 2));
    goLive(dummy1);
    const QPointer<QWidget> titles = output().titlesWindow();

    ASSERT_TRUE(plug("DUMMY2", "DUMMY1", 3));
    ASSERT_TRUE(waitUntil([&] { return output().displays().size() == 3; }));
    EXPECT_FALSE(questionAsked()) << "no question during the show";
    EXPECT_EQ(output().titlesWindow(), titles.data()) << "the same titles window, never taken down";
    EXPECT_TRUE(titlesShownOn(dummy1));
    EXPECT_FALSE(showsATitle(screenAt(dummy2), dummy2));

    // Space is still GO.
    realX().press("space");
    ASSERT_TRUE(waitUntil([&] { return show().liveID() == title(1).id; }, 5000));
    EXPECT_TRUE(titlesShownOn(dummy1));
    EXPECT_FALSE(questionAsked());

    // Once the show is over the operator is asked, and the answer holds for the next show.
    window->modeButton(Mode::edit)->click();
    ASSERT_TRUE(questionAsked());
    QMessageBox* question = openQuestions().front();
    EXPECT_EQ(question->text(), QStringLiteral("Which display shows the titles?"));
    QAbstractButton* second = nullptr;
    for (QAbstractButton* button : question->buttons())
        if (button->text() == QStringLiteral("DUMMY2")) second = button;
    ASSERT_NE(second, nullptr);
    second->click();
    ASSERT_TRUE(waitUntil([] { return openQuestions().empty(); }, 5000));
    EXPECT_EQ(QtPreferences::shared().store().string("output.display"), std::optional<std::u16string>(u"DUMMY2"));
    ASSERT_TRUE(output().target());
    EXPECT_EQ(output().target()->frame, dummy2);

    ASSERT_TRUE(enterShow(window));
    realX().press("space");
    ASSERT_TRUE(waitUntil([&] { return show().liveID().has_value(); }, 5000));
    EXPECT_TRUE(titlesShownOn(dummy2));
    EXPECT_FALSE(questionAsked());
}

TEST_F(ThreeOutputsShow, UnpluggingAnotherDisplayMidShowLeavesTheTitlesAlone)
{
    QtPreferences::shared().set(QStringLiteral("output.display"), std::string("DUMMY1"));
    goLive(dummy1);
    const QPointer<QWidget> titles = output().titlesWindow();

    ASSERT_TRUE(unplug("DUMMY2", 2));
    ASSERT_TRUE(waitUntil([&] { return output().displays().size() == 2; }));
    EXPECT_FALSE(questionAsked());
    EXPECT_EQ(output().titlesWindow(), titles.data());
    EXPECT_TRUE(titlesShownOn(dummy1));
    realX().press("space");
    ASSERT_TRUE(waitUntil([&] { return show().liveID() == title(1).id; }, 5000));
    EXPECT_TRUE(titlesShownOn(dummy1));

    ASSERT_TRUE(plug("DUMMY2", "DUMMY1", 3));
    ASSERT_TRUE(waitUntil([&] { return output().displays().size() == 3; }));
    EXPECT_FALSE(questionAsked());
    EXPECT_EQ(output().titlesWindow(), titles.data());
    EXPECT_TRUE(titlesShownOn(dummy1)) << "the remembered display keeps the titles";
}

// The titles display itself cannot stay: its titles window goes at once, never onto the
// operator's screen, the window's banner says which display went, the show's keys go on working,
// and the titles come back with the display.
TEST_F(ThreeOutputsShow, TheTitlesDisplayUnpluggedMidShowTakesItsTitlesAndGivesThemBack)
{
    ASSERT_TRUE(unplug("DUMMY2", 2));
    goLive(dummy1);
    QScreen* operatorScreen = QGuiApplication::primaryScreen();
    const QRect operatorArea = operatorScreen->geometry();

    ASSERT_TRUE(unplug("DUMMY1", 1));
    ASSERT_TRUE(waitUntil([&] { return !output().titlesWindow(); }, 5000));
    EXPECT_EQ(output().lostName(), std::optional<QString>(QStringLiteral("DUMMY1")));
    const auto banner = window->model().outputStatus();
    ASSERT_EQ(banner.size(), 1u);
    EXPECT_EQ(banner[0].kind, StatusRow::Kind::lostDisplay);
    EXPECT_FALSE(showsATitle(operatorScreen, operatorArea)) << "the operator's screen stays the operator's";
    EXPECT_FALSE(questionAsked());
    realX().press("space");
    ASSERT_TRUE(waitUntil([&] { return show().liveID() == title(1).id; }, 5000));
    EXPECT_FALSE(showsATitle(operatorScreen, operatorArea));

    ASSERT_TRUE(plug("DUMMY1", "DUMMY0", 2));
    ASSERT_TRUE(waitUntil([&] { return output().titlesWindow() != nullptr; }, 5000));
    EXPECT_TRUE(titlesShownOn(dummy1)) << "back with the title live now";
    EXPECT_FALSE(output().lostName());
    EXPECT_FALSE(questionAsked());
}

} // namespace
} // namespace lumetra::testing
