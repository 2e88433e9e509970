#include "app/document/Migration.h"

#include "app/document/Languages.h"
#include "app/document/ProjectLanguages.h"
#include "engine/Fitting.h"

namespace lumetra {

namespace {

bool tooWide(const std::vector<std::u16string>& lines, const MeasureContext& measure)
{
    return lines.size() == 1 && measure.width(lines.front()) > measure.maxWidth + 0.000000001;
}

// The conditions as found, whether or not the repair can remove them.
bool hasLegacyCondition(const Project& project, const MeasureContext& measure)
{
    if (project.languages) {
        for (const auto& language : *project.languages) {
            if (normalizedLanguageCode(language.code) != language.code) return true;
            if (language.scriptName && legacyTranslatedByMarkers().contains(*language.scriptName)) return true;
        }
    }
    return hasTooWideSingleLineTranslation(project, measure);
}

} // namespace

const std::set<std::u16string>& legacyTranslatedByMarkers()
{
    static const std::set<std::u16string> markers{u"Translated by macOS", u"Tradotto da macOS", u"Traduit par macOS",
                                                  u"Traducido por macOS"};
    return markers;
}

bool hasTooWideSingleLineTranslation(const Project& project, const MeasureContext& measure)
{
    for (const auto& title : project.titles) {
        if (!title.translations) continue;
        for (const auto& entry : *title.translations)
            if (tooWide(entry.second, measure)) return true;
    }
    return false;
}

bool needsMigration(const Project& project, const MeasureContext& measure)
{
    if (!hasLegacyCondition(project, measure)) return false;
    Project migrated = project;
    migrate(migrated, measure);
    // The repair touches nothing else.
    return migrated.languages != project.languages || migrated.projectedLanguage != project.projectedLanguage
           || migrated.titles != project.titles;
}

void migrate(Project& project, const MeasureContext& measure)
{
    for (const auto& code : project.languageCodes()) {
        const std::u16string normalized = normalizedLanguageCode(code);
        if (normalized != code) changeLanguageCode(project, code, normalized);
    }

    if (project.languages) {
        for (auto& language : *project.languages) {
            if (language.scriptName && legacyTranslatedByMarkers().contains(*language.scriptName)) {
                language.scriptName.reset();
                language.translatedBy = u"macOS";
            }
        }
    }

    for (auto& title : project.titles) {
        if (!title.translations) continue;
        const Translations before = *title.translations;
        for (const auto& [code, lines] : before) {
            if (!tooWide(lines, measure)) continue;
            auto wrapped = wrapTitle(lines.front(), measure);
            // A line of white space only wraps to nothing; it is kept rather than lost.
            if (!wrapped.empty()) title.setLines(std::move(wrapped), code);
        }
    }
}

} // namespace lumetra
