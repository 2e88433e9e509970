#include "app/translation/TranslationService.h"

namespace lumetra {

std::string_view rawValue(TranslationService service)
{
    switch (service) {
    case TranslationService::macOS: return "macOS";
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
        if (rawValue(service) == raw) return service;
    }
    return std::nullopt;
}

std::u16string_view serviceName(TranslationService service)
{
    switch (service) {
    case TranslationService::macOS: return u"macOS";
    case TranslationService::claude: return u"Claude";
    case TranslationService::openAI: return u"ChatGPT";
    case TranslationService::deepL: return u"DeepL";
    case TranslationService::gemini: return u"Gemini";
    }
    return {};
}

} // namespace lumetra
