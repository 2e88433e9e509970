/*
 * Tests the pane that shows a script and keeps the element of the current title in view. makePage
 * builds elements and gives each speech a title, and makePane loads them into a narrow pane that
 * is still hidden. Each pane test then shows it, changes the title, script or width, and reads
 * back offsets, indexes and rectangles. Scrolling starts in a later turn of the event loop, so the
 * tests must process events or wait before they read a position.
 */
#include "app/widgets/ScriptPane.h"

#include "tests/support/AppFixture.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QHelpEvent>
#include <QScrollBar>
#include <QToolTip>

namespace lumetra {
namespace {

using testing::waitUntil;

// A page of `speeches` speeches under one act heading, each title placed on its own speech.
struct Page {
    SpokenScript script;
    std::vector<Uuid> titles; // titles[i] is spoken in speech i + 1 (element id)
};

// The heading takes id 0 and each speech the next free position, so an element's id is also its
// index in the page. makePage(3) gives ids 0 to 3, with titles[0] placed on 1 and titles[2] on 3.
Page makePage(int speeches)
{
    Page page;
    std::vector<ScriptElement> elements;
    ScriptElement act;
    act.id = 0;
    act.kind = ScriptElement::Kind::act;
    act.text = u"ACT ONE";
    elements.push_back(act);
    for (int i = 0; i < speeches; ++i) {
        ScriptElement speech;
        // Read before the speech is appended: the list already holds the heading, so the first
        // speech gets 1.
        speech.id = int64_t(elements.size());
        speech.kind = ScriptElement::Kind::speech;
        speech.text = i % 2 ? u"CLAIRE" : u"ALFRED";
        speech.lines = {{u"A line that is spoken on the stage, long enough to wrap in a narrow pane.", false},
                        {u"(aside)", true}};
        elements.push_back(speech);
        const Uuid title = Uuid::generate();
        page.script.place.set(title, speech.id);
        page.titles.push_back(title);
    }
    page.script.page = SharedPage(std::move(elements));
    return page;
}

TEST(ScriptPaneRules, CurrentElementAndAnchor)
{
    const Page page = makePage(3);
    EXPECT_EQ(scriptCurrentElement(page.script, std::nullopt), std::nullopt);
    EXPECT_EQ(scriptCurrentElement(page.script, Uuid::generate()), std::nullopt) << "a title with no place";
    EXPECT_EQ(scriptCurrentElement(page.script, page.titles[1]), 2);

    // The expected offset is top + 0.3 * height - 0.3 * viewport, held between 0 and max. The
    // first row gives 880. The second gives 10 + 30 - 150 = -110 and so 0, and the third 4780, cut
    // to 4500.
    struct Case {
        int top, height, viewport, max, expected;
    } cases[] = {
        {1000, 100, 500, 5000, 1000 + 30 - 150}, // 0.3 down the element at 0.3 down the view
        {10, 100, 500, 5000, 0},                 // near the top: not above the page
        {4900, 100, 500, 4500, 4500},            // near the end: not past it
        {1000, 100, 500, 0, 0},                  // a page shorter than the view never scrolls
    };
    for (const Case& c : cases)
        EXPECT_EQ(scriptAnchorOffset(c.top, c.height, c.viewport, c.max), c.expected) << c.top << " " << c.max;
}

class ScriptPaneTest : public ::testing::Test {
protected:
    // The title is set before the pane is shown, so it decides the opening scroll. The caller
    // shows the pane and may resize it first.
    std::unique_ptr<ScriptPane> makePane(const Page& page, std::optional<Uuid> current, bool large = false)
    {
        auto pane = std::make_unique<ScriptPane>(large);
        pane->resize(320, 400);
        pane->setScript(page.script);
        pane->setCurrent(current);
        return pane;
    }
    // The offset that puts the element where the pane keeps its current element.
    static int anchored(const ScriptPane& pane, int64_t id)
    {
        // The rectangle must be measured from the top of the page, not of the view: one test takes
        // its target in the middle of a scroll and expects it to hold at the end. A resize changes
        // the result, so ask again after one.
        const QRect rect = pane.elementRect(id);
        return scriptAnchorOffset(rect.top(), rect.height(), pane.viewport()->height(),
                                  pane.verticalScrollBar()->maximum());
    }
};

TEST_F(ScriptPaneTest, OpensOnTheCurrentSpeechThenFollowsItWithAnAnimation)
{
    const Page page = makePage(400);
    // Speech 301 of 400 lies far from both ends, so neither limit of the scroll range decides the
    // offset.
    auto pane = makePane(page, page.titles[300]);
    pane->show();
    EXPECT_EQ(pane->scrollOffset(), 0) << "the first scroll waits for the next turn";
    // Stops at the first offset that is not 0. An animated scroll would be caught on its way here
    // and fail the exact comparison that follows.
    ASSERT_TRUE(waitUntil([&] { return pane->scrollOffset() != 0; }, 2000));
    EXPECT_EQ(pane->scrollOffset(), anchored(*pane, 301)) << "straight there, without animation";
    EXPECT_EQ(pane->currentIndex(), 301);

    // The next speech: an eased scroll that ends on it.
    pane->setCurrent(page.titles[310]);
    // A single pass starts the scroll but leaves it unfinished, which the next check relies on.
    QApplication::processEvents();
    const int target = anchored(*pane, 311);
    EXPECT_NE(pane->scrollOffset(), target) << "moving, not jumping";
    ASSERT_TRUE(waitUntil([&] { return pane->scrollOffset() == target; }, 2000));

    // A title without a place, or none: the highlight goes, the page stays.
    pane->setCurrent(Uuid::generate());
    QApplication::processEvents();
    EXPECT_EQ(pane->currentIndex(), std::nullopt);
    pane->setCurrent(std::nullopt);
    QApplication::processEvents();
    // The target of the last completed scroll still holds, so neither call moved the page.
    EXPECT_EQ(pane->scrollOffset(), target);
}

TEST_F(ScriptPaneTest, TwoTitlesOfOneSpeechDoNotScroll)
{
    Page page = makePage(200);
    const Uuid second = Uuid::generate();
    page.script.place.set(second, 150); // the same speech as titles[149]
    auto pane = makePane(page, page.titles[149]);
    pane->show();
    ASSERT_TRUE(waitUntil([&] { return pane->scrollOffset() == anchored(*pane, 150); }, 2000));
    // Far from the anchor of speech 150, so a scroll back to it could not go unnoticed.
    pane->verticalScrollBar()->setValue(100); // the operator scrolled away
    pane->setCurrent(second);
    QApplication::processEvents();
    EXPECT_EQ(pane->scrollOffset(), 100);
    EXPECT_EQ(pane->currentIndex(), 150);
}

TEST_F(ScriptPaneTest, AnEmptyScriptShowsNothingAndNeverScrolls)
{
    auto pane = makePane(Page{}, Uuid::generate());
    pane->show();
    // Two turns, because the opening scroll comes a turn after the pane is shown: a single one
    // might end before a wrong scroll had begun.
    QApplication::processEvents();
    QApplication::processEvents();
    EXPECT_EQ(pane->scrollOffset(), 0);
    EXPECT_EQ(pane->verticalScrollBar()->maximum(), 0);
    EXPECT_TRUE(pane->elementRect(0).isEmpty());
}

TEST_F(ScriptPaneTest, UntitledSpeechesCarryTheMarkWithItsHelp)
{
    Page page = makePage(3);
    // The set holds element ids, so this marks the second speech and leaves the first without a
    // mark rectangle.
    page.script.untitled = {2};
    auto pane = makePane(page, std::nullopt);
    pane->show();
    QApplication::processEvents();
    EXPECT_TRUE(pane->untitledMarkRect(1).isEmpty());
    const QRect mark = pane->untitledMarkRect(2);
    ASSERT_FALSE(mark.isEmpty());
    EXPECT_TRUE(pane->elementRect(2).contains(mark.topLeft()));
    EXPECT_GT(mark.left(), pane->elementRect(2).left()) << "after the speaker's name";

    // With no current title the page stays at offset 0, where page and view coordinates agree, so
    // the mark's centre can serve as the position in the view. The event goes to the viewport,
    // which is where a scroll area receives its help events.
    QHelpEvent help(QEvent::ToolTip, mark.center(), pane->viewport()->mapToGlobal(mark.center()));
    QApplication::sendEvent(pane->viewport(), &help);
    EXPECT_EQ(QToolTip::text(), untitledMarkHelp());
    EXPECT_EQ(untitledMarkText(), QStringLiteral("no title"));
}

TEST_F(ScriptPaneTest, PagesAreMeasuredOncePerWidthAndLargeTextIsTaller)
{
    const Page page = makePage(50);
    auto pane = makePane(page, page.titles[0]);
    pane->show();
    QApplication::processEvents();
    const int measured = pane->layoutCount();
    // New places for the same page (an edit of the titles) measure nothing again.
    SpokenScript moved = page.script;
    // The current title itself moves from speech 1 to speech 5, so the pane has to look up its
    // element again without another setCurrent.
    moved.place.set(page.titles[0], 5);
    moved.untitled = {3};
    pane->setScript(moved);
    EXPECT_EQ(pane->layoutCount(), measured);
    EXPECT_EQ(pane->currentIndex(), 5);
    // Only the width changes, from 320 to 200, and that must cost exactly one more layout.
    pane->resize(200, 400);
    QApplication::processEvents();
    EXPECT_EQ(pane->layoutCount(), measured + 1);
    EXPECT_GT(pane->elementRect(1).height(), 0);

    // Brought to the same 200 pixels as the other pane, so a difference in height comes from the
    // text size and not from the width.
    auto large = makePane(page, std::nullopt, true);
    large->resize(200, 400);
    large->show();
    QApplication::processEvents();
    EXPECT_GT(large->elementRect(1).height(), pane->elementRect(1).height()) << "body text over callout";
    EXPECT_EQ(large->elementRect(0).height(), pane->elementRect(0).height()) << "headings keep their size";
}

} // namespace
} // namespace lumetra
