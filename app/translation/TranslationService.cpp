/*
 * Maps each translation service to the string that is stored for it and to the name that is shown,
 * and picks the model a service should use. The two strings can differ, as "openAI" and "ChatGPT"
 * do, so a shown name must not be used to look up a service or a preference.
 */
#include "app/translation/TranslationService.h"

#include "app/platform/Preferences.h"

namespace lumetra {

std::string_view rawValue(TranslationService service)
{
    switch (service) {
    case TranslationService::onDevice: return "macOS";
    case TranslationService::claude: return "claude";
    case TranslationService::openAI: return "openAI";
    case TranslationService::deepL: return "deepL";
    case TranslationService::gemini: return "gemini";
    }
    return {};
}

std::optional<TranslationService> translationServiceFromRaw(std::string_view raw)
{
    for (TranslationService service : allTranslationServices) {
        // Searching through rawValue() keeps both directions in step: a changed raw value needs no
        // second table.
        if (rawValue(service) == raw) return service;
    }
    return std::nullopt;
}

std::u16string_view serviceName(TranslationService service)
{
    switch (service) {
    case TranslationService::onDevice: return u"On-device";
    case TranslationService::claude: return u"Claude";
    case TranslationService::openAI: return u"ChatGPT";
    case TranslationService::deepL: return u"DeepL";
    case TranslationService::gemini: return u"Gemini";
    }
    return {};
}

bool hasModelChoice(TranslationService service)
{
    return service == TranslationService::claude || service == TranslationService::openAI
        || service == TranslationService::gemini;
}

std::string modelPreferenceKey(TranslationService service)
{
    // For claude this gives "translation.model.claude", so changing a raw value also loses the
    // stored model choice.
    return "translation.model." + std::string(rawValue(service));
}

std::optional<std::string> translationModel(TranslationService service, const Preferences& preferences)
{
    // A stored value that is not a string, or is empty, counts as no choice and falls through to
    // the default.
    if (const auto stored = preferences.stored(modelPreferenceKey(service));
        stored && stored->is_string() && !stored->get<std::string>().empty())
        return stored->get<std::string>();
    if (service == TranslationService::claude) return std::string(defaultClaudeModel);
    return std::nullopt;
}

} // namespace lumetra
