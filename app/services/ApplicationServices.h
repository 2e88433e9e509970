#pragma once

// The application's services, made once where the application starts and handed to whoever needs
// them: the titles display with its stored geometry, screens, keep-awake and display question;
// the phone server; the software-update integration, which follows the display's live show; the
// translation set-up over the desktop's keyring; the saved profiles. The preferences file and the
// spell checker's dictionaries are one per process and stay with their classes.

#include "app/services/WindowServices.h"

#include <functional>
#include <memory>

namespace lumetra {

// Runs a task on the main thread's loop, posted from any thread; dropped once the application
// object has gone. The spell checker's dictionaries load with it in the background.
std::function<void(std::function<void()> task)> postToMainThread();

class DisplayProvider;
class DisplayQuestion;
class KeepAwake;
class OnDeviceTranslation;
class OutputGeometryStore;

class ApplicationServices {
public:
    // Made in the order the application needs them; nothing is started here and no key is read
    // (the delegate starts the output and the updates, the translation keys wait for the first window).
    ApplicationServices();
    ~ApplicationServices();
    ApplicationServices(const ApplicationServices&) = delete;
    ApplicationServices& operator=(const ApplicationServices&) = delete;

    const WindowServices& window() const { return *window_; }
    OutputManager& output() const { return *output_; }
    OutputGeometryStore& geometry() const { return *geometry_; }
    PhoneServer& phones() const { return *phones_; }
    DirectDistribution& updates() const { return *updates_; }
    TranslationSetup& translationSetup() const { return *translationSetup_; }

private:
    std::unique_ptr<OutputGeometryStore> geometry_;
    std::unique_ptr<DisplayProvider> displays_;
    std::unique_ptr<KeepAwake> keepAwake_;
    std::unique_ptr<DisplayQuestion> question_;
    std::unique_ptr<OutputManager> output_;
    std::unique_ptr<DirectDistribution> updates_;
    std::unique_ptr<PhoneServer> phones_;
    std::unique_ptr<OnDeviceTranslation> onDeviceFacility_;
    std::unique_ptr<OnDeviceTranslator> translator_;
    std::unique_ptr<SecretStore> keys_;
    std::unique_ptr<TranslationClient> translationClient_;
    std::unique_ptr<TranslationSetup> translationSetup_;
    std::unique_ptr<ProfileStore> profiles_;
    std::unique_ptr<WindowServices> window_;
};

} // namespace lumetra
