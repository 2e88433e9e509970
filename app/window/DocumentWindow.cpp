#include "app/window/DocumentWindow.h"

#include "app/output/OutputManager.h"
#include "app/platform/Document.h"
#include "app/platform/DocumentController.h"
#include "app/platform/DocumentTypes.h"
#include "app/updates/DirectDistribution.h"
#include "app/window/AppShell.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QMenuBar>
#include <QMetaMethod>
#include <QScreen>

namespace lumetra {
namespace {

// The standard text-editing items act on the focused text widget, as its own keys would.
void sendToFocus(const char* slot)
{
    if (QWidget* focus = QApplication::focusWidget()) {
        const int index = focus->metaObject()->indexOfSlot(QMetaObject::normalizedSignature(QByteArray(slot) + "()"));
        if (index >= 0) focus->metaObject()->method(index).invoke(focus);
    }
}

} // namespace

DocumentWindow::DocumentWindow(Document& document, DocumentController& controller, AppShell& shell, QWidget* parent)
    : QMainWindow(parent), document_(document), controller_(controller), shell_(shell)
{
    setMinimumSize(760, 480);
    resize(1000, 680);
    setCentralWidget(new QWidget);
    buildMenus();
    updateTitle();
    connect(&document_, &Document::displayNameChanged, this, &DocumentWindow::updateTitle);
    connect(&document_, &Document::editedChanged, this, &DocumentWindow::updateTitle);
    connect(&document_, &Document::editedChanged, this, &DocumentWindow::refreshMenus);
    connect(&document_, &Document::displayNameChanged, this, &DocumentWindow::refreshMenus);
    connect(&OutputManager::shared(), &OutputManager::showLiveChanged, this, &DocumentWindow::refreshMenus);
    refreshMenus();
}

void DocumentWindow::setFocusedValues(FocusedValues values)
{
    focused_ = std::move(values);
    refreshMenus();
}

QAction* DocumentWindow::commandAction(Command command) const
{
    auto it = commandActions_.find(command);
    return it == commandActions_.end() ? nullptr : it->second;
}

void DocumentWindow::addCommands(QMenu* menu, const std::vector<CommandItem>& items)
{
    for (const CommandItem& item : items) {
        if (item.command == Command::divider) {
            menu->addSeparator();
            continue;
        }
        QAction* action = menu->addAction(item.title);
        action->setShortcut(QKeySequence(item.shortcut));
        action->setCheckable(item.checkable);
        const Command command = item.command;
        // The records are read again when the item is chosen: what was published last counts.
        connect(action, &QAction::triggered, this, [this, command] {
            commands::perform(command, focused_);
            refreshMenus();
        });
        commandActions_[command] = action;
    }
}

void DocumentWindow::buildMenus()
{
    QMenuBar* bar = menuBar();

    //: Menu
    QMenu* file = bar->addMenu(tr("File"));
    //: File menu
    file->addAction(tr("New"), QKeySequence(QStringLiteral("Ctrl+N")), &controller_, [this] { controller_.newDocument(); });
    //: File menu
    file->addAction(tr("Open…"), QKeySequence(QStringLiteral("Ctrl+O")), &controller_, [this] { controller_.open(); });
    //: File menu: submenu of the documents opened lately
    recentMenu_ = file->addMenu(tr("Open Recent"));
    connect(recentMenu_, &QMenu::aboutToShow, this, &DocumentWindow::fillRecentMenu);
    file->addSeparator();
    //: File menu
    file->addAction(tr("Close"), QKeySequence(QStringLiteral("Ctrl+W")), this, [this] { close(); });
    //: File menu
    file->addAction(tr("Save"), QKeySequence(QStringLiteral("Ctrl+S")), this, [this] { controller_.save(&document_); });
    //: File menu
    file->addAction(tr("Save As…"), QKeySequence(QStringLiteral("Ctrl+Shift+S")), this,
                    [this] { controller_.saveAs(&document_); });
    //: File menu: go back to the saved file
    revertAction_ = file->addAction(tr("Revert"), this, [this] { controller_.revert(&document_); });
    file->addSeparator();
    addCommands(file, commands::import(focused_));
    file->addSeparator();
    //: File menu
    file->addAction(tr("Quit"), QKeySequence(QStringLiteral("Ctrl+Q")), this, [this] { shell_.quit(); });

    //: Menu
    QMenu* edit = bar->addMenu(tr("Edit"));
    //: Edit menu; the undo step's name follows
    QAction* undo = document_.undoStack()->createUndoAction(edit, tr("Undo"));
    undo->setShortcut(QKeySequence::Undo);
    //: Edit menu; the redo step's name follows
    QAction* redo = document_.undoStack()->createRedoAction(edit, tr("Redo"));
    redo->setShortcut(QKeySequence(QStringLiteral("Ctrl+Shift+Z")));
    edit->addAction(undo);
    edit->addAction(redo);
    edit->addSeparator();
    //: Edit menu
    edit->addAction(tr("Cut"), QKeySequence::Cut, this, [] { sendToFocus("cut"); });
    //: Edit menu
    edit->addAction(tr("Copy"), QKeySequence::Copy, this, [] { sendToFocus("copy"); });
    //: Edit menu
    edit->addAction(tr("Paste"), QKeySequence::Paste, this, [] { sendToFocus("paste"); });
    //: Edit menu
    edit->addAction(tr("Select All"), QKeySequence::SelectAll, this, [] { sendToFocus("selectAll"); });
    edit->addSeparator();
    addCommands(edit, commands::find(focused_));
    edit->addSeparator();
    //: Edit menu: opens the Settings window
    edit->addAction(tr("Settings…"), QKeySequence(QStringLiteral("Ctrl+,")), this, [this] { shell_.showSettings(); });

    //: Menu
    QMenu* view = bar->addMenu(tr("View"));
    addCommands(view, commands::view(focused_));
    connect(view, &QMenu::aboutToShow, this, &DocumentWindow::refreshMenus);

    QMenu* show = bar->addMenu(commands::showMenuTitle());
    addCommands(show, commands::show(focused_));

    //: Menu: the open documents
    windowMenu_ = bar->addMenu(tr("Window"));
    connect(windowMenu_, &QMenu::aboutToShow, this, &DocumentWindow::fillWindowMenu);
    fillWindowMenu();

    //: Menu
    QMenu* help = bar->addMenu(tr("Help"));
    //: Help menu: opens the Keyboard Shortcuts window
    help->addAction(tr("Keyboard Shortcuts"), this, [this] { shell_.showShortcuts(); });
    help->addSeparator();
    //: Help menu
    help->addAction(tr("Send Beta Feedback…"), this, [] { DirectDistribution::shared().sendFeedback(); });
    help->addSeparator();
    //: Help menu
    checkForUpdatesAction_ = help->addAction(tr("Check for Updates…"), this, [] { DirectDistribution::shared().checkForUpdates(); });
    //: Help menu
    help->addAction(tr("About Lumetra"), this, [this] { shell_.showAbout(); });
}

void DocumentWindow::refreshMenus()
{
    for (auto& [command, action] : commandActions_) {
        const CommandItem item = commands::item(command, focused_);
        action->setText(item.title);
        action->setEnabled(item.enabled);
        action->setChecked(item.checked);
    }
    revertAction_->setEnabled(document_.isEdited() && !document_.filePath().isEmpty()
                              && documentTypes::isProjectType(document_.fileType()));
    checkForUpdatesAction_->setEnabled(!isShowLive());
}

void DocumentWindow::fillRecentMenu()
{
    recentMenu_->clear();
    const QStringList recent = controller_.recentFiles();
    for (const QString& path : recent) {
        recentMenu_->addAction(QFileInfo(path).fileName(), this, [this, path] { controller_.openFile(path); })
            ->setToolTip(path);
    }
    recentMenu_->addSeparator();
    //: Open Recent submenu: forget the documents listed
    recentMenu_->addAction(tr("Clear Menu"), this, [this] { controller_.clearRecentFiles(); })->setEnabled(!recent.isEmpty());
}

void DocumentWindow::fillWindowMenu()
{
    windowMenu_->clear();
    //: Window menu
    windowMenu_->addAction(tr("Minimize"), QKeySequence(QStringLiteral("Ctrl+M")), this, [this] { showMinimized(); });
    windowMenu_->addSeparator();
    for (Document* document : controller_.documents()) {
        QAction* action = windowMenu_->addAction(document->displayName(), this, [this, document] { shell_.activate(document); });
        action->setCheckable(true);
        action->setChecked(document == &document_);
    }
}

void DocumentWindow::updateTitle()
{
    setWindowTitle(document_.displayName() + QStringLiteral("[*] — Lumetra"));
    setWindowModified(document_.isEdited());
}

void DocumentWindow::closeEvent(QCloseEvent* event)
{
    // The controller asks about unsaved changes; once it closes the document the window goes too.
    const bool open = [&] {
        const auto documents = controller_.documents();
        return std::find(documents.begin(), documents.end(), &document_) != documents.end();
    }();
    if (open && !controller_.close(&document_)) {
        event->ignore();
        return;
    }
    event->accept();
}

void DocumentWindow::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (placed_) return;
    placed_ = true;
    // Opened from a script file: becomes an untitled project before anything can save it.
    controller_.adoptImportedScriptDocuments();
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        QRect frame(QPoint(), size().expandedTo(minimumSize()));
        frame.moveCenter(area.center());
        move(frame.topLeft());
    }
}

} // namespace lumetra
