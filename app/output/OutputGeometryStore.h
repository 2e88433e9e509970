#pragma once

// The application's own projection geometry, drawn while no owner project has one: kept in the
// preferences under output.area.x/y/w/h, output.corners (8 numbers) and output.masks (4 numbers).
// Each of the three parts falls back to its default on its own when its stored form is wrong.
// A burst of edits is written once, 0.3 s after the last; a pending write is made at once when
// the application quits or `flush` is called, so no edit is lost.

#include "app/document/OutputGeometry.h"

#include <QObject>
#include <QTimer>

#include <nlohmann/json_fwd.hpp>

#include <optional>
#include <vector>

namespace lumetra {

class Preferences;

// The numbers of a stored array in order; none as soon as one element is not a finite number.
std::optional<std::vector<double>> numbersFromDefaults(const nlohmann::json& values);

class OutputGeometryStore : public QObject {
    Q_OBJECT
public:
    // Loads the stored geometry. `saveDelayMs` is the debounce of saving.
    explicit OutputGeometryStore(Preferences& preferences, int saveDelayMs = 300, QObject* parent = nullptr);

    const OutputGeometry& geometry() const { return geometry_; }
    // Notifies only on change; schedules the save either way. A geometry holding a number that is
    // not finite is refused: nothing changes and nothing is scheduled.
    void setGeometry(OutputGeometry geometry);

    void scheduleSave();
    bool isSavePending() const { return pendingSave_.isActive(); }
    // Writes the current geometry to the preferences now and cancels the pending save.
    void save();
    // Makes a pending save now; nothing when none is pending.
    void flush();

    static OutputGeometry load(const Preferences& preferences);

signals:
    void geometryChanged();

private:
    Preferences& preferences_;
    OutputGeometry geometry_;
    QTimer pendingSave_;
};

} // namespace lumetra
