#pragma once

// Bringing a project written by an older version up to date: language codes in the short form,
// the old "translated by" markers kept as script names, one-line translations wider than the
// display.

#include "app/document/Project.h"

#include <set>
#include <string>

namespace lumetra {

// The script names older versions gave a language translated on the machine.
const std::set<std::u16string>& legacyTranslatedByMarkers();

// True only when migrate() would change the project: a condition that the repair cannot remove
// (a code whose short form is taken, a single word wider than the display) does not count, so
// such a project is not marked edited at every opening.
// Widths are measured with the context the caller built from the project's settings.
bool needsMigration(const Project& project, const MeasureContext& measure);
bool hasTooWideSingleLineTranslation(const Project& project, const MeasureContext& measure);
void migrate(Project& project, const MeasureContext& measure);
// The language codes in their short form, each one whose short form is free; in one pass, so a
// project with very many languages opens at once. Opening applies it as it reads.
void normalizeLanguageCodes(Project& project);

} // namespace lumetra
