/*
 * Checks the state a controller holds for its show (live title, blackout, mode, playhead,
 * languages) and how it drives a display through an output manager. Tests of state alone build a
 * controller with no manager. Tests of the display give the fixture's rig two displays, start its
 * manager, and pass the manager to the controllers under test. The manager has one owner at a
 * time, so those tests watch who the owner is and whether a titles window exists.
 */
#include "app/output/OutputManager.h"
#include "app/output/ShowController.h"
#include "tests/support/OutputFakes.h"
#include "tests/support/Titles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>

namespace lumetra {
namespace {

using testing::title;

// How many times each notify signal fired.
struct Notifications {
    // The connected lambdas hold this object's address, so it must stay where it was constructed
    // for as long as the controller may emit. Counting starts here: signals from earlier set-up
    // are not included.
    explicit Notifications(ShowController& c)
    {
        const std::map<std::string, void (ShowController::*)()> notifiers{
            {"liveID", &ShowController::liveIDChanged},
            {"blackout", &ShowController::blackoutChanged},
            {"settings", &ShowController::settingsChanged},
            {"geometry", &ShowController::geometryChanged},
            {"titles", &ShowController::titlesChanged},
            {"projected", &ShowController::projectedChanged},
            {"languages", &ShowController::languagesChanged},
            {"titlesLanguage", &ShowController::titlesLanguageChanged},
            {"spokenForPhones", &ShowController::spokenForPhonesChanged},
            {"editing", &ShowController::editingChanged},
            {"playheadID", &ShowController::playheadIDChanged},
        };
        for (const auto& [name, signal] : notifiers) {
            // A zero entry up front keeps a signal that never fires visible in count; without it,
            // a loop over the map would skip the missing notification instead of failing on it.
            count[name] = 0;
            // The name is copied into the lambda because the local map it comes from is gone once
            // the constructor returns.
            QObject::connect(&c, signal, &c, [this, name = name] { ++count[name]; });
        }
    }
    int total() const
    {
        int sum = 0;
        for (const auto& [name, n] : count) sum += n;
        return sum;
    }
    std::map<std::string, int> count;
};

class ShowControllerTest : public ::testing::Test {
protected:
    // Built afresh for each test. Controllers are locals of the test body, so they are destroyed
    // before the manager they point to.
    testing::OutputRig rig;
};

TEST_F(ShowControllerTest, StartsInEditWithNothingLive)
{
    ShowController c;
    EXPECT_TRUE(c.editing());
    EXPECT_FALSE(c.liveID());
    EXPECT_FALSE(c.blackout());
    EXPECT_FALSE(c.playheadID());
    EXPECT_EQ(c.settings(), ProjectSettings::defaultSettings());
    EXPECT_FALSE(c.geometry());
    EXPECT_TRUE(c.titles().empty());
    EXPECT_FALSE(c.projected());
    // The single nullopt entry stands for a title's own lines, as opposed to a translation.
    EXPECT_EQ(c.languages(), std::vector<LanguageCode>{std::nullopt});
    EXPECT_FALSE(c.spokenForPhones());
}

TEST_F(ShowControllerTest, EachSetterNotifiesOnlyOnARealChange)
{
    ShowController c;
    Notifications n(c);
    const TitleItem a = title({u"One."}, u"ANNA"), b = title({u"Two."}, u"ANNA");
    ProjectSettings settings = ProjectSettings::defaultSettings();
    settings.style.fontSizePx = 50;
    OutputGeometry geometry;
    geometry.maskTop = 0.1;
    SpokenForPhones spoken{u"de", {{a.id, {u"Eins."}}}};

    // Each write twice: the first changes the field, the second is equal.
    for (int round = 0; round < 2; ++round) {
        c.setLiveID(a.id);
        c.setBlackout(true);
        c.setSettings(settings);
        c.setGeometry(geometry);
        c.setTitles({a, b});
        c.setProjected(u"fr");
        c.setLanguages({std::nullopt, u"fr"});
        c.setTitlesLanguage(u"en");
        c.setPlayheadID(b.id);
        c.setSpokenForPhones(spoken);
    }
    // After two equal rounds a setter that compares first has fired once. The mode is not written
    // in the loop, so its count must still be zero.
    for (const auto& [name, count] : n.count) {
        if (name == "spokenForPhones") EXPECT_EQ(count, 2) << "the spoken lines notify on every assignment";
        else if (name == "editing") EXPECT_EQ(count, 0);
        else EXPECT_EQ(count, 1) << name;
    }

    c.setTitles({b, a});
    EXPECT_EQ(n.count["titles"], 2) << "reordering is a change";
    OutputGeometry flipped = geometry;
    // Starting at (1, 1) with width and height -1, the rectangle reaches back to (0, 0). It covers
    // the same unit square as the area already set, so the count stays at 1.
    flipped.area = {1, 1, -1, -1};
    c.setGeometry(flipped);
    EXPECT_EQ(n.count["geometry"], 1) << "the same rectangle, standardised";
    c.setGeometry(std::nullopt);
    EXPECT_EQ(n.count["geometry"], 2);
}

TEST_F(ShowControllerTest, AGeometryWithANumberThatIsNotFiniteIsRefused)
{
    ShowController c;
    Notifications n(c);
    for (double bad : {std::nan(""), std::numeric_limits<double>::infinity()}) {
        OutputGeometry g;
        // Relies on a default geometry having at least three corners. The bad number goes into a
        // corner and a mask of separate geometries, so that neither refusal can hide the other.
        g.corners[2].x = bad;
        c.setGeometry(g);
        OutputGeometry m;
        m.maskLeft = bad;
        c.setGeometry(m);
    }
    EXPECT_FALSE(c.geometry());
    EXPECT_EQ(n.total(), 0);
}

TEST_F(ShowControllerTest, EveryWriteOfTheModeBringsTheDisplayUpToDate)
{
    OutputManager& output = *rig.manager;
    rig.displays.list = {testing::laptop, testing::display("2-2-2", 1440)};
    output.start();
    ShowController c{&output};
    Notifications n(c);
    output.setOwner(&c);
    output.refresh();
    ASSERT_FALSE(output.titlesWindow()) << "Edit without output.inEdit";
    // Written behind the manager's back: the display shows it at the next write of the mode.
    rig.store.set("output.inEdit", true);
    // The controller is already in Edit, so nothing is notified, yet the call must still reach the
    // manager, which then picks up the changed setting and opens the window.
    c.setEditing(true);
    EXPECT_EQ(n.count["editing"], 0);
    EXPECT_TRUE(output.titlesWindow()) << "an unchanged mode still brings the display up to date";
    // A window shown in Edit does not by itself keep the displays awake; that begins with the
    // switch to Show below.
    EXPECT_FALSE(rig.keepAwake.active);
    c.setEditing(false);
    EXPECT_EQ(n.count["editing"], 1);
    EXPECT_TRUE(rig.keepAwake.active) << "Show keeps the displays awake at once";
}

TEST_F(ShowControllerTest, GoPutsTheTitleLiveEndsTheBlackoutAndTakesTheDisplay)
{
    OutputManager& output = *rig.manager;
    rig.displays.list = {testing::laptop, testing::display("2-2-2", 1440)};
    output.start();
    // The other controller has no manager of its own and stays in its initial Edit mode, but it
    // can still be set as owner. While it is, switching the second controller to Show opens no
    // window.
    ShowController other, c{&output};
    output.setOwner(&other);
    const TitleItem a = title({u"One."}, u"ANNA");
    c.setTitles({a});
    c.setEditing(false);
    ASSERT_FALSE(output.titlesWindow()) << "the other controller, in Edit, keeps the display dark";

    c.go(a.id);
    EXPECT_EQ(c.liveID(), a.id);
    EXPECT_EQ(output.owner(), &c) << "taken from the other controller";
    EXPECT_TRUE(output.titlesWindow()) << "the display follows at once";

    c.setBlackout(true);
    // Created after the blackout is switched on, so the one blackout notification counted is that
    // of the second go ending it.
    Notifications n(c);
    c.go(a.id);
    EXPECT_EQ(n.count["liveID"], 0) << "already live";
    EXPECT_EQ(n.count["blackout"], 1);
    EXPECT_FALSE(c.blackout());
    EXPECT_EQ(output.owner(), &c);
    EXPECT_FALSE(c.playheadID()) << "go never moves the playhead";
}

// GO in Show means this show, even while another window's show is live on the display; a window
// in Edit leaves that show its display.
TEST_F(ShowControllerTest, GoInShowTakesTheDisplayFromAnotherLiveShow)
{
    OutputManager& output = *rig.manager;
    rig.displays.list = {testing::laptop, testing::display("2-2-2", 1440)};
    output.start();
    ShowController running{&output}, editing{&output}, showing{&output};
    const TitleItem a = title({u"One."}, u"ANNA");
    for (ShowController* c : {&running, &editing, &showing}) c->setTitles({a});
    running.setEditing(false);
    running.go(a.id);
    ASSERT_EQ(output.owner(), &running);

    // This controller is still in Edit: its go leaves the owner unchanged. The same call from the
    // third controller takes over because that one is switched to Show first.
    editing.go(a.id);
    EXPECT_EQ(output.owner(), &running);
    showing.setEditing(false);
    showing.go(a.id);
    EXPECT_EQ(output.owner(), &showing);
    EXPECT_TRUE(output.titlesWindow());
}

// The manager is optional: changing the mode and going live must both work without one.
TEST_F(ShowControllerTest, AControllerWithoutAManagerRunsItsShowAndDrivesNoDisplay)
{
    ShowController c;
    const TitleItem a = title({u"One."}, u"ANNA");
    c.setTitles({a});
    c.setEditing(false);
    c.go(a.id);
    EXPECT_EQ(c.liveID(), a.id);
    EXPECT_FALSE(c.editing());
}

TEST_F(ShowControllerTest, LinesNeverFallBackToTheOwnLines)
{
    ShowController c;
    const TitleItem translated = title({u"Hello."}, u"ANNA", std::nullopt, Translations{{u"fr", {u"Bonjour."}}});
    // The reverse case: no own lines but a French translation, which must not stand in for them.
    const TitleItem blankOwn = title({}, u"ANNA", std::nullopt, Translations{{u"fr", {u"Oui."}}});
    c.setTitles({translated, blankOwn});
    EXPECT_TRUE(c.liveLines(std::nullopt).empty()) << "nothing live";

    c.setLiveID(translated.id);
    EXPECT_EQ(c.liveLines(std::nullopt), TitleLines{u"Hello."});
    EXPECT_EQ(c.liveLines(u"fr"), TitleLines{u"Bonjour."});
    EXPECT_TRUE(c.liveLines(u"de").empty()) << "a missing translation is empty, not the own lines";

    c.setPlayheadID(blankOwn.id);
    EXPECT_TRUE(c.lines(ShowController::Which::playhead, std::nullopt).empty()) << "own lines, even empty";
    EXPECT_EQ(c.lines(ShowController::Which::playhead, u"fr"), TitleLines{u"Oui."});

    // The live title is no longer in the list, so there is nothing to take lines from and the
    // result is empty.
    c.setTitles({blankOwn});
    EXPECT_TRUE(c.liveLines(std::nullopt).empty()) << "the live title was deleted";
}

TEST_F(ShowControllerTest, PhonesGetTheTitleOfTheModeInEveryLanguage)
{
    ShowController c;
    const TitleItem live = title({u"Live."}, u"ANNA", std::nullopt, Translations{{u"fr", {u"Direct."}}});
    const TitleItem playhead = title({u"Next."}, u"ANNA");
    c.setTitles({live, playhead});
    // French is listed twice on purpose: the map below must hold two keys, not three.
    c.setLanguages({std::nullopt, u"fr", u"fr"});
    c.setLiveID(live.id);
    c.setPlayheadID(playhead.id);
    c.setSpokenForPhones(SpokenForPhones{u"de", {{live.id, {u"Gesprochen."}}, {playhead.id, {u"Weiter."}}}});
    using Map = std::map<LanguageCode, TitleLines>;

    // The arguments are the edit mode and the output.inEdit setting. The controller itself is
    // still in Edit here, so the result follows the arguments and not its own mode.
    EXPECT_EQ(c.linesByLanguage(false, false), (Map{{std::nullopt, {u"Live."}}, {u"fr", {u"Direct."}}}))
        << "Show: the live title; a repeated language is one key";
    EXPECT_EQ(c.spokenLines(false, false), TitleLines{u"Gesprochen."});
    // The playhead title has no French translation; its key is still there, with empty lines.
    EXPECT_EQ(c.linesByLanguage(true, true), (Map{{std::nullopt, {u"Next."}}, {u"fr", {}}}))
        << "Edit with output.inEdit: the playhead";
    EXPECT_EQ(c.spokenLines(true, true), TitleLines{u"Weiter."});
    // With nothing to show, each language keeps its key and gets empty lines, which differs from
    // an empty map. A blackout gives the same result.
    EXPECT_EQ(c.linesByLanguage(true, false), (Map{{std::nullopt, {}}, {u"fr", {}}}));
    EXPECT_TRUE(c.spokenLines(true, false).empty());

    c.setBlackout(true);
    EXPECT_EQ(c.linesByLanguage(false, false), (Map{{std::nullopt, {}}, {u"fr", {}}}));
    EXPECT_TRUE(c.spokenLines(false, false).empty()) << "a blackout hides the spoken lines too";

    // Keys come from the language list alone, so without languages the map itself is empty.
    c.setLanguages({});
    EXPECT_TRUE(c.linesByLanguage(false, false).empty());
}

} // namespace
} // namespace lumetra
