#include "app/window/LumetraApp.h"

#include "app/document/PendingScript.h"
#include "app/document/ProfileStore.h"
#include "app/settings/SettingsView.h"
#include "app/settings/ShortcutsView.h"
#include "app/updates/DirectDistribution.h"
#include "app/updates/UpdateDialogs.h"
#include "app/window/DialogPrompter.h"
#include "app/window/DocumentWindow.h"
#include "app/project/LumetraDocument.h"
#include "app/output/OutputManager.h"
#include "app/output/WindowFrames.h"

#include <QAction>
#include <QApplication>
#include <QMenuBar>
#include <QFileInfo>
#include <QMessageBox>
#include <QScreen>
#include <QThreadPool>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <utility>

namespace lumetra {
namespace {

constexpr int firstExposeFallbackMs = 1000;

// Runs `then` on the turn after the watched window's first expose, once it has been painted.
class OnFirstExpose : public QObject {
public:
    OnFirstExpose(QWindow* window, std::function<void()> then) : QObject(window), then_(std::move(then))
    {
        window->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Expose && then_) {
            QTimer::singleShot(0, watched, std::exchange(then_, {}));
            deleteLater();
        }
        return false;
    }

private:
    std::function<void()> then_;
};

} // namespace

LumetraApp::LumetraApp(Options options)
    : options_(std::move(options)),
      ownServices_(options_.services ? nullptr : std::make_unique<ApplicationServices>()),
      services_(options_.services ? *options_.services : ownServices_->window()), instance_(options_.instanceName)
{
    DocumentPrompter* prompter = options_.prompter;
    if (!prompter) {
        ownPrompter_ = std::make_unique<DialogPrompter>([this](Document* document) -> QWidget* { return windowOf(document); });
        prompter = ownPrompter_.get();
    }
    DocumentController::Options documents;
    documents.factory = [] { return std::make_unique<LumetraDocument>(); };
    documents.recoveryFolder = options_.recoveryFolder;
    documents.preferences = &services_.preferences;
    documents.autosaveDelayMs = options_.autosaveDelayMs;
    // A window in Show runs its project as it stands: nothing reads the file over it.
    documents.mayReplace = [this](const Document& document) {
        DocumentWindow* window = windowOf(const_cast<Document*>(&document));
        return !window || window->model().state().mode != Mode::show;
    };
    controller_ = std::make_unique<DocumentController>(*prompter, std::move(documents));
    connect(controller_.get(), &DocumentController::documentOpened, this, &LumetraApp::openWindow);
    connect(controller_.get(), &DocumentController::documentActivated, this, &LumetraApp::activate);
    connect(controller_.get(), &DocumentController::documentClosed, this, &LumetraApp::closeWindow);
    connect(&instance_, &SingleInstance::filesReceived, this, &LumetraApp::received);
}

LumetraApp::~LumetraApp()
{
    for (auto& [document, window] : windows_) delete window.data();
    // A closed window still waiting for its deferred delete works over the services too.
    for (const QPointer<DocumentWindow>& window : closing_) delete window.data();
    delete settings_.data();
    delete shortcuts_.data();
}

int LumetraApp::main(const CommandLine& line)
{
    QStringList files;
    for (const QString& file : line.files) files << QFileInfo(file).absoluteFilePath();
    LumetraApp app;
    // The running application's dialogs answer for updates and feedback (tests give their own).
    app.services().updates.setHooks(updateDialogs());
    // `--check-start` (scripts/package-check): once the first window is up, say so and quit as the
    // Quit command does; no window within a minute fails.
    if (line.checkStart) {
        connect(&app, &LumetraApp::firstWindowShown, &app, [&app] {
            QTimer::singleShot(0, &app, [&app] {
                std::printf("Lumetra %s: window shown\n", qPrintable(QApplication::applicationVersion()));
                std::fflush(stdout);
                app.quit();
            });
        });
        QTimer::singleShot(60000, &app, [] { QCoreApplication::exit(1); });
    }
    if (!app.start(files)) return 0;
    return QApplication::exec();
}

bool LumetraApp::start(const QStringList& files)
{
    if (instance_.handOver(files, 2000)) return false;
    // Qt's raster engine fills large areas (the scroll bars' gradients among them) on the shared
    // pool's threads. Idle threads are kept, so a repaint after a pause does not start them again.
    QThreadPool::globalInstance()->setExpiryTimeout(-1);
    delegate_.applicationWillFinishLaunching();
    // Only the user's one instance may sweep: another could still be importing from a copy.
    if (instance_.listen()) pendingScripts::sweep();
    delegate_.applicationDidFinishLaunching(services_);
    controller_->offerRecovery();
    controller_->openFiles(files);
    if (controller_->documents().empty()) controller_->newDocument();
    return true;
}

void LumetraApp::received(const QStringList& files)
{
    // A later launch brings no window over a live show: the show's window keeps the keyboard.
    const bool wasHandingOver = std::exchange(handingOver_, true);
    controller_->openFiles(files);
    const auto documents = controller_->documents();
    if (documents.empty()) controller_->newDocument();
    else if (files.isEmpty()) activate(documents.back());
    handingOver_ = wasHandingOver;
}

DocumentWindow* LumetraApp::liveShowWindow() const
{
    OutputManager& output = services_.output;
    if (!output.isShowLive()) return nullptr;
    for (const auto& [document, window] : windows_)
        if (window && &window->model().show() == output.owner()) return window;
    return nullptr;
}

DocumentWindow* LumetraApp::windowOf(Document* document) const
{
    auto it = windows_.find(document);
    return it == windows_.end() ? nullptr : it->second.data();
}

void LumetraApp::openWindow(Document* opened)
{
    // The controller's factory makes every document a LumetraDocument.
    auto* document = qobject_cast<LumetraDocument*>(opened);
    if (!document) return;
    auto* window = new DocumentWindow(*document, *controller_, *this, services_);
    windows_[document] = window;
    // During a live show a new window opens beside the show's window, or under it where there is
    // no room, and leaves it the keyboard: Space goes on being GO.
    if (DocumentWindow* show = liveShowWindow()) {
        window->setAttribute(Qt::WA_ShowWithoutActivating);
        placeClearOf(window, show);
    }
    window->show();
    if (!announcedFirstWindow_) {
        announcedFirstWindow_ = true;
        afterFirstExpose(window);
        emit firstWindowShown();
    }
}

void LumetraApp::afterFirstExpose(QWidget* window)
{
    auto ran = std::make_shared<bool>(false);
    auto run = [this, ran] {
        if (std::exchange(*ran, true)) return;
        delegate_.applicationDidShowFirstWindow(services_);
    };
    if (QWindow* handle = window->windowHandle()) new OnFirstExpose(handle, run);
    // A window the platform never exposes (minimised at launch) does not hold the services back.
    QTimer::singleShot(firstExposeFallbackMs, this, run);
}

void LumetraApp::closeWindow(Document* document)
{
    auto it = windows_.find(document);
    if (it == windows_.end()) return;
    if (DocumentWindow* window = it->second.data()) {
        window->windowClosed();
        window->hide();
        window->deleteLater();
        closing_.erase(std::remove_if(closing_.begin(), closing_.end(), [](const auto& w) { return !w; }), closing_.end());
        closing_.emplace_back(window);
    }
    windows_.erase(it);
}

void LumetraApp::activate(Document* document)
{
    if (DocumentWindow* window = windowOf(document)) {
        if (handingOver_ && liveShowWindow() && liveShowWindow() != window) return;
        if (window->isMinimized()) window->showNormal();
        window->show();
        window->raise();
        window->activateWindow();
    }
}

void LumetraApp::showSettings()
{
    if (!settings_) {
        auto* window = new QWidget(nullptr, Qt::Window);
        //: Title of the Settings window
        window->setWindowTitle(tr("Settings"));
        window->setAttribute(Qt::WA_QuitOnClose, false);
        auto* layout = new QVBoxLayout(window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSizeConstraint(QLayout::SetFixedSize);
        layout->addWidget(new SettingsView(services_, services_.profiles));
        settings_ = window;
    }
    settings_->show();
    settings_->raise();
    settings_->activateWindow();
}

void LumetraApp::showShortcuts()
{
    if (!shortcuts_) {
        auto* window = new QWidget(nullptr, Qt::Window);
        window->setObjectName(QStringLiteral("shortcuts"));
        //: Title of the window listing the keyboard shortcuts
        window->setWindowTitle(tr("Keyboard Shortcuts"));
        window->setAttribute(Qt::WA_QuitOnClose, false);
        auto* layout = new QVBoxLayout(window);
        // Sized to its content, never beyond it.
        layout->setSizeConstraint(QLayout::SetFixedSize);
        layout->addWidget(new ShortcutsView);
        shortcuts_ = window;
        fillShortcuts();
        // At the top trailing corner, its frame wholly on the screen: placed before it is shown
        // with room for a frame, and again once the window system has framed it.
        const auto place = [window] {
            QScreen* screen = QGuiApplication::primaryScreen();
            if (!screen) return;
            const QRect area = screen->availableGeometry();
            const QMargins frame = expectedFrame(window);
            const QSize size = window->size().grownBy(frame);
            const bool rightToLeft = QGuiApplication::layoutDirection() == Qt::RightToLeft;
            const QPoint corner = rightToLeft ? area.topLeft() : QPoint(area.right() + 1 - size.width(), area.top());
            window->setGeometry(QRect(corner, size).marginsRemoved(frame));
        };
        layout->activate();
        place();
        window->show();
        whenFramed(window, place);
    }
    fillShortcuts();
    shortcuts_->show();
    shortcuts_->raise();
    shortcuts_->activateWindow();
}

void LumetraApp::fillShortcuts()
{
    auto* view = shortcuts_ ? shortcuts_->findChild<ShortcutsView*>() : nullptr;
    if (!view) return;
    // Every document window has the same menus: any one of them tells the keys.
    DocumentWindow* source = nullptr;
    for (auto& [document, window] : windows_)
        if (window) source = window;
    ShortcutsView::MenuActions menus;
    if (source) {
        QPointer<DocumentWindow> window = source;
        menus.command = [window](Command command) { return window ? window->commandAction(command) : nullptr; };
        menus.item = [window](const QString& name) {
            return window ? window->menuBar()->findChild<QAction*>(name) : nullptr;
        };
    }
    view->setShortcuts(ShortcutsView::shortcuts(menus));
}

void LumetraApp::showAbout()
{
    //: Title of the About box
    QMessageBox::about(QApplication::activeWindow(), tr("About Lumetra"),
                       //: About box; %1 is the version
                       tr("Lumetra %1\nSurtitles for the theatre.").arg(QApplication::applicationVersion()));
}

void LumetraApp::quit()
{
    // Text typed in place is stored before anything asks about unsaved changes.
    for (auto& [document, window] : windows_) {
        if (window) window->endEditing();
    }
    if (!controller_->closeAll()) return;
    if (settings_) settings_->close();
    if (shortcuts_) shortcuts_->close();
    QApplication::quit();
}

} // namespace lumetra
