#include "app/window/WindowMenus.h"

#include "app/project/LumetraDocument.h"
#include "app/output/OutputManager.h"
#include "app/platform/DocumentController.h"
#include "app/platform/DocumentTypes.h"
#include "app/platform/PlainText.h"
#include "app/updates/DirectDistribution.h"
#include "app/window/AppShell.h"

#include <QApplication>
#include <QFileInfo>
#include <QKeySequence>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMetaMethod>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QUndoStack>

namespace lumetra {
namespace {

// A bare name and "()" is already a normalized signature; the menus ask on every refresh.
int slotIndex(QWidget* widget, const char* slot)
{
    return widget->metaObject()->indexOfSlot((QByteArray(slot) + "()").constData());
}

// The standard text-editing items act on the focused text widget, as its own keys would.
void sendToFocus(const char* slot)
{
    if (QWidget* focus = QApplication::focusWidget()) {
        const int index = slotIndex(focus, slot);
        if (index >= 0) focus->metaObject()->method(index).invoke(focus);
    }
}

} // namespace

bool textCommandCanAct(const QWidget* window, const char* slot)
{
    QWidget* focus = QApplication::focusWidget();
    if (!focus || focus->window() != window || !focus->isEnabled() || slotIndex(focus, slot) < 0) return false;
    const QByteArray name(slot);
    const bool takes = name == "cut" || name == "copy";
    const bool writes = name == "cut" || name == "paste";
    if (auto* line = qobject_cast<QLineEdit*>(focus))
        return !(writes && line->isReadOnly()) && !(takes && !line->hasSelectedText());
    if (auto* text = qobject_cast<QTextEdit*>(focus))
        return !(writes && text->isReadOnly()) && !(takes && !text->textCursor().hasSelection());
    if (auto* plain = qobject_cast<QPlainTextEdit*>(focus))
        return !(writes && plain->isReadOnly()) && !(takes && !plain->textCursor().hasSelection());
    return true;
}

namespace {

// "Undo Import Script", or the bare verb when the stack has no step that way.
QString stepTitle(const QString& verb, const QString& step) { return step.isEmpty() ? verb : verb + u' ' + step; }

} // namespace

WindowMenus::WindowMenus(QMenuBar* bar, Target target, WindowServices services)
    : QObject(bar), target_(std::move(target)), services_(services)
{
    LumetraDocument& document = *target_.document;
    DocumentController& controller = *target_.controller;
    AppShell& shell = *target_.shell;
    QUndoStack* stack = document.undoStack();

    //: Menu
    QMenu* file = bar->addMenu(tr("File"));
    //: File menu
    add(file, tr("New"), QKeySequence(QStringLiteral("Ctrl+N")), [&controller] { controller.newDocument(); });
    //: File menu
    add(file, tr("Open…"), QKeySequence(QStringLiteral("Ctrl+O")), [&controller] { controller.open(); });
    //: File menu: submenu of the documents opened lately
    recentMenu_ = file->addMenu(tr("Open Recent"));
    connect(recentMenu_, &QMenu::aboutToShow, this, &WindowMenus::fillRecentMenu);
    file->addSeparator();
    //: File menu
    add(file, tr("Close"), QKeySequence(QStringLiteral("Ctrl+W")), [this] { target_.window->close(); });
    //: File menu
    add(file, tr("Save"), QKeySequence(QStringLiteral("Ctrl+S")), [this, &controller, &document] {
        target_.endEditing();
        controller.save(&document);
    })->setObjectName(QStringLiteral("save")); // the Keyboard Shortcuts window reads its keys
    //: File menu
    add(file, tr("Save As…"), QKeySequence(QStringLiteral("Ctrl+Shift+S")), [this, &controller, &document] {
        target_.endEditing();
        controller.saveAs(&document);
    });
    add(
        file,
        //: File menu: go back to the saved file
        tr("Revert"), {}, [&controller, &document] { controller.revert(&document); },
        [this, &document] {
            return target_.idle() && document.isEdited() && !document.filePath().isEmpty()
                   && documentTypes::isProjectType(document.fileType());
        });
    file->addSeparator();
    add(file, commands::import(target_.focused()));
    file->addSeparator();
    //: File menu
    add(file, tr("Quit"), QKeySequence(QStringLiteral("Ctrl+Q")), [&shell] { shell.quit(); });

    //: Menu
    QMenu* edit = bar->addMenu(tr("Edit"));
    // A running job keeps both off (its result would overwrite what they bring back), and so does
    // Show: the titles on the display are never taken back during a performance.
    QAction* undo = add(
        edit,
        [this, stack] {
            //: Edit menu; the undo step's name follows
            return CommandItem{Command::divider, stepTitle(tr("Undo"), stack->undoText()), {},
                               target_.idle() && stack->canUndo()};
        },
        [this, stack] {
            if (target_.idle()) stack->undo();
        });
    undo->setShortcut(QKeySequence::Undo);
    undo->setAutoRepeat(true);
    undo->setObjectName(QStringLiteral("undo"));
    QAction* redo = add(
        edit,
        [this, stack] {
            //: Edit menu; the redo step's name follows
            return CommandItem{Command::divider, stepTitle(tr("Redo"), stack->redoText()), {},
                               target_.idle() && stack->canRedo()};
        },
        [this, stack] {
            if (target_.idle()) stack->redo();
        });
    redo->setShortcut(QKeySequence(QStringLiteral("Ctrl+Shift+Z")));
    redo->setAutoRepeat(true);
    connect(stack, &QUndoStack::indexChanged, this, &WindowMenus::refresh);
    connect(stack, &QUndoStack::undoTextChanged, this, &WindowMenus::refresh);
    connect(stack, &QUndoStack::redoTextChanged, this, &WindowMenus::refresh);
    edit->addSeparator();
    // Each is on only while the focused widget of this window can do it: over the titles list, the
    // Show screen or a running job's page they would do nothing.
    const auto textItem = [this, edit](const QString& title, QKeySequence::StandardKey key, const char* slot) {
        add(edit, title, QKeySequence(key), [slot] { sendToFocus(slot); },
            [this, slot] { return textCommandCanAct(target_.window, slot); })
            ->setAutoRepeat(true);
    };
    //: Edit menu
    textItem(tr("Cut"), QKeySequence::Cut, "cut");
    //: Edit menu
    textItem(tr("Copy"), QKeySequence::Copy, "copy");
    //: Edit menu
    textItem(tr("Paste"), QKeySequence::Paste, "paste");
    //: Edit menu
    textItem(tr("Select All"), QKeySequence::SelectAll, "selectAll");
    connect(edit, &QMenu::aboutToShow, this, &WindowMenus::refresh);
    // The focus moving (into a field, or away as a job's page replaces the list) turns them on or
    // off; they act only in their own window, so a move within another window changes nothing here.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
        const auto here = [this](const QWidget* widget) { return widget && widget->window() == target_.window; };
        if (here(old) || here(now)) refresh();
    });
    edit->addSeparator();
    add(edit, commands::find(target_.focused()));
    edit->addSeparator();
    //: Edit menu: opens the Settings window
    add(edit, tr("Settings…"), QKeySequence(QStringLiteral("Ctrl+,")), [&shell] { shell.showSettings(); })
        ->setObjectName(QStringLiteral("settings"));

    //: Menu
    QMenu* view = bar->addMenu(tr("View"));
    add(view, commands::view(target_.focused()));
    connect(view, &QMenu::aboutToShow, this, &WindowMenus::refresh);

    QMenu* show = bar->addMenu(commands::showMenuTitle());
    add(show, commands::show(target_.focused()));

    //: Menu: the open documents
    windowMenu_ = bar->addMenu(tr("Window"));
    connect(windowMenu_, &QMenu::aboutToShow, this, &WindowMenus::fillWindowMenu);
    fillWindowMenu();

    //: Menu
    QMenu* help = bar->addMenu(tr("Help"));
    //: Help menu: opens the Keyboard Shortcuts window
    add(help, tr("Keyboard Shortcuts"), {}, [&shell] { shell.showShortcuts(); });
    help->addSeparator();
    //: Help menu
    add(help, tr("Send Beta Feedback…"), {}, [this] { services_.updates.sendFeedback(); });
    help->addSeparator();
    add(
        help,
        //: Help menu
        tr("Check for Updates…"), {}, [this] { services_.updates.checkForUpdates(); },
        [this] { return !services_.output.isShowLive(); });
    //: Help menu
    add(help, tr("About Lumetra"), {}, [&shell] { shell.showAbout(); });

    refresh();
}

QAction* WindowMenus::add(QMenu* menu, std::function<CommandItem()> state, std::function<void()> perform)
{
    QAction* action = menu->addAction(QString());
    // A held shortcut acts once: held, Ctrl+W would close one window after another and Ctrl+N
    // open them. The items that step (undo, redo, find next and previous) and the text items
    // repeat, as keys do in a text.
    action->setAutoRepeat(false);
    // Chosen, the item acts, then every item follows what it changed.
    connect(action, &QAction::triggered, this, [this, perform = std::move(perform)] {
        perform();
        refresh();
    });
    entries_.push_back({action, std::move(state)});
    return action;
}

QAction* WindowMenus::add(QMenu* menu, const QString& title, const QKeySequence& shortcut,
                          std::function<void()> perform, std::function<bool()> enabled)
{
    // The condition is asked again when the item is chosen: what changed since the last refresh counts.
    QAction* action = add(
        menu, [title, enabled] { return CommandItem{Command::divider, title, {}, !enabled || enabled()}; },
        [perform = std::move(perform), enabled] {
            if (!enabled || enabled()) perform();
        });
    action->setShortcut(shortcut);
    return action;
}

void WindowMenus::add(QMenu* menu, const std::vector<CommandItem>& group)
{
    for (const CommandItem& item : group) {
        if (item.command == Command::divider) {
            menu->addSeparator();
            continue;
        }
        const Command command = item.command;
        // The records are read again when the item is chosen: what was published last counts.
        QAction* action = add(
            menu, [this, command] { return commands::item(command, target_.focused()); },
            [this, command] { commands::perform(command, target_.focused()); });
        action->setShortcut(QKeySequence(item.shortcut));
        action->setAutoRepeat(command == Command::findNext || command == Command::findPrevious);
        action->setCheckable(item.checkable);
        commandActions_[command] = action;
    }
}

QAction* WindowMenus::commandAction(Command command) const
{
    auto it = commandActions_.find(command);
    return it == commandActions_.end() ? nullptr : it->second;
}

void WindowMenus::refresh()
{
    for (const Entry& entry : entries_) {
        const CommandItem item = entry.state();
        entry.action->setText(item.title);
        entry.action->setEnabled(item.enabled);
        if (entry.action->isCheckable()) entry.action->setChecked(item.checked);
    }
}

void WindowMenus::fillRecentMenu()
{
    DocumentController& controller = *target_.controller;
    recentMenu_->clear();
    const QStringList recent = controller.recentFiles();
    for (const QString& path : recent) {
        recentMenu_
            ->addAction(plainText::menuName(QFileInfo(path).fileName(), recentMenu_->font()), this,
                        [&controller, path] { controller.openFile(path); })
            ->setToolTip(plainText::toolTip(path));
    }
    recentMenu_->addSeparator();
    //: Open Recent submenu: forget the documents listed
    recentMenu_->addAction(tr("Clear Menu"), this, [&controller] { controller.clearRecentFiles(); })
        ->setEnabled(!recent.isEmpty());
}

void WindowMenus::fillWindowMenu()
{
    windowMenu_->clear();
    //: Window menu
    windowMenu_->addAction(tr("Minimize"), QKeySequence(QStringLiteral("Ctrl+M")), this,
                           [this] { target_.window->showMinimized(); })
        ->setAutoRepeat(false);
    windowMenu_->addSeparator();
    for (Document* document : target_.controller->documents()) {
        QAction* action = windowMenu_->addAction(plainText::menuName(document->displayName(), windowMenu_->font()),
                                                 this, [this, document] { target_.shell->activate(document); });
        action->setCheckable(true);
        action->setChecked(document == target_.document);
    }
}

} // namespace lumetra
