/*
 * Holds the preferences as one JSON object in memory and mirrors it to a file. Construction and
 * open load the file; set and remove change the object, save it, then tell the observers the key.
 * The typed readers try the stored value first and then the default table. mutex_ guards the
 * values and the path, saveMutex_ keeps file writes in order, and observersMutex_ guards the
 * observer list. load and save take mutex_ themselves, so a caller must have let go of it.
 */
#include "app/platform/Preferences.h"

#include "app/document/SafeWrite.h"

#include "engine/Text.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace lumetra {
namespace {

// The old file or the whole new one, never half of one; a failure (a full disk) keeps the old.
void writeAtomically(const std::filesystem::path& file, const std::string& data)
{
    std::error_code error;
    std::filesystem::create_directories(file.parent_path(), error);
    try {
        safeWrite::replaceFile(file, data, 0600);
    } catch (const std::exception&) {
        // Preferences are written on every change; the next change tries again.
    }
}

// The store's Boolean conversion, for a value of any type.
bool asBoolean(const nlohmann::json& value)
{
    if (value.is_boolean()) return value.get<bool>();
    if (value.is_number()) return value.get<double>() != 0.0;
    if (!value.is_string()) return false;
    const std::string& textValue = value.get_ref<const std::string&>();
    // " -007" passes the space, the sign and two zeros and stops at 7, so it is true; "0.5" stops
    // at the dot and "000" at the end, so both are false.
    size_t i = 0;
    while (i < textValue.size() && (textValue[i] == ' ' || textValue[i] == '\t')) ++i;
    if (i < textValue.size() && std::string_view("YyTt").find(textValue[i]) != std::string_view::npos) return true;
    if (i < textValue.size() && (textValue[i] == '+' || textValue[i] == '-')) ++i;
    while (i < textValue.size() && textValue[i] == '0') ++i;
    return i < textValue.size() && textValue[i] >= '1' && textValue[i] <= '9';
}

} // namespace

Preferences::Preferences(std::filesystem::path file) : file_(std::move(file)) { load(); }

Preferences& Preferences::shared()
{
    static Preferences store(standardPath());
    return store;
}

std::filesystem::path Preferences::standardPath()
{
    std::filesystem::path base;
    // A relative or empty XDG_CONFIG_HOME counts as unset, as the XDG base directory rules ask.
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && *config && config[0] == '/') {
        base = config;
    } else {
        const char* home = std::getenv("HOME");
        base = std::filesystem::path(home && *home ? home : "/tmp") / ".config";
    }
    return base / "lumetra" / "preferences.json";
}

std::optional<nlohmann::json> Preferences::defaultValue(std::string_view key)
{
    using namespace preference;
    // Built once, on the first call, and only read afterwards, so threads can search it without a
    // lock. std::less<> lets find take the string_view without making a string.
    static const std::map<std::string, nlohmann::json, std::less<>> defaults = [] {
        std::map<std::string, nlohmann::json, std::less<>> table;
        for (const auto* p : {&outputInEdit, &notSpokenColored, &separatePlayhead, &keepAwake, &hidePointer,
                              &spokenScript, &inspectorProjection, &inspectorText, &inspectorDevice, &inspectorVenue,
                              &inspectorScripts, &inspectorSpoken, &phonesEnabled, &remoteEnabled,
                              &automaticUpdateChecks})
            table.emplace(p->key, p->fallback);
        for (const auto* p : {&notSpokenColor, &inspectorTab})
            table.emplace(p->key, text::toUtf8(std::u16string(p->fallback)));
        table.emplace(preference::minLetterWidthPx.key, preference::minLetterWidthPx.fallback);
        return table;
    }();
    if (auto it = defaults.find(key); it != defaults.end()) return it->second;
    // The bare prefix, with no service after it, has no default.
    if (key.starts_with(translationModelPrefix) && key.size() > translationModelPrefix.size())
        return nlohmann::json("");
    return std::nullopt;
}

void Preferences::open(std::filesystem::path file)
{
    {
        std::unique_lock lock(mutex_);
        file_ = std::move(file);
    }
    // A shared_mutex cannot be locked twice by one thread, so the block above must end before load
    // locks it again. Observers are not told of the new values.
    load();
}

std::filesystem::path Preferences::path() const
{
    std::shared_lock lock(mutex_);
    return file_;
}

void Preferences::load()
{
    std::unique_lock lock(mutex_);
    values_ = nlohmann::json::object();
    unreadable_ = false;
    std::ifstream in(file_, std::ios::binary);
    if (!in) return; // no file yet: every key at its default
    // Read no further than the limit, whatever the file claims to be (it may not end at all).
    std::string bytes;
    std::vector<char> chunk(64 * 1024);
    // The last read usually falls short and fails, but gcount still reports its bytes; without
    // that test the file's tail would be lost.
    while (in.read(chunk.data(), static_cast<std::streamsize>(chunk.size())) || in.gcount() > 0) {
        bytes.append(chunk.data(), static_cast<size_t>(in.gcount()));
        if (bytes.size() > maxFileBytes) {
            unreadable_ = true;
            return;
        }
    }
    // With exceptions off, bad JSON comes back as a discarded value, which is no object. An empty
    // file therefore counts as unreadable too.
    auto parsed = nlohmann::json::parse(bytes, nullptr, false);
    if (parsed.is_object()) values_ = std::move(parsed);
    else unreadable_ = true;
}

void Preferences::save()
{
    // Readers never wait for the disk: the text is taken under the shared lock and written
    // under a lock of its own. Each save writes the state current when it runs, so the last
    // one leaves the latest values.
    std::lock_guard writing(saveMutex_);
    std::string text;
    std::filesystem::path file;
    bool setAside = false;
    {
        // Exclusive because unreadable_ is cleared below: only the first save after a failed load
        // moves the file aside.
        std::unique_lock lock(mutex_);
        // Without the replace handler, dump throws on a string that is not valid UTF-8.
        text = values_.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
        file = file_;
        setAside = unreadable_;
        unreadable_ = false;
    }
    if (setAside) {
        std::error_code error;
        // Must come before the write, which would otherwise replace the file that could not be
        // read. A failed rename does not stop the save.
        std::filesystem::rename(file, std::filesystem::path(file.string() + ".unreadable"), error);
    }
    writeAtomically(file, text);
}

std::optional<nlohmann::json> Preferences::stored(const std::string& key) const
{
    std::shared_lock lock(mutex_);
    auto it = values_.find(key);
    if (it == values_.end()) return std::nullopt;
    return *it;
}

// pick gives an empty optional for a type it does not accept. With the text "8" stored under
// text.minLetterWidthPx, number refuses it and returns the default 6.0; a key without a default
// gives nothing.
template <class Pick>
auto Preferences::typed(const std::string& key, Pick pick) const -> decltype(pick(nlohmann::json()))
{
    if (auto value = stored(key)) {
        if (auto result = pick(*value)) return result;
    }
    if (auto fallback = defaultValue(key)) return pick(*fallback);
    return std::nullopt;
}

std::optional<double> Preferences::number(const std::string& key) const
{
    return typed(key, [](const nlohmann::json& v) -> std::optional<double> {
        if (!v.is_number()) return std::nullopt;
        return v.get<double>();
    });
}

std::optional<bool> Preferences::boolean(const std::string& key) const
{
    // asBoolean refuses no type, so the default applies only while the key is absent.
    return typed(key, [](const nlohmann::json& v) -> std::optional<bool> { return asBoolean(v); });
}

bool Preferences::value(const PreferenceKey<bool>& preference) const
{
    return boolean(std::string(preference.key)).value_or(preference.fallback);
}

double Preferences::value(const PreferenceKey<double>& preference) const
{
    return number(std::string(preference.key)).value_or(preference.fallback);
}

std::u16string Preferences::value(const PreferenceKey<std::u16string_view>& preference) const
{
    return string(std::string(preference.key)).value_or(std::u16string(preference.fallback));
}

std::optional<std::u16string> Preferences::string(const std::string& key) const
{
    return typed(key, [](const nlohmann::json& v) -> std::optional<std::u16string> {
        if (!v.is_string()) return std::nullopt;
        return text::fromUtf8(v.get_ref<const std::string&>());
    });
}

// Setting the value a key already has still writes the file and notifies.
void Preferences::set(const std::string& key, nlohmann::json value)
{
    {
        std::unique_lock lock(mutex_);
        values_[key] = std::move(value);
    }
    save();
    notify(key);
}

void Preferences::remove(const std::string& key)
{
    {
        std::unique_lock lock(mutex_);
        // Removing an absent key neither writes nor notifies.
        if (values_.erase(key) == 0) return;
    }
    save();
    notify(key);
}

int Preferences::addObserver(Observer observer)
{
    std::lock_guard lock(observersMutex_);
    const int id = nextObserver_++;
    observers_.emplace(id, std::move(observer));
    return id;
}

void Preferences::removeObserver(int id)
{
    std::lock_guard lock(observersMutex_);
    observers_.erase(id);
}

void Preferences::notify(const std::string& key)
{
    // The observers are copied and then called without the lock, so one may add or remove
    // observers, or set another preference, without a deadlock.
    std::vector<Observer> toCall;
    {
        std::lock_guard lock(observersMutex_);
        for (const auto& [id, observer] : observers_) toCall.push_back(observer);
    }
    for (const auto& observer : toCall) observer(key);
}

} // namespace lumetra
