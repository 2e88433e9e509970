#pragma once

// What a document window publishes for the menu commands: records of actions and flags, rebuilt
// by their publishers whenever the window's state changes. An absent record disables its items.

#include <QString>

#include <functional>
#include <optional>

namespace lumetra {

enum class Mode { edit, show };
enum class EditPane { titles, structure };

// "Titles" or "Structure".
QString editPaneTitle(EditPane pane);

using Action = std::function<void()>;

struct FindActions {
    Action begin;
    Action next;
    Action previous;
    bool available = false; // the search text is not empty
};

struct TitlesExchangeActions {
    Action importTitles;
    Action exportTitles;
};

struct WindowActions {
    Mode mode = Mode::edit;
    bool canSwitchMode = false;
    std::function<void(Mode)> setMode;
    std::optional<EditPane> pane;
    std::function<void(EditPane)> setPane;
    bool isInspectorShown = false;
    Action toggleInspector;
    bool isPreviewShown = false;
    Action togglePreview;
    bool isScriptShown = false;
    bool canToggleScript = false;
    Action toggleScript;
};

struct ShowActions {
    Action go;
    Action toggleBlackout;
    bool isBlackout = false;
    std::optional<Action> backToLive;
};

// The focused window's published values; all absent when no document window has focus.
struct FocusedValues {
    std::optional<FindActions> findActions;
    std::optional<Action> importScript;
    std::optional<Action> importSpokenScript;
    std::optional<TitlesExchangeActions> titlesExchange;
    std::optional<WindowActions> windowActions;
    std::optional<ShowActions> showActions;
};

} // namespace lumetra
