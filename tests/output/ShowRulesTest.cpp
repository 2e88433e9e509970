#include "app/output/OutputManager.h"
#include "app/output/ShowRules.h"

#include "tests/support/ShowTitles.h"
#include "tests/support/OutputFakes.h"

#include <gtest/gtest.h>

#include <string>

namespace lumetra {
namespace {

constexpr int none = -1;

enum class Act { go, next, previous, live, blackout, click, up, down };

struct Expect {
    int playhead;
    int live;
    bool blackout;
    int next; // the title whose text the NEXT panel shows; none: empty
    bool backToLive;
};

struct Step {
    Act act;
    Expect expect;
    int click = none;
};

struct Scenario {
    const char* name;
    bool separate;
    int count;
    int playhead;
    int live;
    bool blackout;
    std::vector<Step> steps;
};

class ShowRulesTest : public ::testing::Test {
protected:
    testing::OutputRig rig;
};

TEST_F(ShowRulesTest, TheRulesOfGoThePlayheadAndBackToLive)
{
    const std::vector<Scenario> scenarios = {
        {"separate: GO walks from the second of three, stays on the last, ends a blackout", true, 3, 1, none, false,
         {{Act::go, {2, 1, false, 2, false}},
          {Act::go, {2, 2, false, 2, false}},
          {Act::blackout, {2, 2, true, 2, false}},
          {Act::go, {2, 2, false, 2, false}}}},
        {"separate: no playhead, GO starts at the first", true, 2, none, none, false,
         {{Act::go, {1, 0, false, 1, false}}}},
        {"separate: Back to Live puts the playhead after the live title", true, 5, 4, 1, false,
         {{Act::live, {2, 1, false, 2, false}}, {Act::click, {0, 1, false, 0, true}, 0}}},
        {"separate: Back to Live with the last title live goes to it, then is disabled", true, 3, 0, 2, false,
         {{Act::live, {2, 2, false, 2, false}}}},
        {"separate: up on the first and down on the last stay", true, 3, 0, none, false,
         {{Act::up, {0, none, false, 0, false}},
          {Act::previous, {0, none, false, 0, false}},
          {Act::click, {2, none, false, 2, false}, 2},
          {Act::down, {2, none, false, 2, false}},
          {Act::next, {2, none, false, 2, false}}}},
        {"separate: from no playhead both arrows land on the first", true, 3, none, none, false,
         {{Act::up, {0, none, false, 0, false}}}},
        {"together: nothing live, playhead on 5; GO, GO moves on and goes live", false, 8, 4, none, false,
         {{Act::go, {4, 4, false, 5, false}}, {Act::go, {5, 5, false, 6, false}}}},
        {"together: a click or an arrow goes live at once", false, 4, 0, none, false,
         {{Act::click, {2, 2, false, 3, false}, 2}, {Act::previous, {1, 1, false, 2, false}}}},
        {"together: last title live with a blackout, GO does nothing", false, 3, 2, 2, true,
         {{Act::go, {2, 2, true, 0, false}}, {Act::live, {2, 2, true, 0, false}}}},
    };

    for (const Scenario& s : scenarios) {
        SCOPED_TRACE(s.name);
        const std::vector<TitleItem> titles = testing::showTitles(s.count);
        ShowController controller{rig.manager.get()};
        controller.setTitles(titles);
        controller.setEditing(false);
        if (s.live != none) controller.setLiveID(titles[size_t(s.live)].id);
        controller.setBlackout(s.blackout);
        std::optional<Uuid> playhead;
        if (s.playhead != none) playhead = titles[size_t(s.playhead)].id;
        ShowRules screen(controller, playhead, s.separate);

        int stepNumber = 0;
        for (const Step& step : s.steps) {
            SCOPED_TRACE(++stepNumber);
            switch (step.act) {
            case Act::go: screen.go(); break;
            case Act::next: screen.handleRemoteCommand(RemoteCommand::next); break;
            case Act::previous: screen.handleRemoteCommand(RemoteCommand::previous); break;
            case Act::live: screen.handleRemoteCommand(RemoteCommand::live); break;
            case Act::blackout: screen.handleRemoteCommand(RemoteCommand::blackout); break;
            case Act::click: screen.setPlayhead(titles[size_t(step.click)].id); break;
            case Act::up: screen.movePlayhead(-1); break;
            case Act::down: screen.movePlayhead(+1); break;
            }
            const auto at = [](std::optional<size_t> i) { return i ? int(*i) : none; };
            EXPECT_EQ(at(screen.playheadIndex()), step.expect.playhead);
            EXPECT_EQ(at(screen.liveIndex()), step.expect.live);
            EXPECT_EQ(controller.blackout(), step.expect.blackout);
            const TitleLines next = step.expect.next == none ? TitleLines{} : titles[size_t(step.expect.next)].lines.toVector();
            EXPECT_EQ(screen.nextLines(), next);
            EXPECT_EQ(screen.canGoBackToLive(), step.expect.backToLive);
            EXPECT_EQ(screen.showActions().backToLive.has_value(), step.expect.backToLive);
        }
    }
}

TEST_F(ShowRulesTest, NextIsEmptyBeforeThePlayheadAndTheFirstTitleWhenNothingIsLive)
{
    const std::vector<TitleItem> titles = testing::showTitles(3);
    ShowController controller{rig.manager.get()};
    controller.setTitles(titles);
    std::optional<Uuid> playhead;
    ShowRules screen(controller, {[&] { return playhead; }, [&](std::optional<Uuid> id) { playhead = id; }}, true);
    EXPECT_TRUE(screen.nextLines().empty());
    screen.setSeparatePlayhead(false);
    EXPECT_EQ(screen.nextLines(), titles[0].lines);

    controller.setTitles({});
    EXPECT_TRUE(screen.nextLines().empty());
    screen.go();
    screen.movePlayhead(1);
    EXPECT_FALSE(playhead) << "no titles: nothing moves";
    EXPECT_FALSE(controller.liveID());
}

TEST_F(ShowRulesTest, AStaleIndexNeverGivesAWrongPosition)
{
    std::vector<TitleItem> titles = testing::showTitles(4);
    ShowController controller{rig.manager.get()};
    controller.setTitles(titles);
    std::optional<Uuid> playhead;
    ShowRules screen(controller, {[&] { return playhead; }, [&](std::optional<Uuid> id) { playhead = id; }}, true);
    std::swap(titles[0], titles[3]);
    titles.erase(titles.begin() + 1);
    controller.setTitles(titles);
    EXPECT_EQ(screen.indexOf(titles[0].id), 0u) << "found by the search after the hint failed";
    EXPECT_EQ(screen.indexOf(titles[2].id), 2u);
    EXPECT_FALSE(screen.indexOf(Uuid::generate()));
    screen.rebuildIndex();
    EXPECT_EQ(screen.indexOf(titles[1].id), 1u);
}

TEST_F(ShowRulesTest, TheShowMenuRecordFollowsTheStateAndOutlivesNoScreen)
{
    const std::vector<TitleItem> titles = testing::showTitles(3);
    ShowController controller{rig.manager.get()};
    controller.setTitles(titles);
    std::optional<Uuid> playhead = titles[0].id;
    auto screen = std::make_unique<ShowRules>(
        controller, ShowRules::Playhead{[&] { return playhead; }, [&](std::optional<Uuid> id) { playhead = id; }}, true);
    ShowActions actions = screen->showActions();
    EXPECT_FALSE(actions.isBlackout);
    EXPECT_FALSE(actions.backToLive);
    actions.go();
    EXPECT_EQ(controller.liveID(), titles[0].id);
    EXPECT_EQ(rig.manager->owner(), &controller) << "GO takes the display";
    actions.toggleBlackout();
    EXPECT_TRUE(screen->showActions().isBlackout);

    screen.reset();
    actions.go();
    actions.toggleBlackout();
    EXPECT_TRUE(controller.blackout()) << "the record of a closed screen does nothing";
}

} // namespace
} // namespace lumetra
