#pragma once

// The menu bar of a document window. Every item is built one way: an entry whose state (title,
// enabling, tick) is asked anew at each refresh and whose action runs when it is chosen. The
// command groups (Import, Find, View, Show) take theirs from the focused values through
// MenuCommands; the window's own items (File, Edit, Help) from the document and the services.

#include "app/commands/MenuCommands.h"
#include "app/services/WindowServices.h"

#include <QObject>

#include <functional>
#include <map>
#include <vector>

class QAction;
class QKeySequence;
class QMenu;
class QMenuBar;
class QWidget;

namespace lumetra {

class AppShell;
class DocumentController;
class LumetraDocument;

// Whether Edit > Cut, Copy, Paste or Select All (`slot` "cut", "copy", "paste", "selectAll") can do
// anything now: the focused widget is in `window`, has that slot and, for a text field, has a
// selection to take and is editable where the command writes.
bool textCommandCanAct(const QWidget* window, const char* slot);

class WindowMenus : public QObject {
    Q_OBJECT
public:
    // What the items act on.
    struct Target {
        QWidget* window = nullptr;
        LumetraDocument* document = nullptr;
        DocumentController* controller = nullptr;
        AppShell* shell = nullptr;
        // The records the window published last.
        std::function<const FocusedValues&()> focused;
        // No job is running and the window is in Edit: undo, redo and revert may change the project.
        std::function<bool()> idle;
        // Stores the text being typed before a command reads the project.
        std::function<void()> endEditing;
    };

    WindowMenus(QMenuBar* bar, Target target, WindowServices services);

    // The item of a command group.
    QAction* commandAction(Command command) const;
    // Re-reads the title, enabling and tick of every item.
    void refresh();

private:
    struct Entry {
        QAction* action = nullptr;
        std::function<CommandItem()> state;
    };

    // One item: its state now, and what choosing it does.
    QAction* add(QMenu* menu, std::function<CommandItem()> state, std::function<void()> perform);
    // An item of the window's own, enabled when `enabled` says so (always without it).
    QAction* add(QMenu* menu, const QString& title, const QKeySequence& shortcut, std::function<void()> perform,
                 std::function<bool()> enabled = {});
    // The items of a command group.
    void add(QMenu* menu, const std::vector<CommandItem>& group);
    void fillRecentMenu();
    void fillWindowMenu();

    Target target_;
    WindowServices services_;
    std::vector<Entry> entries_;
    std::map<Command, QAction*> commandActions_;
    QMenu* recentMenu_ = nullptr;
    QMenu* windowMenu_ = nullptr;
};

} // namespace lumetra
