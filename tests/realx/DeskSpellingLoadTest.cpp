#include "tests/realx/DeskShow.h"

#include "app/window/SpellingTask.h"

#include "tests/support/HeldDictionaryLoading.h"

#include <gtest/gtest.h>

// The first spelling check loads its dictionary, which takes a while; the operator, back in Show
// meanwhile, presses Space: GO acts at once, not once the dictionary has loaded.

namespace lumetra::testing {
namespace {

class DeskSpellingLoad : public DeskShowFixture {};

TEST_F(DeskSpellingLoad, SpaceIsGoAtOnceWhileTheDictionaryLoads)
{
    HeldDictionaryLoading held(std::chrono::seconds(10));
    ASSERT_NE(openShow(60, false, "Good nihgt."), nullptr);
    window->model().spellingTask().setWaitMs(0);
    window->model().modes().setMode(Mode::edit);
    ASSERT_TRUE(waitUntil([&] { return held.holding(); }, 5000)) << "the spelling check loads its dictionary";

    window->model().modes().setMode(Mode::show);
    ASSERT_TRUE(activateOnX(window));
    window->showScreen()->list()->setFocus();
    ASSERT_TRUE(waitUntil([&] { return window->showScreen()->list()->hasFocus(); }, 5000));
    Counts& seen = count();
    realX().press("space");
    ASSERT_TRUE(waitUntil([&] { return seen.live == 1; }, 5000));
    EXPECT_TRUE(held.holding()) << "GO waited for the dictionary";
    EXPECT_EQ(liveIndex(), 0u);

    // Loaded, the titles' misspellings are flagged in Edit.
    held.release();
    window->model().modes().setMode(Mode::edit);
    ASSERT_TRUE(waitUntil([&] { return window->model().state().spellingIDs != nullptr; }, 10000));
    EXPECT_EQ(window->model().state().spellingIDs->size(), document->project().titles.size());
    EXPECT_FALSE(held.timedOut());
}

} // namespace
} // namespace lumetra::testing
