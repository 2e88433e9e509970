/*
 * Walks the project's titles once per call and keeps no result between calls, so a list is only as
 * fresh as the project it was given.
 */
#include "app/window/Correction.h"

#include "app/editor/SpellChecker.h"

namespace lumetra {

bool doesNotFit(const TitleItem& title, const std::optional<std::u16string>& editLanguage, const MeasureContext& measure)
{
    const std::vector<std::u16string> lines = title.linesIn(editLanguage);
    // The empty case is settled first, so Fit is never built without lines.
    return !lines.empty() && !Fit(lines, measure).fits();
}

std::vector<Uuid> correctionList(const Project& project, CorrectionMode mode,
                                 const std::optional<std::u16string>& editLanguage, const MeasureContext& measure,
                                 SpellChecker& spelling)
{
    std::vector<Uuid> listed;
    // This mode returns before the spelling checker is used; any other mode falls through to the
    // spelling check.
    if (mode == CorrectionMode::doNotFit) {
        for (const TitleItem& title : project.titles)
            if (doesNotFit(title, editLanguage, measure)) listed.push_back(title.id);
        return listed;
    }
    // Names and language are the same for all titles, so they are worked out once, before the
    // loop.
    const std::set<std::u16string> names = namesOfThePlay(project);
    const std::optional<std::u16string> language = spellingLanguage(project, editLanguage);
    for (const TitleItem& title : project.titles)
        if (spelling.hasSpellingIssue(spellingText(title, editLanguage), language, names)) listed.push_back(title.id);
    return listed;
}

} // namespace lumetra
