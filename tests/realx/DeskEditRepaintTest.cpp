#include "tests/realx/DeskShow.h"

#include "app/editor/EditView.h"
#include "app/editor/InlineTitleField.h"
#include "app/editor/TitlesModel.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QScreen>
#include <QTableView>
#include <QUndoStack>

// A title typed in place at the desk: after Return the window on the X server shows exactly what
// a whole repaint of it draws, though only the edited row and what it moved were drawn again.

namespace lumetra::testing {
namespace {

class DeskEditRepaint : public DeskShowFixture {
protected:
    // Runs the event loop for `ms`.
    static void pause(int ms)
    {
        QElapsedTimer clock;
        clock.start();
        waitUntil([&] { return clock.elapsed() > ms; }, ms + 1000);
    }

    QImage shown() { return window->screen()->grabWindow(window->winId()).toImage(); }
};

TEST_F(DeskEditRepaint, TheWindowAfterAnEditShowsWhatAWholeRepaintDraws)
{
    ASSERT_NE(openShow(400), nullptr);
    window->model().modes().setMode(Mode::edit);
    ASSERT_TRUE(activateOnX(window));
    EditView* list = window->editView();
    ASSERT_NE(list, nullptr);
    QTableView* table = list->table();
    const Uuid id = document->project().titles[200].id;
    const int row = list->model()->rowOf(id);
    table->scrollTo(list->model()->index(row, int(Column::title)), QAbstractItemView::PositionAtCenter);
    pause(300);

    list->beginEditing(id);
    ASSERT_TRUE(waitUntil([&] { return list->field() && list->field()->hasFocus(); }, 5000));
    realX().keyDown("Control_L");
    realX().press("a");
    realX().keyUp("Control_L");
    for (const char* key : {"e", "d", "i", "t", "e", "d"}) realX().press(key);
    ASSERT_TRUE(waitUntil([&] { return list->field() && list->field()->text() == QStringLiteral("edited"); }, 5000));
    pause(300);
    const int editingHeight = table->rowHeight(row);
    const int steps = document->undoStack()->index();

    realX().press("Return");
    ASSERT_TRUE(waitUntil([&] { return !list->field() && document->undoStack()->index() == steps + 1; }, 5000));
    pause(500);
    EXPECT_EQ(list->model()->row(row).text(), QStringLiteral("edited"));
    EXPECT_NE(table->rowHeight(row), editingHeight) << "the row kept its height: the rows below did not move";

    const QImage after = shown();
    window->repaint();
    pause(200);
    const QImage whole = shown();
    ASSERT_FALSE(whole.isNull());
    EXPECT_TRUE(after == whole) << "the window on the X server differs from a whole repaint of it";
}

} // namespace
} // namespace lumetra::testing
