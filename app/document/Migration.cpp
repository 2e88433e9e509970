#include "app/document/Migration.h"

#include "app/document/Languages.h"
#include "app/document/ProjectLanguages.h"
#include "engine/Fitting.h"

#include <unordered_map>
#include <unordered_set>
#include <utility>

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

void normalizeLanguageCodes(Project& project)
{
    if (!project.languages) return;
    // As renaming each code in turn would, without a pass over every language and title per code:
    // a short form already taken (or the titles' own language) leaves the code as it is.
    std::unordered_set<std::u16string> taken;
    for (const auto& language : *project.languages) taken.insert(language.code);
    std::unordered_map<std::u16string, std::u16string> renamed; // old code -> short form
    std::unordered_set<std::u16string> targets;
    for (auto& language : *project.languages) {
        std::u16string to = normalizedLanguageCode(language.code);
        if (to == language.code || project.titlesLanguage == to || taken.contains(to) || renamed.contains(language.code))
            continue;
        taken.erase(language.code);
        taken.insert(to);
        if (project.projectedLanguage == language.code) project.projectedLanguage = to;
        targets.insert(to);
        renamed.emplace(std::exchange(language.code, to), to);
    }
    if (renamed.empty()) return;
    for (auto& title : project.titles) {
        if (!title.translations) continue;
        // Text under a short form that no language had yet is stale: the renamed one's replaces it.
        std::vector<std::u16string> dropped;
        std::vector<std::pair<std::u16string, PackedLines>> moved;
        for (const auto& [code, lines] : *title.translations) {
            if (const auto found = renamed.find(code.str()); found != renamed.end()) {
                dropped.push_back(code.str());
                moved.emplace_back(found->second, lines);
            } else if (targets.contains(code.str())) {
                dropped.push_back(code.str());
            }
        }
        for (const auto& code : dropped) title.setLines({}, code);
        for (auto& [code, lines] : moved) title.setLines(std::move(lines), code);
    }
}

void migrate(Project& project, const MeasureContext& measure)
{
    normalizeLanguageCodes(project);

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
            auto wrapped = wrapTitle(lines.front().str(), measure);
            // A line of white space only wraps to nothing; it is kept rather than lost.
            if (!wrapped.empty()) title.setLines(std::move(wrapped), code);
        }
    }
}

} // namespace lumetra
