/*
 * Checks how the output geometry is read from the preferences, changed and written back. An edit
 * takes effect in OutputGeometryStore at once, while the write waits for a debounce or for
 * flush(). The OutputManager test follows the same delay one step further, into the project of the
 * show that owns the output. The tests count saves through observers and callbacks, so one write
 * too many fails as surely as a missing one.
 */
#include "app/output/AdjustMode.h"
#include "app/output/OutputGeometryStore.h"
#include "app/output/OutputManager.h"
#include "app/platform/Preferences.h"

#include "tests/support/AppFixture.h"
#include "tests/support/OutputFakes.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <nlohmann/json.hpp>

namespace lumetra {
namespace {

using nlohmann::json;

// Each test gets a new temporary directory, so its preferences start without stored values.
class OutputGeometryStoreTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    Preferences preferences{dir.filePath("preferences.json").toStdString()};

    // Keys add up across calls within one test: a value set by an earlier call is still stored
    // unless a later one replaces it.
    OutputGeometry loaded(const std::map<std::string, json>& stored)
    {
        for (const auto& [key, value] : stored) preferences.set(key, value);
        return OutputGeometryStore::load(preferences);
    }
};

TEST_F(OutputGeometryStoreTest, EachPartFallsBackOnItsOwn)
{
    const OutputGeometry whole;
    EXPECT_EQ(loaded({}), whole);

    const json masks = json::array({0.1, 0.2, 0.3, 0.4});
    const std::vector<GeometryPoint> unitSquare{{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    // Four ways to be invalid: six numbers, ten numbers, eight entries with a string among them,
    // and a string instead of an array. Each must give the unit square as a whole, not a mix of
    // stored and default corners.
    for (const json& corners : {json::array({0, 0, 1, 0, 1, 1}), json::array({0, 0, 1, 0, 1, 1, 0, 1, 0, 0}),
                                json::array({0, 0, 1, 0, 1, "1", 0, 1}), json("0 0 1 0 1 1 0 1")}) {
        const OutputGeometry g = loaded({{"output.corners", corners}, {"output.masks", masks}});
        EXPECT_EQ(g.corners, unitSquare) << corners;
        EXPECT_EQ(g.maskRight, 0.4) << "valid masks are still used beside " << corners;
    }
    // The four valid masks from the loop are replaced here, so the 0 shows that the first three
    // values are not taken one by one.
    preferences.set("output.masks", json::array({0.1, 0.2, 0.3}));
    EXPECT_EQ(OutputGeometryStore::load(preferences).maskTop, 0) << "three masks are no masks";
}

TEST_F(OutputGeometryStoreTest, TheAreaIsReadOnlyWhenItsXIsStored)
{
    EXPECT_EQ(loaded({{"output.area.y", 0.5}, {"output.area.w", 0.5}}).area, (GeometryRect{0, 0, 1, 1}));
    // The y and width of 0.5 are still stored from the call above. They were ignored there for
    // want of an x and count now.
    EXPECT_EQ(loaded({{"output.area.x", "left"}}).area, (GeometryRect{0, 0.5, 0.5, 0}))
        << "x present whatever its value; an unreadable x and an absent height read as 0";
    const OutputGeometry outside = loaded({{"output.area.x", -0.5}, {"output.area.h", 3},
                                           {"output.corners", json::array({-1, 0, 2, 0, 1, 1, 0, 1})}});
    EXPECT_EQ(outside.area, (GeometryRect{-0.5, 0.5, 0.5, 3})) << "values outside 0...1 load as they are";
    EXPECT_EQ(outside.corners.front().x, -1);
}

TEST_F(OutputGeometryStoreTest, ABurstOfEditsIsSavedOnceWithTheLastValue)
{
    OutputGeometryStore store(preferences, 20);
    int notified = 0, saves = 0;
    QObject::connect(&store, &OutputGeometryStore::geometryChanged, [&] { ++notified; });
    // A save writes several keys and the observer hears of each; counting a single key counts
    // whole saves.
    preferences.addObserver([&](const std::string& key) { saves += key == "output.masks"; });

    OutputGeometry g;
    for (int i = 1; i <= 10; ++i) {
        g.maskBottom = i / 100.0;
        store.setGeometry(g);
    }
    EXPECT_EQ(notified, 10);
    EXPECT_EQ(saves, 0) << "nothing written inside the debounce";
    ASSERT_TRUE(testing::waitUntil([&] { return saves > 0; }, 2000));
    EXPECT_EQ(saves, 1);
    EXPECT_EQ(OutputGeometryStore::load(preferences), g);

    // The value is the same, so there is no notification, but a new save is queued. Code that
    // waits for geometryChanged does not hear of such a call.
    store.setGeometry(g);
    EXPECT_EQ(notified, 10) << "an equal value is stored silently";
    EXPECT_TRUE(store.isSavePending()) << "and still saved";
    store.flush();
    EXPECT_EQ(saves, 2);
    EXPECT_FALSE(store.isSavePending());
    store.flush();
    EXPECT_EQ(saves, 2) << "a flush without a pending save writes nothing";
}

TEST_F(OutputGeometryStoreTest, SavesTheStandardisedAreaAndEveryCorner)
{
    OutputGeometryStore store(preferences, 20);
    OutputGeometry g;
    // Negative sizes run left and up from the given point. Standardised, x is 0.9 - 0.5 = 0.4 and
    // the height is 0.25.
    g.area = {0.9, 0.8, -0.5, -0.25};
    // Three corners are written as they are, as six numbers. The check for four corners comes at
    // loading, which then falls back to the unit square.
    g.corners.pop_back();
    store.setGeometry(g);
    store.flush();
    EXPECT_EQ(preferences.stored("output.area.x"), json(0.4));
    EXPECT_EQ(preferences.stored("output.area.h"), json(0.25));
    EXPECT_EQ(preferences.stored("output.corners")->size(), 6u);
    EXPECT_EQ(OutputGeometryStore::load(preferences).corners.size(), 4u) << "three corners load as the unit square";
}

TEST_F(OutputGeometryStoreTest, ANumberThatIsNotFiniteNeverEntersTheStore)
{
    OutputGeometryStore store(preferences, 20);
    OutputGeometry g;
    // One infinite number rejects the whole geometry: the store keeps its old value and queues no
    // save.
    g.area.width = std::numeric_limits<double>::infinity();
    store.setGeometry(g);
    EXPECT_EQ(store.geometry(), OutputGeometry{});
    EXPECT_FALSE(store.isSavePending());
}

TEST(OutputManagerGeometry, AnEditInsideTheDebounceReachesTheProjectWhenFlushedOrWhenTheOwnerChanges)
{
    testing::OutputRig rig;
    OutputManager& output = *rig.manager;
    ShowController first, second;
    // Each controller records into its own list, so an edit saved to the wrong project shows up.
    std::vector<OutputGeometry> firstSaved, secondSaved;
    first.setSaveGeometry([&](const OutputGeometry& g) { firstSaved.push_back(g); });
    second.setSaveGeometry([&](const OutputGeometry& g) { secondSaved.push_back(g); });
    output.setOwner(&first);

    OutputGeometry g;
    for (int i = 1; i <= 5; ++i) {
        g.maskLeft = i / 100.0;
        output.setGeometry(g);
    }
    EXPECT_EQ(first.geometry(), g) << "the owner follows at once";
    EXPECT_TRUE(firstSaved.empty()) << "the project waits for the debounce";
    // The pending edit belongs to the first show. Were the owner changed before the write, the
    // edit would land in the second project or be lost.
    output.setOwner(&second);
    ASSERT_EQ(firstSaved.size(), 1u) << "a change of owner writes the pending edit first";
    EXPECT_EQ(firstSaved.front(), g);

    g.maskLeft = 0.2;
    output.setGeometry(g);
    output.flushGeometry();
    ASSERT_EQ(secondSaved.size(), 1u);
    EXPECT_EQ(secondSaved.front(), g);
    EXPECT_FALSE(rig.geometry.isSavePending());
    // Nothing is pending any more, so a second flush must not call the project's save again.
    output.flushGeometry();
    EXPECT_EQ(secondSaved.size(), 1u);

    output.setOwner(nullptr);
    g.maskLeft = 0.3;
    output.setGeometry(g);
    EXPECT_EQ(rig.geometry.geometry(), g) << "without an owner only the store changes";
    EXPECT_EQ(output.currentGeometry(), g);
}

TEST(AdjustModeTest, RawValuesAreExact)
{
    // Every mode must survive the trip to its raw string and back. The match is case-sensitive, so
    // "corners" is no mode although "Corners" is.
    for (AdjustMode mode : allAdjustModes) EXPECT_EQ(adjustModeFromRaw(rawValue(mode)), mode);
    EXPECT_EQ(rawValue(AdjustMode::corners), u"Corners");
    EXPECT_FALSE(adjustModeFromRaw(u"corners"));
    EXPECT_FALSE(adjustModeFromRaw(u""));
}

} // namespace
} // namespace lumetra
