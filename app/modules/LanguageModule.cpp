// The language recogniser's module: CLD2 and its tables load the first time a text's language is
// asked for, not at every start (the rest of the recognition is in app/document/LanguageDetection.cpp).

#include "app/document/ReaderModules.h"

#include <cld2/public/compact_lang_det.h>

// The code of a recogniser language; declared in CLD2's internal header, exported by the library.
namespace CLD2 {
const char* LanguageCode(Language lang);
}

// The build it belongs to: a module of another build (an update installed while the application
// runs) may not match the types of ReaderModules.h.
extern "C" __attribute__((visibility("default"))) const char lumetraModuleBuild[] = LUMETRA_MODULE_BUILD;

extern "C" __attribute__((visibility("default"))) bool lumetraDominantLanguage(const std::string& utf8, std::string& code)
{
    CLD2::Language top3[3];
    int percent3[3] = {};
    int scoredBytes = 0;
    bool reliable = false;
    const CLD2::Language language = CLD2::DetectLanguageSummary(utf8.data(), static_cast<int>(utf8.size()), true,
                                                                top3, percent3, &scoredBytes, &reliable);
    // Without a letter to score the recogniser falls back on English: that is no finding.
    if (scoredBytes == 0 || language == CLD2::UNKNOWN_LANGUAGE || language == CLD2::TG_UNKNOWN_LANGUAGE) return false;
    code = CLD2::LanguageCode(language);
    return true;
}
