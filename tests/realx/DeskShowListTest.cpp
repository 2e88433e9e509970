#include "tests/realx/DeskShow.h"

#include <gtest/gtest.h>

#include "app/output/ShowRow.h"

#include <QElapsedTimer>
#include <QScreen>
#include <QScrollBar>

#include <cstdlib>
#include <set>

// The Show screen's list at the operator's desk, with the spoken script beside it so that its rows
// wrap over several lines: a row's height follows the list's width, and whatever lays the list out
// again (the window resized through the window manager, the script pane shown or hidden) leaves
// the playhead's row in view.

namespace lumetra::testing {
namespace {

// Words enough for a speech to make several titles of two long lines each.
const QByteArray longSpeech = "Every night the house lights go down and the same words come back to us, "
                              "carried over the heads of the audience, line after line, until the very last "
                              "one has been spoken and the curtain falls on the empty stage again.";

class DeskShowList : public DeskShowFixture {
protected:
    ShowList* list() { return window->showScreen()->list(); }

    // The playhead's row as the list shows it, in the viewport's coordinates.
    QRect playheadRow()
    {
        const auto row = playheadIndex();
        if (!row) return {};
        return list()->visualRect(list()->model()->index(int(*row), 0));
    }

    // The whole row is on screen (or, taller than the list, it fills it).
    bool playheadInView()
    {
        const QRect row = playheadRow();
        const QRect view = list()->viewport()->rect();
        if (!row.isValid()) return false;
        return row.height() <= view.height() ? view.contains(row) : row.contains(view);
    }

    // The window resized by the window manager at another client's request, then given the time a
    // desk takes to draw it (the list lays its rows out on a timer).
    bool resizeTo(QSize size)
    {
        realX().resizeWindow(window->winId(), size);
        if (!waitUntil([&] { return window->size() == size; }, 5000)) return false;
        QElapsedTimer settle;
        settle.start();
        waitUntil([&] { return settle.elapsed() > 400; }, 1000);
        return true;
    }
};

TEST_F(DeskShowList, PlayheadRowStaysInViewWhenTheListIsLaidOutAgain)
{
    ASSERT_NE(openShow(30, false, longSpeech), nullptr);
    ASSERT_TRUE(window->showScreen()->isScriptShown());
    ASSERT_GT(document->project().titles.size(), 60u);
    ASSERT_TRUE(resizeTo({1280, 720}));

    // Twenty GOs: title 20 live, the playhead on 21, both in view.
    for (int i = 0; i < 20; ++i) realX().press("space");
    ASSERT_EQ(liveIndex(), 19u);
    ASSERT_EQ(playheadIndex(), 20u);
    ASSERT_TRUE(waitUntil([&] { return playheadInView(); }, 2000));

    // Rows that wrap over more or fewer lines as the width changes, and lower and higher lists.
    for (const QSize size :
         {QSize(1600, 870), QSize(1900, 1000), QSize(800, 500), QSize(1280, 720), QSize(1020, 980)}) {
        ASSERT_TRUE(resizeTo(size)) << size.width() << "x" << size.height();
        EXPECT_TRUE(playheadInView()) << "after resizing to " << size.width() << "x" << size.height()
                                      << ": playhead row at " << playheadRow().top() << ".." << playheadRow().bottom()
                                      << ", list " << list()->viewport()->height() << " high";
    }

    // The script pane hidden and shown again: the list's width doubles and halves.
    for (int i = 0; i < 2; ++i) {
        window->model().toggleScript();
        QElapsedTimer settle;
        settle.start();
        waitUntil([&] { return settle.elapsed() > 400; }, 1000);
        EXPECT_EQ(window->showScreen()->isScriptShown(), i == 1);
        EXPECT_TRUE(playheadInView()) << "script pane " << (i == 1 ? "shown" : "hidden");
    }

    // Nothing of it moved the show.
    EXPECT_EQ(liveIndex(), 19u);
    EXPECT_EQ(playheadIndex(), 20u);
}


// GO at the desk scrolls the playhead's row to the middle in steps: the rows a step's strip cuts
// through are copied from their pictures, and after every step the list on the X server shows
// what drawing it now shows.
TEST_F(DeskShowList, EveryScrollStepShowsOnTheServerWhatDrawingTheListShows)
{
    ASSERT_NE(openShow(60), nullptr);
    ASSERT_TRUE(resizeTo({1280, 720}));
    ShowList* shownList = list();
    auto* delegate = dynamic_cast<const ShowRowDelegate*>(shownList->itemDelegate());
    ASSERT_NE(delegate, nullptr);
    QScrollBar* bar = shownList->verticalScrollBar();
    const auto onServer = [&] {
        const QPoint at = shownList->mapTo(window, QPoint(0, 0));
        return window->screen()
            ->grabWindow(window->winId(), at.x(), at.y(), shownList->width(), shownList->height())
            .toImage()
            .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    };
    // Drawn now, row by row: no picture is used for an image that is not premultiplied. The rows
    // drawn for it are not the screen's.
    int drawnHere = 0;
    const auto drawnNow = [&] {
        const int before = delegate->rowsDrawn();
        QImage image(shownList->size(), QImage::Format_ARGB32);
        shownList->render(&image);
        drawnHere += delegate->rowsDrawn() - before;
        return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    };
    const auto inView = [&] {
        std::set<int> seen;
        for (int row = 0; row < shownList->model()->rowCount(); ++row)
            if (shownList->visualRect(shownList->model()->index(row, 0)).intersects(shownList->viewport()->rect()))
                seen.insert(row);
        return seen;
    };

    int scrolled = 0;
    for (int go = 0; go < 16; ++go) {
        SCOPED_TRACE(go);
        const int start = bar->value();
        const std::set<int> before = inView();
        const int drawn = delegate->rowsDrawn();
        drawnHere = 0;
        realX().press("space");
        ASSERT_TRUE(waitUntil([&] { return liveIndex() == size_t(go); }, 5000));
        int value = start, moves = 0;
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 400) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            if (bar->value() == value) continue;
            value = bar->value();
            ++moves;
            // The step painted and sent its strip before the value could be seen here.
            ASSERT_EQ(onServer(), drawnNow()) << "at scroll position " << value;
        }
        ASSERT_EQ(onServer(), drawnNow());
        if (value != start) ++scrolled;
        if (std::abs(value - start) < 62) {
            EXPECT_LE(moves, 4) << value - start << " pixels";
        }
        // The rows whose live or playhead mark changed, and those the scroll brought into view.
        std::set<int> entered = inView();
        for (int row : before) entered.erase(row);
        EXPECT_LE(delegate->rowsDrawn() - drawn - drawnHere, 3 + int(entered.size()));
    }
    EXPECT_GE(scrolled, 8) << "the list scrolled";
}

} // namespace
} // namespace lumetra::testing
