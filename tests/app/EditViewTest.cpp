/*
 * Drives the titles list of the editor, with its model, correction banner, status bar and row
 * heights, and then the toolbar's search field. In most tests a Harness holds the project: the
 * test changes it directly and calls projectChanged() so that the view catches up. What the user
 * does comes back as callbacks, which the harness logs without answering, so tests set selection,
 * language, editing and correction themselves. Inserted and removed rows are signalled at once,
 * while changed content waits for the next turn of the event loop, so events must be processed
 * before it is checked.
 */
#include "app/document/LumetraDocument.h"
#include "app/editor/CorrectionBanner.h"
#include "app/editor/EditView.h"
#include "app/editor/SearchField.h"
#include "app/editor/StatusBar.h"
#include "app/editor/TitlesDelegate.h"
#include "app/editor/TitlesModel.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QMenu>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QScrollBar>
#include <QStyleHints>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <QEventLoop>
#include <QToolBar>
#include <QToolButton>

#include <memory>
#include <thread>

namespace lumetra {
namespace {

using Lines = std::vector<std::u16string>;

// Runs a nested event loop, so timers, layout and queued updates go on during the wait; a sleep
// would hold them up.
void wait(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// The rows of each signal of one kind: (first, last).
struct RowSpy {
    // One pair for one signal, so a batch over many rows still counts as a single call.
    std::vector<std::pair<int, int>> calls;
    int count() const { return int(calls.size()); }
};

// Each call makes a new id, so titles with the same text stay distinct for selection, editing and
// correction. No lines make a blank title, and an empty speaker makes an announcement.
TitleItem title(Lines lines, std::u16string who = u"HAMLET", std::optional<Translations> translations = std::nullopt)
{
    TitleItem t;
    t.id = Uuid::generate();
    t.who = std::move(who);
    t.lines = std::move(lines);
    t.translations = std::move(translations);
    return t;
}

Project numberedProject(int count)
{
    Project p;
    for (int i = 0; i < count; ++i) p.titles.push_back(title({u"Line " + utf16(std::to_string(i + 1))}));
    return p;
}

// A list over a project held here, measured by character count (20 a line, 2 lines), with a log
// of the callbacks it made.
struct Harness {
    // Declared before the view and so destroyed after it: the view's binding returns a reference
    // to this project. The callbacks capture the harness itself, so it must stay where it was
    // built.
    Project project;
    std::vector<std::string> calls;
    std::optional<Uuid> selected;
    // Counts the calls of the width function. It is shared because the measuring lambdas keep
    // their own hold on it.
    std::shared_ptr<int> widths = std::make_shared<int>(0);
    std::unique_ptr<EditView> view;

    explicit Harness(Project p) : project(std::move(p))
    {
        EditView::Callbacks callbacks;
        callbacks.select = [this](std::optional<Uuid> id) { selected = id; calls.push_back("select"); };
        callbacks.chooseLanguage = [this](std::optional<std::u16string> code) {
            calls.push_back("language " + (code ? utf8(*code) : std::string("none")));
        };
        callbacks.updateList = [this] { calls.push_back("updateList"); };
        callbacks.correct = [this](std::optional<CorrectionMode> mode) {
            calls.push_back(std::string("correct ") + (mode ? std::string(rawValue(*mode)) : "none"));
        };
        // Callbacks log the index in the project, counted from zero, not the number shown: the
        // second title gives "edit 1".
        callbacks.beginEditing = [this](Uuid id) { calls.push_back("edit " + std::to_string(index(id))); };
        callbacks.deleteTitle = [this](Uuid id) { calls.push_back("delete " + std::to_string(index(id))); };
        callbacks.translateMissing = [this](TranslationService s) { calls.push_back("translate " + std::string(rawValue(s))); };
        auto factory = [widths = widths](const ProjectSettings&) {
            MeasureContext m = MeasureContext::forCharacterCount(20, 2);
            // Starts from the ordinary character-count context and replaces its width function
            // with one that counts its calls. A character is one unit wide, so a line of 20 just
            // fits.
            m.width = [widths](std::u16string_view s) {
                ++*widths;
                return double(s.size());
            };
            return m;
        };
        // Reading goes straight to the harness's project, so a test's change is visible as soon as
        // it is made. Writing stores the new project and tells the view; the name of the change is
        // ignored.
        view = std::make_unique<EditView>(ProjectBinding{[this]() -> const Project& { return project; },
                                                         [this](Project p, const QString&) {
                                                             project = std::move(p);
                                                             view->projectChanged();
                                                         }},
                                          callbacks, nullptr, factory);
        // A fixed size keeps the number of visible rows, and with it the scrolling, independent of
        // the platform's default.
        view->resize(800, 500);
    }

    long index(const Uuid& id) const
    {
        for (size_t i = 0; i < project.titles.size(); ++i)
            if (project.titles[i].id == id) return long(i);
        // An id no longer in the project gives -1, which would show up in the log.
        return -1;
    }

    // Needed where a test depends on layout, row heights or scrolling. The short wait lets the
    // first layout finish.
    void show()
    {
        view->show();
        wait(10);
    }

    // Sends the key directly to the table, so no focus is needed. A key event starts out accepted;
    // false therefore means that the handlers passed it on.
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
    // Four cases in one list: a title with a French text, an announcement without a speaker, a
    // blackout with a speaker but no lines, and a title without a translation.
    p.titles = {title({u"To be, or not to be"}), title({u"Ladies and gentlemen"}, u""), title({}, u"HAMLET"),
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
    // "To be, or not to be" has 19 characters of the 20 available, which gives 95%.
    EXPECT_EQ(model.index(0, int(Column::length)).data(Qt::ToolTipRole).toString(),
              "Widest line: 95% of the available width, 1 of 2 lines.");
    EXPECT_EQ(model.headerData(3, Qt::Horizontal).toString(), "Length");

    // With French chosen, the first title shows its translation, while titles without one show
    // their own text marked as a fallback.
    h.view->setLanguage(u"fr");
    const QModelIndex fallback = model.index(3, int(Column::title));
    EXPECT_EQ(fallback.data(FormRole).toInt(), int(TitleForm::fallback));
    EXPECT_EQ(fallback.data().toString(), "only in English");
    EXPECT_EQ(fallback.data(Qt::ToolTipRole).toString(), "Not translated yet: the title in another language");
    // A fallback gets no fit dot: there is no French text whose fit could be judged.
    EXPECT_FALSE(model.index(3, int(Column::length)).data(FitDotRole).isValid());
    EXPECT_EQ(model.index(0, int(Column::title)).data().toString(), QString::fromUtf8("Être ou ne pas être"));
    // Four titles, one blank, two without French, none too long. The blackout counts as blank and
    // not as untranslated.
    EXPECT_EQ(h.view->counts(), (TitleCounts{4, 1, 2, 0}));
}

TEST(EditView, CorrectionModeListsTitlesWithTheirProjectNumbers)
{
    Harness h(numberedProject(50));
    // A set has no order, so the table must restore the project's: indices 41, 2 and 16 come out
    // as numbers 3, 17 and 42, not as 1 to 3.
    const std::unordered_set<Uuid> listed{h.project.titles[41].id, h.project.titles[2].id, h.project.titles[16].id};
    h.view->setCorrection(CorrectionMode::doNotFit, listed, false);
    TitlesModel& model = *h.view->model();
    ASSERT_EQ(model.rowCount(), 3);
    EXPECT_EQ(model.index(0, 0).data().toString(), "3");
    EXPECT_EQ(model.index(1, 0).data().toString(), "17");
    EXPECT_EQ(model.index(2, 0).data().toString(), "42");
    // The view is not shown in this test, so isVisible() would be false for anything in it.
    // isVisibleTo() tells whether the widget would appear if the view did.
    EXPECT_TRUE(h.view->banner()->isVisibleTo(h.view.get()));
    EXPECT_EQ(h.view->banner()->content().text, "Correcting the titles that do not fit: 3 listed");
    // The last argument of setCorrection decides about this button: false hides it here, true
    // brings it back further down.
    EXPECT_FALSE(h.view->banner()->updateButton()->isVisibleTo(h.view.get()));
    EXPECT_EQ(h.view->counts().count, 50) << "the status bar counts every title";

    // A listed title deleted by any path leaves the table and the count at once.
    h.project.titles.erase(h.project.titles.begin() + 16);
    h.view->projectChanged();
    EXPECT_EQ(model.rowCount(), 2);
    EXPECT_EQ(h.view->banner()->content().text, "Correcting the titles that do not fit: 2 listed");

    h.view->setCorrection(CorrectionMode::doNotFit, listed, true);
    EXPECT_TRUE(h.view->banner()->updateButton()->isVisibleTo(h.view.get()));
    // Both buttons merely report. The list stays in correction mode until the test itself changes
    // it.
    h.view->banner()->updateButton()->click();
    h.view->banner()->doneButton()->click();
    EXPECT_EQ(h.calls, (std::vector<std::string>{"updateList", "correct none"}));

    // An empty set lists no titles, while no set at all ends the mode and brings back the 49 that
    // remain.
    h.view->setCorrection(CorrectionMode::spelling, std::unordered_set<Uuid>{}, false);
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_EQ(h.view->banner()->content().text, "Correcting spelling and grammar: 0 titles listed");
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
    // A reset would make the table drop its selection, so changes have to arrive as row signals.
    QObject::connect(&model, &QAbstractItemModel::modelReset, [&] { ++resets; });
    QObject::connect(&model, &QAbstractItemModel::rowsInserted,
                     [&](const QModelIndex&, int first, int last) { inserted.calls.emplace_back(first, last); });
    QObject::connect(&model, &QAbstractItemModel::rowsRemoved,
                     [&](const QModelIndex&, int first, int last) { removed.calls.emplace_back(first, last); });
    QObject::connect(&model, &QAbstractItemModel::dataChanged, [&](const QModelIndex& a, const QModelIndex& b) {
        changed.calls.emplace_back(a.row(), b.row());
    });

    // Building the view has already measured the titles; what counts is the growth from here. Each
    // of the two edited titles has one line, so two more calls are expected.
    const int measured = *h.widths;
    h.project.titles[10].lines = {u"Changed"};
    h.view->projectChanged();
    h.project.titles[12].lines = {u"Changed too"};
    h.view->projectChanged();
    EXPECT_EQ(*h.widths - measured, 2) << "only the edited titles are measured again";
    EXPECT_EQ(changed.count(), 0) << "content changes wait for the next turn";
    QCoreApplication::processEvents();
    ASSERT_EQ(changed.count(), 1);
    // Two changes in one turn are merged into one range from the first to the last, which also
    // covers the unchanged row 11.
    EXPECT_EQ(changed.calls[0], std::make_pair(10, 12));

    h.project.titles.insert(h.project.titles.begin() + 5, title({u"New"}));
    h.view->projectChanged();
    // Inserted rows are signalled before projectChanged() returns, unlike changed content, because
    // the table must not work with an old row count.
    ASSERT_EQ(inserted.count(), 1);
    EXPECT_EQ(inserted.calls[0], std::make_pair(5, 5));
    QCoreApplication::processEvents();
    // Every later title got a new number: one batched range, no reset.
    EXPECT_EQ(changed.count(), 2);
    // The new title sits at row 5, so the rows after it, 6 to 30 of now 31 titles, show a new
    // number.
    EXPECT_EQ(changed.calls[1], std::make_pair(6, 30));
    EXPECT_EQ(model.index(30, 0).data().toString(), "31");

    h.project.titles.erase(h.project.titles.begin() + 5);
    h.view->projectChanged();
    ASSERT_EQ(removed.count(), 1);
    EXPECT_EQ(removed.calls[0], std::make_pair(5, 5));
    EXPECT_EQ(resets, 0);
}

TEST(EditView, KeysEnterEditingOrDelete)
{
    Harness h(numberedProject(3));
    // The key is not accepted without a selection, so it stays free for other handlers.
    EXPECT_FALSE(h.pressKey(Qt::Key_Return)) << "no selection: the key goes on";
    h.view->setSelection(h.project.titles[1].id);
    EXPECT_TRUE(h.pressKey(Qt::Key_Return));
    EXPECT_TRUE(h.pressKey(Qt::Key_Delete));
    // The earlier Return just reported the wish to edit; the edit begins here. From now on Return
    // and Delete must not act on the list, or Delete would remove the title being typed in.
    h.view->setEditing(h.project.titles[1].id, "Line 2");
    EXPECT_FALSE(h.pressKey(Qt::Key_Return)) << "an edit is under way";
    EXPECT_FALSE(h.pressKey(Qt::Key_Delete));
    EXPECT_EQ(h.calls, (std::vector<std::string>{"edit 1", "delete 1"}));
    EXPECT_TRUE(h.view->model()->index(1, int(Column::title)).data(EditingRole).toBool());
}

TEST(EditView, SlowClickEditsOnlyAnAlreadySelectedTitle)
{
    Harness h(numberedProject(3));
    QStyleHints* hints = QGuiApplication::styleHints();
    // The interval is a setting of the whole application, so it is kept and put back at the end
    // for the tests that follow.
    const int interval = hints->mouseDoubleClickInterval();
    hints->setMouseDoubleClickInterval(20);
    const Uuid id = h.project.titles[2].id;
    h.view->setSelection(id); // a change by the main window, as a find makes
    h.view->beginEditingOnSlowClick(id);
    // The click that selects a title must not also open it. A click within the double-click
    // interval after the selection is therefore ignored.
    EXPECT_TRUE(h.calls.empty()) << "just selected";
    // 30 ms is longer than the interval of 20 set above, so the selection no longer counts as
    // fresh.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    // This title is not selected, so a click on it opens nothing. The one after it, on the
    // selected title, gives the single entry in the log.
    h.view->beginEditingOnSlowClick(h.project.titles[0].id);
    h.view->beginEditingOnSlowClick(id);
    EXPECT_EQ(h.calls, std::vector<std::string>{"edit 2"});
    hints->setMouseDoubleClickInterval(interval);
}

TEST(EditView, UserSelectionIsReportedAndKeptAcrossChanges)
{
    Harness h(numberedProject(5));
    h.show();
    h.view->table()->selectRow(3);
    EXPECT_EQ(h.selected, h.project.titles[3].id);
    h.project.titles.insert(h.project.titles.begin(), title({u"Prologue"}));
    h.view->projectChanged();
    // The selection follows the title's id, not its row: a new first title moves it from row 3 to
    // row 4.
    EXPECT_EQ(h.view->table()->selectionModel()->selectedRows().front().row(), 4);
    // Moving the selection along with its title is not reported as a choice by the user.
    EXPECT_EQ(std::count(h.calls.begin(), h.calls.end(), "select"), 1);
}

TEST(EditView, EditedTitleLeavingTheProjectEndsTheEdit)
{
    Harness h(numberedProject(3));
    const Uuid id = h.project.titles[1].id;
    h.view->setEditing(id, "Line 2");
    h.project.titles.erase(h.project.titles.begin() + 1); // an undo, say
    h.view->projectChanged();
    EXPECT_EQ(h.view->editing(), std::nullopt);
    // Ending the edit must not write its text back, which could return the removed title to the
    // project.
    EXPECT_EQ(h.project.titles.size(), 2u);
}

TEST(EditView, RevealCentresTheSelectedRow)
{
    Harness h(numberedProject(400));
    h.show();
    const Uuid id = h.project.titles[300].id;
    h.view->setSelection(id);
    h.view->setEditing(id, "Line 301");
    // True means that no further try is needed, not that the row has been centred.
    EXPECT_TRUE(h.view->centerSelectedRow()) << "an edit under way ends the tries at once";
    h.view->setEditing(std::nullopt);
    // A new token asks for the reveal. It may take several tries, so the wait gives them time
    // before the position is read.
    h.view->setRevealToken(1);
    wait(120);
    QTableView* table = h.view->table();
    const QRect row = table->visualRect(h.view->model()->index(300, int(Column::title)));
    EXPECT_TRUE(table->viewport()->rect().contains(row.center()));
    // Being off the middle by up to one row height is accepted.
    EXPECT_NEAR(row.center().y(), table->viewport()->height() / 2, row.height());
    // A platform may give the application no focus window at all; focus is then not required.
    EXPECT_TRUE(table->hasFocus() || !QApplication::focusWindow());
}

TEST(EditView, RowHeightsComeFromTheCache)
{
    Harness h(numberedProject(200));
    h.show();
    const RowHeights& heights = h.view->rowHeights();
    // Read after the first layout, so later growth shows which rows were measured again.
    const qint64 first = heights.measurements();
    EXPECT_GT(first, 0);
    // More than the padding above and below, so the height of the text is included.
    EXPECT_GT(h.view->table()->rowHeight(0), 2 * RowHeights::verticalPadding);

    // Scrolls to the end before the edit, so that rows coming into view could show up as new
    // measurements. The total grows by one, for the edited title alone.
    h.view->table()->verticalScrollBar()->setValue(h.view->table()->verticalScrollBar()->maximum());
    QCoreApplication::processEvents();
    h.project.titles[7].lines = {u"A much longer line that will wrap", u"over", u"several lines"};
    h.view->projectChanged();
    QCoreApplication::processEvents();
    EXPECT_EQ(heights.measurements(), first + 1);
    EXPECT_GT(h.view->table()->rowHeight(7), h.view->table()->rowHeight(6));
}

TEST(EditView, ColumnsKeepTheirBounds)
{
    Harness h(numberedProject(2));
    h.show();
    QHeaderView* header = h.view->table()->horizontalHeader();
    EXPECT_EQ(header->sectionSize(int(Column::number)), 48);
    EXPECT_EQ(header->sectionSize(int(Column::character)), 130);
    EXPECT_EQ(header->sectionSize(int(Column::length)), 52);
    // Resizing past a bound stops at it: 500 becomes 200 for the speaker column, and 10 becomes 36
    // for the number column.
    header->resizeSection(int(Column::character), 500);
    EXPECT_EQ(header->sectionSize(int(Column::character)), 200);
    header->resizeSection(int(Column::number), 10);
    EXPECT_EQ(header->sectionSize(int(Column::number)), 36);
}

TEST(EditView, StatusBarOffersLanguagesAndCorrections)
{
    Project p = numberedProject(3);
    p.languages = std::vector<TitleLanguage>{{u"fr"}};
    // 34 characters against a line of 20 make this the one title that does not fit. The last title
    // has no lines and supplies the blank count.
    p.titles[0].lines = {u"far too long for twenty characters"};
    p.titles.push_back(title({}));
    Harness h(std::move(p));
    h.view->setMissingServices({TranslationService::deepL});
    StatusBar* bar = h.view->statusBar();
    using Kind = StatusBarItem::Kind;
    EXPECT_EQ(bar->languagePicker()->count(), 2);
    EXPECT_EQ(bar->languagePicker()->itemText(0), "Language of the titles");
    EXPECT_EQ(bar->languagePicker()->currentIndex(), 0);
    EXPECT_EQ(bar->items().size(), 5u) << "picker, count, blank, measure, do not fit";
    // Untranslated titles are counted for a chosen language, and none is chosen yet.
    EXPECT_FALSE(bar->itemWidget(Kind::translateMissing)->isVisibleTo(bar)) << "nothing untranslated";
    auto* doNotFit = static_cast<QToolButton*>(bar->itemWidget(Kind::doNotFit));
    EXPECT_EQ(doNotFit->text(), "1 do not fit");
    doNotFit->click();
    // The click was just logged, so the test turns the mode on as the owner of the callback would.
    // The button is then disabled, since its list is already showing.
    h.view->setCorrection(CorrectionMode::doNotFit, std::unordered_set<Uuid>{h.project.titles[0].id}, false);
    EXPECT_FALSE(doNotFit->isEnabled());

    // Raises the signal of a user's choice without moving the picker. The index changes when
    // setLanguage passes the choice back to the view.
    bar->languagePicker()->activated(1);
    h.view->setLanguage(u"fr");
    EXPECT_EQ(bar->languagePicker()->currentIndex(), 1);
    ASSERT_TRUE(bar->itemWidget(Kind::translateMissing)->isVisibleTo(bar));
    bar->translateMenu()->actions().front()->trigger();
    EXPECT_EQ(h.calls, (std::vector<std::string>{"correct doNotFit", "language fr", "translate deepL"}));
}

TEST(SearchField, ConfiguredOnceAndDisabledInShowMode)
{
    QMainWindow window;
    // Until a toolbar with a search field exists, the call has nothing to configure and must
    // return quietly.
    configureSearchToolbarItem(&window, false); // no toolbar: untouched
    QToolBar* toolbar = window.addToolBar("Main");
    toolbar->addAction("Go");
    configureSearchToolbarItem(&window, false); // no search field: untouched
    auto* field = new QLineEdit;
    QAction* item = toolbar->addWidget(field);
    window.show();
    field->setFocus();
    configureSearchToolbarItem(&window, false);
    EXPECT_FALSE(item->isEnabled());
    EXPECT_FALSE(field->isEnabled());
    // Disabling also takes the focus away, so keys typed in a show do not land in the search.
    EXPECT_FALSE(field->hasFocus());
    configureSearchToolbarItem(&window, true);
    // The second call must change nothing, as the same state may be set repeatedly.
    configureSearchToolbarItem(&window, true);
    EXPECT_TRUE(item->isEnabled() && field->isEnabled());
    EXPECT_FALSE(field->hasFocus()) << "enabling does not bring the search back";
    EXPECT_EQ(field->maximumWidth(), searchFieldWidth);
    // The small minimum lets a narrow toolbar shrink the field, while the maximum keeps it from
    // spreading.
    EXPECT_EQ(field->minimumWidth(), 1);
    EXPECT_EQ(toolbarSearchField(&window), field);
    // A null window is accepted and ignored.
    configureSearchToolbarItem(nullptr, true);
}

} // namespace
} // namespace lumetra

namespace lumetra {
namespace {

TEST(EditView, FollowsItsDocument)
{
    QTemporaryDir folder;
    // Declared between folder and view: the document is destroyed before its folder and after the
    // view that follows it.
    LumetraDocument document(std::filesystem::path(folder.path().toStdString()));
    EditView view(document, {});
    EXPECT_EQ(view.model()->rowCount(), 0);
    EXPECT_EQ(view.counts(), TitleCounts{});
    Project p = document.project();
    p.titles = numberedProject(4).titles;
    // Goes through the view's own binding to the document, which makes the change one undo step.
    // Neither this nor the undo is followed by a call of projectChanged(): the view hears of both
    // from the document.
    view.project().set(p, "Insert Title");
    EXPECT_EQ(view.model()->rowCount(), 4);
    document.undoStack()->undo();
    EXPECT_EQ(view.model()->rowCount(), 0);
}

} // namespace
} // namespace lumetra
