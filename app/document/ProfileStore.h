#pragma once

// The display devices and venues the operator saved as reusable profiles, kept in the
// preferences under "profiles.v1" as the JSON text {"devices": [...], "venues": [...]}.
// A profile is known by its name alone (canonically equal, case-sensitive): saving one replaces
// every profile of its kind with that name and puts it last. Loaded once; one damaged profile
// costs only itself.

#include "app/document/ValueStore.h"
#include "engine/Display.h"

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace lumetra {

class ProfileStore {
public:
    static constexpr std::string_view key = "profiles.v1";

    // Loads what the store (the app's preferences) holds under the key; writes nothing.
    explicit ProfileStore(ValueStore& preferences);
    ProfileStore(const ProfileStore&) = delete;
    ProfileStore& operator=(const ProfileStore&) = delete;

    const std::vector<DisplayDevice>& devices() const { return devices_; }
    const std::vector<Venue>& venues() const { return venues_; }
    // An equal list changes nothing and tells nobody; neither writes the preferences.
    void setDevices(std::vector<DisplayDevice> devices);
    void setVenues(std::vector<Venue> venues);

    void saveDevice(const DisplayDevice& device);
    void saveVenue(const Venue& venue);
    void deleteDevice(std::u16string_view name);
    void deleteVenue(std::u16string_view name);
    // Writes both lists; a list that cannot be written as JSON leaves the stored value as it was.
    void save();

    // Called after a list changed.
    using Observer = std::function<void()>;
    int addObserver(Observer observer);
    void removeObserver(int id);

private:
    void load();
    void notify();

    ValueStore& preferences_;
    std::vector<DisplayDevice> devices_;
    std::vector<Venue> venues_;
    std::map<int, Observer> observers_;
    int nextObserver_ = 1;
};

} // namespace lumetra
