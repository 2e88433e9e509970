#pragma once

// The Find, Import, View and Show command groups as plain logic: each item's title, shortcut,
// enabling and tick are derived from the focused values at the moment they are asked for, and
// choosing an item reads the values again and calls the recorded action.

#include "app/commands/FocusedValues.h"

#include <QString>

#include <vector>

namespace lumetra {

enum class Command {
    divider,
    find, findNext, findPrevious,
    importScript, importSpokenScript, importTitles, exportTitles,
    editMode, showMode, titlesPane, structurePane, toggleInspector, togglePreview, toggleScript,
    go, backToLive, toggleBlackout,
};

struct CommandItem {
    Command command = Command::divider;
    QString title;
    QString shortcut; // portable text ("Ctrl+Shift+G"), empty for none
    bool enabled = false;
    bool checkable = false;
    bool checked = false;
    bool operator==(const CommandItem&) const = default;
};

namespace commands {

std::vector<CommandItem> find(const FocusedValues& values);
std::vector<CommandItem> import(const FocusedValues& values);
std::vector<CommandItem> view(const FocusedValues& values);
std::vector<CommandItem> show(const FocusedValues& values);
// The "Show" menu's title.
QString showMenuTitle();

// The item of that command as the values make it now.
CommandItem item(Command command, const FocusedValues& values);
// Calls the recorded action when the item is enabled; a ticked mode or pane toggle does nothing.
void perform(Command command, const FocusedValues& values);

} // namespace commands
} // namespace lumetra
