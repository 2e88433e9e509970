// A change of the project is worked out once, by its undo step, and reaches the titles list
// through the window: the list removes, inserts or rebuilds only the rows of the titles it names,
// and stays what a list built afresh would show, with the window's selection.

#include "app/editor/EditView.h"
#include "app/editor/InlineTitleField.h"
#include "app/editor/TitlesModel.h"
#include "app/project/LumetraDocument.h"
#include "app/window/DocumentWindow.h"
#include "app/window/WindowController.h"

#include "tests/support/AppFixture.h"

#include <gtest/gtest.h>

#include <QItemSelectionModel>
#include <QTableView>
#include <QTest>
#include <QUndoStack>

#include <vector>

namespace lumetra {
namespace {

class WindowChangeRouteTest : public testing::VisitFixture {
protected:
    void SetUp() override
    {
        window = openVisit();
        ASSERT_NE(window, nullptr);
        list = window->editView();
        ASSERT_GE(document->project().titles.size(), 4u);
        QObject::connect(document, &LumetraDocument::projectChanged, [this](const ProjectChange& change) {
            changes.push_back(change);
        });
        QObject::connect(list->model(), &QAbstractItemModel::modelReset, [this] { ++resets; });
        QObject::connect(list->model(), &QAbstractItemModel::rowsInserted,
                         [this](const QModelIndex&, int first, int last) { touched.push_back({first, last}); });
        QObject::connect(list->model(), &QAbstractItemModel::rowsRemoved,
                         [this](const QModelIndex&, int first, int last) { touched.push_back({first, last}); });
    }

    // The list's rows are those a list built afresh shows, and its selected row is the window's.
    void expectListRight(const std::string& step)
    {
        SCOPED_TRACE(step);
        const Titles& titles = document->project().titles;
        TitlesModel* model = list->model();
        ASSERT_EQ(size_t(model->rowCount()), titles.size());
        for (size_t i = 0; i < titles.size(); ++i) {
            const TitleRow fresh = makeTitleRow(titles, i, list->language(), list->titleFits());
            const TitleRow& row = model->row(int(i));
            EXPECT_EQ(row.id(), titles[i].id) << "row " << i;
            EXPECT_EQ(row.number, int64_t(i) + 1) << "row " << i;
            EXPECT_EQ(row.text(), fresh.text()) << "row " << i;
            EXPECT_EQ(row.speaker(), fresh.speaker()) << "row " << i;
            EXPECT_EQ(model->rowOf(titles[i].id), int(i));
        }
        const std::optional<Uuid> selected = window->model().state().selection;
        EXPECT_EQ(list->selection(), selected);
        const QModelIndexList rows = list->table()->selectionModel()->selectedRows();
        if (selected) {
            ASSERT_EQ(rows.size(), 1);
            EXPECT_EQ(model->row(rows.front().row()).id(), *selected);
        } else {
            EXPECT_TRUE(rows.isEmpty());
        }
    }

    // The one change the last step sent: it names only the title at `at`, and nothing else.
    void expectOneChange(const TitlesChange& titles, const std::string& step)
    {
        SCOPED_TRACE(step);
        ASSERT_EQ(changes.size(), 1u);
        const ProjectChange& change = changes.front();
        EXPECT_EQ(change.titles, titles);
        EXPECT_FALSE(change.settings || change.geometry || change.languages || change.spokenScript || change.scriptText
                     || change.other);
        EXPECT_EQ(change.after.get(), &document->project());
        changes.clear();
    }

    DocumentWindow* window = nullptr;
    EditView* list = nullptr;
    std::vector<ProjectChange> changes;
    int resets = 0;
    std::vector<std::pair<int, int>> touched; // rows inserted or removed, first and last
};

TEST_F(WindowChangeRouteTest, OneTitleTypedInPlaceIsTheOneTitleTheChangeNames)
{
    const size_t at = 2;
    const Uuid id = document->project().titles[at].id;
    list->beginEditing(id);
    ASSERT_NE(list->field(), nullptr);
    list->field()->selectAll();
    QTest::keyClicks(list->field(), "Zanzibar at last");
    QTest::keyClick(list->field(), Qt::Key_Return);
    ASSERT_EQ(document->undoStack()->undoText(), "Edit Title");
    expectOneChange({at, 1, 1}, "typed");
    expectListRight("typed");
    EXPECT_EQ(list->model()->row(int(at)).text(), QStringLiteral("Zanzibar at last"));

    document->undoStack()->undo();
    expectOneChange({at, 1, 1}, "undone");
    expectListRight("undone");
    EXPECT_TRUE(touched.empty()) << "an edit in place moved rows";
    EXPECT_EQ(resets, 0);
}

// Titles inserted and deleted at the start, in the middle and at the end, then undone and redone:
// each step names one title and moves one row, and the list stays right.
TEST_F(WindowChangeRouteTest, InsertAndDeleteAtEitherEndAndInTheMiddleMoveOneRow)
{
    struct Case {
        const char* name;
        bool insert;
        enum { start, middle, end } where;
    };
    const Case cases[] = {
        {"insert at the start", true, Case::start}, {"insert in the middle", true, Case::middle},
        {"insert at the end", true, Case::end},     {"delete at the start", false, Case::start},
        {"delete in the middle", false, Case::middle}, {"delete at the end", false, Case::end},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const size_t count = document->project().titles.size();
        const size_t at = c.where == Case::start ? 0 : c.where == Case::middle ? count / 2 : count - 1;
        const Uuid id = document->project().titles[at].id;
        // Insert above the first title, below the last; delete the title itself.
        const bool below = c.where == Case::end;
        const size_t row = c.insert ? at + (below ? 1 : 0) : at;
        changes.clear();
        touched.clear();
        if (c.insert) list->insertTitle(InsertKind::blackout, id, below);
        else list->deleteTitle(id);
        ASSERT_EQ(document->project().titles.size(), c.insert ? count + 1 : count - 1);
        const TitlesChange forward = c.insert ? TitlesChange{row, 0, 1} : TitlesChange{row, 1, 0};
        expectOneChange(forward, "done");
        expectListRight("done");

        document->undoStack()->undo();
        expectOneChange(forward.reversed(), "undone");
        expectListRight("undone");

        document->undoStack()->redo();
        expectOneChange(forward, "redone");
        expectListRight("redone");

        EXPECT_EQ(touched, (std::vector<std::pair<int, int>>(3, {int(row), int(row)})));
        document->undoStack()->undo();
        expectListRight("undone again");
    }
    EXPECT_EQ(resets, 0);
}

} // namespace
} // namespace lumetra
