#include "app/commands/MenuCommands.h"

#include <QCoreApplication>

namespace lumetra {

QString editPaneTitle(EditPane pane)
{
    switch (pane) {
    case EditPane::titles:
        //: The pane listing the titles
        return QCoreApplication::translate("EditPane", "Titles");
    case EditPane::structure:
        //: The pane reviewing how the script was read
        return QCoreApplication::translate("EditPane", "Structure");
    }
    return {};
}

namespace commands {
namespace {

QString tr(const char* text, const char* comment = nullptr)
{
    return QCoreApplication::translate("MenuCommands", text, comment);
}

void call(const Action& action)
{
    if (action) action();
}

} // namespace

CommandItem item(Command command, const FocusedValues& v)
{
    const auto& find = v.findActions;
    const auto& window = v.windowActions;
    const auto& show = v.showActions;
    switch (command) {
    case Command::divider:
        return {};
    case Command::find:
        //: Edit menu: open the search field
        return {command, tr("Find…"), QStringLiteral("Ctrl+F"), find.has_value()};
    case Command::findNext:
        //: Edit menu: go to the next found title
        return {command, tr("Find Next"), QStringLiteral("Ctrl+G"), find && find->available};
    case Command::findPrevious:
        //: Edit menu: go to the previous found title
        return {command, tr("Find Previous"), QStringLiteral("Ctrl+Shift+G"), find && find->available};
    case Command::importScript:
        //: File menu
        return {command, tr("Import Script…"), QStringLiteral("Ctrl+Shift+I"), v.importScript.has_value()};
    case Command::importSpokenScript:
        //: File menu: import the script as it is spoken on stage
        return {command, tr("Import Spoken Script…"), {}, v.importSpokenScript.has_value()};
    case Command::importTitles:
        //: File menu: import titles from a translator's file
        return {command, tr("Import Titles…"), {}, v.titlesExchange.has_value()};
    case Command::exportTitles:
        //: File menu: export the titles for translators
        return {command, tr("Export Titles…"), {}, v.titlesExchange.has_value()};
    case Command::editMode:
        //: View menu: the mode for preparing the titles
        return {command, tr("Edit Mode"), QStringLiteral("Ctrl+1"), window && window->canSwitchMode, true,
                window && window->mode == Mode::edit};
    case Command::showMode:
        //: View menu: the mode for running the titles during a performance
        return {command, tr("Show Mode"), QStringLiteral("Ctrl+2"), window && window->canSwitchMode, true,
                window && window->mode == Mode::show};
    case Command::titlesPane:
        return {command, editPaneTitle(EditPane::titles), QStringLiteral("Ctrl+Alt+1"), window && window->pane, true,
                window && window->pane == EditPane::titles};
    case Command::structurePane:
        return {command, editPaneTitle(EditPane::structure), QStringLiteral("Ctrl+Alt+2"), window && window->pane,
                true, window && window->pane == EditPane::structure};
    case Command::toggleInspector:
        return {command,
                window && window->isInspectorShown
                    //: View menu: hide the side column
                    ? tr("Hide Inspector")
                    //: View menu: show the side column
                    : tr("Show Inspector"),
                QStringLiteral("Ctrl+Alt+I"), window && window->mode != Mode::show};
    case Command::togglePreview:
        return {command,
                window && window->isPreviewShown
                    //: View menu
                    ? tr("Hide Titles Preview")
                    //: View menu
                    : tr("Show Titles Preview"),
                {}, window.has_value()};
    case Command::toggleScript:
        return {command,
                window && window->isScriptShown
                    //: View menu: hide the spoken script
                    ? tr("Hide Script")
                    //: View menu: show the spoken script
                    : tr("Show Script"),
                {}, window && window->canToggleScript};
    case Command::go:
        //: Show menu: put the next title on the display
        return {command, tr("GO"), {}, show.has_value()};
    case Command::backToLive:
        //: Show menu: put the playhead back after the live title
        return {command, tr("Back to Live"), {}, show && show->backToLive.has_value()};
    case Command::toggleBlackout:
        return {command,
                show && show->isBlackout ? tr("Restore", "End the blackout") : tr("Blackout", "Darken the display"),
                {}, show.has_value()};
    }
    return {};
}

namespace {

std::vector<CommandItem> items(std::initializer_list<Command> list, const FocusedValues& values)
{
    std::vector<CommandItem> out;
    for (Command c : list) out.push_back(item(c, values));
    return out;
}

} // namespace

std::vector<CommandItem> find(const FocusedValues& values)
{
    return items({Command::find, Command::findNext, Command::findPrevious}, values);
}

std::vector<CommandItem> import(const FocusedValues& values)
{
    return items({Command::importScript, Command::importSpokenScript, Command::divider, Command::importTitles,
                  Command::exportTitles},
                 values);
}

std::vector<CommandItem> view(const FocusedValues& values)
{
    return items({Command::editMode, Command::showMode, Command::divider, Command::titlesPane, Command::structurePane,
                  Command::divider, Command::toggleInspector, Command::togglePreview, Command::toggleScript,
                  Command::divider},
                 values);
}

std::vector<CommandItem> show(const FocusedValues& values)
{
    return items({Command::go, Command::backToLive, Command::toggleBlackout}, values);
}

QString showMenuTitle() { return tr("Show", "Mode: running the titles during a performance"); }

void perform(Command command, const FocusedValues& v)
{
    const CommandItem state = item(command, v);
    if (!state.enabled) return;
    // A toggle only ever switches on: choosing the ticked mode or pane leaves it as it is.
    if (state.checkable && state.checked) return;
    switch (command) {
    case Command::divider: return;
    case Command::find: call(v.findActions->begin); return;
    case Command::findNext: call(v.findActions->next); return;
    case Command::findPrevious: call(v.findActions->previous); return;
    case Command::importScript: call(*v.importScript); return;
    case Command::importSpokenScript: call(*v.importSpokenScript); return;
    case Command::importTitles: call(v.titlesExchange->importTitles); return;
    case Command::exportTitles: call(v.titlesExchange->exportTitles); return;
    case Command::editMode:
        if (v.windowActions->setMode) v.windowActions->setMode(Mode::edit);
        return;
    case Command::showMode:
        if (v.windowActions->setMode) v.windowActions->setMode(Mode::show);
        return;
    case Command::titlesPane:
        if (v.windowActions->setPane) v.windowActions->setPane(EditPane::titles);
        return;
    case Command::structurePane:
        if (v.windowActions->setPane) v.windowActions->setPane(EditPane::structure);
        return;
    case Command::toggleInspector: call(v.windowActions->toggleInspector); return;
    case Command::togglePreview: call(v.windowActions->togglePreview); return;
    case Command::toggleScript: call(v.windowActions->toggleScript); return;
    case Command::go: call(v.showActions->go); return;
    case Command::backToLive: call(*v.showActions->backToLive); return;
    case Command::toggleBlackout: call(v.showActions->toggleBlackout); return;
    }
}

} // namespace commands
} // namespace lumetra
