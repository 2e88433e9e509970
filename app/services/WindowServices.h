#pragma once

// The application-wide services a document window works with. Whoever makes the window hands
// them in (the application those of its ApplicationServices, a test what it needs); nothing below
// the window reaches for them on its own.

namespace lumetra {

class DirectDistribution;
class OnDeviceTranslator;
class OutputManager;
class PhoneServer;
class ProfileStore;
class QtPreferences;
class SecretStore;
class SpellChecker;
class TranslationClient;
class TranslationSetup;

struct WindowServices {
    OutputManager& output;
    PhoneServer& phones;
    QtPreferences& preferences;
    OnDeviceTranslator& translator;
    TranslationSetup& translationSetup;
    TranslationClient& translationClient;
    SecretStore& translationKeys;
    DirectDistribution& updates;
    ProfileStore& profiles;
    // The spell checker of the titles.
    SpellChecker& spelling;
};

} // namespace lumetra
