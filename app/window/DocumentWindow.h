#pragma once

// The window of one document: at least 760 x 480, titled with the document's name and edited
// state, with a menu bar built from the records it publishes (FocusedValues). Its content is an
// empty frame until the main window's views arrive; they publish their records through
// setFocusedValues().

#include "app/window/FocusedValues.h"
#include "app/window/MenuCommands.h"

#include <QMainWindow>

#include <map>

class QMenu;

namespace lumetra {

class AppShell;
class Document;
class DocumentController;

class DocumentWindow : public QMainWindow {
    Q_OBJECT
public:
    DocumentWindow(Document& document, DocumentController& controller, AppShell& shell, QWidget* parent = nullptr);

    Document& document() { return document_; }
    const FocusedValues& focusedValues() const { return focused_; }
    void setFocusedValues(FocusedValues values);

    // The menu item of a command group.
    QAction* commandAction(Command command) const;
    // Re-reads titles, ticks and enabling of every item.
    void refreshMenus();

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void buildMenus();
    void addCommands(QMenu* menu, const std::vector<CommandItem>& items);
    void updateTitle();
    void fillRecentMenu();
    void fillWindowMenu();

    Document& document_;
    DocumentController& controller_;
    AppShell& shell_;
    FocusedValues focused_;
    std::map<Command, QAction*> commandActions_;
    QAction* revertAction_ = nullptr;
    QAction* checkForUpdatesAction_ = nullptr;
    QMenu* recentMenu_ = nullptr;
    QMenu* windowMenu_ = nullptr;
    bool placed_ = false;
};

} // namespace lumetra
