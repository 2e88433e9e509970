#pragma once

// A whole application for a test: its own services, recovery folder and instance socket, scripted
// questions, no autosave timer.

#include "app/project/LumetraDocument.h"
#include "app/platform/DocumentController.h"
#include "app/services/ApplicationServices.h"
#include "app/window/DocumentWindow.h"
#include "app/window/LumetraApp.h"

#include "tests/support/ScriptedPrompter.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>

namespace lumetra::testing {

// Runs the event loop, and lets background work finish, until `done` or the time is up.
inline bool waitUntil(const std::function<bool()>& done, int ms = 20000)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThreadPool::globalInstance()->waitForDone(5);
    }
    return done();
}

// Shows a window and makes it the active one, as a click on it would, so its keys and its focus
// work as the operator's do.
inline bool activate(QWidget* window)
{
    window->show();
    window->activateWindow();
    QApplication::setActiveWindow(window);
    return waitUntil([window] { return QApplication::activeWindow() == window; }, 2000);
}

class AppFixture : public ::testing::Test {
protected:
    // Over the fixture's services unless others are given.
    std::unique_ptr<LumetraApp> makeApp(std::optional<WindowServices> given = std::nullopt)
    {
        LumetraApp::Options options;
        options.prompter = &prompter;
        options.recoveryFolder = dir.filePath("recovery");
        options.instanceName = dir.filePath("socket");
        options.autosaveDelayMs = -1;
        options.services.emplace(given ? *given : services.window());
        return std::make_unique<LumetraApp>(options);
    }
    // Made before the application and its windows, gone after them.
    ApplicationServices services;
    QTemporaryDir dir;
    ScriptedPrompter prompter;
};

// An application with one window over the titles of a small script, imported.
class VisitFixture : public AppFixture {
protected:
    DocumentWindow* openVisit(std::optional<WindowServices> services = std::nullopt)
    {
        const QString script = dir.filePath("The Visit.fountain");
        if (!QFile::copy(QStringLiteral(LUMETRA_TEST_DATA "/window/visit.fountain"), script)) return nullptr;
        app = makeApp(std::move(services));
        if (!app->start({script})) return nullptr;
        document = static_cast<LumetraDocument*>(app->controller().documents()[0]);
        DocumentWindow* window = app->windowOf(document);
        if (!waitUntil([&] { return !document->pendingScript() && !window->model().state().working; })) return nullptr;
        return window;
    }

    std::unique_ptr<LumetraApp> app;
    LumetraDocument* document = nullptr;
};

} // namespace lumetra::testing
