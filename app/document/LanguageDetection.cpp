#include "app/document/LanguageDetection.h"

#include "engine/Text.h"

#include <cld2/public/compact_lang_det.h>

// The code of a recogniser language; declared in CLD2's internal header, exported by the library.
namespace CLD2 {
const char* LanguageCode(Language lang);
}

namespace lumetra {

std::optional<std::u16string> recogniserLanguageCode(std::string_view code)
{
    if (code.empty() || code == "un" || code == "xxx") return std::nullopt;
    if (code == "iw") return u"he";
    if (code == "no") return u"nb";
    if (code == "zh" || code == "zh-Hans") return u"zh-Hans";
    if (code == "zh-Hant" || code == "zh-TW") return u"zh-Hant";
    return utf16(code);
}

std::optional<std::u16string> dominantLanguage(std::u16string_view text)
{
    // Only the sample is walked: a play of many megabytes costs no more than a short one.
    const std::string sample = utf8(text.substr(0, text::graphemePrefixLength(text, languageSampleCharacters)));
    if (sample.empty()) return std::nullopt;
    CLD2::Language top3[3];
    int percent3[3] = {};
    int scoredBytes = 0;
    bool reliable = false;
    const CLD2::Language language = CLD2::DetectLanguageSummary(sample.data(), static_cast<int>(sample.size()), true,
                                                                top3, percent3, &scoredBytes, &reliable);
    // Without a letter to score the recogniser falls back on English: that is no finding.
    if (scoredBytes == 0 || language == CLD2::UNKNOWN_LANGUAGE || language == CLD2::TG_UNKNOWN_LANGUAGE)
        return std::nullopt;
    return recogniserLanguageCode(CLD2::LanguageCode(language));
}

} // namespace lumetra
