#pragma once

// The real application's window in Show on the desk's X server, over a play long enough that a
// held key would run through many titles.

#include "app/output/OutputManager.h"
#include "app/output/ShowScreen.h"
#include "app/window/DocumentWindow.h"
#include "app/window/ModeSwitch.h"
#include "app/window/WindowController.h"

#include "tests/realx/Activate.h"

#include <QFile>
#include <QWindow>

namespace lumetra::testing {

class DeskShowFixture : public AppFixture {
protected:
    // The window of a play of `speeches` speeches, in Show with the keyboard in its list. With
    // `dialogs` the application asks its questions in its own dialogs, not the fixture's script.
    // `words` follow each speech's number (a long speech makes several titles); `given` are the
    // window's services when the test needs its own.
    DocumentWindow* openShow(int speeches = 60, bool dialogs = false, const QByteArray& words = {},
                             std::optional<WindowServices> given = std::nullopt)
    {
        const QString script = dir.filePath(QStringLiteral("Long Night.fountain"));
        QFile file(script);
        if (!file.open(QIODevice::WriteOnly)) return nullptr;
        QByteArray text = "Title: Long Night\n\n";
        for (int i = 1; i <= speeches; ++i)
            text += (i % 2 ? "ANNA\n" : "BEN\n") + QByteArray("Speech number ") + QByteArray::number(i) + "."
                + (words.isEmpty() ? QByteArray() : " " + words) + "\n\n";
        file.write(text);
        file.close();
        if (dialogs) {
            LumetraApp::Options options;
            options.recoveryFolder = dir.filePath("recovery");
            options.instanceName = dir.filePath("socket");
            options.autosaveDelayMs = -1;
            options.services.emplace(services.window());
            app = std::make_unique<LumetraApp>(options);
        } else {
            app = makeApp(std::move(given));
        }
        if (!app->start({script})) return nullptr;
        document = static_cast<LumetraDocument*>(app->controller().documents()[0]);
        window = app->windowOf(document);
        if (!waitUntil([&] { return !document->pendingScript() && !window->model().state().working; })) return nullptr;
        if (document->project().titles.size() < size_t(speeches)) return nullptr;
        window->model().modes().setMode(Mode::show);
        if (!window->showScreen() || !activateOnX(window)) return nullptr;
        window->showScreen()->list()->setFocus();
        if (!waitUntil([&] { return window->showScreen()->list()->hasFocus(); }, 5000)) return nullptr;
        QObject::connect(&show(), &ShowController::liveIDChanged, &show(), [this] { ++counts.live; });
        QObject::connect(&show(), &ShowController::blackoutChanged, &show(), [this] { ++counts.blackout; });
        QObject::connect(&show(), &ShowController::playheadIDChanged, &show(), [this] { ++counts.playhead; });
        return window;
    }

    ShowController& show() { return window->model().show(); }
    OutputManager& output() { return services.output(); }
    std::optional<size_t> liveIndex() { return window->showScreen()->view().liveIndex(); }
    std::optional<size_t> playheadIndex() { return window->showScreen()->view().playheadIndex(); }

    // The changes of the live title, of the blackout and of the playhead, counted from now on.
    struct Counts {
        int live = 0;
        int blackout = 0;
        int playhead = 0;
    };
    Counts& count()
    {
        counts = {};
        return counts;
    }

    std::unique_ptr<LumetraApp> app;
    LumetraDocument* document = nullptr;
    DocumentWindow* window = nullptr;
    Counts counts;
};

} // namespace lumetra::testing
