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
    // The stored value when it has the type asked for, else the key's default when that has
    // it, else absent. A stored integer counts as a number.
    std::optional<double> number(const std::string& key) const;
    std::optional<bool> boolean(const std::string& key) const;
    std::optional<std::u16string> string(const std::string& key) const;
    // How the models (output manager, phone server) read a Boolean: `fallback` while nothing is
    // stored; otherwise the stored value read as a Boolean, whatever its type (a number is true
    // unless 0; a text is true when it starts with Y, y, T, t or a digit 1 to 9 after optional
    // spaces, a sign and zeros; anything else is false).
    bool boolPreference(const std::string& key, bool fallback) const;

    // The narrowest average letter width the cutting measures with (text.minLetterWidthPx): 6
    // unless a number is stored; 0 turns the limit off.
    static constexpr std::string_view minLetterWidthKey = "text.minLetterWidthPx";
    static constexpr double defaultMinLetterWidthPx = 6.0;
    double minLetterWidthPx() const;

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
