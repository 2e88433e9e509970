/*
 * Builds the application's services in dependency order and gives background threads a way to post
 * work to the main thread. Later services take references to earlier ones, so the order of the
 * members in the class matters too: they are destroyed in reverse, users before what they use. The
 * posting function and a clean-up routine share one lock-guarded application pointer, which is
 * cleared when the application object goes.
 */
#include "app/services/ApplicationServices.h"

#include "app/document/ProfileStore.h"
#include "app/editor/SpellChecker.h"
#include "app/output/Displays.h"
#include "app/output/KeepAwake.h"
#include "app/output/OutputGeometryStore.h"
#include "app/output/OutputManager.h"
#include "app/phones/PhoneServer.h"
#include "app/platform/QtPreferences.h"
#include "app/translation/SecretStore.h"
#include "app/translation/Translation.h"
#include "app/translation/TranslationClient.h"
#include "app/translation/TranslationSetup.h"
#include "app/updates/DirectDistribution.h"
#include "app/updates/Updater.h"

#include <QCoreApplication>

#include <mutex>

namespace lumetra {

namespace {

// The application object, for threads that post to the main thread's loop: forgotten, under the
// lock, as it goes. Never destroyed, as such a thread may still run while the process exits.
struct MainLoop {
    std::mutex mutex;
    // Null until postToMainThread() is first called with an application present, and again once
    // that application has gone; a task posted while it is null is dropped.
    QCoreApplication* app = nullptr;
};

MainLoop& mainLoop()
{
    static MainLoop* loop = new MainLoop;
    return *loop;
}

void forgetApplication()
{
    const std::lock_guard lock(mainLoop().mutex);
    mainLoop().app = nullptr;
}

} // namespace

SpellChecker::Post postToMainThread()
{
    MainLoop& loop = mainLoop();
    {
        const std::lock_guard lock(loop.mutex);
        // Registers the clean-up once per application object: a further call under the same
        // application changes nothing, a new application is registered again.
        if (loop.app != QCoreApplication::instance()) {
            loop.app = QCoreApplication::instance();
            qAddPostRoutine(forgetApplication);
        }
    }
    return [&loop](std::function<void()> task) {
        // The lock is held across the post, so forgetApplication() waits and the object cannot go
        // halfway through. Queued delivery runs the task later, outside the lock, so a task may
        // itself post without a deadlock.
        const std::lock_guard lock(loop.mutex);
        if (loop.app) QMetaObject::invokeMethod(loop.app, std::move(task), Qt::QueuedConnection);
    };
}

ApplicationServices::ApplicationServices()
{
    // Dictionaries load off the main thread: a GO never waits for one.
    SpellChecker::shared().loadInBackground(postToMainThread());
    QtPreferences& preferences = QtPreferences::shared();
    geometry_ = std::make_unique<OutputGeometryStore>(preferences.store());
    displays_ = std::make_unique<ScreenDisplayProvider>();
    keepAwake_.reset(ShowKeepAwake::forThisSession());
    question_ = std::make_unique<AlertDisplayQuestion>();
    output_ = std::make_unique<OutputManager>(preferences, *geometry_, *displays_, *keepAwake_, *question_);
    OutputManager& output = *output_;
    // The closure binds to the manager itself, not to the local name, so it outlives this
    // constructor; updates_ is destroyed before output_.
    updates_ = std::make_unique<DirectDistribution>(preferences.store(), [&output] { return output.isShowLive(); },
                                                    UpdaterSettings::fromBuild());
    QObject::connect(&output, &OutputManager::showLiveChanged, updates_.get(), &DirectDistribution::showLiveChanged);
    phones_ = std::make_unique<PhoneServer>(preferences, output);
    onDeviceFacility_ = std::make_unique<UnavailableOnDeviceTranslation>();
    translator_ = std::make_unique<OnDeviceTranslator>(*onDeviceFacility_);
    keys_ = std::make_unique<KeyringSecretStore>();
    translationClient_ = std::make_unique<TranslationClient>();
    translationSetup_ = std::make_unique<TranslationSetup>(*keys_, *translationClient_, *translator_);
    profiles_ = std::make_unique<ProfileStore>(preferences.store());
    // Holds nothing but references to services made elsewhere, so it is made last and goes first.
    window_ = std::make_unique<WindowServices>(WindowServices{output, *phones_, preferences, *translator_,
                                                              *translationSetup_, *translationClient_, *keys_,
                                                              *updates_, *profiles_, SpellChecker::shared()});
}

// Defaulted here because deleting through unique_ptr needs the complete types, which the header
// only forward-declares.
ApplicationServices::~ApplicationServices() = default;

} // namespace lumetra
