/*
 * Tests the lists of display devices and venues that `ProfileStore` keeps in memory and saves
 * through `Preferences` under the single key "profiles.v1". That value is JSON text held inside a
 * string, so it is encoded twice on disk and needs a second parse to inspect. Tests seed the key
 * before constructing a store, change the lists, then read the key back through separate
 * `Preferences` objects. A `ProfileStore` works on the `Preferences` it is given, which must
 * outlive it.
 */
#include "app/document/ProfileStore.h"
#include "app/platform/Preferences.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <unistd.h>

namespace lumetra {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// The width is a parameter so that two devices of one name can be told apart after a replacement.
DisplayDevice device(std::u16string name, int64_t width = 1920)
{
    return DisplayDevice{std::move(name), DisplayDevice::Kind::projector, width, 1080, std::nullopt, 2};
}

Venue venue(std::u16string name, double angle = 16) { return Venue{std::move(name), 30.0, std::nullopt, angle}; }

// Reduces either list to its names, keeping order and duplicates, which is what the tests on
// replacing and deleting compare.
std::vector<std::u16string> names(const auto& list)
{
    std::vector<std::u16string> out;
    for (const auto& profile : list) out.push_back(profile.name);
    return out;
}

class ProfileStoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = fs::temp_directory_path()
                 / ("lumetra-profiles-" + std::to_string(::getpid()) + "-"
                    + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder);
    }
    void TearDown() override { fs::remove_all(folder); }

    fs::path file() const { return folder / "preferences.json"; }
    // What a previous run left under the key.
    void storeData(const std::string& data)
    {
        Preferences preferences(file());
        // The text is set as a string and not as a JSON object; an object under this key is
        // ignored on loading.
        preferences.set("profiles.v1", data);
    }
    std::optional<json> storedValue() const
    {
        // A fresh `Preferences` reads the file, so the result shows what was saved and not what
        // another object holds in memory.
        Preferences preferences(file());
        const auto data = preferences.stored("profiles.v1");
        if (!data) return std::nullopt;
        // The outer file has been parsed already; this second parse opens the JSON text inside the
        // string. An absent key gives `nullopt` above, but text that is not JSON would throw here.
        return json::parse(data->get<std::string>());
    }

    fs::path folder;
};

TEST_F(ProfileStoreTest, NothingStoredLoadsEmptyListsAndWritesNothing)
{
    Preferences preferences(file());
    ProfileStore store(preferences);
    EXPECT_TRUE(store.devices().empty());
    EXPECT_TRUE(store.venues().empty());
    EXPECT_FALSE(preferences.contains("profiles.v1"));
}

TEST_F(ProfileStoreTest, SavingReplacesTheSameNameAndMovesItLast)
{
    Preferences preferences(file());
    ProfileStore store(preferences);
    int notified = 0;
    store.addObserver([&] { ++notified; });

    store.saveDevice(device(u"Hall"));
    store.saveDevice(device(u"hall")); // case counts: another profile
    store.saveDevice(device(u"Studio"));
    // The list is Hall, hall, Studio at this point. The exact match at the front is taken out and
    // the new one is appended, giving hall, Studio, Hall with a width of 1280 at the end.
    store.saveDevice(device(u"Hall", 1280));
    EXPECT_EQ(names(store.devices()), (std::vector<std::u16string>{u"hall", u"Studio", u"Hall"}));
    EXPECT_EQ(store.devices().back().pixelWidth, 1280);

    // Canonically equal names are one name: "é" precomposed and decomposed.
    store.saveVenue(venue(u"Op\u00e9ra"));
    // The letter is now a plain e followed by a combining accent, so comparing code units would
    // have kept two venues.
    store.saveVenue(venue(u"Ope\u0301ra", 20));
    ASSERT_EQ(store.venues().size(), 1u);
    EXPECT_EQ(store.venues()[0].minVisualAngleArcmin, 20);

    // Saving the last profile unchanged changes no list but still writes the value.
    const int before = notified;
    // Taking the key away first makes the write visible: if the save below were skipped as
    // unchanged, the key would stay absent.
    preferences.remove("profiles.v1");
    store.saveVenue(store.venues()[0]);
    EXPECT_EQ(notified, before);
    EXPECT_TRUE(preferences.contains("profiles.v1"));

    const json expected = {{"devices", store.devices()}, {"venues", store.venues()}};
    EXPECT_EQ(storedValue(), expected);
    // Compact, as the encoder writes it.
    EXPECT_EQ(preferences.stored("profiles.v1")->get<std::string>().find('\n'), std::string::npos);

    // A new store over the same preferences reads the lists back in order.
    Preferences again(file());
    ProfileStore reloaded(again);
    EXPECT_EQ(reloaded.devices(), store.devices());
    EXPECT_EQ(reloaded.venues(), store.venues());
}

TEST_F(ProfileStoreTest, DeletingRemovesEveryProfileOfTheNameAndAlwaysWrites)
{
    Preferences preferences(file());
    ProfileStore store(preferences);
    // `setDevices` takes the list as it is, duplicates included, which is how two devices named A
    // can exist for one deletion to remove.
    store.setDevices({device(u"A"), device(u"B"), device(u"A", 800), device(u"C")});
    store.deleteDevice(u"A");
    EXPECT_EQ(names(store.devices()), (std::vector<std::u16string>{u"B", u"C"}));

    preferences.remove("profiles.v1");
    // No venue matches, yet the whole value is written again, with the devices beside an empty
    // venue list.
    store.deleteVenue(u"Nowhere");
    EXPECT_EQ(storedValue(), (json{{"devices", store.devices()}, {"venues", json::array()}}));
}

TEST_F(ProfileStoreTest, DamagedProfilesCostOnlyThemselves)
{
    const json good = device(u"Good");
    json bad = good;
    bad["pixelWidth"] = "1920";
    // Four entries go in: a sound device, one whose width is a string, an array and a bare number.
    // Only the first can be read, and the absent "venues" key counts as an empty list.
    storeData(json{{"devices", {good, bad, json::array({1}), 7}}}.dump()); // and no "venues"

    Preferences preferences(file());
    ProfileStore store(preferences);
    EXPECT_EQ(names(store.devices()), std::vector<std::u16string>{u"Good"});
    EXPECT_TRUE(store.venues().empty());

    // The next save drops the damaged ones for good.
    store.saveVenue(venue(u"Hall"));
    EXPECT_EQ(storedValue(), (json{{"devices", {good}}, {"venues", {json(venue(u"Hall"))}}}));
}

TEST_F(ProfileStoreTest, UnreadableValuesLoadAsEmptyLists)
{
    for (const std::string& data : {std::string("[1, 2]"), std::string("not json"), std::string("{\"devices\": 3}")}) {
        // Three kinds of damage: JSON that is not an object, text that is not JSON, and an object
        // whose list is a number. None may throw out of the constructor.
        storeData(data);
        Preferences preferences(file());
        ProfileStore store(preferences);
        EXPECT_TRUE(store.devices().empty()) << data;
        EXPECT_TRUE(store.venues().empty()) << data;
    }
    // A value of another type than the JSON text is no value at all.
    {
        Preferences preferences(file());
        preferences.set("profiles.v1", json{{"devices", {json(device(u"A"))}}, {"venues", json::array()}});
    }
    Preferences preferences(file());
    EXPECT_TRUE(ProfileStore(preferences).devices().empty());
}

TEST_F(ProfileStoreTest, AProfileThatCannotBeWrittenLeavesTheStoredValue)
{
    Preferences preferences(file());
    ProfileStore store(preferences);
    store.saveVenue(venue(u"Hall"));
    const auto stored = preferences.stored("profiles.v1");
    // JSON has no way to write NaN, so encoding fails for the whole value, the valid Hall
    // included. The stored text therefore stays at one venue while memory holds two.
    store.saveVenue(venue(u"Void", std::numeric_limits<double>::quiet_NaN()));
    EXPECT_EQ(store.venues().size(), 2u) << "memory keeps it";
    EXPECT_EQ(preferences.stored("profiles.v1"), stored);
}

} // namespace
} // namespace lumetra
