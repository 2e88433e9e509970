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

using Values = FocusedValues;

// One command, whole: its item's title, shortcut, enabled rule and tick, and its action, each read
// from the values of the moment.
struct Entry {
    Command command;
    QString (*title)(const Values&);
    const char* shortcut; // portable text ("Ctrl+Shift+G"); nullptr for none
    bool (*enabled)(const Values&);
    bool (*checked)(const Values&); // a mode or pane toggle; nullptr for a plain item
    void (*action)(const Values&);
};

const Entry entries[] = {
    {Command::find,
     [](const Values&) {
         //: Edit menu: open the search field
         return tr("Find…");
     },
     "Ctrl+F", [](const Values& v) { return v.findActions.has_value(); }, nullptr,
     [](const Values& v) { call(v.findActions->begin); }},
    {Command::findNext,
     [](const Values&) {
         //: Edit menu: go to the next found title
         return tr("Find Next");
     },
     "Ctrl+G", [](const Values& v) { return v.findActions && v.findActions->available; }, nullptr,
     [](const Values& v) { call(v.findActions->next); }},
    {Command::findPrevious,
     [](const Values&) {
         //: Edit menu: go to the previous found title
         return tr("Find Previous");
     },
     "Ctrl+Shift+G", [](const Values& v) { return v.findActions && v.findActions->available; }, nullptr,
     [](const Values& v) { call(v.findActions->previous); }},
    {Command::importScript,
     [](const Values&) {
         //: File menu
         return tr("Import Script…");
     },
     "Ctrl+Shift+I", [](const Values& v) { return v.importScript.has_value(); }, nullptr,
     [](const Values& v) { call(*v.importScript); }},
    {Command::importSpokenScript,
     [](const Values&) {
         //: File menu: import the script as it is spoken on stage
         return tr("Import Spoken Script…");
     },
     nullptr, [](const Values& v) { return v.importSpokenScript.has_value(); }, nullptr,
     [](const Values& v) { call(*v.importSpokenScript); }},
    {Command::importTitles,
     [](const Values&) {
         //: File menu: import titles from a translator's file
         return tr("Import Titles…");
     },
     nullptr, [](const Values& v) { return v.titlesExchange.has_value(); }, nullptr,
     [](const Values& v) { call(v.titlesExchange->importTitles); }},
    {Command::exportTitles,
     [](const Values&) {
         //: File menu: export the titles for translators
         return tr("Export Titles…");
     },
     nullptr, [](const Values& v) { return v.titlesExchange.has_value(); }, nullptr,
     [](const Values& v) { call(v.titlesExchange->exportTitles); }},
    {Command::editMode,
     [](const Values&) {
         //: View menu: the mode for preparing the titles
         return tr("Edit Mode");
     },
     "Ctrl+1", [](const Values& v) { return v.windowActions && v.windowActions->canSwitchMode; },
     [](const Values& v) { return v.windowActions && v.windowActions->mode == Mode::edit; },
     [](const Values& v) {
         if (v.windowActions->setMode) v.windowActions->setMode(Mode::edit);
     }},
    {Command::showMode,
     [](const Values&) {
         //: View menu: the mode for running the titles during a performance
         return tr("Show Mode");
     },
     "Ctrl+2", [](const Values& v) { return v.windowActions && v.windowActions->canSwitchMode; },
     [](const Values& v) { return v.windowActions && v.windowActions->mode == Mode::show; },
     [](const Values& v) {
         if (v.windowActions->setMode) v.windowActions->setMode(Mode::show);
     }},
    {Command::titlesPane, [](const Values&) { return editPaneTitle(EditPane::titles); }, "Ctrl+Alt+1",
     [](const Values& v) { return v.windowActions && v.windowActions->pane.has_value(); },
     [](const Values& v) { return v.windowActions && v.windowActions->pane == EditPane::titles; },
     [](const Values& v) {
         if (v.windowActions->setPane) v.windowActions->setPane(EditPane::titles);
     }},
    {Command::structurePane, [](const Values&) { return editPaneTitle(EditPane::structure); }, "Ctrl+Alt+2",
     [](const Values& v) { return v.windowActions && v.windowActions->pane.has_value(); },
     [](const Values& v) { return v.windowActions && v.windowActions->pane == EditPane::structure; },
     [](const Values& v) {
         if (v.windowActions->setPane) v.windowActions->setPane(EditPane::structure);
     }},
    {Command::toggleInspector,
     [](const Values& v) {
         return v.windowActions && v.windowActions->isInspectorShown
                    //: View menu: hide the side column
                    ? tr("Hide Inspector")
                    //: View menu: show the side column
                    : tr("Show Inspector");
     },
     "Ctrl+Alt+I", [](const Values& v) { return v.windowActions && v.windowActions->mode != Mode::show; }, nullptr,
     [](const Values& v) { call(v.windowActions->toggleInspector); }},
    {Command::togglePreview,
     [](const Values& v) {
         return v.windowActions && v.windowActions->isPreviewShown
                    //: View menu
                    ? tr("Hide Titles Preview")
                    //: View menu
                    : tr("Show Titles Preview");
     },
     nullptr, [](const Values& v) { return v.windowActions.has_value(); }, nullptr,
     [](const Values& v) { call(v.windowActions->togglePreview); }},
    {Command::toggleScript,
     [](const Values& v) {
         return v.windowActions && v.windowActions->isScriptShown
                    //: View menu: hide the spoken script
                    ? tr("Hide Script")
                    //: View menu: show the spoken script
                    : tr("Show Script");
     },
     nullptr, [](const Values& v) { return v.windowActions && v.windowActions->canToggleScript; }, nullptr,
     [](const Values& v) { call(v.windowActions->toggleScript); }},
    {Command::go,
     [](const Values&) {
         //: Show menu: put the next title on the display
         return tr("GO");
     },
     nullptr, [](const Values& v) { return v.showActions.has_value(); }, nullptr,
     [](const Values& v) { call(v.showActions->go); }},
    {Command::backToLive,
     [](const Values&) {
         //: Show menu: put the playhead back after the live title
         return tr("Back to Live");
     },
     nullptr, [](const Values& v) { return v.showActions && v.showActions->backToLive.has_value(); }, nullptr,
     [](const Values& v) { call(*v.showActions->backToLive); }},
    {Command::toggleBlackout,
     [](const Values& v) {
         return v.showActions && v.showActions->isBlackout ? tr("Restore", "End the blackout")
                                                           : tr("Blackout", "Darken the display");
     },
     nullptr, [](const Values& v) { return v.showActions.has_value(); }, nullptr,
     [](const Values& v) { call(v.showActions->toggleBlackout); }},
};

// The divider has no entry.
const Entry* entryOf(Command command)
{
    for (const Entry& entry : entries) {
        if (entry.command == command) return &entry;
    }
    return nullptr;
}

std::vector<CommandItem> items(std::initializer_list<Command> list, const FocusedValues& values)
{
    std::vector<CommandItem> out;
    for (Command c : list) out.push_back(item(c, values));
    return out;
}

} // namespace

CommandItem item(Command command, const FocusedValues& v)
{
    const Entry* entry = entryOf(command);
    if (!entry) return {};
    CommandItem out{command, entry->title(v), entry->shortcut ? QString::fromLatin1(entry->shortcut) : QString(),
                    entry->enabled(v)};
    if (entry->checked) {
        out.checkable = true;
        out.checked = entry->checked(v);
    }
    return out;
}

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
    const Entry* entry = entryOf(command);
    if (!entry) return;
    const CommandItem state = item(command, v);
    if (!state.enabled) return;
    // A toggle only ever switches on: choosing the ticked mode or pane leaves it as it is.
    if (state.checkable && state.checked) return;
    entry->action(v);
}

} // namespace commands
} // namespace lumetra
