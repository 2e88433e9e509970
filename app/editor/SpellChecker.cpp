#include "app/editor/SpellChecker.h"

#include "app/document/ReaderModules.h"

#include "engine/Text.h"

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/ucnv.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cstdlib>
#include <system_error>

namespace lumetra {
namespace {

icu::UnicodeString unicode(std::u16string_view s)
{
    return icu::UnicodeString(false, s.data(), static_cast<int32_t>(s.size()));
}

std::u16string capitalised(std::u16string_view word)
{
    icu::UnicodeString s(word.data(), static_cast<int32_t>(word.size()));
    s.toTitle(nullptr, icu::Locale::getRoot());
    return std::u16string(s.getBuffer(), static_cast<size_t>(s.length()));
}

// The word iterator of the root locale, made once: Hunspell, not the iterator, knows the language.
icu::BreakIterator* wordIterator()
{
    static std::unique_ptr<icu::BreakIterator> it = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::BreakIterator> made(icu::BreakIterator::createWordInstance(icu::Locale::getRoot(), status));
        return U_FAILURE(status) ? nullptr : std::move(made);
    }();
    return it.get();
}

bool hasDigit(std::u16string_view word)
{
    return std::any_of(word.begin(), word.end(), [](char16_t c) { return u_isdigit(c); });
}

// Hunspell names a few encodings its own way.
std::string icuEncodingName(std::string name)
{
    if (name.rfind("microsoft-", 0) == 0) name = "windows-" + name.substr(std::string("microsoft-cp").size());
    if (name == "TIS620-2533") name = "TIS-620";
    return name;
}

} // namespace

std::vector<std::u16string> ignoredWordsOfNames(const std::set<std::u16string>& names)
{
    std::vector<std::u16string> words;
    for (const std::u16string& name : names) {
        for (std::u16string_view piece : text::split(name, u' ')) {
            if (piece.empty()) continue;
            words.emplace_back(piece);
            words.push_back(capitalised(piece));
        }
    }
    return words;
}

std::set<std::u16string> namesOfThePlay(const Project& project)
{
    std::set<std::u16string> names;
    for (const TitleItem& title : project.titles)
        if (!title.who.empty()) names.insert(title.who);
    return names;
}

std::optional<std::u16string> spellingLanguage(const Project& project, const std::optional<std::u16string>& editLanguage)
{
    return editLanguage ? editLanguage : project.titlesLanguage;
}

std::u16string spellingText(const TitleItem& title, const std::optional<std::u16string>& editLanguage)
{
    return title.linesIn(editLanguage).joined(u" ");
}

// Hunspell is the spelling module's, loaded when the first dictionary opens.
struct SpellChecker::Dictionary {
    void* hunspell = nullptr;
    readerModules::Spell spell = nullptr;
    readerModules::CloseDictionary close = nullptr;
    bool utf8 = true;
    UConverter* converter = nullptr; // the dictionary's own encoding when it is not UTF-8

    Dictionary() = default;
    Dictionary(const Dictionary&) = delete;
    Dictionary& operator=(const Dictionary&) = delete;
    ~Dictionary()
    {
        if (converter) ucnv_close(converter);
        if (hunspell) close(hunspell);
    }

    bool knows(const std::string& word) const { return spell(hunspell, word); }

    // The word in the dictionary's encoding; none when that encoding cannot write it.
    std::optional<std::string> encode(std::u16string_view word) const
    {
        if (utf8) return text::toUtf8(word);
        ucnv_reset(converter);
        std::string out(word.size() * 4 + 8, '\0');
        UErrorCode status = U_ZERO_ERROR;
        const int32_t length = ucnv_fromUChars(converter, out.data(), static_cast<int32_t>(out.size()), word.data(),
                                               static_cast<int32_t>(word.size()), &status);
        if (U_FAILURE(status)) return std::nullopt;
        out.resize(static_cast<size_t>(length));
        return out;
    }
};

SpellChecker::SpellChecker(std::vector<std::filesystem::path> folders, std::optional<std::u16string> defaultLanguage)
    : folders_(std::move(folders)), defaultLanguage_(std::move(defaultLanguage))
{
    for (const std::filesystem::path& folder : folders_) {
        std::error_code error;
        for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
            const std::filesystem::path& path = it->path();
            if (path.extension() != ".dic") continue;
            std::filesystem::path aff = path;
            aff.replace_extension(".aff");
            std::error_code ignored;
            if (!std::filesystem::is_regular_file(path, ignored) || !std::filesystem::is_regular_file(aff, ignored))
                continue;
            files_.emplace(path.stem().string(), folder); // the first folder keeps a name
        }
    }
    for (const auto& [name, folder] : files_) languages_.push_back(name);
}

SpellChecker::~SpellChecker() = default;

std::vector<std::filesystem::path> SpellChecker::systemFolders()
{
    std::vector<std::filesystem::path> folders;
    if (const char* path = std::getenv("DICPATH"); path && *path) {
        const std::u16string list = text::fromUtf8(path);
        for (std::u16string_view piece : text::split(list, u':'))
            if (!piece.empty()) folders.emplace_back(text::toUtf8(piece));
        return folders;
    }
    return {"/usr/share/hunspell"};
}

SpellChecker& SpellChecker::shared()
{
    static SpellChecker checker(systemFolders(), text::fromUtf8(icu::Locale::getDefault().getName()));
    return checker;
}

std::optional<std::string> SpellChecker::checkingLanguage(const std::optional<std::u16string>& code) const
{
    auto match = [this](const std::string& wanted) -> std::optional<std::string> {
        if (wanted.empty()) return std::nullopt;
        for (const std::string& name : languages_) {
            if (name == wanted || name.rfind(wanted + "_", 0) == 0) return name;
        }
        return std::nullopt;
    };
    if (code) return match(text::toUtf8(*code));
    if (!defaultLanguage_) return std::nullopt;
    const std::string fallback = text::toUtf8(*defaultLanguage_);
    if (auto found = match(fallback)) return found;
    return match(fallback.substr(0, fallback.find_first_of("_-@.")));
}

SpellChecker::Dictionary* SpellChecker::dictionary(const std::optional<std::u16string>& code)
{
    const std::optional<std::string> name = checkingLanguage(code);
    if (!name) return nullptr;
    auto loaded = loaded_.find(*name);
    if (loaded == loaded_.end()) {
        const auto open = reinterpret_cast<readerModules::OpenDictionary>(
            readerModules::entry(readerModules::spellingModule, readerModules::openDictionaryEntry));
        const auto spell = reinterpret_cast<readerModules::Spell>(
            readerModules::entry(readerModules::spellingModule, readerModules::spellEntry));
        const auto close = reinterpret_cast<readerModules::CloseDictionary>(
            readerModules::entry(readerModules::spellingModule, readerModules::closeDictionaryEntry));
        // Without the module (a damaged installation) no dictionary opens: nothing is flagged, as in
        // a language nobody installed, and the next check tries again.
        if (!open || !spell || !close) return nullptr;
        auto made = std::make_unique<Dictionary>();
        const std::filesystem::path folder = files_.at(*name);
        const std::string aff = (folder / (*name + ".aff")).string();
        const std::string dic = (folder / (*name + ".dic")).string();
        std::string encoding;
        made->hunspell = open(aff.c_str(), dic.c_str(), encoding);
        made->spell = spell;
        made->close = close;
        made->utf8 = encoding.empty() || encoding == "UTF-8" || encoding == "utf-8";
        if (!made->utf8) {
            UErrorCode status = U_ZERO_ERROR;
            made->converter = ucnv_open(icuEncodingName(encoding).c_str(), &status);
            if (U_FAILURE(status) || !made->converter) {
                // An encoding nothing here can write: the dictionary checks nothing.
                made.reset();
            } else {
                status = U_ZERO_ERROR;
                ucnv_setFromUCallBack(made->converter, UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
            }
        }
        loaded = loaded_.emplace(*name, std::move(made)).first;
    }
    return loaded->second.get();
}

bool SpellChecker::knows(Dictionary& dictionary, std::u16string_view word) const
{
    if (ignored_.count(std::u16string(word)) || hasDigit(word)) return true;
    const std::u16string composed = text::nfc(word);
    const std::optional<std::string> encoded = dictionary.encode(composed);
    if (encoded && dictionary.knows(*encoded)) return true;
    // A typographic apostrophe where the dictionary lists the straight one.
    if (composed.find(u'\u2019') != std::u16string::npos) {
        std::u16string straight = composed;
        std::replace(straight.begin(), straight.end(), u'\u2019', u'\'');
        const std::optional<std::string> again = dictionary.encode(straight);
        return again && dictionary.knows(*again);
    }
    return false;
}

template <typename F> void SpellChecker::scan(Dictionary& dictionary, std::u16string_view text, F&& misspelt)
{
    icu::BreakIterator* words = wordIterator();
    if (!words) return;
    ++checks_;
    const icu::UnicodeString subject = unicode(text);
    words->setText(subject);
    int32_t start = words->first();
    for (int32_t end = words->next(); end != icu::BreakIterator::DONE; start = end, end = words->next()) {
        // Words of letters only: numbers, punctuation, spaces and ideographs are not checked.
        const int32_t status = words->getRuleStatus();
        if (status < UBRK_WORD_LETTER || status >= UBRK_WORD_LETTER_LIMIT) continue;
        const std::u16string_view word = text.substr(size_t(start), size_t(end - start));
        if (!knows(dictionary, word) && !misspelt(int64_t(start), int64_t(end - start))) return;
    }
}

void SpellChecker::useNames(const std::set<std::u16string>& names)
{
    if (names == names_) return;
    names_ = names;
    results_.clear();
    ++documentTag_;
    ignoredList_ = ignoredWordsOfNames(names_);
    ignored_ = std::set<std::u16string>(ignoredList_.begin(), ignoredList_.end());
}

bool SpellChecker::hasSpellingIssue(std::u16string_view text, const std::optional<std::u16string>& language,
                                    const std::set<std::u16string>& names)
{
    if (text.empty()) return false;
    useNames(names);
    std::u16string key = language.value_or(u"");
    key += u'\u0001';
    key += text;
    if (const auto cached = results_.find(key); cached != results_.end()) return cached->second;
    bool issue = false;
    if (Dictionary* found = dictionary(language)) {
        scan(*found, text, [&issue](int64_t, int64_t) {
            issue = true;
            return false;
        });
    }
    results_.emplace(std::move(key), issue);
    return issue;
}

std::vector<MisspelledWord> SpellChecker::misspelledWords(std::u16string_view text,
                                                          const std::optional<std::u16string>& language,
                                                          const std::set<std::u16string>& names)
{
    std::vector<MisspelledWord> words;
    if (text.empty()) return words;
    useNames(names);
    if (Dictionary* found = dictionary(language)) {
        scan(*found, text, [&words](int64_t start, int64_t length) {
            words.push_back({start, length});
            return true;
        });
    }
    return words;
}

} // namespace lumetra
