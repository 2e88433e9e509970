/*
 * Checks the menu commands without a menu or window: the tests fill a FocusedValues record, ask
 * the commands functions for the items it yields, and compare titles, ticks and enabled states.
 * Items reflect the record at the moment they are built, so a test that changes the record
 * collects them again before looking. Tests that perform a command put recording callbacks into
 * the record and see from them whether the command got through.
 */
#include "app/commands/MenuCommands.h"

#include <gtest/gtest.h>

#include <map>

namespace lumetra {
namespace {

// Files the items of the four groups under their command so that a test can pick one out directly.
// Dividers share one command value, would overwrite each other and are left out. The tests read
// the map with operator[], which adds a default CommandItem for a command that no group lists.
std::map<Command, CommandItem> allItems(const FocusedValues& values)
{
    std::map<Command, CommandItem> out;
    // The braced list owns the four results until the loop ends, so the references to group and
    // item stay valid throughout.
    for (const auto& group : {commands::find(values), commands::import(values), commands::view(values), commands::show(values)}) {
        for (const CommandItem& item : group) {
            if (item.command != Command::divider) out[item.command] = item;
        }
    }
    return out;
}

// A window record in Edit mode with the titles pane chosen and switching allowed. Its callbacks
// append a name, and for setMode and setPane the argument, to `calls` in the order they run;
// without a list they are still set but do nothing. The lambdas keep the bare pointer, so the
// vector has to outlive the record and any copy of it. canToggleScript keeps its default, on which
// the script checks rely.
WindowActions editWindow(std::vector<std::string>* calls = nullptr)
{
    WindowActions w;
    w.mode = Mode::edit;
    w.canSwitchMode = true;
    w.pane = EditPane::titles;
    w.setMode = [calls](Mode m) { if (calls) calls->push_back(m == Mode::edit ? "setMode(edit)" : "setMode(show)"); };
    w.setPane = [calls](EditPane p) { if (calls) calls->push_back(p == EditPane::titles ? "setPane(titles)" : "setPane(structure)"); };
    w.toggleInspector = [calls] { if (calls) calls->push_back("toggleInspector"); };
    w.togglePreview = [calls] { if (calls) calls->push_back("togglePreview"); };
    w.toggleScript = [calls] { if (calls) calls->push_back("toggleScript"); };
    return w;
}

TEST(MenuCommands, TitlesAndShortcutsInMenuOrder)
{
    struct Expected {
        const char* title;
        const char* shortcut;
    };
    // Even an empty record yields the full set of items. The ones whose wording depends on state
    // then read "Show …" and "Blackout".
    const FocusedValues none;
    auto check = [](const std::vector<CommandItem>& items, const std::vector<Expected>& expected) {
        // ASSERT_EQ returns from this lambda only: a wrong count stops the comparison before it
        // indexes past the shorter list, and the next group is still checked.
        ASSERT_EQ(items.size(), expected.size());
        for (size_t i = 0; i < items.size(); ++i) {
            EXPECT_EQ(items[i].title, QString::fromUtf8(expected[i].title)) << i;
            EXPECT_EQ(items[i].shortcut, QString::fromUtf8(expected[i].shortcut)) << i;
        }
    };
    check(commands::find(none), {{"Find…", "Ctrl+F"}, {"Find Next", "Ctrl+G"}, {"Find Previous", "Ctrl+Shift+G"}});
    // A divider counts as an item with an empty title and shortcut, so it takes its place in the
    // index.
    check(commands::import(none), {{"Import Script…", "Ctrl+Shift+I"}, {"Import Spoken Script…", ""}, {"", ""},
                                    {"Import Titles…", ""}, {"Export Titles…", ""}});
    check(commands::view(none), {{"Edit Mode", "Ctrl+1"}, {"Show Mode", "Ctrl+2"}, {"", ""}, {"Titles", "Ctrl+Alt+1"},
                                 {"Structure", "Ctrl+Alt+2"}, {"", ""}, {"Show Inspector", "Ctrl+Alt+I"},
                                 {"Show Titles Preview", ""}, {"Show Script", ""}, {"", ""}});
    check(commands::show(none), {{"GO", ""}, {"Back to Live", ""}, {"Blackout", ""}});
    EXPECT_EQ(commands::showMenuTitle(), "Show");
}

TEST(MenuCommands, NothingFocusedDisablesEveryItem)
{
    // Going through the map covers a newly added command without naming it here.
    for (const auto& [command, item] : allItems(FocusedValues{})) {
        EXPECT_FALSE(item.enabled) << item.title.toStdString();
        EXPECT_FALSE(item.checked) << item.title.toStdString();
    }
}

TEST(MenuCommands, ViewItemsFollowTheWindowRecord)
{
    FocusedValues values;
    values.windowActions = editWindow();
    auto items = allItems(values);
    EXPECT_TRUE(items[Command::editMode].checked);
    EXPECT_FALSE(items[Command::showMode].checked);
    EXPECT_TRUE(items[Command::titlesPane].checked);
    EXPECT_FALSE(items[Command::structurePane].checked);
    EXPECT_TRUE(items[Command::toggleInspector].enabled);
    EXPECT_TRUE(items[Command::togglePreview].enabled);
    EXPECT_FALSE(items[Command::toggleScript].enabled); // canToggleScript is false

    // The same record now stands for Show mode with the panels shown. It is edited in place, so
    // whatever is not assigned here, such as canSwitchMode, still comes from editWindow.
    values.windowActions->mode = Mode::show;
    values.windowActions->isInspectorShown = true;
    values.windowActions->isPreviewShown = true;
    values.windowActions->isScriptShown = true;
    values.windowActions->canToggleScript = true;
    values.windowActions->pane.reset();
    items = allItems(values);
    EXPECT_TRUE(items[Command::showMode].checked);
    EXPECT_FALSE(items[Command::toggleInspector].enabled) << "no inspector in Show mode";
    // The wording follows isInspectorShown even while the mode keeps the item disabled.
    EXPECT_EQ(items[Command::toggleInspector].title, "Hide Inspector");
    EXPECT_EQ(items[Command::togglePreview].title, "Hide Titles Preview");
    EXPECT_EQ(items[Command::toggleScript].title, "Hide Script");
    EXPECT_TRUE(items[Command::togglePreview].enabled);
    EXPECT_TRUE(items[Command::toggleScript].enabled);
    // Without a pane neither item can be chosen, although the record still carries its setPane
    // callback.
    for (Command pane : {Command::titlesPane, Command::structurePane}) {
        EXPECT_FALSE(items[pane].enabled);
        EXPECT_FALSE(items[pane].checked);
    }

    // Both mode items go, the one of the current mode included.
    values.windowActions->canSwitchMode = false;
    items = allItems(values);
    EXPECT_FALSE(items[Command::editMode].enabled);
    EXPECT_FALSE(items[Command::showMode].enabled);
}

TEST(MenuCommands, FindNextNeedsASearchText)
{
    FocusedValues values;
    // A default record is enough for Find itself; findNext and findPrevious wait for `available`.
    values.findActions = FindActions{};
    auto items = allItems(values);
    EXPECT_TRUE(items[Command::find].enabled);
    EXPECT_FALSE(items[Command::findNext].enabled);
    EXPECT_FALSE(items[Command::findPrevious].enabled);
    values.findActions->available = true;
    items = allItems(values);
    EXPECT_TRUE(items[Command::findNext].enabled);
    EXPECT_TRUE(items[Command::findPrevious].enabled);
}

TEST(MenuCommands, ShowItemsFollowTheShowRecord)
{
    FocusedValues values;
    values.windowActions = editWindow(); // Edit mode publishes no show record
    auto items = allItems(values);
    for (Command c : {Command::go, Command::backToLive, Command::toggleBlackout}) EXPECT_FALSE(items[c].enabled);

    int wentBack = 0;
    values.showActions = ShowActions{};
    items = allItems(values);
    EXPECT_TRUE(items[Command::go].enabled);
    EXPECT_FALSE(items[Command::backToLive].enabled);
    EXPECT_EQ(items[Command::toggleBlackout].title, "Blackout");
    values.showActions->isBlackout = true;
    // The lambda holds wentBack by reference, so performing the command below counts in this
    // test's own variable.
    values.showActions->backToLive = [&] { ++wentBack; };
    items = allItems(values);
    EXPECT_EQ(items[Command::toggleBlackout].title, "Restore");
    EXPECT_TRUE(items[Command::backToLive].enabled);
    commands::perform(Command::backToLive, values);
    EXPECT_EQ(wentBack, 1);
}

TEST(MenuCommands, ChoosingCallsTheRecordedActionOnlyWhenItCan)
{
    std::vector<std::string> calls;
    FocusedValues values;
    values.windowActions = editWindow(&calls);

    commands::perform(Command::editMode, values);   // ticked: turning it off does nothing
    commands::perform(Command::titlesPane, values); // ticked
    commands::perform(Command::toggleScript, values); // disabled
    EXPECT_TRUE(calls.empty());

    // The callbacks write names and leave the record alone, so the mode stays edit and the pane
    // titles. All three commands are therefore judged against the same state, and the vector also
    // fixes the order of the calls.
    commands::perform(Command::showMode, values);
    commands::perform(Command::structurePane, values);
    commands::perform(Command::toggleInspector, values);
    EXPECT_EQ(calls, (std::vector<std::string>{"setMode(show)", "setPane(structure)", "toggleInspector"}));

    calls.clear();
    // showMode got through a moment ago and only this flag has changed since, so perform must
    // consult the flag itself and cannot count on a menu having disabled the item.
    values.windowActions->canSwitchMode = false;
    commands::perform(Command::showMode, values);
    commands::perform(Command::go, values); // no show record: nothing happens
    EXPECT_TRUE(calls.empty());
}

} // namespace
} // namespace lumetra
