/*
 * Parses a script into speech blocks and cuts them into titles the project can store, beside
 * operations that work on a whole project.
 */
#include "app/window/ProjectOperations.h"

#include "engine/Fitting.h"
#include "engine/Script.h"

namespace lumetra::window {

std::vector<TitleItem> makeTitles(std::u16string_view scriptText, const ProjectSettings& settings)
{
    const MeasureContext measure = settings.measureContext();
    const std::vector<SpeechBlock> blocks = parseScript(scriptText);
    std::vector<TitleItem> titles;
    for (size_t i = 0; i < blocks.size(); ++i) {
        // Passing one block at a time keeps a title from spanning two speeches.
        for (Title& title : lumetra::makeTitles({blocks[i]}, measure)) {
            TitleItem item;
            // Ids are fresh on every run, so the same script made again gives titles that no
            // longer match ids kept from before.
            item.id = Uuid::generate();
            item.act = std::move(title.act);
            item.scene = std::move(title.scene);
            item.who = std::move(title.who);
            item.lines = std::move(title.lines);
            // Titles from one block share its zero-based index: if the third block gives two
            // titles, both get 2.
            item.speech = static_cast<int64_t>(i);
            titles.push_back(std::move(item));
        }
    }
    return titles;
}

// Until the languages' alignment is in the model, realigning leaves every language without text:
// never translations that belonged to other titles.
void realignAllLanguages(Project& project)
{
    for (TitleItem& title : project.titles) title.translations.reset();
}

bool needsMigration(const Project&) { return false; }

void migrate(Project&) {}

std::vector<std::u16string> translatedTexts(const Project& project, std::u16string_view)
{
    return std::vector<std::u16string>(project.titles.size());
}

} // namespace lumetra::window
