#pragma once

// The spell check of titles, over Hunspell. A dictionary is a pair NAME.aff + NAME.dic in one of
// the checker's folders (Debian's /usr/share/hunspell, or a folder a test points at); its name
// (en_US, fr, de_DE) is a language the checker offers. A title is checked in the first language
// that equals its code or begins with the code and "_"; a code without a dictionary is never
// checked, so a language nobody installed flags nothing. The words of the play's character names
// count as correct. Answers are cached per language and text until the names change. There is no
// grammar checker on Linux: only spelling is reported. Main thread only. Qt-free.
//
// A dictionary takes a quarter of a second or more to load (with the spelling module the first
// time), and the dictionaries' folders are read from disk: in the application both happen on a
// thread of their own (loadInBackground), so that the main thread never waits for them. Until a
// dictionary has loaded its language flags nothing and nothing is cached for it; listeners hear
// when it has, and check again.

#include "app/document/Project.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace lumetra {

// A word the dictionary does not know, as UTF-16 offsets into the checked text.
struct MisspelledWord {
    int64_t start = 0;
    int64_t length = 0;
    bool operator==(const MisspelledWord&) const = default;
};

// The ignored words of a set of names: each name cut at every space (U+0020), empty pieces
// dropped; each piece, then its capitalised form, both even when they are equal.
std::vector<std::u16string> ignoredWordsOfNames(const std::set<std::u16string>& names);

// The distinct non-empty character names of all titles: the names of the play.
std::set<std::u16string> namesOfThePlay(const Project& project);
// The edited language, else the titles' language; none lets the checker choose.
std::optional<std::u16string> spellingLanguage(const Project& project, const std::optional<std::u16string>& editLanguage);
// A title's lines in the edited language joined by single spaces, as the spelling check reads it.
std::u16string spellingText(const TitleItem& title, const std::optional<std::u16string>& editLanguage);

class SpellChecker {
public:
    // `defaultLanguage` is checked when a title has no language: the user's locale in the app.
    explicit SpellChecker(std::vector<std::filesystem::path> folders,
                          std::optional<std::u16string> defaultLanguage = std::nullopt);
    ~SpellChecker();
    SpellChecker(const SpellChecker&) = delete;
    SpellChecker& operator=(const SpellChecker&) = delete;

    // The application's checker: the folders of $DICPATH (colon-separated) when it is set, else
    // /usr/share/hunspell; the default language of the user's locale.
    static SpellChecker& shared();
    static std::vector<std::filesystem::path> systemFolders();

    // Runs `task` on the main thread, later; called from a loading thread, possibly after the main
    // thread's loop has gone (the task is then dropped).
    using Post = std::function<void(std::function<void()> task)>;
    // From now on the folders are read and dictionaries loaded on a thread of their own, `post`
    // bringing the outcome back. Without it they are read and loaded where first needed, as the
    // command-line tools want.
    void loadInBackground(Post post);
    // True while the dictionary `language` is checked in (or the list of dictionaries) loads in the
    // background; asking starts its loading.
    bool isLoading(const std::optional<std::u16string>& language);
    // Calls `listener` on the main thread each time a background load has ended (well or not): the
    // texts checked meanwhile flagged nothing. Until the handle is dropped.
    [[nodiscard]] std::shared_ptr<void> whenLoaded(std::function<void()> listener);

    // Tests only: runs on the loading thread (or where a dictionary loads) before a dictionary opens.
    static void setLoadingHookForTesting(std::function<void(const std::string& name)> hook);
    // Loading threads still at work, of every checker.
    static int loadsUnderWay();

    // The names of the dictionaries found, ascending; a name found in two folders counts once
    // (the first folder's). None while the folders are read in the background.
    const std::vector<std::string>& availableLanguages();
    // The dictionary a code is checked in; none when no dictionary fits. No code: the default
    // language, tried whole and then by its language part.
    std::optional<std::string> checkingLanguage(const std::optional<std::u16string>& code);

    // True when the text holds a word the dictionary does not know. False for an empty text
    // (which touches nothing) and for a language without a dictionary.
    bool hasSpellingIssue(std::u16string_view text, const std::optional<std::u16string>& language,
                          const std::set<std::u16string>& names);
    // Every unknown word of the text, left to right (not cached).
    std::vector<MisspelledWord> misspelledWords(std::u16string_view text, const std::optional<std::u16string>& language,
                                                const std::set<std::u16string>& names);

    // What the cache and the ignored words hold now.
    const std::set<std::u16string>& names() const { return names_; }
    const std::vector<std::u16string>& ignoredWords() const { return ignoredList_; }
    // Renewed, with an empty cache, whenever the names change.
    int64_t documentTag() const { return documentTag_; }
    size_t cachedAnswers() const { return results_.size(); }
    // Texts that reached a dictionary.
    int64_t checks() const { return checks_; }

private:
    struct Dictionary;
    struct Scan;
    struct Load;

    // True once the folders have been read (at once without a background).
    bool scanned();
    void adoptLoaded();
    void startOnThread(std::function<void()> job);
    void useNames(const std::set<std::u16string>& names);
    // Null while it loads in the background, and when no dictionary fits or none could be opened.
    Dictionary* dictionary(const std::optional<std::u16string>& code);
    bool knows(Dictionary& dictionary, std::u16string_view word) const;
    // Calls `misspelt(start, length)` for each unknown word; stops when it returns false.
    template <typename F> void scan(Dictionary& dictionary, std::u16string_view text, F&& misspelt);

    std::vector<std::filesystem::path> folders_;
    std::optional<std::u16string> defaultLanguage_;
    std::vector<std::string> languages_;
    std::map<std::string, std::filesystem::path> files_; // name -> folder
    std::map<std::string, std::unique_ptr<Dictionary>> loaded_;
    Post post_;
    std::shared_ptr<Scan> scan_;                        // reading the folders, or read
    std::map<std::string, std::shared_ptr<Load>> loading_; // by name
    std::vector<std::weak_ptr<std::function<void()>>> listeners_;
    std::shared_ptr<char> alive_ = std::make_shared<char>(); // told to tasks posted back

    std::set<std::u16string> names_;
    std::vector<std::u16string> ignoredList_;
    std::set<std::u16string> ignored_;
    std::unordered_map<std::u16string, bool> results_;
    int64_t documentTag_ = 1;
    int64_t checks_ = 0;
};

} // namespace lumetra
