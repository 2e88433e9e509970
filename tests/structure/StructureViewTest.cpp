/*
 * These tests drive the structure editing screen, its sidebar and its page through one fixture
 * that plays the window's part. A change made in the model or the sidebar reaches the commit
 * callback, which records the text, stores it in the inputs and hands the inputs straight back to
 * the view. The choice callback returns the chosen script the same way, while the focus callback
 * only records what the view reports. Assertions then compare roles, selection, focus, notes and
 * the number of commits, so an action that should change nothing shows up as an unchanged count.
 */
#include "app/structure/StructureView.h"

#include "app/platform/Preferences.h"
#include "app/platform/QtPreferences.h"
#include "engine/Text.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QTabBar>
#include <QTest>
#include <QTemporaryDir>
#include <QToolButton>

using namespace lumetra;
using Role = ReviewParagraph::Role;

namespace {

// 0 act, 1 ANNA, 2 direction (check), 3 BORIS, 4 ANNA, 5 direction (check), 6 BORIS, 7 ANNA, 8 direction (check)
const std::u16string play = u"#One\n\nANNA\nHello.\n\n[[check]]\n!Door.\n\nBORIS\nWho?\n\nANNA\nMe.\n\n[[check]]\n"
                              u"!CLARA: Hi.\n\nBORIS\nOh.\n\nANNA\nYes.\n\n[[check]]\n!Bell.\n";

// Matches the whole text of an action, so the ellipsis in "New Character…" counts, and returns
// null when no action has exactly that text. Submenus are not searched.
QAction* item(const QMenu* menu, const QString& text)
{
    for (QAction* action : menu->actions()) {
        if (action->text() == text) return action;
    }
    return nullptr;
}

// Plays the window around a StructureView. The members are declared in the order they depend on
// each other, so the view is destroyed before the preferences it refers to, those before their
// store, and the temporary folder goes last.
class StructureViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The preferences file lies in a folder of this test's own, so no setting carries over
        // from another test or from the user.
        store = std::make_unique<Preferences>(std::filesystem::path(dir.filePath("prefs.json").toStdString()));
        preferences = std::make_unique<QtPreferences>(*store);
        StructureView::Callbacks callbacks;
        // This runs inside the model change that caused it, so the view receives its own text back
        // before applyChange returns. It has to recognise that text: a fresh reading here would
        // raise reads().
        callbacks.commit = [this](const std::u16string& text) {
            commits.push_back(text);
            inputs.script = text; // the window stores it and renders again
            view->setInputs(inputs);
        };
        callbacks.done = [this] { ++dones; };
        callbacks.choose = [this](const std::u16string& id) {
            inputs.chosen = id;
            view->setInputs(inputs);
        };
        callbacks.setFocus = [this](std::optional<int64_t> id) { focus = id; };
        view = std::make_unique<StructureView>(callbacks, *preferences);
        // The hook only records the menu it is handed, so no menu opens on screen and waits for a
        // click.
        view->page()->popup = [this](QMenu* menu, QPoint) { menus.push_back(menu); };
        view->resize(1100, 700);
        view->show();
        inputs.script = play;
        inputs.choices = {{u"titles", "English · Play.txt"}};
        inputs.chosen = u"titles";
        // This first call is the one reading that reads() already counts when a test body begins.
        view->setInputs(inputs);
        QApplication::processEvents();
    }

    // Looks the paragraph up again at each call, so an assertion after a change sees the current
    // role. The id must exist in the model, because the result is dereferenced without a check.
    const ReviewParagraph& paragraph(int64_t id) { return *view->model().model().paragraph(id); }

    QTemporaryDir dir;
    std::unique_ptr<Preferences> store;
    std::unique_ptr<QtPreferences> preferences;
    std::unique_ptr<StructureView> view;
    StructureView::Inputs inputs;
    std::vector<std::u16string> commits;
    std::vector<QMenu*> menus;
    // The last focus the view reported. It keeps its value while the view reports nothing, which
    // is how a test can tell that clearing the selection did not report an empty focus.
    std::optional<int64_t> focus;
    int dones = 0;
};

} // namespace

// Text that comes back from the view's own commit must not be parsed again, while text from
// elsewhere must be. The reading count tells the two apart: it stays at 1 after the commit and
// becomes 2 after the undo.
TEST_F(StructureViewTest, ItsOwnCommitsCauseNoReadingAndAnUndoDoes)
{
    EXPECT_EQ(view->reads(), 1);
    EXPECT_EQ(view->headerText(), "Editing the structure of English · Play.txt");
    // With a single script to choose from, the picker stays hidden and the header alone names the
    // script.
    EXPECT_FALSE(view->picker()->isVisibleTo(view.get()));
    EXPECT_EQ(view->countLabel()->text(), "3 to check");

    view->model().model().applyChange(Role::speech(u"BORIS"), {1});
    ASSERT_EQ(commits.size(), 1u);
    EXPECT_EQ(view->reads(), 1);

    // The stored text now differs from what the view last committed, so it is read afresh and
    // paragraph 1 goes from BORIS back to ANNA.
    inputs.script = play; // an undo in the window
    view->setInputs(inputs);
    EXPECT_EQ(view->reads(), 2);
    EXPECT_EQ(paragraph(1).role, Role::speech(u"ANNA"));
}

// The paragraphs to check are 2, 5 and 8. Going forward starts from the end of the selection and
// going back starts from its beginning, which matters when several paragraphs are selected.
TEST_F(StructureViewTest, TheToCheckNavigationWrapsAround)
{
    view->setSelection({4, 7});
    // From {4, 7} the search starts after 7 and finds 8; starting after 4 would have found 5. The
    // next step finds nothing after 8 and wraps to 2.
    view->goToCheck(true);
    EXPECT_EQ(view->selection(), (ParagraphIDs{8}));
    view->goToCheck(true);
    EXPECT_EQ(view->selection(), (ParagraphIDs{2}));
    view->setSelection({4, 7});
    // Backward from {4, 7} the search starts before 4 and finds 2; starting before 7 would have
    // found 5.
    view->goToCheck(false);
    EXPECT_EQ(view->selection(), (ParagraphIDs{2}));
    view->setSelection({});
    // With nothing selected, the previous button begins at the end, so the last paragraph to check
    // is selected.
    view->previousButton()->click();
    EXPECT_EQ(view->selection(), (ParagraphIDs{8}));
    EXPECT_EQ(focus, 8);
    ASSERT_TRUE(view->reveal());
    // The token grows by one with each step, so a reveal counts as new even if it names a
    // paragraph revealed before. Here the two steps go from 8 to 2 and back to 8, and the token
    // has still moved by two.
    const int token = view->reveal()->token;
    view->goToCheck(true);
    view->goToCheck(false);
    EXPECT_EQ(view->reveal()->token, token + 2);

    // Correcting every paragraph to check disables the arrows.
    view->model().model().applyChange(Role::direction(), {2, 5, 8});
    EXPECT_EQ(view->countLabel()->text(), "Nothing to check");
    EXPECT_FALSE(view->nextButton()->isEnabled());
}

// The return value tells whether the dialog is finished, not whether anything changed: a refused
// name gives false and leaves the dialog open, while a blank name gives true without a commit.
TEST_F(StructureViewTest, NewCharacterAssignsTheTypedNameOrRefusesOneTheReaderCannotRead)
{
    QMenu* menu = view->page()->showRoleMenu(2);
    ASSERT_NE(menu, nullptr);
    item(menu, "New Character…")->trigger();
    ASSERT_NE(view->newCharacterDialog(), nullptr);
    EXPECT_TRUE(view->newCharacterDialog()->isVisible());

    EXPECT_FALSE(view->commitNewCharacter("lx cue"));
    EXPECT_TRUE(view->newCharacterDialog()->isVisible());
    EXPECT_TRUE(commits.empty());

    // The name is trimmed and put in capitals before it is used, so "  nurse \n" becomes NURSE.
    // Giving the paragraph a role also clears its check mark.
    EXPECT_TRUE(view->commitNewCharacter("  nurse \n"));
    EXPECT_EQ(paragraph(2).role, Role::speech(u"NURSE"));
    EXPECT_FALSE(paragraph(2).toCheck);
    EXPECT_EQ(commits.size(), 1u);

    // An empty name, or no paragraphs waiting, changes nothing.
    view->askNewCharacter({5});
    EXPECT_TRUE(view->commitNewCharacter("   "));
    EXPECT_EQ(commits.size(), 1u);
    // The blank name before this used up the waiting paragraph 5, so even a valid name now has
    // nothing to apply to and the count stays at 1.
    EXPECT_TRUE(view->commitNewCharacter("CLARA"));
    EXPECT_EQ(commits.size(), 1u);

    // A prefix naming the new character is taken off.
    view->askNewCharacter({5});
    EXPECT_TRUE(view->commitNewCharacter("clara"));
    EXPECT_EQ(paragraph(5).text, u"Hi.");
}

// The command takes in the clicked row and the rows above it, but leaves the act heading alone.
// Three paragraphs change in a single commit, so one undo in the window can restore them together.
TEST_F(StructureViewTest, NotSpokenUpToHereFromTheContextMenu)
{
    QMenu* menu = view->page()->contextMenu(3); // row 3 is paragraph 3 (the act is row 0)
    ASSERT_NE(menu, nullptr);
    item(menu, "Not Spoken Up to Here")->trigger();
    for (int64_t id : {1, 2, 3}) EXPECT_EQ(paragraph(id).role, Role::direction()) << id;
    EXPECT_EQ(paragraph(0).role, Role::act());
    EXPECT_EQ(paragraph(4).role, Role::speech(u"ANNA"));
    EXPECT_EQ(commits.size(), 1u);
}

// Ids belong to one script, so a selection must not survive a switch to another. The focus is kept
// apart from it, because an empty selection is not reported as a new focus.
TEST_F(StructureViewTest, AnotherScriptEmptiesTheSelectionAndTheFocusComesBack)
{
    inputs.choices.push_back({u"spoken", "Italian (spoken)"});
    view->setInputs(inputs);
    EXPECT_TRUE(view->picker()->isVisibleTo(view.get()));
    view->setSelection({3});
    EXPECT_EQ(focus, 3);
    // Emitting activated stands for a choice by hand. It runs the choose callback, which puts
    // "spoken" in the inputs and renders again; the script text stays the same, so the change of
    // id alone empties the selection.
    view->picker()->activated(1);
    EXPECT_EQ(inputs.chosen, u"spoken");
    EXPECT_TRUE(view->selection().empty());
    EXPECT_EQ(focus, 3); // an empty selection leaves the focus
    EXPECT_EQ(view->headerText(), "Editing the structure of Italian (spoken)");
    // No choice has this id, so the header has no title to show and falls back to a general
    // wording.
    inputs.chosen = u"language:xx";
    view->setInputs(inputs);
    EXPECT_EQ(view->headerText(), "Editing the structure of the script");

    // A new screen opens on the remembered paragraph.
    StructureView again({}, *preferences);
    again.resize(900, 600);
    again.show();
    StructureView::Inputs remembered = inputs;
    remembered.focus = 6;
    again.setInputs(remembered);
    EXPECT_EQ(again.selection(), (ParagraphIDs{6}));
    ASSERT_TRUE(again.reveal());
    EXPECT_EQ(again.reveal()->id, 6);
}

// The page follows the preferences as they are set, with no call to setInputs. An unreadable
// colour gives mid grey, while switching the colouring off gives no colour at all.
TEST_F(StructureViewTest, TheNotSpokenColourFollowsThePreferences)
{
    ASSERT_TRUE(view->page()->notSpokenColor());
    EXPECT_EQ(*view->page()->notSpokenColor(), QColor::fromRgb(0x30, 0xB0, 0xC7));
    const qint64 reloads = view->page()->reloads();
    preferences->set("structure.notSpokenColor", "#ff0000");
    EXPECT_EQ(*view->page()->notSpokenColor(), QColor(Qt::red));
    preferences->set("structure.notSpokenColor", "nonsense");
    EXPECT_EQ(*view->page()->notSpokenColor(), QColor::fromRgbF(0.5f, 0.5f, 0.5f));
    preferences->set("structure.notSpokenColored", false);
    EXPECT_FALSE(view->page()->notSpokenColor());
    // The count taken before the three changes still holds, so a new colour must not reload the
    // page.
    EXPECT_EQ(view->page()->reloads(), reloads);
}

// The sidebar opens on the paragraphs to check while there are some. Until the user chooses a tab
// it may leave that one by itself when the list runs empty; after a choice it stays and shows the
// empty state.
TEST_F(StructureViewTest, TheSidebarListsWhatToCheckAndRevealsIt)
{
    StructureSidebar* sidebar = view->sidebar();
    EXPECT_EQ(sidebar->shownTab(), StructureSidebar::Tab::toCheck);
    EXPECT_EQ(sidebar->tabs()->tabText(1), "To Check (3)");
    ASSERT_EQ(sidebar->list()->count(), 3);
    // Rows count from 0 over paragraphs 2, 5 and 8, so row 1 is paragraph 5. Moving the row must
    // carry through to the view's selection.
    sidebar->list()->setCurrentRow(1);
    EXPECT_EQ(sidebar->selected(), StructureSidebar::Item::check(5));
    EXPECT_EQ(view->selection(), (ParagraphIDs{5}));

    // Correcting the last paragraph to check, with no tab chosen, shows the characters.
    view->model().model().applyChange(Role::direction(), {2, 5, 8});
    EXPECT_EQ(sidebar->shownTab(), StructureSidebar::Tab::characters);
    EXPECT_FALSE(sidebar->selected());
    // The two rows are ANNA and BORIS. CLARA is not among them, since her name stands only in the
    // text of a direction.
    EXPECT_EQ(sidebar->list()->count(), 2);
    EXPECT_FALSE(sidebar->showsEmptyState());

    sidebar->chooseTab(StructureSidebar::Tab::toCheck);
    EXPECT_TRUE(sidebar->showsEmptyState());
    EXPECT_EQ(sidebar->tabs()->tabText(1), "To Check (0)");
}

// The tab bar and the list each keep a current state, and a change from a click, a key or the
// automatic fallback has to reach both.
TEST_F(StructureViewTest, TheTabBarAndTheListMoveTogether)
{
    StructureSidebar* sidebar = view->sidebar();
    QTabBar* tabs = sidebar->tabs();
    ASSERT_EQ(sidebar->shownTab(), StructureSidebar::Tab::toCheck);

    // Clicking the tab already shown chooses nothing: correcting the last paragraph to check
    // still falls back to the characters.
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
    view->model().model().applyChange(Role::direction(), {2, 5, 8});
    EXPECT_EQ(sidebar->shownTab(), StructureSidebar::Tab::characters);
    EXPECT_FALSE(sidebar->showsEmptyState());
    EXPECT_EQ(tabs->currentIndex(), 0);

    // The arrow keys move the list with the tab.
    QTest::keyClick(tabs, Qt::Key_Right);
    EXPECT_EQ(tabs->currentIndex(), 1);
    EXPECT_EQ(sidebar->shownTab(), StructureSidebar::Tab::toCheck);
    EXPECT_TRUE(sidebar->showsEmptyState());
    QTest::keyClick(tabs, Qt::Key_Left);
    EXPECT_EQ(sidebar->shownTab(), StructureSidebar::Tab::characters);
    EXPECT_EQ(sidebar->list()->count(), 2);
}

TEST_F(StructureViewTest, TheSidebarRenamesMergesAndRefuses)
{
    StructureSidebar* sidebar = view->sidebar();
    sidebar->chooseTab(StructureSidebar::Tab::characters);
    qint64 now = 10'000;
    // The sidebar reads the time through this reference, so adding to now moves its clock without
    // waiting. The zero delay lets a due rename start at the next processEvents.
    sidebar->clock = [&] { return now; };
    sidebar->renameDelayMs = 0;

    // Two clicks close together select and do not rename; a later click renames.
    sidebar->select(StructureSidebar::Item::character(u"ANNA"));
    // A tap 200 ms after the selection is still taken as part of a double click. The next tap
    // comes a further 1000 ms later and counts as a separate click on a selected name.
    now += 200;
    sidebar->handleNameTap(u"ANNA");
    QApplication::processEvents();
    EXPECT_FALSE(sidebar->editing());
    now += 1000;
    sidebar->handleNameTap(u"ANNA");
    QApplication::processEvents();
    ASSERT_EQ(sidebar->editing(), u"ANNA");
    EXPECT_TRUE(sidebar->nameField()->isVisible());

    sidebar->nameField()->setText("ghost");
    sidebar->commitRename();
    EXPECT_EQ(paragraph(1).role, Role::speech(u"GHOST"));
    EXPECT_EQ(sidebar->selected(), StructureSidebar::Item::character(u"GHOST"));

    // The name of another character merges the two and selects the merged row.
    EXPECT_TRUE(sidebar->returnPressed());
    sidebar->nameField()->setText("Boris");
    sidebar->commitRename();
    ASSERT_EQ(sidebar->list()->count(), 1);
    EXPECT_EQ(sidebar->selected(), StructureSidebar::Item::character(u"BORIS"));

    // Escape, an empty field and the same name change nothing.
    const size_t before = commits.size();
    sidebar->startEditing(u"BORIS");
    sidebar->nameField()->setText("X");
    sidebar->cancelRename();
    sidebar->startEditing(u"BORIS");
    sidebar->nameField()->setText(" ");
    sidebar->commitRename();
    sidebar->startEditing(u"BORIS");
    // Names are compared after being put in capitals, so "boris" is the same name and causes no
    // commit.
    sidebar->nameField()->setText("boris");
    sidebar->commitRename();
    EXPECT_EQ(commits.size(), before);

    // A name the reader cannot read back is refused with a note.
    sidebar->startEditing(u"BORIS");
    sidebar->nameField()->setText("> NARRATOR");
    sidebar->commitRename();
    EXPECT_EQ(commits.size(), before);
    EXPECT_FALSE(sidebar->note().isEmpty());

    // The context menu's Rename starts editing at once.
    QMenu* menu = sidebar->contextMenu(0);
    ASSERT_NE(menu, nullptr);
    item(menu, "Rename")->trigger();
    EXPECT_EQ(sidebar->editing(), u"BORIS");
    // The sidebar's context menu belongs to the caller, who deletes it after use.
    delete menu;
}

// Goes through real key presses instead of direct calls, so it also covers the way focus moves
// between the list and the field. The Return that ends an edit must not reach the list and open
// the field again.
TEST_F(StructureViewTest, ReturnInTheNameFieldEndsTheRenameAndARefusalStaysExplained)
{
    StructureSidebar* sidebar = view->sidebar();
    sidebar->chooseTab(StructureSidebar::Tab::characters);
    sidebar->list()->setCurrentRow(0);
    ASSERT_EQ(sidebar->selected(), StructureSidebar::Item::character(u"ANNA"));
    QLineEdit* field = sidebar->nameField();

    // The typed text replaces the name because the field selects it when it takes the focus, so
    // events have to run before the keys are sent. The second round of events lets anything the
    // closing Return set off happen before the assertions.
    auto rename = [&](const char* typed) {
        QTest::keyClick(sidebar->list(), Qt::Key_Return);
        QApplication::processEvents(); // the field takes the focus and selects the name
        ASSERT_TRUE(sidebar->editing());
        QTest::keyClicks(field, typed);
        QTest::keyClick(field, Qt::Key_Return);
        QApplication::processEvents();
    };
    rename("ghost");
    EXPECT_EQ(paragraph(1).role, Role::speech(u"GHOST"));
    EXPECT_FALSE(sidebar->editing()) << "Return ends the edit";
    EXPECT_FALSE(field->isVisible());
    EXPECT_EQ(sidebar->selected(), StructureSidebar::Item::character(u"GHOST"));

    const size_t before = commits.size();
    rename("> NARRATOR");
    EXPECT_EQ(commits.size(), before);
    // A refusal also closes the field, so the note is all that tells the user why the name did not
    // change.
    EXPECT_FALSE(sidebar->editing());
    EXPECT_TRUE(sidebar->note().startsWith("“> NARRATOR” cannot be read back")) << sidebar->note().toStdString();

    // Escape in the field leaves the name as it was.
    QTest::keyClick(sidebar->list(), Qt::Key_Return);
    QApplication::processEvents();
    QTest::keyClicks(field, "X");
    QTest::keyClick(field, Qt::Key_Escape);
    EXPECT_FALSE(sidebar->editing());
    EXPECT_EQ(commits.size(), before);
}

// Leaving an edit by selecting another row must not lose the typed name. If the commit renames the
// character, the selection ends on the renamed row, not on the row that was asked for.
TEST_F(StructureViewTest, SelectingAnotherRowWhileEditingCommitsFirst)
{
    StructureSidebar* sidebar = view->sidebar();
    sidebar->chooseTab(StructureSidebar::Tab::characters);
    sidebar->startEditing(u"ANNA");
    sidebar->nameField()->setText("Nurse");
    sidebar->select(StructureSidebar::Item::character(u"BORIS"));
    EXPECT_EQ(paragraph(1).role, Role::speech(u"NURSE"));
    EXPECT_EQ(sidebar->selected(), StructureSidebar::Item::character(u"NURSE"));

    sidebar->startEditing(u"NURSE");
    sidebar->select(StructureSidebar::Item::character(u"BORIS")); // unchanged name: the new row stays
    EXPECT_EQ(sidebar->selected(), StructureSidebar::Item::character(u"BORIS"));
}
