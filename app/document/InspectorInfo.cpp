/*
 * Derives what can be shown about a project without changing it: sample lines for a preview, the
 * script names, and a summary of its languages. The summary includes how many titles still lack
 * text in the projected language, counted afresh over all titles at each call.
 */
#include "app/document/InspectorInfo.h"

namespace lumetra {

std::vector<std::u16string> previewLines(const Project& project, const std::optional<Uuid>& selection,
                                         const std::optional<std::u16string>& editLanguage)
{
    if (selection)
        for (const TitleItem& title : project.titles)
            if (title.id == *selection) {
                const PackedLines& lines = title.linesIn(editLanguage);
                if (!lines.empty()) return lines.toVector();
                // A selected title without lines in this language falls through to the first title
                // that has some, and then to the fixed sample, so the preview is never empty.
                break;
            }
    for (const TitleItem& title : project.titles) {
        const PackedLines& lines = title.linesIn(editLanguage);
        if (!lines.empty()) return lines.toVector();
    }
    return {u"The quick brown fox jumps over", u"the lazy dog."};
}

ScriptsInfo scriptsInfo(const Project& project, const SpokenScript& spoken, bool pairing)
{
    return {project.scriptName, project.spokenScriptName, spoken, pairing};
}

int64_t untranslatedProjectedCount(const Project& project)
{
    if (!project.projectedLanguage) return 0;
    int64_t count = 0;
    for (const TitleItem& title : project.titles) {
        if (!title.hasText()) continue; // a blackout is never counted
        bool has = false;
        // One line with text is enough: lines "" and "Hello" count as translated, while a missing
        // entry or nothing but empty lines counts as untranslated.
        if (title.translations)
            if (const auto found = title.translations->find(*project.projectedLanguage);
                found != title.translations->end())
                for (const PackedLine line : found->second)
                    if (!line.empty()) has = true;
        if (!has) ++count;
    }
    return count;
}

LanguagesInfo languagesInfo(const Project& project)
{
    LanguagesInfo info;
    // An absent list becomes an empty one, so the loop over it below needs no check.
    info.languages = project.languages.value_or(std::vector<TitleLanguage>{});
    info.projected = project.projectedLanguage;
    info.titlesLanguage = project.titlesLanguage;
    info.titlesScriptName = project.scriptName;
    info.untranslatedProjected = untranslatedProjectedCount(project);
    for (const TitleLanguage& language : info.languages) info.taken.insert(language.code);
    if (project.titlesLanguage) info.taken.insert(*project.titlesLanguage);
    return info;
}

} // namespace lumetra
