#include "app/document/ReaderModules.h"
#include "app/editor/SpellChecker.h"
#include "engine/Text.h"

#include "tests/support/HeldDictionaryLoading.h"

#include <gtest/gtest.h>

#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace lumetra {
namespace {

// en_GB (UTF-8) and de_DE (ISO 8859-1) with a few dozen words each.
SpellChecker fixtureChecker(std::optional<std::u16string> defaultLanguage = std::nullopt)
{
    return SpellChecker({LUMETRA_TEST_DATA "/hunspell"}, std::move(defaultLanguage));
}

TEST(SpellChecker, FlagsUnknownWordsInTheTitlesLanguage)
{
    SpellChecker checker({LUMETRA_TEST_DATA "/hunspell"});
    const std::set<std::u16string> names;
    struct Case {
        std::u16string text;
        bool issue;
    } cases[] = {
        {u"Good night, sweet prince.", false},
        {u"Good nihgt, sweet prince.", true},
        {u"HELLO WORLD", false},       // capitals of known words
        {u"The kings waited.", false}, // affixes of the dictionary
        {u"I don’t know.", true},      // "know" is not in the fixture
        {u"You don’t, you can't.", false}, // typographic and straight apostrophes
        {u"Akt 3, 12 letters!", true},     // "Akt" is unknown; numbers are never checked
        {u"12 letters!", false},
        {u"   ", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(checker.hasSpellingIssue(c.text, u"en", names), c.issue) << utf8(c.text);
    EXPECT_EQ(checker.misspelledWords(u"Good nihgt, sweet prinse.", u"en", names),
              (std::vector<MisspelledWord>{{5, 5}, {18, 6}}));
}

TEST(SpellChecker, CharacterNamesAreNotMisspellings)
{
    SpellChecker checker({LUMETRA_TEST_DATA "/hunspell"});
    const std::set<std::u16string> names{u"LADY MACBETH", u"Iago", u" ROSA  MUNDI"};
    EXPECT_EQ(checker.ignoredWords(), std::vector<std::u16string>{});
    EXPECT_FALSE(checker.hasSpellingIssue(u"Macbeth and Iago, good night. MACBETH!", u"en", names));
    EXPECT_EQ(ignoredWordsOfNames(names), (std::vector<std::u16string>{u"ROSA", u"Rosa", u"MUNDI", u"Mundi", u"Iago",
                                                                        u"Iago", u"LADY", u"Lady", u"MACBETH",
                                                                        u"Macbeth"}));
    // Without the names the same words are unknown.
    EXPECT_TRUE(checker.hasSpellingIssue(u"Macbeth and Iago, good night. MACBETH!", u"en", {}));
}

TEST(SpellChecker, LanguagesMatchByCodeOrPrefixAndWithoutADictionaryNothingIsFlagged)
{
    SpellChecker checker = fixtureChecker(u"en_US_POSIX");
    EXPECT_EQ(checker.availableLanguages(), (std::vector<std::string>{"de_DE", "en_GB"}));
    EXPECT_EQ(checker.checkingLanguage(u"en"), "en_GB");
    EXPECT_EQ(checker.checkingLanguage(u"en_GB"), "en_GB");
    EXPECT_EQ(checker.checkingLanguage(u"e"), std::nullopt);
    EXPECT_EQ(checker.checkingLanguage(u"la"), std::nullopt);
    // No code: the user's language.
    EXPECT_EQ(checker.checkingLanguage(std::nullopt), "en_GB");
    EXPECT_TRUE(checker.hasSpellingIssue(u"Good nihgt.", std::nullopt, {}));
    // A language nobody installed flags nothing, without a failure.
    EXPECT_FALSE(checker.hasSpellingIssue(u"Bonsoir, mon prince.", u"fr", {}));
    EXPECT_FALSE(checker.hasSpellingIssue(u"Good nihgt.", u"la", {}));
    EXPECT_EQ(fixtureChecker().checkingLanguage(std::nullopt), std::nullopt);
    EXPECT_EQ(SpellChecker({LUMETRA_TEST_DATA "/no-such-folder"}).availableLanguages(), std::vector<std::string>{});
}

TEST(SpellChecker, ReadsADictionaryInItsOwnEncoding)
{
    SpellChecker checker = fixtureChecker();
    EXPECT_FALSE(checker.hasSpellingIssue(u"Guten Tag, schön! Grüße.", u"de", {}));
    // Decomposed umlauts are the same words.
    EXPECT_FALSE(checker.hasSpellingIssue(u"scho\u0308n", u"de", {}));
    EXPECT_TRUE(checker.hasSpellingIssue(u"Guten Tach.", u"de", {}));
    // A word that Latin-1 cannot write is not in a Latin-1 dictionary.
    EXPECT_TRUE(checker.hasSpellingIssue(u"Guten Tag, Ωmega.", u"de", {}));
}

TEST(SpellChecker, CachesAnswersPerLanguageAndTextUntilTheNamesChange)
{
    SpellChecker checker = fixtureChecker();
    const std::set<std::u16string> hamlet{u"HAMLET"};
    const int64_t tag = checker.documentTag();
    // An empty text touches nothing.
    EXPECT_FALSE(checker.hasSpellingIssue(u"", u"en", hamlet));
    EXPECT_EQ(checker.documentTag(), tag);
    EXPECT_TRUE(checker.names().empty());

    checker.hasSpellingIssue(u"Good night.", u"en", hamlet);
    checker.hasSpellingIssue(u"Good night.", u"en", hamlet);
    EXPECT_EQ(checker.checks(), 1);
    checker.hasSpellingIssue(u"Good night.", u"de", hamlet);
    EXPECT_EQ(checker.cachedAnswers(), 2u);
    const int64_t hamletTag = checker.documentTag();
    EXPECT_NE(hamletTag, tag);

    // Another project's names renew the tag and empty the cache, and back again.
    checker.hasSpellingIssue(u"Good night.", u"en", {u"OTHELLO"});
    EXPECT_EQ(checker.cachedAnswers(), 1u);
    EXPECT_NE(checker.documentTag(), hamletTag);
    checker.hasSpellingIssue(u"Good night.", u"en", hamlet);
    EXPECT_EQ(checker.checks(), 4); // the cache was emptied by the change of names
}

// What loading threads post back, run when the test says (as the main loop's next turn would).
struct Posted {
    std::mutex mutex;
    std::vector<std::function<void()>> tasks;

    SpellChecker::Post post()
    {
        return [this](std::function<void()> task) {
            const std::lock_guard lock(mutex);
            tasks.push_back(std::move(task));
        };
    }
    // Once the loading threads have ended.
    void run()
    {
        while (SpellChecker::loadsUnderWay() > 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        std::vector<std::function<void()>> now;
        {
            const std::lock_guard lock(mutex);
            now.swap(tasks);
        }
        for (const auto& task : now) task();
    }
};

bool waitForHold(const testing::HeldDictionaryLoading& held)
{
    for (int i = 0; i < 2500 && !held.holding(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    return held.holding();
}

// In the background the caller never waits: the folders are read, then the dictionary loads, on
// threads of their own; meanwhile nothing is flagged nor remembered, and listeners hear when each
// has ended.
TEST(SpellChecker, LoadsInTheBackgroundFlaggingNothingUntilLoaded)
{
    testing::HeldDictionaryLoading held;
    Posted posted;
    SpellChecker checker = fixtureChecker();
    checker.loadInBackground(posted.post());
    int heard = 0;
    std::shared_ptr<void> listening = checker.whenLoaded([&heard] { ++heard; });

    EXPECT_TRUE(checker.isLoading(u"en"));
    EXPECT_FALSE(checker.hasSpellingIssue(u"Good nihgt.", u"en", {}));
    posted.run();
    EXPECT_EQ(heard, 1);
    EXPECT_EQ(checker.availableLanguages(), (std::vector<std::string>{"de_DE", "en_GB"}));

    EXPECT_TRUE(checker.isLoading(u"en"));
    ASSERT_TRUE(waitForHold(held));
    EXPECT_FALSE(checker.hasSpellingIssue(u"Good nihgt.", u"en", {}));
    EXPECT_TRUE(checker.misspelledWords(u"Good nihgt.", u"en", {}).empty());
    EXPECT_EQ(checker.cachedAnswers(), 0u) << "an answer given while loading is not kept";
    EXPECT_FALSE(checker.isLoading(u"la")) << "no dictionary to wait for";
    held.release();
    posted.run();
    EXPECT_EQ(heard, 2);
    EXPECT_FALSE(checker.isLoading(u"en"));
    EXPECT_TRUE(checker.hasSpellingIssue(u"Good nihgt.", u"en", {}));
    EXPECT_EQ(checker.misspelledWords(u"Good nihgt.", u"en", {}), (std::vector<MisspelledWord>{{5, 5}}));
    EXPECT_EQ(held.started(), 1);

    // Another dictionary in its own encoding; a dropped listener hears nothing more.
    listening.reset();
    EXPECT_TRUE(checker.isLoading(u"de"));
    posted.run();
    EXPECT_EQ(heard, 2);
    EXPECT_FALSE(checker.hasSpellingIssue(u"Guten Tag, schön!", u"de", {}));
    EXPECT_TRUE(checker.hasSpellingIssue(u"Guten Tach.", u"de", {}));
    EXPECT_FALSE(held.timedOut());
}

// A checker destroyed while its dictionary loads (the application quitting) does not wait for it:
// the loading thread lets the dictionary go by itself, and what it posts back finds nobody.
TEST(SpellChecker, GoesWithoutWaitingForADictionaryStillLoading)
{
    testing::HeldDictionaryLoading held;
    Posted posted;
    {
        SpellChecker checker = fixtureChecker();
        checker.loadInBackground(posted.post());
        checker.isLoading(u"en");
        posted.run();
        EXPECT_TRUE(checker.isLoading(u"en"));
        ASSERT_TRUE(waitForHold(held));
    }
    EXPECT_TRUE(held.holding()) << "the checker went while its dictionary loaded";
    held.release();
    posted.run();
    EXPECT_FALSE(held.timedOut());
}

// Without the spelling module (a damaged installation) a background load ends with nothing
// flagged, and is not started again at every check.
TEST(SpellChecker, WithoutItsModuleABackgroundLoadFlagsNothing)
{
    struct LookBesideTheBinaryAgain {
        ~LookBesideTheBinaryAgain() { readerModules::lookInFolderForTesting({}); }
    } restore;
    readerModules::lookInFolderForTesting(LUMETRA_TEST_DATA "/no-such-folder");
    Posted posted;
    SpellChecker checker = fixtureChecker();
    checker.loadInBackground(posted.post());
    checker.isLoading(u"en");
    posted.run();
    EXPECT_TRUE(checker.isLoading(u"en"));
    posted.run();
    EXPECT_FALSE(checker.isLoading(u"en"));
    EXPECT_FALSE(checker.hasSpellingIssue(u"Good nihgt.", u"en", {}));
    EXPECT_EQ(SpellChecker::loadsUnderWay(), 0);
}

} // namespace
} // namespace lumetra
