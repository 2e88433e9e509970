#pragma once

// The spell check of titles, over Hunspell. A dictionary is a pair NAME.aff + NAME.dic in one of
// the checker's folders (Debian's /usr/share/hunspell, or a folder a test points at); its name
// (en_US, fr, de_DE) is a language the checker offers. A title is checked in the first language
// that equals its code or begins with the code and "_"; a code without a dictionary is never
// checked, so a language nobody installed flags nothing. The words of the play's character names
// count as correct. Answers are cached per language and text until the names change. There is no
// grammar checker on Linux: only spelling is reported. Main thread only. Qt-free.

#include "app/document/Project.h"

#include <cstdint>
#include <filesystem>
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

    // The names of the dictionaries found, ascending; a name found in two folders counts once
    // (the first folder's).
    const std::vector<std::string>& availableLanguages() const { return languages_; }
    // The dictionary a code is checked in; none when no dictionary fits. No code: the default
    // language, tried whole and then by its language part.
    std::optional<std::string> checkingLanguage(const std::optional<std::u16string>& code) const;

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

    void useNames(const std::set<std::u16string>& names);
    Dictionary* dictionary(const std::optional<std::u16string>& code);
    bool knows(Dictionary& dictionary, std::u16string_view word) const;
    // Calls `misspelt(start, length)` for each unknown word; stops when it returns false.
    template <typename F> void scan(Dictionary& dictionary, std::u16string_view text, F&& misspelt);

    std::vector<std::filesystem::path> folders_;
    std::optional<std::u16string> defaultLanguage_;
    std::vector<std::string> languages_;
    std::map<std::string, std::filesystem::path> files_; // name -> folder
    std::map<std::string, std::unique_ptr<Dictionary>> loaded_;

    std::set<std::u16string> names_;
    std::vector<std::u16string> ignoredList_;
    std::set<std::u16string> ignored_;
    std::unordered_map<std::u16string, bool> results_;
    int64_t documentTag_ = 1;
    int64_t checks_ = 0;
};

} // namespace lumetra
