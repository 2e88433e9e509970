/*
 * Finds the words of a text that a Hunspell dictionary does not know, leaving out the names of the
 * play. A question goes from a language code to an installed dictionary's name, then to the opened
 * dictionary, then word by word through ICU's word iterator. Folders are read on the first
 * question and dictionaries opened on first use, in place or, once a post function is set, on
 * detached threads. Those threads hand results over in shared Scan and Load records, which the
 * checker adopts on the main thread, at a posted wake-up or the next question. Until then nothing
 * is flagged.
 */
#include "app/editor/SpellChecker.h"

#include "app/document/ReaderModules.h"

#include "engine/Text.h"

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/ucnv.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <mutex>
#include <system_error>
#include <thread>

namespace lumetra {
namespace {

icu::UnicodeString unicode(std::u16string_view s)
{
    // A read-only alias: ICU reads the caller's characters without copying them, so the viewed
    // text must outlive the result. The false says that no terminating zero follows.
    return icu::UnicodeString(false, s.data(), static_cast<int32_t>(s.size()));
}

std::u16string capitalised(std::u16string_view word)
{
    icu::UnicodeString s(word.data(), static_cast<int32_t>(word.size()));
    // Title case also lowers the rest of the word: "HAMLET" becomes "Hamlet". The root locale
    // keeps the result the same whatever language the system runs in.
    s.toTitle(nullptr, icu::Locale::getRoot());
    return std::u16string(s.getBuffer(), static_cast<size_t>(s.length()));
}

// The word iterator of the root locale, made once: Hunspell, not the iterator, knows the language.
icu::BreakIterator* wordIterator()
{
    // A failure is kept as null for the life of the process, and scan() then flags nothing. The
    // one iterator holds the text it walks, so two scans must not overlap.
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
    // "microsoft-cp1251" becomes "windows-1251": the twelve characters up to and including "cp"
    // are cut off and the number stays.
    if (name.rfind("microsoft-", 0) == 0) name = "windows-" + name.substr(std::string("microsoft-cp").size());
    if (name == "TIS620-2533") name = "TIS-620";
    return name;
}

// The dictionaries (NAME.aff beside NAME.dic) in the folders; the first folder keeps a name.
std::map<std::string, std::filesystem::path> dictionariesIn(const std::vector<std::filesystem::path>& folders)
{
    std::map<std::string, std::filesystem::path> files;
    for (const std::filesystem::path& folder : folders) {
        // A fresh error for each folder: one that is absent or unreadable ends its own loop, and
        // the next folder is still read.
        std::error_code error;
        for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
            const std::filesystem::path& path = it->path();
            if (path.extension() != ".dic") continue;
            std::filesystem::path aff = path;
            aff.replace_extension(".aff");
            std::error_code ignored;
            if (!std::filesystem::is_regular_file(path, ignored) || !std::filesystem::is_regular_file(aff, ignored))
                continue;
            // The key is the bare name and the value the folder: en_GB.dic in /a gives "en_GB"
            // with /a. Dictionary::open puts both file names together again. emplace leaves an
            // existing name alone, which gives earlier folders precedence.
            files.emplace(path.stem().string(), folder);
        }
    }
    return files;
}

// Made once and never destroyed: loading threads may still run while the process exits.
struct Testing {
    // Guards the hook, which one thread may set while loading threads read it.
    std::mutex mutex;
    std::function<void(const std::string&)> hook;
};
Testing& testing()
{
    static Testing* t = new Testing;
    return *t;
}

void runLoadingHook(const std::string& name)
{
    std::function<void(const std::string&)> hook;
    {
        // Only the copy is made under the lock. The hook runs after it is released, so a hook that
        // blocks, or sets another one, does not hold up other threads.
        const std::lock_guard lock(testing().mutex);
        hook = testing().hook;
    }
    if (hook) hook(name);
}

// Jobs under way on threads, counted over all checkers of the process.
std::atomic<int> loadingThreads{0};

} // namespace

// Gives each space-separated piece of a name as written and capitalised, since names in capitals
// turn up in the text in ordinary case: "LADY MACBETH" gives LADY, Lady, MACBETH, Macbeth. A piece
// already capitalised appears twice; useNames() drops the repeats in its set.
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

// The language being edited wins, else the titles' own. When neither is set the result is empty,
// and checkingLanguage() turns to the checker's default language.
std::optional<std::u16string> spellingLanguage(const Project& project, const std::optional<std::u16string>& editLanguage)
{
    return editLanguage ? editLanguage : project.titlesLanguage;
}

std::u16string spellingText(const TitleItem& title, const std::optional<std::u16string>& editLanguage)
{
    // The space keeps the last word of one line and the first of the next from running together
    // into one unknown word.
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
    // The dictionary owns a raw handle and a converter; a copy would release both twice.
    Dictionary(const Dictionary&) = delete;
    Dictionary& operator=(const Dictionary&) = delete;
    ~Dictionary()
    {
        if (converter) ucnv_close(converter);
        // Also cleans up after an open() that gave up halfway, when the dictionary was opened but
        // its encoding had no converter.
        if (hunspell) close(hunspell);
    }

    bool knows(const std::string& word) const { return spell(hunspell, word); }

    // The word in the dictionary's encoding; none when that encoding cannot write it.
    std::optional<std::string> encode(std::u16string_view word) const
    {
        if (utf8) return text::toUtf8(word);
        // The converter serves word after word and carries state, so each word starts from a clean
        // one. It also means that one dictionary must not encode on two threads at once.
        ucnv_reset(converter);
        // Room for four bytes per UTF-16 unit and eight to spare, so 28 for a word of five;
        // resize() then cuts it to what was written.
        std::string out(word.size() * 4 + 8, '\0');
        UErrorCode status = U_ZERO_ERROR;
        const int32_t length = ucnv_fromUChars(converter, out.data(), static_cast<int32_t>(out.size()), word.data(),
                                               static_cast<int32_t>(word.size()), &status);
        // Reached for a character the encoding lacks, because open() sets the stop callback.
        // knows() treats such a word as not found in this spelling.
        if (U_FAILURE(status)) return std::nullopt;
        out.resize(static_cast<size_t>(length));
        return out;
    }

    // Null when it cannot be opened: without the spelling module (a damaged installation;
    // `moduleMissing`), or in an encoding nothing here can write. Any thread.
    static std::unique_ptr<Dictionary> open(const std::filesystem::path& folder, const std::string& name,
                                            bool& moduleMissing)
    {
        // Runs on the thread that loads, before anything is opened, so a hook that waits keeps the
        // load under way.
        runLoadingHook(name);
        const auto openEntry = reinterpret_cast<readerModules::OpenDictionary>(
            readerModules::entry(readerModules::spellingModule, readerModules::openDictionaryEntry));
        const auto spellEntry = reinterpret_cast<readerModules::Spell>(
            readerModules::entry(readerModules::spellingModule, readerModules::spellEntry));
        const auto closeEntry = reinterpret_cast<readerModules::CloseDictionary>(
            readerModules::entry(readerModules::spellingModule, readerModules::closeDictionaryEntry));
        // All three entries are needed: without the closing one, an opened dictionary could not be
        // released.
        moduleMissing = !openEntry || !spellEntry || !closeEntry;
        if (moduleMissing) return nullptr;
        auto made = std::make_unique<Dictionary>();
        const std::string aff = (folder / (name + ".aff")).string();
        const std::string dic = (folder / (name + ".dic")).string();
        std::string encoding;
        made->hunspell = openEntry(aff.c_str(), dic.c_str(), encoding);
        // Set before any early return below, since the destructor needs `close` to release the
        // handle.
        made->spell = spellEntry;
        made->close = closeEntry;
        // A dictionary that names no encoding is taken as UTF-8.
        made->utf8 = encoding.empty() || encoding == "UTF-8" || encoding == "utf-8";
        if (!made->utf8) {
            UErrorCode status = U_ZERO_ERROR;
            made->converter = ucnv_open(icuEncodingName(encoding).c_str(), &status);
            if (U_FAILURE(status) || !made->converter) return nullptr;
            status = U_ZERO_ERROR;
            // By default ICU writes a substitute for a character it cannot convert, and a
            // different word would be looked up. Stopping makes encode() report the failure
            // instead.
            ucnv_setFromUCallBack(made->converter, UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
        }
        return made;
    }
};

// Shared with the thread that reads the folders, or loads a dictionary: `done` hands the result over.
struct SpellChecker::Scan {
    // Set last by the thread and read first by the checker: the store makes `files` visible to
    // whoever sees true. Before that the map belongs to the thread alone.
    std::atomic<bool> done{false};
    std::map<std::string, std::filesystem::path> files;
};

struct SpellChecker::Load {
    // The same rule as in Scan: `dictionary` may be touched only once this reads true. It may
    // still be null then, when opening failed.
    std::atomic<bool> done{false};
    std::unique_ptr<Dictionary> dictionary;
};

SpellChecker::SpellChecker(std::vector<std::filesystem::path> folders, std::optional<std::u16string> defaultLanguage)
    : folders_(std::move(folders)), defaultLanguage_(std::move(defaultLanguage))
{
}

// A thread still loading keeps what it loads (and lets it go) by itself: nothing waits for it here.
SpellChecker::~SpellChecker() = default;

// From here on reading and opening go to threads. The post function is called on those threads and
// must run what it gets on the main thread.
void SpellChecker::loadInBackground(Post post) { post_ = std::move(post); }

void SpellChecker::setLoadingHookForTesting(std::function<void(const std::string& name)> hook)
{
    const std::lock_guard lock(testing().mutex);
    testing().hook = std::move(hook);
}

int SpellChecker::loadsUnderWay() { return loadingThreads.load(); }

// Runs the job on a detached thread, then posts a wake-up that adopts whatever has finished. The
// job must own all it uses, because the checker may be destroyed while it runs.
void SpellChecker::startOnThread(std::function<void()> job)
{
    // Posted back to the main thread, where the checker lives and dies.
    std::function<void()> wake = [this, alive = std::weak_ptr<char>(alive_)] {
        // The weak pointer tells whether the checker still exists. Testing it and then calling is
        // sound only because the wake-up and the destructor run on the same thread.
        if (alive.lock()) adoptLoaded();
    };
    // Counted before the thread starts, so loadsUnderWay() does not miss one that is just
    // starting.
    ++loadingThreads;
    try {
        // The job, the wake-up and the post function are copied in, not moved: the thread must not
        // reach into the checker, and the catch below still needs the originals when no thread
        // could be made.
        std::thread([job, wake, post = post_]() mutable {
            job();
            job = nullptr; // lets go of a dictionary nobody waits for any more
            post(std::move(wake));
            --loadingThreads;
        }).detach();
    } catch (const std::system_error&) {
        // No thread to be had: loaded here, as without a background.
        --loadingThreads;
        job();
        // Posted here too, so listeners hear of the result later, as they would from a thread, and
        // not in the middle of the caller's question.
        post_(std::move(wake));
    }
}

// Starts reading the folders on the first call and says whether the names are known yet. Without a
// post function the first call reads them itself and returns true.
bool SpellChecker::scanned()
{
    if (!scan_) {
        scan_ = std::make_shared<Scan>();
        if (post_) {
            startOnThread([scan = scan_, folders = folders_] {
                scan->files = dictionariesIn(folders);
                scan->done.store(true);
            });
        } else {
            scan_->files = dictionariesIn(folders_);
            scan_->done.store(true);
        }
    }
    if (!scan_->done.load()) return false;
    // Takes the names over once. They come out of a sorted map, so languages_ is in name order,
    // and checkingLanguage() picks the first match in that order.
    if (files_.empty() && !scan_->files.empty()) {
        files_ = std::move(scan_->files);
        for (const auto& [name, folder] : files_) languages_.push_back(name);
    }
    return true;
}

void SpellChecker::adoptLoaded()
{
    // The folder scan shares this wake-up, so its names are taken over before the loads are looked
    // at.
    scanned();
    for (auto it = loading_.begin(); it != loading_.end();) {
        if (!it->second->done.load()) {
            ++it;
            continue;
        }
        // A null dictionary is stored as well; dictionary() then finds the entry and does not try
        // to open it again.
        loaded_.emplace(it->first, std::move(it->second->dictionary));
        it = loading_.erase(it);
    }
    // A listener may add or drop listeners.
    std::erase_if(listeners_, [](const auto& listener) { return listener.expired(); });
    // The loop walks a copy, so listeners can change the list meanwhile. Locking each one keeps it
    // alive during its call, and one dropped earlier in the round is passed over.
    const auto listeners = listeners_;
    for (const auto& listener : listeners)
        if (const auto called = listener.lock()) (*called)();
}

// The returned handle is the listener's only owner, as the list holds a weak pointer. Letting go
// of the handle ends the listening.
std::shared_ptr<void> SpellChecker::whenLoaded(std::function<void()> listener)
{
    auto held = std::make_shared<std::function<void()>>(std::move(listener));
    listeners_.push_back(held);
    return held;
}

bool SpellChecker::isLoading(const std::optional<std::u16string>& language)
{
    // Without a post function everything is loaded within the question itself, so nothing can be
    // pending.
    if (!post_) return false;
    if (!scanned()) return true;
    const std::optional<std::string> name = checkingLanguage(language);
    if (!name) return false;
    dictionary(language); // starts its loading, or takes it over when done
    return loading_.count(*name) != 0;
}

const std::vector<std::string>& SpellChecker::availableLanguages()
{
    // While a thread still reads the folders the list is empty; whenLoaded() tells when to ask
    // again.
    scanned();
    return languages_;
}

std::vector<std::filesystem::path> SpellChecker::systemFolders()
{
    std::vector<std::filesystem::path> folders;
    // A DICPATH that is set and not empty replaces the standard folder instead of adding to it.
    // "/a::/b" gives /a and /b, the empty piece being dropped.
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

// Turns a language code into the name of an installed dictionary. A given code has no fallback:
// "en_NZ" without its dictionary gives none, even beside en_GB. Only the default language is
// retried by its bare language.
std::optional<std::string> SpellChecker::checkingLanguage(const std::optional<std::u16string>& code)
{
    if (!scanned()) return std::nullopt;
    auto match = [this](const std::string& wanted) -> std::optional<std::string> {
        if (wanted.empty()) return std::nullopt;
        for (const std::string& name : languages_) {
            // The added underscore makes "en" match en_GB but "e" not. With en_AU and en_GB
            // installed, "en" gives en_AU, the first by name.
            if (name == wanted || name.rfind(wanted + "_", 0) == 0) return name;
        }
        return std::nullopt;
    };
    if (code) return match(text::toUtf8(*code));
    if (!defaultLanguage_) return std::nullopt;
    const std::string fallback = text::toUtf8(*defaultLanguage_);
    if (auto found = match(fallback)) return found;
    // A default of "de_AT" that is not installed is cut at the first separator to "de", which
    // finds de_DE.
    return match(fallback.substr(0, fallback.find_first_of("_-@.")));
}

SpellChecker::Dictionary* SpellChecker::dictionary(const std::optional<std::u16string>& code)
{
    const std::optional<std::string> name = checkingLanguage(code);
    if (!name) return nullptr;
    // A null entry counts as an answer: opening was tried and failed, and it is not repeated for
    // each text.
    if (const auto loaded = loaded_.find(*name); loaded != loaded_.end()) return loaded->second.get();
    const std::filesystem::path folder = files_.at(*name);
    if (post_) {
        const auto loading = loading_.find(*name);
        if (loading == loading_.end()) {
            auto load = std::make_shared<Load>();
            // Entered before the thread starts, so another question in the meantime finds the
            // entry and starts no second load.
            loading_.emplace(*name, load);
            // A dictionary that cannot be opened stays unopened: nothing is flagged in its language.
            startOnThread([load, folder, name = *name] {
                bool moduleMissing = false;
                load->dictionary = Dictionary::open(folder, name, moduleMissing);
                load->done.store(true);
            });
            return nullptr;
        }
        if (!loading->second->done.load()) return nullptr;
        // A question that comes after the load has finished but before its wake-up takes the
        // dictionary over at once.
        Dictionary* made = loaded_.emplace(*name, std::move(loading->second->dictionary)).first->second.get();
        loading_.erase(loading);
        return made;
    }
    bool moduleMissing = false;
    std::unique_ptr<Dictionary> made = Dictionary::open(folder, *name, moduleMissing);
    // Without the module nothing is flagged, as in a language nobody installed, and the next check
    // tries again.
    if (moduleMissing) return nullptr;
    return loaded_.emplace(*name, std::move(made)).first->second.get();
}

bool SpellChecker::knows(Dictionary& dictionary, std::u16string_view word) const
{
    // Names are compared exactly as spelled, before any normalising.
    if (ignored_.count(std::u16string(word)) || hasDigit(word)) return true;
    // Joins a letter and a separate accent into one character: e followed by U+0301 becomes é, the
    // form in which the word can match a dictionary entry.
    const std::u16string composed = text::nfc(word);
    const std::optional<std::string> encoded = dictionary.encode(composed);
    if (encoded && dictionary.knows(*encoded)) return true;
    // A typographic apostrophe where the dictionary lists the straight one.
    if (composed.find(u'\u2019') != std::u16string::npos) {
        std::u16string straight = composed;
        std::replace(straight.begin(), straight.end(), u'\u2019', u'\'');
        // Encoded anew, as the first try may have failed on the apostrophe itself: ISO-8859-1 has
        // no U+2019, so "don’t" gets its answer only as "don't".
        const std::optional<std::string> again = dictionary.encode(straight);
        return again && dictionary.knows(*again);
    }
    return false;
}

// Calls `misspelt` with the start and length of each unknown word, in order, until it returns
// false.
template <typename F> void SpellChecker::scan(Dictionary& dictionary, std::u16string_view text, F&& misspelt)
{
    icu::BreakIterator* words = wordIterator();
    if (!words) return;
    ++checks_;
    const icu::UnicodeString subject = unicode(text);
    // The iterator keeps a reference to `subject`, which in turn aliases `text`; both must stay
    // unchanged until the loop ends.
    words->setText(subject);
    // Each step covers the piece between two neighbouring boundaries. "Hi, you" has them at 0, 2,
    // 3, 4 and 7, so the words are 0 to 2 and 4 to 7; the comma and the space are skipped by their
    // status.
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
    // The remembered answers depend on the names, but their keys do not hold them, so a change of
    // names must empty the cache.
    results_.clear();
    ++documentTag_;
    ignoredList_ = ignoredWordsOfNames(names_);
    ignored_ = std::set<std::u16string>(ignoredList_.begin(), ignoredList_.end());
}

bool SpellChecker::hasSpellingIssue(std::u16string_view text, const std::optional<std::u16string>& language,
                                    const std::set<std::u16string>& names)
{
    if (text.empty()) return false;
    // Must come before the cache is searched, or an answer given under other names could be
    // returned.
    useNames(names);
    std::u16string key = language.value_or(u"");
    // Separates language from text, so that no language with "enough" and "en" with "ough" get
    // different keys.
    key += u'\u0001';
    key += text;
    if (const auto cached = results_.find(key); cached != results_.end()) return cached->second;
    bool issue = false;
    Dictionary* found = dictionary(language);
    // Not flagged yet, and not remembered.
    if (!found && isLoading(language)) return false;
    if (found) {
        scan(*found, text, [&issue](int64_t, int64_t) {
            issue = true;
            // One unknown word settles the answer, so the scan stops there.
            return false;
        });
    }
    results_.emplace(std::move(key), issue);
    return issue;
}

// Gives every unknown word with its offset and length in UTF-16 units of `text`. Nothing is
// cached, and the result is empty while the dictionary is still loading, so a caller that shows it
// has to ask again when whenLoaded() reports.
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
