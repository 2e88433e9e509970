#pragma once

// The content of the "Keyboard Shortcuts" window: the keys of the application in three sections.
// The keys of menu items are read from the menu's own actions, so the table shows what the menus
// really use; the keys that the titles list and the Show screen handle themselves are fixed here.

#include "app/commands/MenuCommands.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <vector>

class QAction;
class QGridLayout;
class QVBoxLayout;

namespace lumetra {

class ShortcutsView : public QWidget {
    Q_OBJECT
public:
    struct Shortcut {
        QString keys;   // as displayed
        QString action;
        bool operator==(const Shortcut&) const = default;
    };
    struct Sections {
        std::vector<Shortcut> everywhere, edit, show;
        bool operator==(const Sections&) const = default;
    };
    // Where the menu keys come from: the action of a menu command, and the window's own items by
    // object name ("save", "settings", "undo"). Either may return null.
    struct MenuActions {
        std::function<QAction*(Command)> command;
        std::function<QAction*(const QString& name)> item;
    };

    explicit ShortcutsView(QWidget* parent = nullptr);

    // The table, with the keys the actions carry now.
    static Sections shortcuts(const MenuActions& menus);
    // How an action's keys are displayed ("Ctrl+Shift+I"); "" without a shortcut.
    static QString keysText(const QAction* action);

    void setShortcuts(const Sections& sections);
    const Sections& sections() const { return sections_; }

private:
    Sections sections_;
    QVBoxLayout* layout_ = nullptr;
};

} // namespace lumetra
