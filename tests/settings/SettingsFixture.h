/*
 * Gives each settings test a fresh preference file in a temporary directory, with the Qt
 * preferences and the profile store on top of it. A test can use these directly or pass services()
 * to a whole settings view.
 */
#pragma once

// Settings pages over preferences and profiles of their own; the other services are the
// application's.

#include "app/document/ProfileStore.h"
#include "app/platform/Preferences.h"
#include "app/platform/QtPreferences.h"
#include "app/services/ApplicationServices.h"
#include "app/services/WindowServices.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace lumetra::testing {

// Handles events between checks, so timers and signals can make the condition true. The result is
// a last check, which also counts success in the final round.
inline bool runUntil(const std::function<bool()>& done, int ms = 5000)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return done();
}

class SettingsFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The store comes first because the other two are built on it. Members are destroyed in
        // reverse order, so both go before it.
        store = std::make_unique<Preferences>(std::filesystem::path(dir.filePath("prefs.json").toStdString()));
        preferences = std::make_unique<QtPreferences>(*store);
        profiles = std::make_unique<ProfileStore>(*store);
    }
    WindowServices services()
    {
        const WindowServices& app = application.window();
        return {app.output,          app.phones,   *preferences, app.translator, app.translationSetup,
                app.translationClient, app.translationKeys, app.updates, *profiles, app.spelling};
    }

    ApplicationServices application;
    QTemporaryDir dir;
    std::unique_ptr<Preferences> store;
    std::unique_ptr<QtPreferences> preferences;
    std::unique_ptr<ProfileStore> profiles;
};

} // namespace lumetra::testing
