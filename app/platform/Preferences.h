#pragma once

// The user's preferences: one JSON object in the XDG config folder
// ($XDG_CONFIG_HOME/lumetra/preferences.json), readable by the user only because it holds the
// phone remote's key. Values keep their JSON types, so a string stored under a number key reads
// as that key's default. Reads may come from any thread; writes go to disk at once.
// Qt-free: the app wraps it to signal changes to views.

#include "app/document/ValueStore.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>

namespace lumetra {

// A preference that reads as a default while nothing is stored under its key.
template <class T>
struct PreferenceKey {
    std::string_view key;
    T fallback;
};

// Every preference with a default, declared once: read them through Preferences::value. Keys
// whose absence means something (output.display, remote.key, profiles.v1, the output geometry
// keys) are read with `stored` and `string`.
namespace preference {
inline constexpr PreferenceKey<double> minLetterWidthPx{"text.minLetterWidthPx", 6.0}; // 0: no limit
inline constexpr PreferenceKey<bool> outputInEdit{"output.inEdit", false};
inline constexpr PreferenceKey<bool> notSpokenColored{"structure.notSpokenColored", true};
inline constexpr PreferenceKey<std::u16string_view> notSpokenColor{"structure.notSpokenColor", u"#30B0C7"};
inline constexpr PreferenceKey<bool> separatePlayhead{"show.separatePlayhead", true};
inline constexpr PreferenceKey<bool> keepAwake{"show.keepAwake", true};
inline constexpr PreferenceKey<bool> hidePointer{"show.hidePointer", true};
inline constexpr PreferenceKey<bool> spokenScript{"show.spokenScript", true};
inline constexpr PreferenceKey<std::u16string_view> inspectorTab{"inspector.tab", u"info"};
inline constexpr PreferenceKey<bool> inspectorProjection{"inspector.projection", true};
inline constexpr PreferenceKey<bool> inspectorText{"inspector.text", true};
inline constexpr PreferenceKey<bool> inspectorDevice{"inspector.device", true};
inline constexpr PreferenceKey<bool> inspectorVenue{"inspector.venue", false};
inline constexpr PreferenceKey<bool> inspectorScripts{"inspector.scripts", true};
inline constexpr PreferenceKey<bool> inspectorSpoken{"inspector.spoken", true};
inline constexpr PreferenceKey<bool> phonesEnabled{"phones.enabled", false};
inline constexpr PreferenceKey<bool> remoteEnabled{"remote.enabled", false};
inline constexpr PreferenceKey<bool> automaticUpdateChecks{"updates.automaticChecks", false};
// "translation.model.<service>" reads as "" for every service.
inline constexpr std::string_view translationModelPrefix = "translation.model.";
} // namespace preference

class Preferences : public ValueStore {
public:
    explicit Preferences(std::filesystem::path file);
    Preferences(const Preferences&) = delete;
    Preferences& operator=(const Preferences&) = delete;

    // The application's store, at standardPath() when first used.
    static Preferences& shared();
    static std::filesystem::path standardPath();
    // The default that applies while a key is absent; none for keys whose absence means
    // something (output.display, remote.key, profiles.v1, the output geometry keys).
    static std::optional<nlohmann::json> defaultValue(std::string_view key);

    // A file larger than this is no preferences of ours (they take a few kilobytes): it is
    // treated as unreadable, unread, and set aside on the next write like any unreadable file.
    static constexpr size_t maxFileBytes = size_t{4} << 20;

    // Reads another file from now on (tests point the shared store at a scratch file).
    void open(std::filesystem::path file);
    std::filesystem::path path() const;

    // What is stored under the key, of whatever type; absent when nothing is.
    std::optional<nlohmann::json> stored(const std::string& key) const override;
    bool contains(const std::string& key) const { return stored(key).has_value(); }
    // A number or a text: the stored value when it has the type asked for, else the key's
    // default when that has it, else absent. A stored integer counts as a number.
    std::optional<double> number(const std::string& key) const;
    std::optional<std::u16string> string(const std::string& key) const;
    // A Boolean: the stored value read as a Boolean whatever its type (a number is true unless 0;
    // a text is true when it starts with Y, y, T, t or a digit 1 to 9 after optional spaces, a
    // sign and zeros; anything else is false), else the key's default, else absent.
    std::optional<bool> boolean(const std::string& key) const;

    // A declared preference, read as above, its default while nothing readable is stored.
    bool value(const PreferenceKey<bool>& preference) const;
    double value(const PreferenceKey<double>& preference) const;
    std::u16string value(const PreferenceKey<std::u16string_view>& preference) const;

    // The narrowest average letter width the cutting measures with; 0 turns the limit off.
    static constexpr std::string_view minLetterWidthKey = preference::minLetterWidthPx.key;
    static constexpr double defaultMinLetterWidthPx = preference::minLetterWidthPx.fallback;
    double minLetterWidthPx() const { return value(preference::minLetterWidthPx); }

    // Writing never fails loudly: when the file cannot be written the value still holds for
    // this run.
    void set(const std::string& key, nlohmann::json value) override;
    void remove(const std::string& key);

    // Called after every change with its key, on the thread that made it.
    using Observer = std::function<void(const std::string& key)>;
    int addObserver(Observer observer);
    void removeObserver(int id);

private:
    void load();
    void save();
    void notify(const std::string& key);
    template <class Pick>
    auto typed(const std::string& key, Pick pick) const -> decltype(pick(nlohmann::json()));

    mutable std::shared_mutex mutex_;
    std::mutex saveMutex_;
    std::filesystem::path file_;
    nlohmann::json values_ = nlohmann::json::object();
    bool unreadable_ = false; // the file held no JSON object: kept aside before it is replaced

    std::mutex observersMutex_;
    std::map<int, Observer> observers_;
    int nextObserver_ = 1;
};

} // namespace lumetra
