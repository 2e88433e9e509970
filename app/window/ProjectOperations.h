#pragma once

// The project operations the window runs, in one place: making titles from a script, aligning
// the added languages again, migrating an older project and the spoken texts per title. Qt-free
// and free of shared state, so that jobs run them on copies off the main thread.

#include "app/document/Project.h"

#include <string>
#include <string_view>
#include <vector>

namespace lumetra::window {

// Every speech cut on its own into titles with new ids and their speech index.
std::vector<TitleItem> makeTitles(std::u16string_view scriptText, const ProjectSettings& settings);
// Every added language's translations made afresh from its own script; a language without a
// script is left with no text.
void realignAllLanguages(Project& project);
bool needsMigration(const Project& project);
void migrate(Project& project);
// One text per title from another script of the play; "" where none falls on a title.
std::vector<std::u16string> translatedTexts(const Project& project, std::u16string_view otherScriptText);

} // namespace lumetra::window
