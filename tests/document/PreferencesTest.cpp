#include "app/platform/Preferences.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <thread>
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
        file = folder / "lumetra" / "preferences.json";
    }
    void TearDown() override { fs::remove_all(folder); }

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
    EXPECT_EQ(store.string("translation.model.claude"), u"");
    // Keys whose absence means something have no default.
    EXPECT_EQ(store.string("remote.key"), std::nullopt);
    EXPECT_EQ(store.string("output.display"), std::nullopt);
    EXPECT_EQ(store.number("output.area.x"), std::nullopt);
    EXPECT_FALSE(store.contains("text.minLetterWidthPx"));
    EXPECT_FALSE(fs::exists(file)); // reading creates nothing
}

TEST_F(PreferencesFile, ValuesKeepTheirJsonTypes)
{
    write(R"({"text.minLetterWidthPx": "7", "show.keepAwake": 0, "output.inEdit": true,
              "custom.count": 7, "output.corners": [0, 0, 1, 0, 1, 1, 0, 1]})");
    Preferences store(file);
    // A string under a number key, a number under a Boolean key: the defaults apply.
    EXPECT_EQ(store.number("text.minLetterWidthPx"), 6.0);
    EXPECT_EQ(store.stored("text.minLetterWidthPx"), nlohmann::json("7"));
    EXPECT_EQ(store.boolean("show.keepAwake"), true);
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
    store.set(std::string(Preferences::minLetterWidthKey), "7");
    EXPECT_EQ(store.minLetterWidthPx(), 6.0);
    store.set(std::string(Preferences::minLetterWidthKey), 0.0);
    EXPECT_EQ(store.minLetterWidthPx(), 0.0); // no limit
}

TEST_F(PreferencesFile, WritesAPrivateFileThatReadsBack)
{
    {
        Preferences store(file);
        store.set("text.minLetterWidthPx", 7.5);
        store.set("remote.key", "secret");
        store.set("output.masks", nlohmann::json::array({0, 0.1, 0, 0}));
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
    EXPECT_EQ(Preferences(file).boolean("show.keepAwake"), false);
    std::ifstream kept(file.string() + ".unreadable");
    std::string text((std::istreambuf_iterator<char>(kept)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "{ not json");
}

TEST_F(PreferencesFile, ObserversHearEachChangedKey)
{
    Preferences store(file);
    std::vector<std::string> heard;
    const int id = store.addObserver([&](const std::string& key) { heard.push_back(key); });
    store.set("show.keepAwake", false);
    store.remove("show.keepAwake");
    store.remove("show.keepAwake"); // nothing to remove: no change
    store.removeObserver(id);
    store.set("show.hidePointer", false);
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
                if (!v || (*v != 6.0 && *v < 10)) bad = true;
            }
        });
    for (int i = 0; i < 50; ++i) store.set("text.minLetterWidthPx", 10 + i);
    for (auto& r : readers) r.join();
    EXPECT_FALSE(bad);
    EXPECT_EQ(store.number("text.minLetterWidthPx"), 59.0);
}

TEST(Preferences, StandardPathFollowsXdgConfigHome)
{
    const char* old = std::getenv("XDG_CONFIG_HOME");
    const std::string saved = old ? old : "";
    ::setenv("XDG_CONFIG_HOME", "/somewhere/config", 1);
    EXPECT_EQ(Preferences::standardPath(), fs::path("/somewhere/config/lumetra/preferences.json"));
    ::setenv("XDG_CONFIG_HOME", "relative", 1); // not absolute: ignored, as the XDG rules say
    EXPECT_NE(Preferences::standardPath().string().find("/.config/lumetra/preferences.json"), std::string::npos);
    if (old) ::setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
    else ::unsetenv("XDG_CONFIG_HOME");
}

} // namespace
} // namespace lumetra
