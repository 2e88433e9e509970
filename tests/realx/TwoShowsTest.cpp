#include "app/output/PreviewPanel.h"
#include "app/output/ShowRow.h"
#include "app/platform/QtPreferences.h"
#include "app/window/WindowController.h"

#include "tests/realx/ShowOnX.h"
#include "tests/support/ShowTitles.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QLabel>

// Two projects in Show at once, on Xorg's dummy driver with the titles on DUMMY1: the display
// follows one of them, and each Show screen says whether it is its own.

namespace lumetra::testing {
namespace {

const QRect dummy1(1920, 0, 1920, 1080);

// What a Show screen presents as on the display: the LIVE panel and the rows marked live.
bool presentsLive(ShowScreen* screen)
{
    if (screen->livePanel()->role() == PreviewPanel::Role::live) return true;
    QAbstractItemModel* rows = screen->list()->model();
    for (int row = 0; row < rows->rowCount(); ++row)
        if (rows->index(row, 0).data(ShowListModel::IsLiveRole).toBool()) return true;
    return false;
}

// The screen's note about the display, empty when it shows none.
QString displayNote(ShowScreen* screen)
{
    QWidget* note = screen->findChild<QWidget*>(QStringLiteral("displayNote"));
    if (!note || note->isHidden()) return {};
    const auto texts = note->findChildren<QLabel*>();
    return texts.isEmpty() ? QString() : texts.back()->text();
}

class ThreeOutputsTwoShows : public VisitFixture {};

TEST_F(ThreeOutputsTwoShows, EachShowScreenSaysWhoseShowTheDisplayShows)
{
    QtPreferences::shared().set(QStringLiteral("output.display"), std::string("DUMMY1"));
    DocumentWindow* first = openVisit();
    ASSERT_NE(first, nullptr);
    OutputManager& output = services.output();
    ShowController& a = first->model().show();
    ASSERT_TRUE(enterShow(first));
    realX().press("space");
    ASSERT_TRUE(waitUntil([&] { return a.liveID().has_value(); }, 5000));
    ASSERT_EQ(output.owner(), &a);
    EXPECT_TRUE(presentsLive(first->showScreen()));
    EXPECT_TRUE(displayNote(first->showScreen()).isEmpty());
    QScreen* audience = QGuiApplication::screenAt(dummy1.center());
    ASSERT_TRUE(waitUntil([&] { return audience && showsATitle(audience, dummy1); }, 5000));

    // Another project enters Show: the display stays with the show under way, and its screen says so.
    app->controller().newDocument();
    auto* other = static_cast<LumetraDocument*>(app->controller().documents().back());
    Project p = other->project();
    p.titles = showTitles(3);
    other->setProject(std::move(p), QStringLiteral("Import Titles"));
    DocumentWindow* second = app->windowOf(other);
    ASSERT_NE(second, nullptr);
    ShowController& b = second->model().show();
    ASSERT_TRUE(enterShow(second));
    EXPECT_EQ(output.owner(), &a);
    EXPECT_EQ(displayNote(second->showScreen()), QStringLiteral("The titles display belongs to another window’s show. GO here takes it over."));
    EXPECT_FALSE(presentsLive(second->showScreen()));

    // GO in the second window takes the display: the audience sees its title, and the first
    // window's screen no longer claims the display.
    const QImage before = screenPixels(audience, dummy1);
    realX().press("space");
    ASSERT_TRUE(waitUntil([&] { return b.liveID().has_value(); }, 5000));
    EXPECT_EQ(output.owner(), &b);
    EXPECT_EQ(titlesWindowLines(output), b.liveLines(b.projected()));
    EXPECT_TRUE(waitUntil([&] { return screenPixels(audience, dummy1) != before && showsATitle(audience, dummy1); }, 5000));
    EXPECT_TRUE(presentsLive(second->showScreen()));
    EXPECT_TRUE(displayNote(second->showScreen()).isEmpty());
    EXPECT_FALSE(presentsLive(first->showScreen())) << "its title is no longer on the display";
    EXPECT_EQ(displayNote(first->showScreen()), QStringLiteral("The titles display belongs to another window’s show. GO here takes it over."));

    // And back: GO in the first window.
    ASSERT_TRUE(activateOnX(first));
    first->showScreen()->list()->setFocus();
    ASSERT_TRUE(waitUntil([&] { return first->showScreen()->list()->hasFocus(); }, 5000));
    const auto live = a.liveID();
    realX().press("space");
    ASSERT_TRUE(waitUntil([&] { return a.liveID() != live; }, 5000));
    EXPECT_EQ(output.owner(), &a);
    EXPECT_EQ(titlesWindowLines(output), a.liveLines(a.projected()));
    EXPECT_TRUE(presentsLive(first->showScreen()));
    EXPECT_FALSE(presentsLive(second->showScreen()));
    EXPECT_FALSE(displayNote(second->showScreen()).isEmpty());

    // The first window leaves Show: nothing is live on the display, and the second's GO puts its
    // show there.
    first->modeButton(Mode::edit)->click();
    EXPECT_EQ(displayNote(second->showScreen()), QStringLiteral("This window’s show is not on the titles display. GO puts it there."));
    EXPECT_FALSE(presentsLive(second->showScreen()));
}

} // namespace
} // namespace lumetra::testing
