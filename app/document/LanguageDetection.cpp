#include "app/document/LanguageDetection.h"

#include "app/document/ReaderModules.h"

#include "engine/Text.h"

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
    // Without the recogniser's module (a damaged installation) no language is recognised: the
    // operator names it, as for a text the recogniser cannot place.
    const auto recognise = reinterpret_cast<readerModules::DominantLanguage>(
        readerModules::entry(readerModules::languageModule, readerModules::languageEntry));
    std::string code;
    if (!recognise || !recognise(sample, code)) return std::nullopt;
    return recogniserLanguageCode(code);
}

} // namespace lumetra
