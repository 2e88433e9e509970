/*
 * Holds the device and venue profiles in memory and keeps them in the preferences as one JSON
 * string. Loading takes the whole value when it decodes and otherwise salvages single profiles.
 * Saving or deleting a profile edits a copy of the list, hands it to the setter, which notifies
 * observers if something changed, and then writes both lists. The setters alone don't write to the
 * preferences.
 */
#include "app/document/ProfileStore.h"

#include "engine/Text.h"

#include <algorithm>
#include <cmath>

namespace lumetra {
namespace {

using nlohmann::json;

// The profiles of one kind that decode; the others are dropped one by one.
template <class Profile>
std::vector<Profile> tolerantList(const json& stored, const char* member)
{
    // A missing member, or one that isn't an array, gives an empty list, so damage to one kind
    // leaves the other readable.
    std::vector<Profile> out;
    const auto it = stored.find(member);
    if (it == stored.end() || !it->is_array()) return out;
    for (const json& element : *it) {
        if (!element.is_object() && !element.is_array()) continue;
        try {
            out.push_back(element.get<Profile>());
        } catch (const std::exception&) {
            // A damaged profile costs only itself.
        }
    }
    return out;
}

// JSON holds no NaN or infinity: such a value would read back as null and lose the profile.
bool holdsOnlyFiniteNumbers(const json& value)
{
    // Integers, strings and the like pass at the end; arrays and objects are searched to any
    // depth.
    if (value.is_number_float()) return std::isfinite(value.get<double>());
    if (value.is_structured()) {
        return std::all_of(value.begin(), value.end(), [](const json& element) { return holdsOnlyFiniteNumbers(element); });
    }
    return true;
}

// Removes every profile whose name matches, not just the first, and tells whether there was one.
template <class Profile>
bool removeNamed(std::vector<Profile>& list, std::u16string_view name)
{
    const auto removed = std::erase_if(list, [&](const Profile& profile) { return text::canonicallyEqual(profile.name, name); });
    return removed > 0;
}

} // namespace

// Only a reference is kept, so the preferences must outlive this store.
ProfileStore::ProfileStore(ValueStore& preferences) : preferences_(preferences) { load(); }

void ProfileStore::load()
{
    // Clearing first means that an absent or unreadable value leaves both lists empty. Observers
    // aren't told of a load.
    devices_.clear();
    venues_.clear();
    const auto stored = preferences_.stored(std::string(key));
    if (!stored || !stored->is_string()) return;
    const std::string& data = stored->get_ref<const std::string&>();

    // With exceptions turned off, bad JSON comes back as a discarded value instead of throwing.
    const json parsed = json::parse(data, nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object()) return;
    try {
        // Both lists are decoded into locals before either member is set, so a failure in the
        // venues can't leave a half-taken result.
        auto devices = parsed.at("devices").get<std::vector<DisplayDevice>>();
        auto venues = parsed.at("venues").get<std::vector<Venue>>();
        devices_ = std::move(devices);
        venues_ = std::move(venues);
        return;
    } catch (const std::exception&) {
        // Not the whole value: keep what still reads, profile by profile.
    }
    devices_ = tolerantList<DisplayDevice>(parsed, "devices");
    venues_ = tolerantList<Venue>(parsed, "venues");
}

void ProfileStore::setDevices(std::vector<DisplayDevice> devices)
{
    // Setting an equal list is silent, which spares observers a needless call.
    if (devices == devices_) return;
    devices_ = std::move(devices);
    notify();
}

void ProfileStore::setVenues(std::vector<Venue> venues)
{
    if (venues == venues_) return;
    venues_ = std::move(venues);
    notify();
}

// A profile of the same name is replaced, and the new one goes to the end: saving A into A, B
// gives B, A. Observers hear of it before the preferences are written.
void ProfileStore::saveDevice(const DisplayDevice& device)
{
    auto devices = devices_;
    removeNamed(devices, device.name);
    devices.push_back(device);
    setDevices(std::move(devices));
    save();
}

void ProfileStore::saveVenue(const Venue& venue)
{
    auto venues = venues_;
    removeNamed(venues, venue.name);
    venues.push_back(venue);
    setVenues(std::move(venues));
    save();
}

void ProfileStore::deleteDevice(std::u16string_view name)
{
    auto devices = devices_;
    removeNamed(devices, name);
    setDevices(std::move(devices));
    save();
}

void ProfileStore::deleteVenue(std::u16string_view name)
{
    auto venues = venues_;
    removeNamed(venues, name);
    setVenues(std::move(venues));
    save();
}

void ProfileStore::save()
{
    std::string data;
    try {
        const json value = {{"devices", devices_}, {"venues", venues_}};
        if (!holdsOnlyFiniteNumbers(value)) return;
        // The strict handler throws on text that isn't valid UTF-8, so such a value is never
        // stored in altered form.
        data = value.dump(-1, ' ', false, json::error_handler_t::strict);
    } catch (const std::exception&) {
        return; // the stored value stays until a save succeeds
    }
    preferences_.set(std::string(key), std::move(data));
}

int ProfileStore::addObserver(Observer observer)
{
    // Numbers count up and aren't handed out again after a removal, so an old id can't remove a
    // newer observer.
    const int id = nextObserver_++;
    observers_.emplace(id, std::move(observer));
    return id;
}

void ProfileStore::removeObserver(int id) { observers_.erase(id); }

void ProfileStore::notify()
{
    // An observer may remove itself while it is called.
    const auto observers = observers_;
    // The loop runs over the copy, so observers added during the round are first called in the
    // next one.
    for (const auto& [id, observer] : observers) observer();
}

} // namespace lumetra
