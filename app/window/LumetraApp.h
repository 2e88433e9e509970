#pragma once

// The application: makes its services once, hands a launch over to the user's running instance or
// becomes it, lets the delegate make everything dark and start the app-wide services, then opens
// the document windows (restored documents after a crash, the files named at launch, else a new
// untitled document). Besides the document windows it keeps the single Settings and Keyboard
// Shortcuts windows.

#include "app/platform/DocumentController.h"
#include "app/platform/SingleInstance.h"
#include "app/window/AppDelegate.h"
#include "app/window/AppShell.h"
#include "app/window/CommandLine.h"
#include "app/window/ThemeIcons.h"
#include "app/services/ApplicationServices.h"
#include "app/services/WindowServices.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace lumetra {

class DocumentWindow;

class LumetraApp : public QObject, public AppShell {
    Q_OBJECT
public:
    struct Options {
        DocumentPrompter* prompter = nullptr; // dialogs when absent
        QString recoveryFolder;              // the standard folder when empty
        QString instanceName = SingleInstance::standardName();
        int autosaveDelayMs = 5000;
        std::optional<WindowServices> services; // the application makes its own when absent
    };

    explicit LumetraApp(Options options);
    LumetraApp() : LumetraApp(Options{}) {}
    ~LumetraApp() override;

    // Runs the application with the files and options of its command line; returns the exit code.
    static int main(const CommandLine& line);

    // False when a running instance took the files: this process has nothing more to do.
    bool start(const QStringList& files);

    DocumentController& controller() { return *controller_; }
    const WindowServices& services() const { return services_; }
    SingleInstance& instance() { return instance_; }
    DocumentWindow* windowOf(Document* document) const;
    QWidget* settingsWindow() const { return settings_; }
    QWidget* shortcutsWindow() const { return shortcuts_; }

    void showSettings() override;
    void showShortcuts() override;
    void showAbout() override;
    void quit() override;
    void activate(Document* document) override;

signals:
    // The first document window has been shown.
    void firstWindowShown();

private:
    void openWindow(Document* document);
    // The delegate's work that waits for the first window to be on screen.
    void afterFirstExpose(QWidget* window);
    void closeWindow(Document* document);
    void received(const QStringList& files);
    // The window whose show is live, if any.
    DocumentWindow* liveShowWindow() const;
    // The Keyboard Shortcuts window reads the keys from a document window's menus.
    void fillShortcuts();

    // First: the icon theme is read on a worker while the services start and the first window is
    // built, and the read is over before anything else goes.
    themeIcons::BackgroundRead themeRead_;
    Options options_;
    // Outlives every window and dialog made over it.
    std::unique_ptr<ApplicationServices> ownServices_;
    WindowServices services_;
    std::unique_ptr<DocumentPrompter> ownPrompter_;
    AppDelegate delegate_;
    SingleInstance instance_;
    std::unique_ptr<DocumentController> controller_;
    std::map<Document*, QPointer<DocumentWindow>> windows_;
    std::vector<QPointer<DocumentWindow>> closing_;
    QPointer<QWidget> settings_;
    QPointer<QWidget> shortcuts_;
    bool announcedFirstWindow_ = false;
    // Files of a later launch are being opened.
    bool handingOver_ = false;
};

} // namespace lumetra
