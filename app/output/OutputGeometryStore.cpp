/*
 * Holds one projection geometry in memory and mirrors it to the preferences with a delay. The
 * constructor loads it, setGeometry() replaces it and restarts a single-shot timer, and the
 * timer's end calls save(). load() and save() must agree on the keys and on the order of the
 * numbers in each array.
 */
#include "app/output/OutputGeometryStore.h"

#include "app/platform/Preferences.h"

#include <QCoreApplication>

#include <nlohmann/json.hpp>

#include <cmath>

namespace lumetra {
namespace {

// A stored number, 0 when absent, of another type or not finite.
double storedNumber(const Preferences& preferences, const std::string& key)
{
    const auto value = preferences.number(key);
    return value && std::isfinite(*value) ? *value : 0.0;
}

std::optional<std::vector<double>> storedNumbers(const Preferences& preferences, const std::string& key, size_t count)
{
    const auto stored = preferences.stored(key);
    if (!stored || !stored->is_array()) return std::nullopt;
    auto numbers = numbersFromDefaults(*stored);
    // The count is checked before load() indexes into the list; an empty array passes the
    // conversion but is refused here.
    if (!numbers || numbers->size() != count) return std::nullopt;
    return numbers;
}

} // namespace

std::optional<std::vector<double>> numbersFromDefaults(const nlohmann::json& values)
{
    std::vector<double> numbers;
    if (!values.is_array()) return std::nullopt;
    numbers.reserve(values.size());
    for (const auto& value : values) {
        if (!value.is_number()) return std::nullopt;
        const double number = value.get<double>();
        if (!std::isfinite(number)) return std::nullopt;
        numbers.push_back(number);
    }
    return numbers;
}

OutputGeometryStore::OutputGeometryStore(Preferences& preferences, int saveDelayMs, QObject* parent)
    : QObject(parent), preferences_(preferences), geometry_(load(preferences))
{
    pendingSave_.setSingleShot(true);
    pendingSave_.setInterval(saveDelayMs);
    connect(&pendingSave_, &QTimer::timeout, this, &OutputGeometryStore::save);
    // Without an application object there is no quit signal to hook, and a pending save then
    // depends on the timer or on flush().
    if (auto* app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, &OutputGeometryStore::flush);
}

OutputGeometry OutputGeometryStore::load(const Preferences& preferences)
{
    OutputGeometry g;
    // The x key alone decides whether an area is stored. Without it the default area stays; with
    // it, any other component that is absent or unusable reads as 0.
    if (preferences.contains("output.area.x"))
        g.area = {storedNumber(preferences, "output.area.x"), storedNumber(preferences, "output.area.y"),
                  storedNumber(preferences, "output.area.w"), storedNumber(preferences, "output.area.h")};
    // Four points as x, y pairs, in the order save() writes them.
    if (const auto n = storedNumbers(preferences, "output.corners", 8))
        g.corners = {{(*n)[0], (*n)[1]}, {(*n)[2], (*n)[3]}, {(*n)[4], (*n)[5]}, {(*n)[6], (*n)[7]}};
    if (const auto n = storedNumbers(preferences, "output.masks", 4)) {
        g.maskTop = (*n)[0];
        g.maskBottom = (*n)[1];
        g.maskLeft = (*n)[2];
        g.maskRight = (*n)[3];
    }
    return g;
}

void OutputGeometryStore::setGeometry(OutputGeometry geometry)
{
    if (!geometry.isFinite()) return;
    // Compared before the move, which gives the old value up.
    const bool changed = !(geometry_ == geometry);
    geometry_ = std::move(geometry);
    if (changed) emit geometryChanged();
    scheduleSave();
}

// Starting a running timer restarts it: with a 300 ms delay, edits at 0, 100 and 250 ms lead to
// one write at 550 ms.
void OutputGeometryStore::scheduleSave() { pendingSave_.start(); }

void OutputGeometryStore::save()
{
    // A direct call may come while the timer runs; stopping it avoids a second write of the same
    // values.
    pendingSave_.stop();
    // Only the stored copy is standardized; geometry_ keeps the area as it was set.
    const GeometryRect area = geometry_.area.standardized();
    preferences_.set("output.area.x", area.x);
    preferences_.set("output.area.y", area.y);
    preferences_.set("output.area.w", area.width);
    preferences_.set("output.area.h", area.height);
    auto corners = nlohmann::json::array();
    for (const GeometryPoint& p : geometry_.corners) {
        corners.push_back(p.x);
        corners.push_back(p.y);
    }
    preferences_.set("output.corners", std::move(corners));
    preferences_.set("output.masks",
                     nlohmann::json::array({geometry_.maskTop, geometry_.maskBottom, geometry_.maskLeft, geometry_.maskRight}));
}

void OutputGeometryStore::flush()
{
    if (pendingSave_.isActive()) save();
}

} // namespace lumetra
