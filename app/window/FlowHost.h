#pragma once

// What a document window lends the flows that work on it: its document and state, how its titles
// are measured, the panels it opens, and a word to draw again. The flows depend on this alone, not on
// the window's controller that owns them, so no flow and the controller call each other.

#include "app/document/Project.h"
#include "app/window/WindowHooks.h"
#include "app/window/WindowState.h"
#include "engine/Fitting.h"

#include <QString>

#include <functional>
#include <memory>

namespace lumetra {

class LumetraDocument;

class FlowHost {
public:
    virtual LumetraDocument& document() = 0;
    virtual const Project& project() const = 0;
    // The project's titles, shared with the project rather than copied.
    virtual std::shared_ptr<const Titles> sharedTitles() const = 0;
    virtual const WindowState& state() const = 0;
    // Changes the state; the handlers of the fields that really changed run afterwards.
    virtual void setState(const std::function<void(WindowState&)>& change) = 0;
    // Writes of the state and the project with the window told once, at the end.
    virtual void batch(const std::function<void()>& changes) = 0;
    // The window draws again: something it shows but does not keep in its state changed.
    virtual void redraw() = 0;
    virtual MeasureContext measureContext() const = 0;
    // No job runs and the window is in Edit.
    virtual bool canChangeProject() const = 0;
    virtual bool isClosed() const = 0;
    // Stores the inline edit under way before a command reads the project.
    virtual void endEditing() = 0;
    virtual const WindowHooks& hooks() const = 0;

protected:
    ~FlowHost() = default;
};

// One script is read at a time, the titles' script or an added one: each result would overwrite
// what the other stores.
struct ScriptReading {
    bool busy = false;
};

// The busy text of a job, e.g. "Analysing Hamlet…".
QString analysingText(const QString& name);

} // namespace lumetra
