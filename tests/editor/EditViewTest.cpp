/*
 * Drives the title list through its real widgets and checks what reaches the project, the rows,
 * the callbacks and the screen. Most tests use a harness whose project the view reads by reference
 * and replaces through a setter that also notifies the view; a test that changes the project
 * directly has to call projectChanged itself. Later tests connect a view to a LumetraDocument
 * instead, to cover its undo steps. Row insertions and removals are signalled at once, but content
 * signals, row layout and the commit of a field that was left come on a later turn of the event
 * loop, so many checks first process events or wait.
 */
#include "app/project/LumetraDocument.h"
#include "app/editor/CorrectionBanner.h"
#include "app/editor/EditView.h"
#include "app/editor/InlineTitleField.h"
#include "app/editor/SearchField.h"
#include "app/editor/StatusBar.h"
#include "app/editor/TitlesDelegate.h"
#include "app/editor/TitlesModel.h"
#include "app/document/TitleEditing.h"
#include "tests/support/Titles.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <QApplication>
#include <QComboBox>
#include <QMenu>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMainWindow>
#include <QPaintEvent>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStyleHints>
#include <QTableView>
#include <QTextCursor>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QEventLoop>
#include <QToolBar>
#include <QToolButton>

#include <cstdlib>
#include <functional>
#include <memory>
#include <thread>

namespace lumetra {
namespace {

using Lines = std::vector<std::u16string>;
using testing::title;

// Runs a nested event loop, so timers and posted events are handled during the whole time. A
// single processEvents call would miss work that is queued a little later.
void wait(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// The rows of each signal of one kind: (first, last).
struct RowSpy {
    // Both ends are inclusive, as Qt's row signals give them: a change of row 10 alone is recorded
    // as (10, 10).
    std::vector<std::pair<int, int>> calls;
    int count() const { return int(calls.size()); }
};

Project numberedProject(int count)
{
    Project p;
    for (int i = 0; i < count; ++i) p.titles.push_back(title({u"Line " + utf16(std::to_string(i + 1))}, u"HAMLET"));
    return p;
}

// A list over a project held here, measured by character count (20 a line, 2 lines), with a log
// of the callbacks it made.
struct Harness {
    // The view reads this object by reference. A test may change it directly, but the list follows
    // only after projectChanged has been called.
    Project project;
    std::vector<std::string> calls;
    // The id last handed to the select callback. It is empty before the first call and also when
    // the list reports that nothing is selected, as after the only title is deleted.
    std::optional<Uuid> selected;
    std::vector<QString> undoNames; // one per write
    // Counts the calls of the width function. It is shared because the measuring lambda keeps its
    // own reference to the counter and does not depend on this struct.
    std::shared_ptr<int> widths = std::make_shared<int>(0);
    // Every text measured, in order.
    std::shared_ptr<std::vector<std::u16string>> measuredTexts = std::make_shared<std::vector<std::u16string>>();
    // Declared last and therefore destroyed first: the callbacks it holds capture this struct and
    // use the members above.
    std::unique_ptr<EditView> view;

    explicit Harness(Project p) : project(std::move(p))
    {
        EditView::Callbacks callbacks;
        callbacks.select = [this](std::optional<Uuid> id) { selected = id; calls.push_back("select"); };
        // The choice is only logged. A test that needs the new language in the list calls
        // setLanguage afterwards, the part a main window plays.
        callbacks.chooseLanguage = [this](std::optional<std::u16string> code) {
            calls.push_back("language " + (code ? utf8(*code) : std::string("none")));
        };
        callbacks.updateList = [this] { calls.push_back("updateList"); };
        callbacks.correct = [this](std::optional<CorrectionMode> mode) {
            calls.push_back(std::string("correct ") + (mode ? std::string(rawValue(*mode)) : "none"));
        };
        // Titles get generated ids, so the log names them by their index at the time of the call,
        // which a test can write down in advance.
        callbacks.suggestSplit = [this](Uuid id) { calls.push_back("suggestSplit " + std::to_string(index(id))); };
        // Only the first id is logged, and at() throws on an empty list, so a call without rows
        // cannot go unnoticed.
        callbacks.translateRows = [this](std::vector<Uuid> ids, TranslationService s) {
            calls.push_back("translateRows " + std::to_string(index(ids.at(0))) + " " + std::string(rawValue(s)));
        };
        callbacks.translateMissing = [this](TranslationService s) { calls.push_back("translate " + std::string(rawValue(s))); };
        // One UTF-16 unit is one unit of width, which makes fits easy to work out by hand: 19
        // characters on a line of 20 take 95% of it, whatever fonts the machine has.
        auto factory = [widths = widths, texts = measuredTexts](const ProjectSettings&, double) {
            MeasureContext m = MeasureContext::forCharacterCount(20, 2);
            m.width = [widths, texts](std::u16string_view s) {
                ++*widths;
                texts->emplace_back(s);
                return double(s.size());
            };
            return m;
        };
        // The setter does what an owner of the project would: it notes the name of the undo step,
        // stores the new project, and only then tells the view. The view reads back through the
        // getter, so notifying first would show it the old titles.
        view = std::make_unique<EditView>(ProjectBinding{[this]() -> const Project& { return project; },
                                                         [this](Project p, const QString& name) {
                                                             undoNames.push_back(name);
                                                             project = std::move(p);
                                                             view->projectChanged();
                                                         }},
                                          callbacks, nullptr, factory);
        // The size decides how many rows are in view and how wide the Title column is, so the
        // layout counts and wrapping checks below depend on it.
        view->resize(800, 500);
    }

    // Gives -1 for a title that is no longer in the project, which then shows up in the log as a
    // number no row has.
    long index(const Uuid& id) const
    {
        for (size_t i = 0; i < project.titles.size(); ++i)
            if (project.titles[i].id == id) return long(i);
        return -1;
    }

    void show()
    {
        // Tests of rows, counts or menus can do without this. Those that look at focus, geometry,
        // painting or laid-out heights need a shown window, and the short wait lets the first
        // layout happen.
        view->show();
        wait(10);
    }

    // Delivers the key to the table directly, whatever has the focus. The accepted flag tells
    // whether it was used: false means the key was passed on, as it is without a selection.
    bool pressKey(Qt::Key key)
    {
        QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(view->table(), &event);
        return event.isAccepted();
    }
};

TEST(EditView, RowsShowNumbersFitsAndForms)
{
    Project p;
    p.languages = std::vector<TitleLanguage>{{u"fr"}};
    // One title for each form: a spoken line, an announcement without speaker, a blackout without
    // text, and a line that has no French. Only the first gets a translation below.
    p.titles = {title({u"To be, or not to be"}, u"HAMLET"), title({u"Ladies and gentlemen"}, u""), title({}, u"HAMLET"),
                title({u"only in English"}, u"HORATIO")};
    p.titles[0].translations = Translations{{u"fr", {u"Être ou ne pas être"}}};
    Harness h(std::move(p));
    TitlesModel& model = *h.view->model();
    ASSERT_EQ(model.rowCount(), 4);
    EXPECT_EQ(model.index(0, int(Column::number)).data().toString(), "1");
    EXPECT_EQ(model.index(1, int(Column::character)).data(AnnouncementRole).toBool(), true);
    EXPECT_EQ(model.index(2, int(Column::title)).data(FormRole).toInt(), int(TitleForm::blank));
    EXPECT_EQ(model.index(2, int(Column::character)).data().toString(), "") << "a blackout shows no speaker";
    EXPECT_EQ(model.index(0, int(Column::character)).data().toString(), "HAMLET");
    EXPECT_EQ(model.index(2, int(Column::length)).data(FitDotRole).toInt(), int(FitDot::blank));
    // "To be, or not to be" has 19 characters, and 19 of 20 is 95%.
    EXPECT_EQ(model.index(0, int(Column::length)).data(Qt::ToolTipRole).toString(),
              "Widest line: 95% of the available width, 1 of 2 lines.");
    EXPECT_EQ(model.headerData(3, Qt::Horizontal).toString(), "Length");

    // From here the rows show French. A title without it borrows its text from another language
    // and is marked as a fallback, while the blackout stays blank, having no text to borrow.
    h.view->setLanguage(u"fr");
    const QModelIndex fallback = model.index(3, int(Column::title));
    EXPECT_EQ(fallback.data(FormRole).toInt(), int(TitleForm::fallback));
    EXPECT_EQ(fallback.data().toString(), "only in English");
    EXPECT_EQ(fallback.data(Qt::ToolTipRole).toString(), "Not translated yet: the title in another language");
    // The borrowed text is not the French title, so the row claims no fit for it: the role has no
    // value at all, which differs from a dot for a blank title.
    EXPECT_FALSE(model.index(3, int(Column::length)).data(FitDotRole).isValid());
    EXPECT_EQ(model.index(0, int(Column::title)).data().toString(), QString::fromUtf8("Être ou ne pas être"));
    // Four titles, one of them blank, two still without French (the second and the fourth), and
    // none too long.
    EXPECT_EQ(h.view->counts(), (TitleCounts{4, 1, 2, 0}));
}

// A row holds its title itself and reads the id and speaker from it: a change to the project's
// title copies it, so the row shows what it showed (the id the inline field and the menus act on
// included) until the change is told, and an earlier version of the project is untouched.
TEST(EditView, ARowKeepsItsTitleAsItWasUntilTheChangeIsTold)
{
    Project p;
    p.titles = {title({u"To be"}, u"HAMLET"), title({u"Ladies"}, u""), title({}, u"HAMLET")};
    Harness h(std::move(p));
    TitlesModel& model = *h.view->model();
    // A plain copy stands for an earlier version, as an undo step would keep it. The changes below
    // must not reach it.
    const Project before = h.project;
    const Uuid firstID = before.titles[0].id;
    const QString firstKey = QString::fromStdU16String(firstID.string());

    // Changed behind the view's back: projectChanged is not called yet, so every check up to that
    // call expects the old values.
    h.project.titles[0].who = u"OPHELIA";
    h.project.titles[0].id = Uuid::generate();
    h.project.titles[1].who = u"HORATIO";
    h.project.titles[2].who = u"GHOST";
    EXPECT_EQ(model.row(0).id(), firstID);
    EXPECT_EQ(model.index(0, int(Column::character)).data().toString(), "HAMLET");
    EXPECT_EQ(model.index(0, int(Column::title)).data(IdRole).toString(), firstKey);
    EXPECT_EQ(model.index(1, int(Column::character)).data(AnnouncementRole).toBool(), true);
    EXPECT_EQ(model.rowOf(firstID), 0);
    EXPECT_EQ(before.titles[0].who, u"HAMLET");

    h.view->projectChanged();
    QCoreApplication::processEvents();
    // A title with a new id is another title to the list. The old id is found nowhere, and the new
    // one takes over the same row.
    EXPECT_EQ(model.rowOf(firstID), -1);
    EXPECT_EQ(model.rowOf(h.project.titles[0].id), 0);
    EXPECT_EQ(model.index(0, int(Column::character)).data().toString(), "OPHELIA");
    EXPECT_EQ(model.index(1, int(Column::character)).data().toString(), "HORATIO");
    EXPECT_EQ(model.index(2, int(Column::character)).data().toString(), "") << "a blackout shows no speaker";
    EXPECT_EQ(before.titles[0].who, u"HAMLET");
    EXPECT_EQ(before.titles[0].id, firstID);
    // The comparison with rows built anew covers whatever else a row holds, beyond the roles read
    // one by one above.
    for (size_t i = 0; i < h.project.titles.size(); ++i)
        EXPECT_EQ(model.row(int(i)), makeTitleRow(h.project.titles, i, std::nullopt, h.view->titleFits())) << i;
}

TEST(EditView, CorrectionModeListsTitlesWithTheirProjectNumbers)
{
    Harness h(numberedProject(50));
    // The set has no order, and the ids are given out of order on purpose. The rows must come in
    // project order with project numbers: indices 2, 16 and 41 show as 3, 17 and 42.
    const std::unordered_set<Uuid> listed{h.project.titles[41].id, h.project.titles[2].id, h.project.titles[16].id};
    h.view->setCorrection(CorrectionMode::doNotFit, listed, false);
    TitlesModel& model = *h.view->model();
    ASSERT_EQ(model.rowCount(), 3);
    EXPECT_EQ(model.index(0, 0).data().toString(), "3");
    EXPECT_EQ(model.index(1, 0).data().toString(), "17");
    EXPECT_EQ(model.index(2, 0).data().toString(), "42");
    EXPECT_TRUE(h.view->banner()->isVisibleTo(h.view.get()));
    EXPECT_EQ(h.view->banner()->content().text, "Correcting the titles that do not fit: 3 listed");
    EXPECT_FALSE(h.view->banner()->updateButton()->isVisibleTo(h.view.get()));
    EXPECT_EQ(h.view->counts().count, 50) << "the status bar counts every title";

    // A listed title deleted by any path leaves the table and the count at once.
    h.project.titles.erase(h.project.titles.begin() + 16);
    // The id of the deleted title is still in the set the view was given. The banner's count has
    // to come from the titles that still exist, so it falls from 3 to 2.
    h.view->projectChanged();
    EXPECT_EQ(model.rowCount(), 2);
    EXPECT_EQ(h.view->banner()->content().text, "Correcting the titles that do not fit: 2 listed");

    // The same set is handed in again with the last argument true, and that argument is what makes
    // the update button appear.
    h.view->setCorrection(CorrectionMode::doNotFit, listed, true);
    EXPECT_TRUE(h.view->banner()->updateButton()->isVisibleTo(h.view.get()));
    h.view->banner()->updateButton()->click();
    h.view->banner()->doneButton()->click();
    // Both buttons work through callbacks, in the order of the clicks. Leaving the mode is
    // reported as a correction without a value.
    EXPECT_EQ(h.calls, (std::vector<std::string>{"updateList", "correct none"}));

    // An empty set and a missing set mean opposite things: the empty one lists no title at all,
    // the missing one below lists them all. That makes 49, since one of the 50 was erased above.
    h.view->setCorrection(CorrectionMode::spelling, std::unordered_set<Uuid>{}, false);
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_EQ(h.view->banner()->content().text, "Correcting spelling: 0 titles listed");
    h.view->setCorrection(std::nullopt, std::nullopt, false);
    EXPECT_EQ(model.rowCount(), 49);
    EXPECT_FALSE(h.view->banner()->isVisibleTo(h.view.get()));
}

TEST(EditView, ChangesMoveRowsWithoutAReset)
{
    Harness h(numberedProject(30));
    TitlesModel& model = *h.view->model();
    int resets = 0;
    RowSpy inserted, removed, changed;
    QObject::connect(&model, &QAbstractItemModel::modelReset, [&] { ++resets; });
    QObject::connect(&model, &QAbstractItemModel::rowsInserted,
                     [&](const QModelIndex&, int first, int last) { inserted.calls.emplace_back(first, last); });
    QObject::connect(&model, &QAbstractItemModel::rowsRemoved,
                     [&](const QModelIndex&, int first, int last) { removed.calls.emplace_back(first, last); });
    QObject::connect(&model, &QAbstractItemModel::dataChanged, [&](const QModelIndex& a, const QModelIndex& b) {
        changed.calls.emplace_back(a.row(), b.row());
    });

    // The baseline is taken after the view has measured all 30 titles. Each edit changes one title
    // to a single line, so two measurements are expected; measuring the list again would add at
    // least 30 for each change.
    const int measured = *h.widths;
    h.project.titles[10].lines = {u"Changed"};
    h.view->projectChanged();
    h.project.titles[12].lines = {u"Changed too"};
    h.view->projectChanged();
    EXPECT_EQ(*h.widths - measured, 2) << "only the edited titles are measured again";
    EXPECT_EQ(changed.count(), 0) << "content changes wait for the next turn";
    QCoreApplication::processEvents();
    // Two changes in the same turn are merged into one signal that spans both. Row 11 lies in
    // between and is covered although it did not change.
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.calls[0], std::make_pair(10, 12));

    // Every row holds what a row built afresh from its title holds, and shows its text.
    const auto expectRowsFresh = [&](const char* step) {
        // A failed assertion leaves only this lambda and the test goes on, so the step's name in
        // the message tells which change broke the rows.
        ASSERT_EQ(size_t(model.rowCount()), h.project.titles.size()) << step;
        for (size_t i = 0; i < h.project.titles.size(); ++i) {
            const TitleItem& t = h.project.titles[i];
            EXPECT_EQ(model.row(int(i)), makeTitleRow(h.project.titles, i, std::nullopt, h.view->titleFits())) << step << " row " << i;
            EXPECT_EQ(model.index(int(i), int(Column::title)).data().toString(),
                      QString::fromStdU16String(t.lines.joined(u"\n")))
                << step << " row " << i;
        }
    };
    // An edit and an insertion arrive in one change. The edited title moves from row 20 to 21,
    // inside the range that gets new numbers, so it needs no signal of its own.
    h.project.titles[20].lines = {u"Two", u"lines"};
    h.project.titles.insert(h.project.titles.begin() + 5, title({u"New"}, u"HAMLET"));
    h.view->projectChanged();
    // Checked before events are processed: the rows already hold their new content at once, and
    // only the content signal waits for the next turn.
    expectRowsFresh("inserted");
    ASSERT_EQ(inserted.count(), 1);
    EXPECT_EQ(inserted.calls[0], std::make_pair(5, 5));
    QCoreApplication::processEvents();
    // Every later title got a new number: one batched range, no reset.
    EXPECT_EQ(changed.count(), 2);
    // The new title is row 5, and the 25 titles after it, rows 6 to 30, count one higher.
    EXPECT_EQ(changed.calls[1], std::make_pair(6, 30));
    EXPECT_EQ(model.index(30, 0).data().toString(), "31");

    h.project.titles.erase(h.project.titles.begin() + 5);
    h.view->projectChanged();
    ASSERT_EQ(removed.count(), 1);
    EXPECT_EQ(removed.calls[0], std::make_pair(5, 5));
    // The removal shifts the numbers back, and again the rows must be right before any pending
    // signal goes out.
    expectRowsFresh("removed");
    EXPECT_EQ(resets, 0);
}

TEST(EditView, KeysEnterEditingOrDelete)
{
    Harness h(numberedProject(3));
    EXPECT_FALSE(h.pressKey(Qt::Key_Return)) << "no selection: the key goes on";
    const Uuid second = h.project.titles[1].id;
    h.view->setSelection(second);
    EXPECT_TRUE(h.pressKey(Qt::Key_Return));
    // Return opens the selected title with its stored text as the draft and the caret at the end,
    // not at the start.
    EXPECT_EQ(h.view->editing(), second);
    EXPECT_EQ(h.view->draft(), "Line 2");
    EXPECT_FALSE(h.view->cursorAtStart());
    EXPECT_TRUE(h.view->model()->index(1, int(Column::title)).data(EditingRole).toBool());
    // While a title is being edited, the list leaves both keys alone. Otherwise Delete could
    // remove the whole title when only a character was meant.
    EXPECT_FALSE(h.pressKey(Qt::Key_Return)) << "an edit is under way";
    EXPECT_FALSE(h.pressKey(Qt::Key_Delete));
    h.view->setEditing(std::nullopt);
    EXPECT_TRUE(h.pressKey(Qt::Key_Delete));
    ASSERT_EQ(h.project.titles.size(), 2u);
    EXPECT_EQ(h.undoNames, std::vector<QString>{"Delete Title"});
    EXPECT_EQ(h.selected, h.project.titles[1].id) << "the title that took its place";
}

TEST(EditView, SlowClickEditsOnlyAnAlreadySelectedTitle)
{
    Harness h(numberedProject(3));
    QStyleHints* hints = QGuiApplication::styleHints();
    // The hint belongs to the whole application, so the old value is kept and put back at the end.
    // The checks in between are of the kind that goes on after a failure, so the last line is
    // reached.
    const int interval = hints->mouseDoubleClickInterval();
    hints->setMouseDoubleClickInterval(20);
    const Uuid id = h.project.titles[2].id;
    h.view->setSelection(id); // a change by the main window, as a find makes
    h.view->beginEditingOnSlowClick(id);
    EXPECT_EQ(h.view->editing(), std::nullopt) << "just selected";
    // The 30 ms exceed the 20 ms set above, so the selection no longer counts as fresh. Without
    // that delay, the click that selects a title would also open it for editing.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    h.view->beginEditingOnSlowClick(h.project.titles[0].id);
    EXPECT_EQ(h.view->editing(), std::nullopt) << "not the selected title";
    h.view->beginEditingOnSlowClick(id);
    EXPECT_EQ(h.view->editing(), id);
    hints->setMouseDoubleClickInterval(interval);
}

TEST(EditView, UserSelectionIsReportedAndKeptAcrossChanges)
{
    Harness h(numberedProject(5));
    h.show();
    // Selecting in the table itself stands for the user's own choice and is reported, so the
    // harness learns the id.
    h.view->table()->selectRow(3);
    EXPECT_EQ(h.selected, h.project.titles[3].id);
    h.project.titles.insert(h.project.titles.begin(), title({u"Prologue"}, u"HAMLET"));
    h.view->projectChanged();
    // The selection belongs to the title, not to the row number: with a title put in front, it
    // moves from row 3 to row 4. The move is no new choice, so the callback was called only once.
    EXPECT_EQ(h.view->table()->selectionModel()->selectedRows().front().row(), 4);
    EXPECT_EQ(std::count(h.calls.begin(), h.calls.end(), "select"), 1);
}

TEST(EditView, EditedTitleLeavingTheProjectEndsTheEdit)
{
    Harness h(numberedProject(3));
    const Uuid id = h.project.titles[1].id;
    // Starts an edit from outside with a given draft, without going through the mouse or the
    // keyboard.
    h.view->setEditing(id, "Line 2");
    h.project.titles.erase(h.project.titles.begin() + 1); // an undo, say
    h.view->projectChanged();
    EXPECT_EQ(h.view->editing(), std::nullopt);
    // Ending the edit must not write the draft back, or the deleted title would return.
    EXPECT_EQ(h.project.titles.size(), 2u);
}

TEST(EditView, RevealCentresTheSelectedRow)
{
    Harness h(numberedProject(400));
    h.show();
    const Uuid id = h.project.titles[300].id;
    h.view->setSelection(id);
    h.view->setEditing(id, "Line 301");
    // A true result means that there is nothing left to try. While an edit is under way, the list
    // must not be scrolled away from under the field.
    EXPECT_TRUE(h.view->centerSelectedRow()) << "an edit under way ends the tries at once";
    h.view->setEditing(std::nullopt);
    // A changed token is the request to reveal the selection. The centring happens over the
    // following turns, hence the wait before the geometry is read.
    h.view->setRevealToken(1);
    wait(120);
    QTableView* table = h.view->table();
    const QRect row = table->visualRect(h.view->model()->index(300, int(Column::title)));
    EXPECT_TRUE(table->viewport()->rect().contains(row.center()));
    // Rows stop at whole positions and differ in height, so being off the middle by up to one row
    // is accepted.
    EXPECT_NEAR(row.center().y(), table->viewport()->height() / 2, row.height());
    // The list should have the focus. On a display where no window of the application is active,
    // this cannot be observed, and the check passes.
    EXPECT_TRUE(table->hasFocus() || !QApplication::focusWindow());
}

TEST(EditView, RowHeightsComeFromTheCache)
{
    Harness h(numberedProject(200));
    h.show();
    // A reference to the view's own cache, so each later call of measurements() reads the current
    // count.
    const RowHeights& heights = h.view->rowHeights();
    EXPECT_GT(heights.measurements(), 0);
    EXPECT_GT(h.view->table()->rowHeight(0), 2 * RowHeights::verticalPadding);

    // Scrolled to the very end, which puts row 7 far out of view before its text changes.
    QScrollBar* bar = h.view->table()->verticalScrollBar();
    bar->setValue(bar->maximum());
    QCoreApplication::processEvents();
    // A title out of view takes the height of its lines without being laid out.
    h.project.titles[7].lines = {u"A much longer line", u"over", u"several lines"};
    h.view->projectChanged();
    QCoreApplication::processEvents();
    const QString text = h.view->model()->row(7).text();
    const int width = h.view->table()->columnWidth(int(Column::title));
    EXPECT_FALSE(heights.cached(text, TitleForm::text, width));
    EXPECT_FALSE(h.view->rowLaidOut(7));
    // The height is an estimate from the number of stored lines: three lines in row 7 against one
    // in row 6.
    EXPECT_GT(h.view->table()->rowHeight(7), h.view->table()->rowHeight(6));
    // Back in view it is laid out once; the rows seen before come from the cache.
    const qint64 before = heights.measurements();
    bar->setValue(0);
    QCoreApplication::processEvents();
    // The cache is looked up by text, form and width. All other rows met at the top were measured
    // when the window opened, so the changed title is the only new entry.
    EXPECT_EQ(heights.measurements(), before + 1);
    EXPECT_TRUE(h.view->rowLaidOut(7));
    EXPECT_EQ(heights.cached(text, TitleForm::text, width), h.view->table()->rowHeight(7));
}

// A long play opens and scrolls laying out only the rows in view: 100,000 titles, from the first
// to the last with the keys and back, lay out a few screens of rows.
TEST(EditView, AHundredThousandTitlesOpenAndScroll)
{
    // All titles have one line and the list has a fixed size, so the number of layouts depends on
    // the rows in view and not on the length of the list.
    Harness h(numberedProject(100000));
    h.show();
    QTableView* table = h.view->table();
    TitlesModel& model = *h.view->model();
    ASSERT_EQ(model.rowCount(), 100000);
    const RowHeights& heights = h.view->rowHeights();
    // Well under a hundred layouts for 100,000 rows: only the first screen is laid out on opening,
    // and a row in the middle is still an estimate.
    EXPECT_LT(heights.measurements(), 100);
    EXPECT_TRUE(h.view->rowLaidOut(0));
    EXPECT_FALSE(h.view->rowLaidOut(50000));

    table->setFocus();
    // Jumps straight to the end. The position of the last row depends on the estimated heights of
    // all the rows before it, so the check that it is really in view matters.
    QTest::keyClick(table, Qt::Key_End, Qt::ControlModifier);
    QCoreApplication::processEvents();
    EXPECT_EQ(h.selected, h.project.titles.back().id);
    const QRect last = table->visualRect(model.index(99999, int(Column::title)));
    EXPECT_TRUE(table->viewport()->rect().contains(last.center())) << "the last title shows";
    EXPECT_TRUE(h.view->rowLaidOut(99999));
    for (int i = 0; i < 3; ++i) QTest::keyClick(table, Qt::Key_PageUp);
    QTest::keyClick(table, Qt::Key_Home, Qt::ControlModifier);
    QCoreApplication::processEvents();
    EXPECT_EQ(h.selected, h.project.titles.front().id);
    EXPECT_EQ(table->verticalScrollBar()->value(), 0);
    // The count runs since opening and so includes the first screen, the end of the list, three
    // pages up and the way back. Row 50,000 was never passed and is still not laid out.
    EXPECT_LT(heights.measurements(), 400);
    EXPECT_FALSE(h.view->rowLaidOut(50000));
}

// Rows scrolled into view get the heights their text needs, wrapping included, before they are
// painted; a new width makes every height an estimate again and lays out the rows in view.
TEST(EditView, RowsScrolledIntoViewTakeTheirLaidOutHeights)
{
    Project p = numberedProject(400);
    const std::u16string wrapping(300, u'w');
    // One stored line of 300 letters with a blank in the middle, where it can wrap. The same text
    // goes to a row in view and to one far below, so the two can be told apart by visibility
    // alone.
    for (int i : {5, 300}) p.titles[size_t(i)].lines = {wrapping.substr(0, 150) + u" " + wrapping.substr(150)};
    Harness h(std::move(p));
    h.show();
    QTableView* table = h.view->table();
    const RowHeights& heights = h.view->rowHeights();
    const int oneLine = table->rowHeight(4);
    EXPECT_GT(table->rowHeight(5), oneLine) << "in view at once: laid out, wrapped";
    // The estimate counts stored lines and knows nothing of wrapping, so the long text is taken
    // for an ordinary row until it is laid out.
    EXPECT_EQ(table->rowHeight(300), oneLine) << "out of view: its one line's estimate";

    table->scrollTo(h.view->model()->index(300, int(Column::title)));
    QCoreApplication::processEvents();
    const int width = table->columnWidth(int(Column::title));
    const QString text = h.view->model()->row(300).text();
    EXPECT_TRUE(h.view->rowLaidOut(300));
    // If the text is missing from the cache, -1 is compared instead, which no row height equals,
    // so the check fails rather than passing by accident.
    EXPECT_EQ(table->rowHeight(300), heights.cached(text, TitleForm::text, width).value_or(-1));
    EXPECT_GT(table->rowHeight(300), oneLine);
    EXPECT_TRUE(table->viewport()->rect().contains(table->visualRect(h.view->model()->index(300, 2))));

    h.view->resize(500, 500); // a narrower Title column
    QCoreApplication::processEvents();
    EXPECT_TRUE(h.view->rowLaidOut(300));
    // Row 5 had been laid out for the old width, which is no longer valid. It is out of view now,
    // so it goes back to an estimate instead of being measured.
    EXPECT_FALSE(h.view->rowLaidOut(5));
    EXPECT_EQ(table->rowHeight(300), heights.cached(text, TitleForm::text, table->columnWidth(2)).value_or(-1));
}

// Far down the list, the mouse selects and edits the row under it, and the typed text is stored.
TEST(EditView, ARowFarDownIsSelectedAndEditedWithTheMouseAndKeys)
{
    Harness h(numberedProject(3000));
    h.show();
    QTableView* table = h.view->table();
    table->verticalScrollBar()->setValue(table->verticalScrollBar()->maximum() / 2);
    QCoreApplication::processEvents();
    const int row = table->rowAt(table->viewport()->height() / 2);
    // Makes sure the row is really far down, beyond anything laid out on opening. The row number
    // itself depends on the height of the viewport and is not fixed.
    ASSERT_GT(row, 1000);
    const QRect cell = table->visualRect(h.view->model()->index(row, int(Column::title)));
    // The click selects the row and the double click that follows opens it. The position comes
    // from the row's geometry, so a wrong offset far down the list would hit a neighbour.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cell.center());
    EXPECT_EQ(h.selected, h.project.titles[size_t(row)].id);

    QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, cell.center());
    ASSERT_NE(h.view->field(), nullptr);
    EXPECT_EQ(h.view->editing(), h.project.titles[size_t(row)].id);
    QCoreApplication::processEvents();
    // The field needs more room than plain text, and the row has to grow with it, or the field
    // would cover the next title.
    EXPECT_GE(table->rowHeight(row), h.view->field()->height()) << "the row holds its field";
    h.view->field()->selectAll();
    QTest::keyClicks(h.view->field(), "Typed far down");
    QTest::keyClick(h.view->field(), Qt::Key_Return); // at the end: nothing to split off, stored
    QCoreApplication::processEvents();
    EXPECT_EQ(h.view->editing(), std::nullopt);
    EXPECT_EQ(h.project.titles[size_t(row)].lines, Lines{u"Typed far down"});
    EXPECT_EQ(h.undoNames, std::vector<QString>{"Edit Title"});
    EXPECT_EQ(h.view->model()->row(row).text(), "Typed far down");
}

// The parts of a widget painted, as its paint events said.
class PaintedRegion : public QObject {
public:
    // The filter only listens and returns false for every event, so the widget paints as usual.
    // The widget is not owned.
    explicit PaintedRegion(QWidget* widget) { widget->installEventFilter(this); }
    // Adds up over all paint events, in the widget's own coordinates. A test clears it just before
    // the step it wants to observe.
    QRegion region;
    int paints = 0;

    // Events processed until the widget has had nothing to paint for a while: a row's height
    // laid out after an edit moves the rows below it a moment later.
    void settle()
    {
        // Five waits of 10 ms in a row must pass without a paint. A paint during the fourth sets
        // the count back to zero, so this ends 50 ms after the last paint at the earliest, and
        // goes on for as long as paints keep coming.
        for (int quiet = 0; quiet < 5;) {
            const int before = paints;
            wait(10);
            quiet = paints == before ? quiet + 1 : 0;
        }
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            region += static_cast<QPaintEvent*>(event)->region();
            ++paints;
        }
        return false;
    }
};

// After a title typed in place, the focus comes back to the list: the rows that look the same with
// and without focus are not drawn again, unless the palette draws them apart, and either way
// the window then shows what a whole repaint draws.
TEST(EditView, TheFocusComingBackFromTheFieldRepaintsOnlyWhatItChanges)
{
    for (const bool unfocusedTextDiffers : {false, true}) {
        SCOPED_TRACE(unfocusedTextDiffers ? "the palette draws unfocused text apart" : "one palette");
        Harness h(numberedProject(200));
        QTableView* table = h.view->table();
        // The selection is drawn apart without focus, as many themes do.
        QPalette colours = table->palette();
        // The selected row looks different without focus in both rounds and has to be drawn again.
        // The red text of the second round makes the unselected rows differ too.
        colours.setColor(QPalette::Inactive, QPalette::Highlight, Qt::green);
        if (unfocusedTextDiffers) colours.setColor(QPalette::Inactive, QPalette::Text, Qt::red);
        table->setPalette(colours);
        h.show();
        PaintedRegion painted(table->viewport());
        const QRect cell = table->visualRect(h.view->model()->index(6, int(Column::title)));
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cell.center());
        QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, cell.center());
        ASSERT_NE(h.view->field(), nullptr);
        h.view->field()->selectAll();
        QTest::keyClicks(h.view->field(), "Typed in place");
        // Lets the paints caused by opening the field and typing come to an end, so that the
        // region cleared next holds only what the return of the focus causes.
        painted.settle();

        painted.region = {};
        QTest::keyClick(h.view->field(), Qt::Key_Return);
        painted.settle();
        ASSERT_EQ(h.view->editing(), std::nullopt);
        ASSERT_TRUE(table->hasFocus());
        EXPECT_EQ(h.project.titles[6].lines, Lines{u"Typed in place"});
        const QRect firstRow = table->visualRect(h.view->model()->index(0, int(Column::title)));
        // The first row is neither selected nor edited, so it shows the difference: it must be
        // drawn again exactly when the palette has another text colour without focus.
        EXPECT_EQ(painted.region.intersects(firstRow), unfocusedTextDiffers);

        QScreen* screen = h.view->screen();
        // Takes what is on the screen now, then forces a full repaint and takes it again. A row
        // wrongly left out of the update shows as a difference between the two pictures.
        const QImage shown = screen->grabWindow(h.view->winId()).toImage();
        h.view->repaint();
        const QImage whole = screen->grabWindow(h.view->winId()).toImage();
        // Two empty pictures would compare as equal, so a failed grab has to be caught first.
        ASSERT_FALSE(whole.isNull());
        EXPECT_TRUE(shown == whole) << "the window shows rows painted before the focus came back";
    }
}

// A title typed in place ends with its row's height changing as the field goes: the rows below
// move by the difference without being drawn again, neither the scroll bar nor the list's frame
// is drawn again when it looks the same, and the window shows what a whole repaint draws.
TEST(EditView, ARowChangingHeightAfterAnEditMovesTheRowsBelowAsTheyWere)
{
    struct Case {
        const char* name;
        std::u16string stored;
        QString typed;
    };
    const std::u16string longText(70, u'w');
    // Shrinking, growing, and a text that loses its wrapping cover both directions in which the
    // rows below can move.
    const std::vector<Case> cases{
        {"the row shrinks", u"Line", QStringLiteral("Typed in place")},
        {"the row grows", u"Line", QString::fromStdU16String(longText + u" " + longText + u" " + longText)},
        {"a long title becomes short", longText + u" " + longText, QStringLiteral("Short")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Project project = numberedProject(3000);
        project.titles[1500].lines = {c.stored};
        Harness h(std::move(project));
        h.show();
        QTableView* table = h.view->table();
        QScrollBar* bar = table->verticalScrollBar();
        table->scrollTo(h.view->model()->index(1500, int(Column::title)), QAbstractItemView::PositionAtTop);
        // The row is first put at the top and then the list is scrolled back by a third of its
        // height. This leaves rows in view both above and below the edited one.
        bar->setValue(bar->value() - table->viewport()->height() / 3);
        QCoreApplication::processEvents();
        const QRect cell = table->visualRect(h.view->model()->index(1500, int(Column::title)));
        ASSERT_TRUE(table->viewport()->rect().contains(cell.center()));
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cell.center());
        QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, cell.center());
        ASSERT_NE(h.view->field(), nullptr);
        h.view->field()->selectAll();
        QTest::keyClicks(h.view->field(), c.typed);
        PaintedRegion painted(table->viewport());
        PaintedRegion barPainted(bar);
        PaintedRegion framePainted(table);
        painted.settle();
        // The height of the row while it holds the field. The difference to the height after the
        // commit is the distance by which the rows below have to move.
        const int editingHeight = table->rowHeight(1500);
        const int value = bar->value();

        painted.region = {};
        barPainted.paints = 0;
        framePainted.paints = 0;
        QTest::keyClick(h.view->field(), Qt::Key_Return);
        painted.settle();
        ASSERT_EQ(h.view->editing(), std::nullopt);
        // A changed scroll position would move all the rows, and the painted region would say
        // nothing about the edit.
        ASSERT_EQ(bar->value(), value);
        const int height = table->rowHeight(1500);
        ASSERT_NE(height, editingHeight) << "the row keeps its height: nothing to move";
        const QRect port = table->viewport()->rect();
        const int top = table->rowViewportPosition(1500);
        const int moved = std::abs(height - editingHeight);
        // Two parts may be drawn: the row itself at the greater of its heights, and a strip at the
        // bottom. With 40 pixels while editing and 24 after, the rows move up by 16 and uncover
        // the last 16 pixels. The check allows less than this, but nothing outside it.
        const QRegion expected = QRegion(0, top, port.width(), std::max(height, editingHeight))
                                 + QRegion(0, port.height() - moved, port.width(), moved);
        EXPECT_TRUE((painted.region - expected).isEmpty())
            << "drawn again below the row: " << (painted.region - expected).boundingRect().y();
        EXPECT_EQ(barPainted.paints, 0);
        EXPECT_EQ(framePainted.paints, 0) << "the style draws the list's frame the same with the focus";

        QScreen* screen = h.view->screen();
        const QImage shown = screen->grabWindow(h.view->winId()).toImage();
        h.view->repaint();
        const QImage whole = screen->grabWindow(h.view->winId()).toImage();
        ASSERT_FALSE(whole.isNull());
        EXPECT_TRUE(shown == whole) << "the window shows rows other than a whole repaint draws";
    }
}

// Return stores the typed text: the stored text is wrapped once to tell whether it changed, not
// once more to store the new one.
TEST(EditView, ACommitWrapsTheStoredTextOnce)
{
    Project project = numberedProject(3);
    // The first line holds a word that the typed text does not have, so measurements of the old
    // text can be picked out of the log.
    project.titles[1].lines = {u"Stored words wrap", u"over two lines"};
    Harness h(std::move(project));
    h.show();
    h.view->beginEditing(h.project.titles[1].id);
    QCoreApplication::processEvents();
    ASSERT_NE(h.view->field(), nullptr);
    h.view->field()->selectAll();
    QTest::keyClicks(h.view->field(), QStringLiteral("Typed anew"));
    const auto storedMeasures = [&] {
        return std::count_if(h.measuredTexts->begin(), h.measuredTexts->end(),
                             [](const std::u16string& s) { return s.find(u"Stored") != std::u16string::npos; });
    };
    // The number of widths measured in one wrap depends on the wrapping code, so it is found by
    // doing a single wrap here and not written down as a fixed number.
    h.measuredTexts->clear();
    (void)editableText(h.project, 1, std::nullopt, *h.view->titleFits().measure());
    const auto oneWrap = storedMeasures();
    ASSERT_GT(oneWrap, 0);

    // The log is emptied again, because the wrap made for comparison would otherwise be counted
    // with those of the commit.
    h.measuredTexts->clear();
    QTest::keyClick(h.view->field(), Qt::Key_Return);
    ASSERT_EQ(h.view->editing(), std::nullopt);
    EXPECT_EQ(h.project.titles[1].lines, Lines{u"Typed anew"});
    EXPECT_EQ(h.undoNames, std::vector<QString>{QStringLiteral("Edit Title")});
    EXPECT_EQ(storedMeasures(), oneWrap);
}

// Rows are painted again for every selection, focus change and strip a scroll or an edit
// uncovers: a cell painted again with the same text, font and width takes its text as laid out
// before, and the picture stays what a whole repaint draws.
TEST(EditView, RowsPaintedAgainKeepTheirTextLaidOut)
{
    Harness h(numberedProject(3000));
    h.show();
    QTableView* table = h.view->table();
    // The cast relies on the table having its own delegate installed; with another one, the layout
    // counter read below would not exist.
    const auto* delegate = static_cast<const TitlesDelegate*>(table->itemDelegate());
    QScrollBar* bar = table->verticalScrollBar();
    table->scrollTo(h.view->model()->index(1500, int(Column::title)), QAbstractItemView::PositionAtCenter);
    PaintedRegion painted(table->viewport());
    painted.settle();
    const auto grabbed = [&] { return h.view->screen()->grabWindow(h.view->winId()).toImage(); };
    // repaint() paints at once and without waiting for an event, so the picture taken right after
    // it shows the complete new drawing.
    const auto wholeRepaint = [&] {
        h.view->repaint();
        return grabbed();
    };

    // A running total, so each step below compares it with a value taken just before. That it is
    // above zero proves that rows have been painted at all.
    qint64 before = delegate->textsLaidOut();
    ASSERT_GT(before, 0);
    table->viewport()->repaint();
    EXPECT_EQ(delegate->textsLaidOut(), before) << "a whole repaint laid the rows out again";

    // An edit ends with the row shrinking to its text: the rows below move up and the strip
    // uncovered at the bottom cuts through a row already drawn. Only the new title is laid out.
    const QRect cell = table->visualRect(h.view->model()->index(1500, int(Column::title)));
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, cell.center());
    ASSERT_NE(h.view->field(), nullptr);
    h.view->field()->selectAll();
    QTest::keyClicks(h.view->field(), QStringLiteral("Typed in place"));
    painted.settle();
    const int value = bar->value();
    before = delegate->textsLaidOut();
    painted.region = {};
    QTest::keyClick(h.view->field(), Qt::Key_Return);
    painted.settle();
    ASSERT_EQ(h.view->editing(), std::nullopt);
    ASSERT_EQ(bar->value(), value);
    // Looks at the lowest line of pixels only. If it was not painted, the rows did not move up and
    // the count that follows would prove nothing about a row cut by the strip.
    ASSERT_TRUE(painted.region.intersects(QRect(0, table->viewport()->height() - 1, 10, 1)))
        << "no strip uncovered at the bottom";
    EXPECT_EQ(delegate->textsLaidOut() - before, 1);
    const QImage afterEdit = grabbed();
    EXPECT_TRUE(afterEdit == wholeRepaint());

    // A narrower speaker column elides the names anew and widens the Title column, which wraps the
    // titles anew; the numbers stay as they were.
    before = delegate->textsLaidOut();
    // Both ends are counted: with row 1490 at the top and 1504 at the bottom, 15 rows are in view.
    const int rowsInView = table->rowAt(table->viewport()->height() - 1) - table->rowAt(0) + 1;
    table->horizontalHeader()->resizeSection(int(Column::character), 80);
    painted.settle();
    const qint64 laidOut = delegate->textsLaidOut() - before;
    // The bounds are loose because rows at the edges may come or go as the wrapping changes. For
    // 15 rows, 13 to 34 layouts are accepted: at least about one text a row, at most a title and a
    // speaker for each. Laying out the numbers as well would go beyond that.
    EXPECT_GE(laidOut, rowsInView - 2);
    EXPECT_LE(laidOut, 2 * (rowsInView + 2)) << "titles and elided speakers only";
    const QImage narrower = grabbed();
    EXPECT_TRUE(narrower == wholeRepaint());
}

TEST(EditView, ColumnsKeepTheirBounds)
{
    Harness h(numberedProject(2));
    h.show();
    QHeaderView* header = h.view->table()->horizontalHeader();
    EXPECT_EQ(header->sectionSize(int(Column::number)), 48);
    EXPECT_EQ(header->sectionSize(int(Column::character)), 130);
    EXPECT_EQ(header->sectionSize(int(Column::length)), 52);
    // Sizes outside a column's range are brought back to its limit and not refused: 500 becomes
    // 200 here, and 10 becomes 36 for the number column below.
    header->resizeSection(int(Column::character), 500);
    EXPECT_EQ(header->sectionSize(int(Column::character)), 200);
    header->resizeSection(int(Column::number), 10);
    EXPECT_EQ(header->sectionSize(int(Column::number)), 36);
}

TEST(EditView, StatusBarOffersLanguagesAndCorrections)
{
    Project p = numberedProject(3);
    p.languages = std::vector<TitleLanguage>{{u"fr"}};
    // A line of 34 characters against a width of 20, which makes it the one title that does not
    // fit. The blackout added next is the one blank title.
    p.titles[0].lines = {u"far too long for twenty characters"};
    p.titles.push_back(title({}, u"HAMLET"));
    Harness h(std::move(p));
    h.view->setMissingServices({TranslationService::deepL});
    StatusBar* bar = h.view->statusBar();
    using Kind = StatusBarItem::Kind;
    // Two entries: the original language of the titles, selected at first, and French.
    EXPECT_EQ(bar->languagePicker()->count(), 2);
    EXPECT_EQ(bar->languagePicker()->itemText(0), "Language of the titles");
    EXPECT_EQ(bar->languagePicker()->currentIndex(), 0);
    EXPECT_EQ(bar->items().size(), 5u) << "picker, count, blank, measure, do not fit";
    EXPECT_FALSE(bar->itemWidget(Kind::translateMissing)->isVisibleTo(bar)) << "nothing untranslated";
    auto* doNotFit = static_cast<QToolButton*>(bar->itemWidget(Kind::doNotFit));
    EXPECT_EQ(doNotFit->text(), "1 do not fit");
    doNotFit->click();
    // The click has only been reported. The test now sets the mode itself, as an owner of the view
    // would, and the button for the mode in force is then disabled.
    h.view->setCorrection(CorrectionMode::doNotFit, std::unordered_set<Uuid>{h.project.titles[0].id}, false);
    EXPECT_FALSE(doNotFit->isEnabled());

    // Emits the signal that a choice by the user sends; setting the index from code would not send
    // it. The callback only logs, so the language is set separately.
    bar->languagePicker()->activated(1);
    h.view->setLanguage(u"fr");
    EXPECT_EQ(bar->languagePicker()->currentIndex(), 1);
    ASSERT_TRUE(bar->itemWidget(Kind::translateMissing)->isVisibleTo(bar));
    // The menu holds the one service declared above. It becomes reachable only now, because there
    // was nothing to translate in the original language.
    bar->translateMenu()->actions().front()->trigger();
    EXPECT_EQ(h.calls, (std::vector<std::string>{"correct doNotFit", "language fr", "translate deepL"}));
}

TEST(SearchField, ConfiguredOnceAndDisabledInShowMode)
{
    QMainWindow window;
    configureSearchToolbarItem(&window, false); // no toolbar: untouched
    QToolBar* toolbar = window.addToolBar("Main");
    toolbar->addAction("Go");
    configureSearchToolbarItem(&window, false); // no search field: untouched
    auto* field = new QLineEdit;
    QAction* item = toolbar->addWidget(field);
    window.show();
    field->setFocus();
    // Disables both the toolbar action and the field itself. The field had the focus and has to
    // give it up, or typing would still end in the search.
    configureSearchToolbarItem(&window, false);
    EXPECT_FALSE(item->isEnabled());
    EXPECT_FALSE(field->isEnabled());
    EXPECT_FALSE(field->hasFocus());
    // Called twice in a row, as would happen on repeated updates: the second call must leave the
    // same state as the first.
    configureSearchToolbarItem(&window, true);
    configureSearchToolbarItem(&window, true);
    EXPECT_TRUE(item->isEnabled() && field->isEnabled());
    EXPECT_FALSE(field->hasFocus()) << "enabling does not bring the search back";
    EXPECT_EQ(field->maximumWidth(), searchFieldWidth);
    EXPECT_EQ(field->minimumWidth(), 1);
    EXPECT_EQ(toolbarSearchField(&window), field);
    configureSearchToolbarItem(nullptr, true);
}

} // namespace
} // namespace lumetra

namespace lumetra {
namespace {

// The changes of a document, handed to the list as its window hands them.
void follow(LumetraDocument& document, EditView& view)
{
    // The view is the context of the connection, so the connection ends with the view. Passing the
    // change on lets the view redo only the titles named in it.
    QObject::connect(&document, &LumetraDocument::projectChanged, &view,
                     [&view](const ProjectChange& change) { view.projectChanged(change); });
}

TEST(EditView, FollowsItsDocument)
{
    QTemporaryDir folder;
    LumetraDocument document(std::filesystem::path(folder.path().toStdString()));
    // Built after the document and therefore destroyed before it, which matters because the view
    // works on that document.
    EditView view(document, {});
    follow(document, view);
    EXPECT_EQ(view.model()->rowCount(), 0);
    EXPECT_EQ(view.counts(), TitleCounts{});
    Project p = document.project();
    p.titles = numberedProject(4).titles;
    // Writes the way the view itself does. Here the write becomes an undo step, so undoing it has
    // to empty the list again.
    view.project().set(p, "Insert Title");
    EXPECT_EQ(view.model()->rowCount(), 4);
    document.undoStack()->undo();
    EXPECT_EQ(view.model()->rowCount(), 0);
}

// The document's undo steps say which titles they touched; the list redoes those rows only and
// then shows what a list built afresh over the same project shows.
TEST(EditView, UndoStepsRedoTheirTitlesAndAgreeWithAFreshList)
{
    QTemporaryDir folder;
    LumetraDocument document(std::filesystem::path(folder.path().toStdString()));
    Project p;
    p.titles = numberedProject(300).titles;
    document.setProject(p, "Import");
    EditView view(document, {});
    follow(document, view);
    view.resize(800, 500);
    view.show();
    RowSpy changed;
    QObject::connect(view.model(), &QAbstractItemModel::dataChanged,
                     [&](const QModelIndex& a, const QModelIndex& b) { changed.calls.emplace_back(a.row(), b.row()); });
    // Changes a copy and stores it as a single undo step. Events are processed afterwards because
    // the content signals come on the next turn.
    auto edit = [&](const std::function<void(Titles&)>& change) {
        Project next = document.project();
        change(next.titles);
        view.project().set(std::move(next), "Edit Title");
        QCoreApplication::processEvents();
    };
    // Captured by reference in the lambda below, so the values set near the end of the test apply
    // to the fresh list too.
    std::optional<CorrectionMode> mode;
    std::optional<std::unordered_set<Uuid>> shown;
    // Builds a second list over the same project, with nothing carried over, and compares rows,
    // counts and fits. A title that was wrongly skipped shows up as a difference.
    auto agrees = [&] {
        EditView fresh(document, {});
        fresh.setCorrection(mode, shown, false);
        return fresh.model()->rows() == view.model()->rows() && fresh.counts() == view.counts()
               && fresh.titleFits().fits() == view.titleFits().fits();
    };

    edit([](auto& t) { t[150].lines = {std::u16string(200, u'x')}; });
    // A single signal for a single row: the other 299 titles were not reported as changed.
    EXPECT_EQ(changed.calls, (std::vector<std::pair<int, int>>{{150, 150}}));
    EXPECT_EQ(view.counts().overflowing, 1);
    EXPECT_TRUE(agrees());
    document.undoStack()->undo();
    QCoreApplication::processEvents();
    EXPECT_EQ(view.counts().overflowing, 0);
    EXPECT_TRUE(agrees());
    edit([](auto& t) { t.insert(t.begin() + 10, testing::title({u"Inserted"}, u"HAMLET")); });
    // The inserted title is row 10 with number 11, so the one that was there before is now row 11
    // with number 12.
    EXPECT_EQ(view.model()->row(11).number, 12);
    EXPECT_TRUE(agrees());
    // Undo and redo follow each other without events in between, so the rows have to agree before
    // any waiting signal is delivered.
    document.undoStack()->undo();
    document.undoStack()->redo();
    EXPECT_TRUE(agrees());

    // Hidden by a correction mode, an edited title stays out of the table.
    mode = CorrectionMode::doNotFit;
    shown = std::unordered_set<Uuid>{document.project().titles[150].id};
    view.setCorrection(mode, shown, false);
    edit([](auto& t) { t[200].lines = {u"Edited out of sight"}; });
    // Title 200 is not in the set, so its change must not bring it into the table. The comparison
    // of fits and counts still checks that it was taken into account.
    ASSERT_EQ(view.model()->rowCount(), 1);
    EXPECT_TRUE(agrees());
}

} // namespace
} // namespace lumetra

namespace lumetra {
namespace {

// Delivers the key to the given widget at once, whether or not it has the focus.
void sendKey(QWidget* to, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QKeyEvent event(QEvent::KeyPress, key, modifiers);
    QApplication::sendEvent(to, &event);
}

// With an anchor, the text between anchor and position is selected; a negative anchor means a
// plain caret. The cursor that textCursor() returns is a copy, so it has to be set back to take
// effect.
void placeCaret(InlineTitleField* field, int position, int anchor = -1)
{
    QTextCursor cursor = field->textCursor();
    cursor.setPosition(anchor < 0 ? position : anchor);
    if (anchor >= 0) cursor.setPosition(position, QTextCursor::KeepAnchor);
    field->setTextCursor(cursor);
}

// The pointer leads into the given list and is valid only as long as that list lives. Null means
// that there is no such item, which differs from an item that is there but disabled.
const RowMenuItem* findItem(const std::vector<RowMenuItem>& items, const QString& title)
{
    for (const RowMenuItem& item : items)
        if (item.title == title) return &item;
    return nullptr;
}

TEST(TitleEditing, ReturnSplitsAtTheCaretCountedInUtf16Units)
{
    Project p = numberedProject(2);
    // In UTF-16 the text has 14 units: "Wait" and a blank are 5, the emoji 2, and " for me" 7. The
    // caret right after the emoji is therefore at 7, not 6.
    p.titles[0].lines = {u"Wait \U0001F600 for me"};
    Harness h(std::move(p));
    h.show();
    h.view->beginEditing(h.project.titles[0].id);
    InlineTitleField* field = h.view->field();
    ASSERT_NE(field, nullptr);
    wait(10); // the field takes the focus on the next turn
    EXPECT_EQ(field->textCursor().position(), 14) << "caret at the end; the emoji counts two";

    placeCaret(field, 7); // right after the emoji
    sendKey(field, Qt::Key_Return);
    ASSERT_EQ(h.project.titles.size(), 3u);
    // The blank at the split belongs to neither part: the text after position 7 starts with it,
    // and the second title is stored without it.
    EXPECT_EQ(h.project.titles[0].lines, Lines{u"Wait \U0001F600"});
    EXPECT_EQ(h.project.titles[1].lines, Lines{u"for me"});
    EXPECT_EQ(h.project.titles[1].who, u"HAMLET");
    const Uuid second = h.project.titles[1].id;
    EXPECT_EQ(h.undoNames, std::vector<QString>{"Split Title"});
    // The edit moves on to the second half with the caret at its start, in a new field. The id is
    // copied above because each write replaces the project.
    EXPECT_EQ(h.view->editing(), second);
    EXPECT_EQ(h.selected, second);
    EXPECT_EQ(h.view->draft(), "for me");
    EXPECT_TRUE(h.view->cursorAtStart());
    ASSERT_NE(h.view->field(), nullptr);
    EXPECT_NE(h.view->field(), field);
    wait(10);
    EXPECT_EQ(h.view->field()->textCursor().position(), 0);
    EXPECT_EQ(h.undoNames.size(), 1u) << "the first title's field stores nothing afterwards";

    // Return at the start of the text cannot split: it commits, unchanged, and naming nothing.
    sendKey(h.view->field(), Qt::Key_Return);
    EXPECT_EQ(h.view->editing(), std::nullopt);
    EXPECT_EQ(h.project.titles.size(), 3u);
    EXPECT_EQ(h.undoNames.size(), 1u);
}

TEST(TitleEditing, EscapeRestoresTextAndFitAndOnlyChangedTextsAreStored)
{
    Project p = numberedProject(2);
    p.languages = std::vector<TitleLanguage>{{u"fr"}};
    Harness h(std::move(p));
    h.show();
    const Uuid id = h.project.titles[0].id;
    // A copy of the fit taken before the draft is measured. Escape has to bring back exactly this
    // value.
    const Fit stored = *h.view->titleFits().fit(id);
    h.view->beginEditing(id);
    // The addition makes the draft far longer than two lines of 20. The fit and the count follow
    // the typing although the project has not changed yet.
    h.view->field()->insertPlainText(" and far more text than two lines of twenty can hold");
    EXPECT_TRUE(isTooLong(*h.view->titleFits().fit(id))) << "the draft is measured as it is typed";
    EXPECT_EQ(h.view->counts().overflowing, 1);
    sendKey(h.view->field(), Qt::Key_Escape);
    EXPECT_EQ(h.view->editing(), std::nullopt);
    EXPECT_EQ(h.view->titleFits().fit(id), stored);
    EXPECT_EQ(h.view->counts().overflowing, 0);
    EXPECT_EQ(h.project.titles[0].lines, Lines{u"Line 1"});

    // Opened and ended without typing. The wait gives a late commit the chance to appear before
    // the undo steps are checked.
    h.view->beginEditing(id);
    h.view->endEditing();
    EXPECT_EQ(h.view->editing(), std::nullopt);
    wait(10);
    EXPECT_TRUE(h.undoNames.empty()) << "neither a cancel nor an unchanged commit is an undo step";

    h.view->setLanguage(u"fr");
    h.view->beginEditing(id);
    h.view->field()->insertPlainText("Ligne un");
    h.view->endEditing();
    EXPECT_EQ(h.undoNames, std::vector<QString>{"Edit Translation"});
    EXPECT_EQ(h.project.titles[0].linesIn(u"fr"), Lines{u"Ligne un"});
    EXPECT_EQ(h.project.titles[0].lines, Lines{u"Line 1"});
}

TEST(TitleEditing, ATextIsStoredInTheLanguageItWasTypedIn)
{
    Project p = numberedProject(2);
    p.languages = std::vector<TitleLanguage>{{u"fr"}};
    Harness h(std::move(p));
    h.show();
    h.view->beginEditing(h.project.titles[0].id);
    // Left uncommitted on purpose. The text is still only in the first field when the second edit
    // starts and the language changes.
    h.view->field()->setPlainText("Typed in English");
    // Leaving the field for another title commits it on the next turn; the language changes first.
    h.view->beginEditing(h.project.titles[1].id);
    h.view->setLanguage(u"fr");
    EXPECT_EQ(h.view->editing(), std::nullopt) << "a change of language ends the edit";
    wait(10);
    EXPECT_EQ(h.project.titles[0].lines, Lines{u"Typed in English"});
    EXPECT_EQ(h.project.titles[0].translations, std::nullopt);
    // Just one step: the second title was opened too, but its text was unchanged when the language
    // ended its edit.
    EXPECT_EQ(h.undoNames, std::vector<QString>{"Edit Title"});
}

TEST(TitleEditing, ALateCommitIntoARemovedLanguageStoresNothing)
{
    Project p = numberedProject(2);
    p.languages = std::vector<TitleLanguage>{{u"fr"}};
    Harness h(std::move(p));
    h.show();
    h.view->setLanguage(u"fr");
    h.view->beginEditing(h.project.titles[0].id);
    h.view->field()->setPlainText("Tapé en français");
    h.view->beginEditing(h.project.titles[1].id); // the first field commits on the next turn
    // Removed without telling the view, which therefore still works in French. The commit has to
    // look at the project as it is at that moment, and it finds no place for the text.
    h.project.languages.reset();
    wait(10);
    EXPECT_EQ(h.project.titles[0].translations, std::nullopt);
    EXPECT_TRUE(h.undoNames.empty());
}

TEST(TitleEditing, InsertAndDeleteSelectAsTheMenuSays)
{
    Project p = numberedProject(3);
    // The last title gets values of its own, so that the insertions below show which of them a new
    // title takes over.
    p.titles[2].act = u"II";
    p.titles[2].scene = u"3";
    p.titles[2].speech = 7;
    Harness h(std::move(p));
    h.show();
    const Uuid last = h.project.titles[2].id;

    // The last argument true puts the new title below the given one, at index 1; false, used
    // further down, puts it above.
    h.view->insertTitle(InsertKind::blackout, h.project.titles[0].id, true);
    ASSERT_EQ(h.project.titles.size(), 4u);
    // A reference into the project's titles. The next insertion replaces the project, so it is not
    // used after that.
    const TitleItem& blackout = h.project.titles[1];
    EXPECT_FALSE(blackout.hasText());
    EXPECT_EQ(blackout.who, u"");
    EXPECT_EQ(h.selected, blackout.id);
    EXPECT_EQ(h.view->editing(), std::nullopt) << "a blackout is only selected";

    // A spoken title takes speaker, act, scene and speech from the title it was inserted next to,
    // and it is opened at once with an empty draft.
    h.view->insertTitle(InsertKind::title, last, true);
    ASSERT_EQ(h.project.titles.size(), 5u);
    const TitleItem& appended = h.project.titles[4];
    EXPECT_EQ(appended.who, u"HAMLET");
    EXPECT_EQ(appended.act, u"II");
    EXPECT_EQ(appended.scene, u"3");
    EXPECT_EQ(appended.speech, 7);
    EXPECT_EQ(h.view->editing(), appended.id);
    EXPECT_EQ(h.view->draft(), "");
    EXPECT_TRUE(h.view->cursorAtStart());

    // Goes above the title it is given, which moves from index 3 to 4. An announcement keeps the
    // act but has neither speaker nor speech.
    h.view->insertTitle(InsertKind::announcement, last, false);
    EXPECT_EQ(h.project.titles[3].who, u"");
    EXPECT_EQ(h.project.titles[3].speech, std::nullopt);
    EXPECT_EQ(h.project.titles[3].act, u"II");

    h.view->endEditing();
    // Index 4 now holds the title that was last at first, and index 5 the one added after it.
    // Deleting index 5 leaves no successor, so the selection falls back to index 4.
    const Uuid beforeLast = h.project.titles[4].id;
    h.view->deleteTitle(h.project.titles[5].id);
    EXPECT_EQ(h.selected, beforeLast) << "deleting the last title selects the new last one";
    EXPECT_EQ(h.undoNames, (std::vector<QString>{"Insert Blackout", "Insert Title", "Insert Announcement",
                                                 "Delete Title"}));

    // With the only title deleted, nothing is left to select, and the callback reports exactly
    // that.
    Harness one(numberedProject(1));
    one.view->deleteTitle(one.project.titles[0].id);
    EXPECT_TRUE(one.project.titles.empty());
    EXPECT_EQ(one.selected, std::nullopt);
}

TEST(TitleEditing, RowMenuItemsFollowTheTitle)
{
    Project p = numberedProject(3);
    // Three lines, the first of them wider than 20 characters: too long in both directions, so a
    // split is offered for this title.
    p.titles[0].lines = {u"far too long for twenty characters", u"and two lines", u"and a third"};
    Harness h(std::move(p));
    // Neither an empty selection nor an id that is not in the project gives a menu.
    EXPECT_TRUE(h.view->contextMenu({}).empty());
    EXPECT_TRUE(h.view->contextMenu({Uuid::generate()}).empty());

    using A = RowMenuAction;
    // Keeps only title and state, so the whole menu can be compared at a glance. Separators appear
    // as items with an empty title.
    auto shape = [](const std::vector<RowMenuItem>& items) {
        std::vector<std::pair<QString, bool>> out;
        for (const RowMenuItem& item : items) out.emplace_back(item.title, item.enabled);
        return out;
    };
    // Merging with a previous title is shown but disabled on the first one, while items that do
    // not apply, such as Translate here, are left out.
    const std::vector<RowMenuItem> first = h.view->contextMenu({h.project.titles[0].id});
    EXPECT_EQ(shape(first), (std::vector<std::pair<QString, bool>>{{"Edit", true},
                                                                   {"Suggest Split", true},
                                                                   {"", true},
                                                                   {"Insert Above", true},
                                                                   {"Insert Below", true},
                                                                   {"", true},
                                                                   {"Merge with Previous", false},
                                                                   {"Merge with Next", true},
                                                                   {"", true},
                                                                   {"Delete", true}}));
    EXPECT_TRUE(first.back().destructive);
    EXPECT_EQ(shape(findItem(first, "Insert Below")->submenu),
              (std::vector<std::pair<QString, bool>>{{"Title", true}, {"Announcement", true}, {"Blackout", true}}));

    // With two services declared, the Translate item appears, with one entry for each in this
    // order. The entry at index 1 is used below.
    h.view->setMissingServices({TranslationService::claude, TranslationService::deepL});
    const std::vector<RowMenuItem> last = h.view->contextMenu({h.project.titles[2].id});
    EXPECT_EQ(findItem(last, "Suggest Split"), nullptr) << "the title fits";
    const RowMenuItem* translate = findItem(last, "Translate");
    ASSERT_NE(translate, nullptr);
    EXPECT_EQ(shape(translate->submenu),
              (std::vector<std::pair<QString, bool>>{{"With Claude", true}, {"With DeepL", true}}));
    EXPECT_TRUE(findItem(last, "Merge with Previous")->enabled);
    EXPECT_FALSE(findItem(last, "Merge with Next")->enabled);

    // Runs items without opening a menu. The row is given separately, so the item taken from the
    // first title's menu needs its own id passed along.
    h.view->perform(translate->submenu[1], h.project.titles[2].id);
    h.view->perform(*findItem(first, "Suggest Split"), h.project.titles[0].id);
    EXPECT_EQ(h.calls, (std::vector<std::string>{"translateRows 2 deepL", "suggestSplit 0"}));
    EXPECT_EQ(first[0].action, A::edit);
}

TEST(TitleEditing, MenuOperationsStoreTheEditUnderWayFirst)
{
    Harness h(numberedProject(8));
    h.show();
    // A correction mode lists titles 3 and 7: merging 7 with its previous takes title 6.
    h.view->setCorrection(CorrectionMode::doNotFit,
                          std::unordered_set<Uuid>{h.project.titles[2].id, h.project.titles[6].id}, false);
    // Ids are kept because the merge removes a title, after which the old indices mean something
    // else.
    const Uuid sixth = h.project.titles[5].id;
    const Uuid seventh = h.project.titles[6].id;
    h.view->beginEditing(h.project.titles[2].id);
    h.view->field()->setPlainText("Edited third");

    // The caller owns the menu. It is built while the third title's field is still open with text
    // that has not been stored.
    std::unique_ptr<QMenu> menu(h.view->makeContextMenu({seventh}));
    QAction* mergePrevious = nullptr;
    for (QAction* action : menu->actions())
        if (action->text() == "Merge with Previous") mergePrevious = action;
    ASSERT_NE(mergePrevious, nullptr);
    EXPECT_TRUE(mergePrevious->isEnabled());
    mergePrevious->trigger();

    // The order matters: the typed text is stored first and the merge works on the project that
    // already has it. The other way round, the merge could be based on titles without the edit.
    EXPECT_EQ(h.undoNames, (std::vector<QString>{"Edit Title", "Merge Titles"}));
    EXPECT_EQ(h.project.titles[2].lines, Lines{u"Edited third"});
    ASSERT_EQ(h.project.titles.size(), 7u);
    EXPECT_EQ(h.project.titles[5].id, sixth);
    // The previous title is taken from the project, not from the shortened list, where title 3
    // comes before title 7. The two texts are joined with a blank under the sixth title's id.
    EXPECT_EQ(h.project.titles[5].lines, Lines{u"Line 6 Line 7"});
    EXPECT_EQ(h.selected, sixth);
    EXPECT_EQ(h.view->editing(), std::nullopt);
    wait(10);
    // The field that was open when the menu ran has already been stored, and no second commit may
    // follow when it goes away.
    EXPECT_EQ(h.undoNames.size(), 2u);
}

} // namespace
} // namespace lumetra
