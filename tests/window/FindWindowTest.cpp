/*
 * Drives a visible, active document window through its own widgets and checks searching and
 * spelling by what the window's model and widgets then report. Text typed in the search field must
 * appear as the model's search text, and Return in the field and the find-next action must both
 * move the model's selection. Spelling results arrive later as spellingIDs in the model's state,
 * and the status bar button and the banner's list are measured against them. Focus, spelling and
 * delayed enabling need the event loop, so the tests wait for those; whatever is checked without a
 * wait must hold as soon as the call returns.
 */
#include "app/project/LumetraDocument.h"
#include "app/editor/CorrectionBanner.h"
#include "app/editor/EditView.h"
#include "app/editor/InlineTitleField.h"
#include "app/editor/SearchField.h"
#include "app/editor/SpellChecker.h"
#include "app/editor/SpellingHighlighter.h"
#include "app/editor/StatusBar.h"
#include "app/window/DocumentWindow.h"
#include "app/window/FindField.h"
#include "app/window/SpellingTask.h"
#include "app/window/WindowController.h"

#include "tests/support/AppFixture.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>
#include <QToolButton>

namespace lumetra {
namespace {

using testing::waitUntil;

class FindWindowTest : public testing::VisitFixture {
protected:
    // The visit's window on screen and active, with a spelling check that does not wait.
    DocumentWindow* openActiveVisit()
    {
        DocumentWindow* window = openVisit();
        if (!window) return nullptr;
        // Set before the window is shown, so that checks begun from then on have no delay to add
        // to the tests' time limits.
        window->model().spellingTask().setWaitMs(0);
        window->show();
        window->activateWindow();
        // Keyboard focus needs an active window: without it hasFocus() stays false and the later
        // waits run out. A window that never becomes active therefore gives null, just like one
        // that did not open, and callers assert on it first.
        return QTest::qWaitForWindowActive(window) ? window : nullptr;
    }
    // Counts titles from 0. With nothing selected the optional is empty, which equals no number,
    // so the comparisons below fail instead of reading a missing value.
    std::optional<int64_t> selected(DocumentWindow* window) { return window->model().selectedIndex(); }
};

TEST_F(FindWindowTest, TheToolbarSearchFieldSuggestsAndReturnFindsNext)
{
    DocumentWindow* window = openActiveVisit();
    ASSERT_NE(window, nullptr);
    FindField* field = window->findField();
    ASSERT_EQ(toolbarSearchField(window), field);
    EXPECT_EQ(field->placeholderText(), "Find Title");

    window->commandAction(Command::find)->trigger();
    ASSERT_TRUE(waitUntil([&] { return field->hasFocus(); }, 2000));
    QTest::keyClicks(field, "anna");
    EXPECT_EQ(window->model().state().searchText, "anna");
    ASSERT_EQ(field->suggestions().rows.size(), 2u);
    // The completion numbers titles from 1 while selected() counts from 0: "#3" is the title at
    // index 2, which the second Return below reaches.
    EXPECT_EQ(field->suggestions().rows[1].completion, "#3");
    EXPECT_TRUE(field->suggestionList()->isVisible());
    EXPECT_TRUE(window->commandAction(Command::findNext)->isEnabled());

    // Nothing has been selected yet, so the first Return takes the first match, index 0. The next
    // one skips index 1, which does not match, and lands on 2.
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(selected(window), 0);
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(selected(window), 2);
    window->commandAction(Command::findNext)->trigger();
    EXPECT_EQ(selected(window), 0) << "wraps around";

    // Choosing a suggestion selects its title; the query comes back.
    QTest::keyClick(field, Qt::Key_Down);
    // The second Down moves from the first row to rows[1]. The selection was left at 0, so ending
    // at 2 shows that the chosen row was used.
    QTest::keyClick(field, Qt::Key_Down);
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(selected(window), 2);
    ASSERT_TRUE(waitUntil([&] { return field->text() == "anna"; }, 2000));

    // Show mode disables the field 0.2 s later.
    window->model().setState([](WindowState& s) { s.mode = Mode::show; });
    ASSERT_TRUE(waitUntil([&] { return !field->isEnabled(); }, 2000));
    EXPECT_FALSE(field->suggestionList()->isVisible());
    window->model().setState([](WindowState& s) { s.mode = Mode::edit; });
    ASSERT_TRUE(waitUntil([&] { return field->isEnabled(); }, 2000));
}

// A query typed into the field tells the window that the search changed and nothing else, so the
// inspector beside the list, the structure and the translation menus are not drawn again.
TEST_F(FindWindowTest, TypingAQuerySaysOnlyTheSearchChanged)
{
    DocumentWindow* window = openActiveVisit();
    ASSERT_NE(window, nullptr);
    window->model().toggleInspector();
    // The first spelling result is itself a change of state. It has to be in before the recording
    // starts, or it could be counted among the changes caused by typing.
    ASSERT_TRUE(waitUntil([&] { return window->model().state().spellingIDs != nullptr; }, 5000));
    FindField* field = window->findField();
    window->commandAction(Command::find)->trigger();
    ASSERT_TRUE(waitUntil([&] { return field->hasFocus(); }, 2000));
    std::vector<WindowChanges> told;
    QObject::connect(&window->model(), &WindowController::stateChanged, window,
                     [&](WindowChanges changes) { told.push_back(changes); });
    QTest::keyClicks(field, "anna");
    ASSERT_EQ(window->model().state().searchText, "anna");
    // The loop below passes on an empty list, so at least one signal must have been recorded. It
    // compares whole values, so a signal carrying searchChange together with another flag fails
    // too.
    ASSERT_FALSE(told.empty());
    for (WindowChanges changes : told) EXPECT_EQ(changes, WindowChanges(searchChange));
}

TEST_F(FindWindowTest, SuggestionsStayInsideTheWindowAndEndLongTextsWithAnEllipsis)
{
    DocumentWindow* window = openActiveVisit();
    ASSERT_NE(window, nullptr);
    window->resize(800, 600);
    Project p = document->project();
    // 64 characters four times over, 255 once the last space is trimmed: too long for one row in a
    // window 800 wide. It still begins with "Anna", so the query keeps matching title 0.
    const QString longText = QString("Anna speaks a very long line that goes on past any window edge, ").repeated(4);
    p.titles[0].lines = {longText.trimmed().toStdU16String()};
    document->setProject(p, "Set Up");
    FindField* field = window->findField();
    window->commandAction(Command::find)->trigger();
    ASSERT_TRUE(waitUntil([&] { return field->hasFocus(); }, 2000));
    QTest::keyClicks(field, "anna");
    QListWidget* list = field->suggestionList();
    ASSERT_TRUE(list->isVisible());
    ASSERT_GE(list->count(), 2);

    // Both rectangles must be in screen coordinates, which geometry() gives for a top-level
    // widget; hence the window's corner is mapped to global.
    const QRect windowArea(window->mapToGlobal(QPoint(0, 0)), window->size());
    EXPECT_TRUE(windowArea.contains(list->geometry())) << "the list stays inside the window";
    QStringList shown;
    for (QLabel* label : list->findChildren<QLabel*>()) {
        if (!label->isVisible()) continue;
        const QRect inList(label->mapTo(list, QPoint(0, 0)), label->size());
        EXPECT_TRUE(list->rect().contains(inList)) << label->text().toStdString();
        // A label can lie inside the list and still cut its text off when painting. Measuring the
        // text it holds shows that the shortening was done in the string itself.
        EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), label->width()) << label->text().toStdString();
        shown << label->text();
    }
    // The long title ends in an ellipsis; the short one is whole.
    const auto found = [&](const auto& test) { return std::any_of(shown.begin(), shown.end(), test); };
    EXPECT_TRUE(found([](const QString& t) { return t.startsWith("Anna speaks") && t.endsWith(QChar(0x2026)); }))
        << shown.join(" | ").toStdString();
    const std::u16string second(document->project().titles[2].lines.front());
    EXPECT_TRUE(found([&](const QString& t) { return t.startsWith(QString::fromStdU16String(second)); }))
        << shown.join(" | ").toStdString();
}

TEST_F(FindWindowTest, TheSpellingButtonListsTheFlaggedTitlesUnderTheBanner)
{
    DocumentWindow* window = openActiveVisit();
    ASSERT_NE(window, nullptr);
    WindowController& model = window->model();
    ASSERT_TRUE(waitUntil([&] { return model.state().spellingIDs != nullptr; }, 5000));
    // Taken before the click and the edit, so the button's text and the filtered list are compared
    // with the same count.
    const size_t flagged = model.state().spellingIDs->size();
    ASSERT_GE(flagged, 1u);
    StatusBar* bar = window->editView()->statusBar();
    auto* spelling = static_cast<QToolButton*>(bar->itemWidget(StatusBarItem::Kind::spelling));
    ASSERT_TRUE(spelling->isVisibleTo(bar));
    EXPECT_EQ(spelling->text(), QString("%1 spelling").arg(flagged));
    EXPECT_TRUE(spelling->toolTip().contains("Linux")) << spelling->toolTip().toStdString();

    spelling->click();
    CorrectionBanner* banner = window->editView()->banner();
    ASSERT_TRUE(banner->isVisibleTo(window->editView()));
    EXPECT_EQ(window->editView()->visibleTitles().size(), flagged);
    EXPECT_FALSE(spelling->isEnabled());
    EXPECT_FALSE(banner->updateButton()->isVisibleTo(banner));

    // An edit marks the list stale; Update lists again; Done shows every title.
    Project p = document->project();
    // Replaces the text of one title and leaves the number of titles alone, so only the flagged
    // list can be out of date.
    p.titles[0].lines = {u"Hello."};
    document->setProject(p, QStringLiteral("Edit Title"));
    EXPECT_TRUE(banner->updateButton()->isVisibleTo(banner));
    banner->updateButton()->click();
    EXPECT_FALSE(banner->updateButton()->isVisibleTo(banner));
    banner->doneButton()->click();
    EXPECT_FALSE(banner->isVisibleTo(window->editView()));
    EXPECT_EQ(window->editView()->visibleTitles().size(), document->project().titles.size());
}

TEST_F(FindWindowTest, TheInlineFieldUnderlinesUnknownWordsWhileItHasTheFocus)
{
    DocumentWindow* window = openActiveVisit();
    ASSERT_NE(window, nullptr);
    EditView* list = window->editView();
    list->beginEditing(document->project().titles[0].id);
    // The field does not have to exist right after beginEditing(), so the pointer is tested before
    // its focus.
    ASSERT_TRUE(waitUntil([&] { return list->field() && list->field()->hasFocus(); }, 2000));
    QPointer<InlineTitleField> field = list->field();
    EXPECT_TRUE(field->isSpellChecking());
    field->setPlainText("Good nihgt, ANNA.");
    // A syntax highlighter keeps its formats in the block's layout, not in the document's own
    // character formats, so they are read there. The first block is enough because the text is a
    // single line.
    const auto underlined = [&] {
        std::vector<std::pair<int, int>> ranges;
        for (const QTextLayout::FormatRange& range : field->document()->firstBlock().layout()->formats())
            if (range.format.underlineStyle() == QTextCharFormat::SpellCheckUnderline)
                ranges.emplace_back(range.start, range.length);
        return ranges;
    };
    // The highlighter attached on focus formats on the next turn.
    ASSERT_TRUE(waitUntil([&] { return !underlined().empty(); }, 2000));
    // Counting from 0, "Good " fills 0 to 4 and "nihgt" starts at 5 with 5 letters, giving {5, 5}.
    // An underlined ANNA would add {12, 4} and fail the comparison.
    EXPECT_EQ(underlined(), (std::vector<std::pair<int, int>>{{5, 5}})) << "a character's name is not underlined";

    field->endEditing();
    EXPECT_FALSE(field->isSpellChecking());
    // Read without a wait: the underlines must be gone by the time endEditing() returns, and the
    // field must still exist to be asked.
    EXPECT_TRUE(underlined().empty());
}

} // namespace
} // namespace lumetra
