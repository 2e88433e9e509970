#include "app/document/ScriptImport.h"

#include "app/document/DocumentError.h"
#include "app/document/LanguageDetection.h"
#include "app/document/ProjectLanguages.h"
#include "app/document/ScriptDocument.h"
#include "app/document/TitleMaking.h"
#include "engine/ScriptReview.h"
#include "engine/Text.h"
#include "engine/TitleCutting.h"
#include "engine/fonts/Fonts.h"

#include <algorithm>

namespace lumetra {

std::u16string readScriptText(const std::filesystem::path& path, std::u16string_view name)
{
    try {
        return readScriptDocument(path);
    } catch (const DocumentError& error) {
        throw documentError::renamed(error, path, text::toUtf8(name));
    }
}

ImportedScript readImportedScript(const std::filesystem::path& path, std::u16string_view name,
                                  const MeasureContext& measure, size_t titleLimit)
{
    // The job runs once on a pool thread that stays: what the cutting kept for the next speech goes
    // back as it ends, before the window builds its own parts of the titles.
    struct Release {
        ~Release()
        {
            releaseCuttingSpares();
            releaseMeasuringSpares();
        }
    } release;
    ImportedScript script;
    std::u16string read = readScriptText(path, name);
    script.language = dominantLanguage(read);
    // Counted before the titles are made, so that the count's own working memory does not add to theirs.
    script.toCheck = paragraphsToCheck(read);
    // A script past the limit is refused as soon as the count passes it, not after a cut in full.
    script.titles = makeTitles(read, measure, titleLimit);
    if (script.titles.size() > titleLimit)
        throw documentError::tooManyTitles(text::toUtf8(name), titleLimit);
    // Packed once the titles are made, when the cutting's own working memory is gone.
    script.text = PackedText(std::move(read));
    return script;
}

void applyImportedScript(Project& project, ImportedScript script, std::u16string_view name,
                         const OutputGeometry& geometry, const MeasureContext& measure)
{
    project.scriptName = std::u16string(name);
    project.scriptText = std::move(script.text);
    project.titles = std::move(script.titles);
    project.titlesLanguage = script.language;
    project.titlesNeedRemake.reset();
    realignAllLanguages(project, measure);
    if (!project.geometry) project.geometry = geometry;
}

} // namespace lumetra
