/*
 * Reads a further script into an AddedScript without touching any project, then puts that result
 * into a project as its spoken script or as a new language. Both ways in refuse a result without
 * speech before they change anything, and both fill in the titles' language when it is absent. For
 * a new language that filling in must come before the code is chosen, because the titles' own code
 * counts as taken.
 */
#include "app/document/AddedScripts.h"

#include "app/document/LanguageDetection.h"
#include "app/document/Languages.h"
#include "app/document/ProjectLanguages.h"
#include "app/document/ScriptImport.h"
#include "engine/Script.h"

#include <algorithm>

namespace lumetra {
namespace {

bool taken(const Project& project, std::u16string_view code)
{
    // An absent titles' language equals no code, so it blocks nothing.
    if (project.titlesLanguage == code) return true;
    const auto codes = project.languageCodes();
    return std::find(codes.begin(), codes.end(), code) != codes.end();
}

void recogniseTitlesLanguage(Project& project)
{
    // A language already set is kept, even where detection would disagree; an unsure detection
    // leaves it absent.
    if (!project.titlesLanguage) project.titlesLanguage = dominantLanguage(PackedText::Utf16(project.scriptText));
}

} // namespace

AddedScript readAddedScript(const std::filesystem::path& path, std::u16string_view name)
{
    AddedScript script;
    script.text = readScriptText(path, name);
    script.language = dominantLanguage(script.text);
    script.hasSpeech = !parseScript(script.text).empty();
    return script;
}

bool applySpokenScript(Project& project, const AddedScript& script, std::u16string_view name)
{
    if (!script.hasSpeech) return false;
    project.spokenScriptName = std::u16string(name);
    project.spokenScriptText = script.text;
    project.spokenLanguage = script.language;
    recogniseTitlesLanguage(project);
    return true;
}

void removeSpokenScript(Project& project)
{
    project.spokenScriptName.reset();
    project.spokenScriptText.reset();
    project.spokenLanguage.reset();
}

std::u16string freeLanguageCode(const Project& project, const std::optional<std::u16string>& recognised)
{
    const std::u16string code = recognised.value_or(u"und");
    if (!taken(project, code)) return code;
    // With "de" recognised but already used by the titles, the search returns the first listed
    // language that is still free.
    for (const LanguageEntry& entry : allLanguages())
        if (!taken(project, entry.code)) return entry.code;
    // This "und" may itself be taken, so a caller has to test the result again before adding it.
    return u"und";
}

std::optional<std::u16string> addLanguageFromScript(Project& project, const AddedScript& script,
                                                    std::u16string_view name, const MeasureContext& measure)
{
    if (!script.hasSpeech) return std::nullopt;
    recogniseTitlesLanguage(project);
    const std::u16string code = freeLanguageCode(project, script.language);
    if (taken(project, code)) return code; // every language taken and "und" too: nothing to add
    if (!project.languages) project.languages.emplace();
    project.languages->push_back({code, std::u16string(name), script.text, std::nullopt});
    alignTranslatedScript(project, code, script.text, measure);
    return code;
}

bool setTitlesLanguage(Project& project, const std::optional<std::u16string>& code)
{
    // Clearing the language, or setting the one it already has, skips the search for a clash.
    if (code && code != project.titlesLanguage) {
        const auto codes = project.languageCodes();
        if (std::find(codes.begin(), codes.end(), *code) != codes.end()) return false;
    }
    project.titlesLanguage = code;
    return true;
}

} // namespace lumetra
