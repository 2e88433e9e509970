/*
 * Checks the preference store against a real JSON file: what it reads for absent, mistyped or
 * damaged content, what it writes, and whom it tells. The fixture names a path whose folders do
 * not exist yet, and tests either plant a file there before constructing a store or let the store
 * create it. Persistence is checked by constructing a second store over the same path, so the
 * answer comes from the disk and not from the first store's memory. Typed reads fall back to a
 * declared default, while `stored` and `contains` report only what was really set.
 */
#include "app/platform/Preferences.h"

#include "engine/Text.h"
#include "tests/support/PeakMemory.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <thread>
#include <tuple>
#include <vector>
#include <unistd.h>

namespace lumetra {
namespace {

namespace fs = std::filesystem;

class PreferencesFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = fs::temp_directory_path()
                 / ("lumetra-prefs-" + std::to_string(::getpid()) + "-"
                    + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder);
        // Neither the folder nor its "lumetra" child is created here, so a store's first write has
        // to make both.
        file = folder / "lumetra" / "preferences.json";
    }
    void TearDown() override { fs::remove_all(folder); }

    // Plants text as an earlier run could have left it, without going through a store. It is
    // called before the store under test is constructed.
    void write(const std::string& text)
    {
        fs::create_directories(file.parent_path());
        std::ofstream(file) << text;
    }

    fs::path folder;
    fs::path file;
};

TEST_F(PreferencesFile, AbsentKeysReadTheirDefaults)
{
    Preferences store(file);
    EXPECT_EQ(store.number("text.minLetterWidthPx"), 6.0);
    EXPECT_EQ(store.boolean("output.inEdit"), false);
    EXPECT_EQ(store.boolean("show.keepAwake"), true);
    EXPECT_EQ(store.boolean("inspector.venue"), false);
    EXPECT_EQ(store.string("structure.notSpokenColor"), u"#30B0C7");
    EXPECT_EQ(store.string("inspector.tab"), u"info");
    // An empty string is a real default here, to be told apart from the `nullopt` of the keys
    // below.
    EXPECT_EQ(store.string("translation.model.claude"), u"");
    // Keys whose absence means something have no default.
    EXPECT_EQ(store.string("remote.key"), std::nullopt);
    EXPECT_EQ(store.string("output.display"), std::nullopt);
    EXPECT_EQ(store.number("output.area.x"), std::nullopt);
    // `contains` looks at stored values only: the same key has just answered 6.0 from its default.
    EXPECT_FALSE(store.contains("text.minLetterWidthPx"));
    EXPECT_FALSE(fs::exists(file)); // reading creates nothing
}

TEST_F(PreferencesFile, ValuesKeepTheirJsonTypes)
{
    write(R"({"text.minLetterWidthPx": "7", "show.keepAwake": 0, "output.inEdit": true,
              "custom.count": 7, "output.corners": [0, 0, 1, 0, 1, 1, 0, 1]})");
    Preferences store(file);
    // A string under a number key: the default applies. A Boolean reads whatever is stored.
    EXPECT_EQ(store.number("text.minLetterWidthPx"), 6.0);
    // The mismatch is not repaired or dropped: the raw string "7" stays readable through `stored`,
    // although `number` passes over it.
    EXPECT_EQ(store.stored("text.minLetterWidthPx"), nlohmann::json("7"));
    EXPECT_EQ(store.boolean("show.keepAwake"), false);
    EXPECT_EQ(store.boolean("output.inEdit"), true);
    EXPECT_EQ(store.number("custom.count"), 7.0); // an integer is a number
    EXPECT_TRUE(store.stored("output.corners")->is_array());
}

TEST_F(PreferencesFile, NarrowestLetterWidthIsANumberOrSix)
{
    Preferences store(file);
    EXPECT_EQ(store.minLetterWidthPx(), 6.0);
    store.set(std::string(Preferences::minLetterWidthKey), 7);
    EXPECT_EQ(store.minLetterWidthPx(), 7.0);
    // A numeric string is not parsed, and the earlier 7 is not remembered either: the result goes
    // back to 6.
    store.set(std::string(Preferences::minLetterWidthKey), "7");
    EXPECT_EQ(store.minLetterWidthPx(), 6.0);
    // Zero has to be told apart from absence, so a test for truth in place of a test for presence
    // would wrongly give 6 here.
    store.set(std::string(Preferences::minLetterWidthKey), 0.0);
    EXPECT_EQ(store.minLetterWidthPx(), 0.0); // no limit
}

TEST_F(PreferencesFile, WritesAPrivateFileThatReadsBack)
{
    {
        // The inner block ends this store's life before the file is examined and read again.
        Preferences store(file);
        store.set("text.minLetterWidthPx", 7.5);
        store.set("remote.key", "secret");
        store.set("output.masks", nlohmann::json::array({0, 0.1, 0, 0}));
        // A removal followed by a new set must leave the later value, so the reread below expects
        // "other".
        store.remove("remote.key");
        store.set("remote.key", "other");
    }
    struct stat info {};
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    Preferences again(file);
    EXPECT_EQ(again.number("text.minLetterWidthPx"), 7.5);
    EXPECT_EQ(again.string("remote.key"), u"other");
    EXPECT_EQ(again.stored("output.masks"), nlohmann::json::array({0, 0.1, 0, 0}));
    // Nothing but the file itself is left in the folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(file.parent_path()), fs::directory_iterator()), 1);
}

TEST_F(PreferencesFile, AnUnreadableFileIsKeptAsideNotLost)
{
    write("{ not json");
    Preferences store(file);
    EXPECT_EQ(store.boolean("show.keepAwake"), true);
    store.set("show.keepAwake", false);
    // A second store is opened while the first still lives, which shows that `set` has reached the
    // file by the time it returns.
    EXPECT_EQ(Preferences(file).boolean("show.keepAwake"), false);
    std::ifstream kept(file.string() + ".unreadable");
    std::string text((std::istreambuf_iterator<char>(kept)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "{ not json");
}

TEST_F(PreferencesFile, AHugeFileIsSetAsideUnread)
{
    // Sparse: 200 MB on paper, nothing on the disk.
    write("{\"show.keepAwake\": false, ");
    // Growing the file fills it with zero bytes, and the JSON object is never closed, so the text
    // could not be parsed even if it were read.
    fs::resize_file(file, 200 << 20);
    const auto growth = testing::peakGrowth([&] {
        Preferences store(file);
        // The planted text says false and the default is true, so true proves that the content was
        // not used.
        if (store.boolean("show.keepAwake") != true) return false;
        store.set("show.keepAwake", false);
        return fs::file_size(file.string() + ".unreadable") == 200u << 20 && Preferences(file).boolean("show.keepAwake") == false;
    });
    ASSERT_TRUE(growth.has_value()) << "read as unreadable, kept aside";
    // The limit is 32 << 20 against a file of 200 << 20, less than a sixth, so loading the file
    // whole would exceed it.
    EXPECT_LT(*growth, 32L << 20);
}

TEST_F(PreferencesFile, ObserversHearEachChangedKey)
{
    Preferences store(file);
    std::vector<std::string> heard;
    // The returned id is the handle for `removeObserver`. The callback holds a reference to
    // `heard`, so it must not be called once that vector is gone.
    const int id = store.addObserver([&](const std::string& key) { heard.push_back(key); });
    store.set("show.keepAwake", false);
    store.remove("show.keepAwake");
    store.remove("show.keepAwake"); // nothing to remove: no change
    store.removeObserver(id);
    store.set("show.hidePointer", false);
    // One entry comes from the set and one from the first removal. The vector is compared without
    // waiting, so observers have to be called before `set` and `remove` return.
    EXPECT_EQ(heard, (std::vector<std::string>{"show.keepAwake", "show.keepAwake"}));
}

TEST_F(PreferencesFile, ReadsFromManyThreadsWhileWriting)
{
    Preferences store(file);
    std::atomic<bool> bad = false;
    std::vector<std::thread> readers;
    for (int t = 0; t < 4; ++t)
        readers.emplace_back([&] {
            for (int i = 0; i < 2000; ++i) {
                auto v = store.number("text.minLetterWidthPx");
                // A reader may see 6.0, the default before the first write, or one of the written
                // values, which start at 10. An absent value, or another one below 10, means that
                // a read met a half-made change.
                if (!v || (*v != 6.0 && *v < 10)) bad = true;
            }
        });
    // The writes run from 10 + 0 to 10 + 49, hence the 59 expected at the end.
    for (int i = 0; i < 50; ++i) store.set("text.minLetterWidthPx", 10 + i);
    // The threads use `store` and `bad` by reference, so they must finish before the flag is
    // judged and the locals are destroyed.
    for (auto& r : readers) r.join();
    EXPECT_FALSE(bad);
    EXPECT_EQ(store.number("text.minLetterWidthPx"), 59.0);
}

TEST(Preferences, StandardPathFollowsXdgConfigHome)
{
    const char* old = std::getenv("XDG_CONFIG_HOME");
    // The text is copied because `setenv` may invalidate the pointer from `getenv`. Afterwards
    // `old` serves only to tell a variable that was set, even to nothing, from one that was not.
    const std::string saved = old ? old : "";
    ::setenv("XDG_CONFIG_HOME", "/somewhere/config", 1);
    EXPECT_EQ(Preferences::standardPath(), fs::path("/somewhere/config/lumetra/preferences.json"));
    ::setenv("XDG_CONFIG_HOME", "relative", 1); // not absolute: ignored, as the XDG rules say
    // Only the tail of the path is compared, since the home directory in front of it depends on
    // the machine.
    EXPECT_NE(Preferences::standardPath().string().find("/.config/lumetra/preferences.json"), std::string::npos);
    // The environment belongs to the whole process, so a changed value would leak into tests that
    // run later.
    if (old) ::setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
    else ::unsetenv("XDG_CONFIG_HOME");
}

TEST_F(PreferencesFile, EveryKeyReadsItsDefaultAndWritesBack)
{
    using nlohmann::json;
    // Every key of the system, its default while absent (null: absence means something), and a
    // value of its type to write.
    const std::vector<std::tuple<std::string, json, json>> keys = {
        {"text.minLetterWidthPx", 6.0, 0.0},
        {"output.inEdit", false, true},
        {"output.display", nullptr, "1234-5678-9"},
        {"structure.notSpokenColored", true, false},
        {"structure.notSpokenColor", "#30B0C7", "#FF0000"},
        {"show.separatePlayhead", true, false},
        {"show.keepAwake", true, false},
        {"show.hidePointer", true, false},
        {"show.spokenScript", true, false},
        {"inspector.tab", "info", "script"},
        {"inspector.projection", true, false},
        {"inspector.text", true, false},
        {"inspector.device", true, false},
        {"inspector.venue", false, true},
        {"inspector.scripts", true, false},
        {"inspector.spoken", true, false},
        {"translation.model.claude", "", "claude-x"},
        {"translation.model.openAI", "", "gpt-x"},
        {"translation.model.gemini", "", "gemini-x"},
        {"phones.enabled", false, true},
        {"remote.enabled", false, true},
        {"remote.key", nullptr, "abcdefghjkmnpqrs"},
        {"profiles.v1", nullptr, R"({"devices": [], "venues": []})"},
        {"output.area.x", nullptr, 0.1},
        {"output.area.y", nullptr, 0.2},
        {"output.area.w", nullptr, 0.5},
        {"output.area.h", nullptr, 0.4},
        {"output.corners", nullptr, json::array({0, 0, 1, 0, 1, 1, 0, 1})},
        {"output.masks", nullptr, json::array({0, 0.1, 0, 0})},
    };
    // The accessor is picked by the type of `like`, the value to be written, because a null
    // default says nothing about the type. For "output.display" the sample is a string, so
    // `string` is asked, and its `nullopt` becomes the null that the table expects. Arrays have no
    // typed accessor here and go through `stored`.
    auto read = [](const Preferences& store, const std::string& key, const json& like) -> json {
        if (like.is_boolean()) return store.boolean(key) ? json(*store.boolean(key)) : json();
        if (like.is_number()) return store.number(key) ? json(*store.number(key)) : json();
        if (like.is_string()) return store.string(key) ? json(text::toUtf8(*store.string(key))) : json();
        return store.stored(key).value_or(json());
    };
    {
        Preferences store(file);
        for (const auto& [key, fallback, value] : keys) {
            // This must come before the `set` below, while the key is still absent. The static
            // `defaultValue` is then held to the same answer, so the two sources of a default
            // cannot drift apart.
            EXPECT_EQ(read(store, key, value), fallback) << key;
            EXPECT_EQ(Preferences::defaultValue(key).value_or(json()), fallback) << key;
            store.set(key, value);
            EXPECT_EQ(read(store, key, value), value) << key;
        }
    }
    Preferences again(file);
    for (const auto& [key, fallback, value] : keys) EXPECT_EQ(read(again, key, value), value) << key << " after a restart";
}

TEST_F(PreferencesFile, ABooleanReadsWhateverIsStoredOneWay)
{
    using nlohmann::json;
    Preferences store(file);
    EXPECT_TRUE(store.value(preference::keepAwake)) << "absent: the declared default";
    EXPECT_FALSE(store.value(preference::outputInEdit));
    EXPECT_EQ(store.boolean("custom.flag"), std::nullopt) << "an undeclared key has no default";
    // Numbers are true unless zero, so 0.5 counts. Strings go by their start: " t" is true despite
    // the space, and "-007" despite its sign and zeros, while "0" and "no" are false. Arrays,
    // objects and a stored null are false even though this key's default is true, so a stored
    // value of any type here keeps the default from applying.
    const std::vector<std::pair<json, bool>> cases = {
        {true, true},     {false, false},  {0, false},       {2, true},        {0.5, true},
        {"YES", true},    {"true", true},  {" t", true},     {"1", true},      {"-007", true},
        {"no", false},    {"0", false},    {"", false},      {"false", false}, {json::array({1}), false},
        {json::object(), false}, {nullptr, false},
    };
    for (const auto& [value, expected] : cases) {
        store.set("show.keepAwake", value);
        // The typed key and the plain string key must agree on the same stored value.
        EXPECT_EQ(store.value(preference::keepAwake), expected) << value.dump();
        EXPECT_EQ(store.boolean("show.keepAwake"), expected) << value.dump();
    }
}

} // namespace
} // namespace lumetra
