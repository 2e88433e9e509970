/*
 * Drives a list page and the model behind it through real Qt events and checks both ends. A
 * fixture parses a small script into the model, shows the page and records what comes out: menus
 * popped up, selections reported, new-character requests and committed texts. The tests act
 * through the selection, a mouse press or a menu entry, then read the model and those records.
 * Model changes reload the page synchronously, while scrolling and resizing need the event loop to
 * run first. The remaining tests check the cell geometry, measured heights and colours directly,
 * without a page.
 */
#include "app/structure/ScriptPage.h"

#include "engine/Text.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QFontMetricsF>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollBar>
#include <QToolTip>
#include <QTest>

using namespace lumetra;
using Role = ReviewParagraph::Role;

namespace {

// The model is declared before the page, so it is destroyed after it; the page is given the
// model's address and must not outlive it.
struct Page {
    StructureModelObject model;
    ScriptPage page;
    std::vector<QMenu*> popped;
    std::vector<ParagraphIDs> edited;
    std::vector<ParagraphIDs> newCharacter;
    std::vector<std::u16string> commits;

    // The paragraphs go in before the recorders are attached, and the edit signal is connected
    // before the model is set, so a selection reported while the page loads would show up in the
    // edited list. Showing the page and running the event loop gives the rows real positions,
    // which the mouse tests read.
    explicit Page(const std::u16string& script)
    {
        model.model().setParagraphs(reviewParagraphs(script));
        model.model().commit = [this](const std::u16string& text) { commits.push_back(text); };
        page.popup = [this](QMenu* menu, QPoint) { popped.push_back(menu); };
        page.newCharacter = [this](const ParagraphIDs& ids) { newCharacter.push_back(ids); };
        QObject::connect(&page, &ScriptPage::selectionEdited, &page,
                         [this](const ParagraphIDs& ids) { edited.push_back(ids); });
        page.setModel(&model);
        page.resize(800, 500);
        page.show();
        QApplication::processEvents();
    }

    // Collects all rows into one QItemSelection and applies it in a single call, so the page sees
    // one change and reports one edit, however many rows there are. ClearAndSelect drops whatever
    // was selected before.
    void selectRows(std::initializer_list<int> rows)
    {
        QItemSelection selection;
        for (int row : rows) selection.select(page.list()->model()->index(row, 0), page.list()->model()->index(row, 0));
        page.list()->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    }

    // Sorted, because the selection model gives no promise about the order of its indexes and the
    // tests compare with ascending lists.
    std::vector<int> selectedRows() const
    {
        std::vector<int> rows;
        for (const QModelIndex& index : page.list()->selectionModel()->selectedIndexes()) rows.push_back(index.row());
        std::sort(rows.begin(), rows.end());
        return rows;
    }

    // Dereferences the lookup unchecked, so the id must exist in the script. Tests call it again
    // after a change instead of keeping the reference.
    const ReviewParagraph& paragraph(int64_t id) { return *model.model().paragraph(id); }

    // Sends a left press and release straight to the viewport, at a point measured from the row's
    // top left corner. The row must be scrolled into view, since visualRect is empty or off screen
    // otherwise.
    void press(int row, QPoint inRow)
    {
        const QRect rect = page.list()->visualRect(page.list()->model()->index(row, 0));
        const QPoint at = rect.topLeft() + inRow;
        QMouseEvent press(QEvent::MouseButtonPress, at, page.list()->viewport()->mapToGlobal(at), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(page.list()->viewport(), &press);
        QMouseEvent release(QEvent::MouseButtonRelease, at, page.list()->viewport()->mapToGlobal(at), Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(page.list()->viewport(), &release);
    }
};

// Separators as "---"; a section shows its title.
std::vector<std::string> titles(const QMenu* menu)
{
    std::vector<std::string> out;
    for (const QAction* action : menu->actions())
        out.push_back(action->isSeparator() && action->text().isEmpty() ? "---" : action->text().toStdString());
    return out;
}

// Returns the first action with exactly this text, or nullptr. Tests compare with nullptr to prove
// an entry is absent; those that trigger the result rely on it being there.
QAction* item(const QMenu* menu, const QString& text)
{
    for (QAction* action : menu->actions()) {
        if (action->text() == text) return action;
    }
    return nullptr;
}

// act 0, speech ANNA 1, direction 2, speech BORIS 3, speech ANNA 4, scene 5, direction 6 (to check)
const std::u16string script = u"# One\n\nANNA\nHello.\n\n!The door opens.\n\nBORIS\nWho is it?\n\nANNA\nMe.\n\n"
                              u".A room\n\n[[check]]\nCLARA: Anyone?\n";

} // namespace

// The title page takes id 0 here, so the act is id 1 and ANNA's first speech is id 2, shown in row
// 1. Row numbers and ids therefore differ by one in this test; in the tests on the bare script
// they are equal.
TEST(ScriptPage, ShowsTheVisibleParagraphsAndReloadsOnlyOnANewRevision)
{
    Page p(u"Title: Play\n\n" + script);
    ASSERT_EQ(p.page.rows().size(), 7u); // the title page is never shown
    EXPECT_EQ(p.page.rows()[0].paragraph.id, 1);
    const qint64 reloads = p.page.reloads();

    p.page.update();
    p.page.setNotSpokenColor(QColor(Qt::red)); // repaints only
    EXPECT_EQ(p.page.reloads(), reloads);

    // One effective role change gives one new revision, and so one reload and one commit.
    p.model.model().applyChange(Role::speech(u"BORIS"), {2});
    EXPECT_EQ(p.page.reloads(), reloads + 1);
    EXPECT_EQ(p.page.rows()[1].paragraph.role, Role::speech(u"BORIS"));
    EXPECT_EQ(p.commits.size(), 1u);
}

// Guards against a feedback loop: an edit by the user is reported once, but a selection set from
// outside, or restored after a reload, must not be reported again.
TEST(ScriptPage, SelectionInStepBothWaysWithoutEcho)
{
    Page p(script);
    p.selectRows({1, 3});
    ASSERT_EQ(p.edited.size(), 1u);
    EXPECT_EQ(p.edited[0], (ParagraphIDs{1, 3}));
    p.page.setSelection(p.edited[0]); // the screen hands the value back: nothing changes
    EXPECT_EQ(p.edited.size(), 1u);

    // A selection holding an id without a row selects what has rows and writes nothing back.
    p.page.setSelection({2, 4, 99});
    EXPECT_EQ(p.selectedRows(), (std::vector<int>{2, 4}));
    EXPECT_EQ(p.edited.size(), 1u);
    // The page keeps the value it was given, 99 included, although only rows 2 and 4 can show it.
    EXPECT_EQ(p.page.selection(), (ParagraphIDs{2, 4, 99}));

    // A reload keeps the selection and does not echo it.
    p.model.model().applyChange(Role::direction(), {1});
    EXPECT_EQ(p.selectedRows(), (std::vector<int>{2, 4}));
    EXPECT_EQ(p.edited.size(), 1u);
}

// The clicked paragraph decides the target. Paragraph 2 lies in the selection {1, 2, 4}, so all
// three change in a single commit; paragraph 3 lies outside it and changes alone.
TEST(ScriptPage, RoleMenuTargetsTheSelectionOrTheParagraphAlone)
{
    Page p(script);
    p.page.setSelection({1, 2, 4});
    QMenu* menu = p.page.showRoleMenu(2);
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(p.popped.size(), 1u);
    EXPECT_EQ(titles(menu), (std::vector<std::string>{"Speech of", "ANNA", "BORIS", "New Character…", "---", "Not Spoken"}));
    item(menu, "BORIS")->trigger();
    for (int64_t id : {1, 2, 4}) EXPECT_EQ(p.paragraph(id).role, Role::speech(u"BORIS")) << id;
    EXPECT_EQ(p.commits.size(), 1u);

    // Outside the selection: that paragraph only, and the selection stays.
    menu = p.page.showRoleMenu(3);
    item(menu, "Not Spoken")->trigger();
    EXPECT_EQ(p.paragraph(3).role, Role::direction());
    EXPECT_EQ(p.paragraph(1).role, Role::speech(u"BORIS"));
    EXPECT_EQ(p.page.selection(), (ParagraphIDs{1, 2, 4}));

    // Asking for a new character changes no role by itself. The page hands the target ids to its
    // callback, here only 6, because 6 is not selected.
    menu = p.page.showRoleMenu(6);
    item(menu, "New Character…")->trigger();
    ASSERT_EQ(p.newCharacter.size(), 1u);
    EXPECT_EQ(p.newCharacter[0], (ParagraphIDs{6}));
}

TEST(ScriptPage, ARightClickKeepsTheSelection)
{
    Page p(script);
    p.page.setSelection({1, 2, 4});
    // The click goes to the native window instead of the viewport, so that Qt turns it into both a
    // mouse press and a context menu event as it does for a user. The point therefore has to be
    // mapped to window coordinates.
    const auto rightClick = [&](int row) {
        QWidget* viewport = p.page.list()->viewport();
        const QPoint at = p.page.list()->visualRect(p.page.list()->model()->index(row, 0)).center();
        QTest::mouseClick(p.page.window()->windowHandle(), Qt::RightButton, {}, viewport->mapTo(p.page.window(), at));
        QApplication::processEvents();
    };

    // Outside the selection: the menu acts on that paragraph alone and the selection stays.
    rightClick(3);
    ASSERT_EQ(p.popped.size(), 1u);
    EXPECT_NE(item(p.popped.back(), "Not Spoken Up to Here"), nullptr);
    EXPECT_EQ(p.selectedRows(), (std::vector<int>{1, 2, 4}));
    // The right press must not reach the list as a selecting click, or the selection {1, 2, 4}
    // would be replaced by row 3 and an edit reported.
    EXPECT_TRUE(p.edited.empty());
    item(p.popped.back(), "Not Spoken")->trigger();
    EXPECT_EQ(p.paragraph(3).role, Role::direction());
    EXPECT_EQ(p.paragraph(1).role, Role::speech(u"ANNA"));
    EXPECT_EQ(p.selectedRows(), (std::vector<int>{1, 2, 4}));

    // Inside it: the whole selection.
    rightClick(2);
    ASSERT_EQ(p.popped.size(), 2u);
    // Marking up to a paragraph needs one end point, so the entry is left out when the menu acts
    // on several paragraphs.
    EXPECT_EQ(item(p.popped.back(), "Not Spoken Up to Here"), nullptr);
    item(p.popped.back(), "Not Spoken")->trigger();
    for (int64_t id : {1, 4}) EXPECT_EQ(p.paragraph(id).role, Role::direction()) << id;
    EXPECT_TRUE(p.edited.empty());
}

TEST(ScriptPage, TheToCheckMarkExplainsItself)
{
    Page p(script);
    QWidget* viewport = p.page.list()->viewport();
    const QRect row = p.page.list()->visualRect(p.page.list()->model()->index(6, 0)); // flagged to check
    ASSERT_TRUE(p.paragraph(6).toCheck);
    // Returns the tooltip text shown at a viewport point, or an empty string if none appears.
    // QToolTip hides with a delay, so the wait keeps a tip from an earlier hover from being read
    // as the answer to this one.
    const auto hover = [&](QPoint at) {
        QToolTip::hideText();
        (void)QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 2000); // the hover below tells
        QHelpEvent help(QEvent::ToolTip, at, viewport->mapToGlobal(at));
        QApplication::sendEvent(viewport, &help);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    };
    // The mark's rectangle is relative to its row, so it is moved by the row's top left corner
    // before hovering.
    const QRect mark = paragraphCell::warningRect(p.paragraph(6)).translated(row.topLeft());
    EXPECT_EQ(hover(mark.center()), "Not recognised: it may be a speech");
    EXPECT_NE(hover(row.bottomRight() - QPoint(20, 5)), "Not recognised: it may be a speech") << "its text";
    const QRect plain = p.page.list()->visualRect(p.page.list()->model()->index(1, 0));
    // Takes the mark's offset within row 6, applies it to row 1 and goes 4 pixels further in, so
    // the same spot is tried on a row without the flag.
    EXPECT_NE(hover(plain.topLeft() + mark.topLeft() - row.topLeft() + QPoint(4, 4)),
              "Not recognised: it may be a speech") << "an unflagged row";

    // Read aloud as "To check"; an unflagged row has no such description.
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(p.page.list());
    ASSERT_NE(list, nullptr);
    QAccessibleTableInterface* table = list->tableInterface();
    ASSERT_NE(table, nullptr);
    QAccessibleInterface* flagged = table->cellAt(6, 0);
    QAccessibleInterface* unflagged = table->cellAt(1, 0);
    ASSERT_TRUE(flagged && unflagged);
    EXPECT_EQ(flagged->text(QAccessible::Description), "To check");
    EXPECT_EQ(unflagged->text(QAccessible::Description), "");
    // Tooltips are shared by the whole application; one left open could leak into a later test.
    QToolTip::hideText();
}

// One heading among the targets is enough to refuse: with {0, 1} selected, a menu asked for on
// speech 1 is null and nothing pops up. With the selection cleared, the same speech gets its menu.
TEST(ScriptPage, HeadingsRefuseTheRoleAndContextMenus)
{
    Page p(script);
    p.page.setSelection({0, 1});
    EXPECT_EQ(p.page.showRoleMenu(1), nullptr);
    EXPECT_EQ(p.page.contextMenu(1), nullptr);
    EXPECT_TRUE(p.popped.empty());

    p.page.setSelection({});
    QMenu* single = p.page.contextMenu(1);
    ASSERT_NE(single, nullptr);
    const auto items = titles(single);
    // The end of the list is compared through items.end() - 2, which is only valid with two or
    // more entries.
    ASSERT_GE(items.size(), 2u);
    EXPECT_EQ(std::vector<std::string>(items.end() - 2, items.end()),
              (std::vector<std::string>{"---", "Not Spoken Up to Here"}));
    // The range runs from the start to paragraph 1, so it covers the act heading too, yet the
    // heading keeps its role.
    item(single, "Not Spoken Up to Here")->trigger();
    EXPECT_EQ(p.paragraph(1).role, Role::direction());
    EXPECT_EQ(p.paragraph(0).role, Role::act());

    p.page.setSelection({3, 4});
    QMenu* several = p.page.contextMenu(3);
    ASSERT_NE(several, nullptr);
    EXPECT_EQ(item(several, "Not Spoken Up to Here"), nullptr);
    EXPECT_EQ(p.page.contextMenu(-1), nullptr);
    EXPECT_EQ(p.page.contextMenu(99), nullptr);
}

TEST(ScriptPage, PressOnTheNameOpensTheMenuAndTheEmptyRoleAreaSelects)
{
    Page p(script);
    const QString name = QStringLiteral("ANNA");
    // The name is drawn against the right edge of the role column, so the control starts at
    // roleRight minus this width. A press 2 pixels inside that edge hits it; one at roleLeft + 2
    // falls in the blank part, since ANNA is short.
    const int content = paragraphCell::roleContentWidth(QFontMetricsF(QApplication::font()).horizontalAdvance(name));
    p.press(1, QPoint(paragraphCell::roleRight - content + 2, 10));
    EXPECT_EQ(p.popped.size(), 1u);
    EXPECT_TRUE(p.edited.empty()); // the press did not select

    p.press(1, QPoint(paragraphCell::roleLeft + 2, 10));
    EXPECT_EQ(p.popped.size(), 1u);
    ASSERT_EQ(p.edited.size(), 1u);
    EXPECT_EQ(p.edited[0], (ParagraphIDs{1}));

    p.press(0, QPoint(paragraphCell::roleRight - 5, 10)); // the act heading has no control
    EXPECT_EQ(p.popped.size(), 1u);
    EXPECT_EQ(p.edited.back(), (ParagraphIDs{0}));
}

// Row heights are measured apart from painting, so both must agree or text would be clipped. One
// line takes the larger of the minimum height and the font's line height, plus 8, and empty text
// is as tall as a short line.
TEST(ParagraphCell, HeightsAgreeWithTheLayoutThatPaintsThem)
{
    using paragraphCell::Style;
    const int line = int(std::ceil(QFontMetricsF(paragraphCell::font(Style::speech)).height()));
    const int oneLine = std::max(paragraphCell::minTextHeight, line) + 8;
    EXPECT_EQ(paragraphCell::measureHeight(paragraphCell::displayText(u""), Style::speech, 600), oneLine);
    EXPECT_GE(oneLine, 25);
    EXPECT_EQ(paragraphCell::measureHeight(paragraphCell::displayText(u"Short."), Style::speech, 600), oneLine);
    EXPECT_GT(paragraphCell::measureHeight(paragraphCell::displayText(u"One\nTwo"), Style::speech, 600), oneLine);

    // A word longer than the line breaks anywhere rather than running out of the row.
    const std::u16string word(300, u'W');
    EXPECT_GT(paragraphCell::measureHeight(paragraphCell::displayText(word), Style::speech, 600), 3 * line);
    // Below 260 pixels the text keeps its minimum width of 50.
    EXPECT_EQ(paragraphCell::textWidth(100), 50);
    EXPECT_EQ(paragraphCell::measureHeight(paragraphCell::displayText(word), Style::speech, 100),
              paragraphCell::measureHeight(paragraphCell::displayText(word), Style::speech, 259));
}

TEST(ParagraphCell, RoleGeometry)
{
    // The name's width is rounded up before the padding is added: 40.2 becomes 41, and 41 + 18 =
    // 59. Rounding down could cut off the last letter.
    EXPECT_EQ(paragraphCell::roleContentWidth(40.2), 41 + 4 + 4 + 10);
    EXPECT_EQ(paragraphCell::roleContentWidth(500), 156 + 14); // the name is cut at 156
    EXPECT_EQ(paragraphCell::warningRect(30), QRect(182 - 30 - 20, 5, 16, 15));
    EXPECT_EQ(paragraphCell::warningRect(400), QRect(182 - 170 - 20, 5, 16, 15));
    const qreal name = 40;
    // For a name of 40 the content is 58 wide, so the hit area begins at 182 - 58 - 4 = 120: x =
    // 120 hits and 119 misses. The area is limited in height as well, so y = 30 misses.
    const int left = 182 - paragraphCell::roleContentWidth(name) - 4;
    EXPECT_TRUE(paragraphCell::roleControlHit({left, 10}, name));
    EXPECT_FALSE(paragraphCell::roleControlHit({left - 1, 10}, name));
    EXPECT_FALSE(paragraphCell::roleControlHit({150, 30}, name));

    QPalette palette;
    using paragraphCell::Style;
    const auto plain = paragraphCell::colours(palette, false, Style::direction, false, QColor(Qt::red));
    EXPECT_EQ(plain.label, QColor(Qt::red));
    EXPECT_NE(plain.text, QColor(Qt::red)); // the text never takes the colour
    EXPECT_EQ(paragraphCell::colours(palette, false, Style::direction, false, std::nullopt).label, plain.heading);
    // On an emphasized row the palette's highlighted text colour wins over the chosen one, which
    // might be unreadable on the highlight.
    const auto emphasized = paragraphCell::colours(palette, true, Style::direction, false, QColor(Qt::red));
    EXPECT_EQ(emphasized.label, palette.color(QPalette::Active, QPalette::HighlightedText));
}

// Measuring 200 wrapped speeches at each step of a drag would be slow, so heights stay frozen
// while the width changes and are measured again once it settles. The counter shows when work is
// done; settling twice at the same width adds none.
TEST(ScriptPage, ResizeRemeasuresOnceAfterItSettles)
{
    std::u16string long_script;
    for (int i = 0; i < 200; ++i)
        long_script += u"ANNA\nA speech long enough to wrap over a narrow page, number " + utf16(std::to_string(i)) + u".\n\n";
    Page p(long_script);
    p.page.setResizeSettleInterval(60'000); // settled by hand below, whatever the machine's load
    QApplication::processEvents();
    const qint64 before = p.page.heights().measurements();
    EXPECT_GT(before, 0);
    for (int width : {820, 840, 860}) {
        p.page.resize(width, 500);
        QApplication::processEvents();
    }
    EXPECT_TRUE(p.page.resizePending());
    EXPECT_EQ(p.page.heights().measurements(), before); // frozen while resizing
    p.page.settleColumnResize();
    EXPECT_FALSE(p.page.resizePending());
    EXPECT_EQ(p.page.heights().width(), p.page.list()->viewport()->width());
    const qint64 after = p.page.heights().measurements();
    EXPECT_GT(after, before);
    p.page.settleColumnResize();
    EXPECT_EQ(p.page.heights().measurements(), after);
}

// A reveal pairs a paragraph id with a request number. Repeating {299, 1} after the user has
// scrolled away does nothing, while a new number acts again. Rows near either end cannot be
// centred, so the scroll bar stops at its limit.
TEST(ScriptPage, RevealCentresOncePerRequest)
{
    std::u16string long_script;
    for (int i = 0; i < 300; ++i) long_script += u"ANNA\nLine " + utf16(std::to_string(i)) + u".\n\n";
    Page p(long_script);
    QScrollBar* bar = p.page.list()->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);

    p.page.setReveal(ScriptPage::Reveal{299, 1});
    QApplication::processEvents();
    EXPECT_EQ(bar->value(), bar->maximum()); // the end of the document, not beyond

    bar->setValue(0);
    p.page.setReveal(ScriptPage::Reveal{299, 1}); // the same request: acted on once
    QApplication::processEvents();
    EXPECT_EQ(bar->value(), 0);

    p.page.setReveal(ScriptPage::Reveal{150, 2});
    QApplication::processEvents();
    const QRect row = p.page.list()->visualRect(p.page.list()->model()->index(150, 0));
    // Half the viewport height is the goal, give or take one row.
    EXPECT_NEAR(row.center().y(), p.page.list()->viewport()->height() / 2, row.height());

    p.page.setReveal(ScriptPage::Reveal{0, 3});
    QApplication::processEvents();
    EXPECT_EQ(bar->value(), 0);
}
