#pragma once

// Importing a script into a project: reading, recognising and cutting it (the slow part, run off
// the main thread), then putting what was read into the project as one new value. Qt-free.

#include "app/document/OutputGeometry.h"
#include "app/document/Project.h"
#include "app/document/ProjectFile.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumetra {

// No import makes more titles than a project may hold. Past it, an import is refused whole rather
// than handing the window a list it cannot show in time.
constexpr size_t maxImportedTitles = maxProjectTitles;

// What an import read: the script text, its dominant language, its titles and how many
// paragraphs the structure review flags as speeches whose character was not recognised.
struct ImportedScript {
    PackedText text;
    std::optional<std::u16string> language;
    Titles titles;
    int64_t toCheck = 0;
};

// The text of the script document at `path`; `name` is the file the operator chose, named in errors
// in place of `path` (a private copy of it, say). Throws DocumentError.
std::u16string readScriptText(const std::filesystem::path& path, std::u16string_view name);

// Reads the file at `path`, cut with `measure`. `name` is the file the operator chose, named in
// errors in place of `path` (a private copy of it, say). Throws DocumentError, also when the
// script makes more than `titleLimit` titles.
ImportedScript readImportedScript(const std::filesystem::path& path, std::u16string_view name,
                                  const MeasureContext& measure, size_t titleLimit = maxImportedTitles);

// The project with the script in place of its own: its name, text, titles and language; every
// language made again for the new titles; `geometry` recorded when the project had none.
// The script's text and titles are moved into the project.
void applyImportedScript(Project& project, ImportedScript script, std::u16string_view name,
                         const OutputGeometry& geometry, const MeasureContext& measure);

} // namespace lumetra
