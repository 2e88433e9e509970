#pragma once

// The services that can translate titles, in the order every menu lists them. Qt-free.

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace lumetra {

enum class TranslationService { macOS, claude, openAI, deepL, gemini };

inline constexpr std::array<TranslationService, 5> allTranslationServices = {
    TranslationService::macOS, TranslationService::claude, TranslationService::openAI,
    TranslationService::deepL, TranslationService::gemini};

// "macOS", "claude", "openAI", "deepL", "gemini": what files and preference keys store.
std::string_view rawValue(TranslationService service);
// Exactly the five raw values, case-sensitive; anything else gives none.
std::optional<TranslationService> translationServiceFromRaw(std::string_view raw);
// The name in every menu and message: "macOS", "Claude", "ChatGPT", "DeepL", "Gemini".
std::u16string_view serviceName(TranslationService service);

} // namespace lumetra
