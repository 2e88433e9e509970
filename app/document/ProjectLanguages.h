#pragma once

// The further languages of a project: their scripts, the titles' translations aligned from those
// scripts, translated texts stored title by title, removing and renaming a language. None of these
// adds a language; lines are wrapped with the measuring context the caller passes.

#include "app/document/Project.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumetra {

// Nothing changes when no language has the code; the titles are not touched.
void setLanguageScript(Project& project, std::u16string_view scriptText, std::u16string_view code);

// One text per title from a script in another language: each speech's text divided over the
// titles cut from the speech it is aligned with; "" where there is none. This and what realigns
// below throw AlignmentTooLarge for scripts too long to pair (the project is then half changed:
// callers work on a copy and drop it).
std::vector<std::u16string> translatedTexts(const Project& project, std::u16string_view otherScriptText);

// Titles that get a text from the script take it in that language; the others keep theirs.
void alignTranslatedScript(Project& project, std::u16string_view code, std::u16string_view scriptText,
                           const MeasureContext& measure);

// The language's translations made afresh from its script; nothing when it has none.
void realignLanguage(Project& project, std::u16string_view code, const MeasureContext& measure);
// Every language's translations made afresh; a language without a script is left with no text.
void realignAllLanguages(Project& project, const MeasureContext& measure);

// Whether realigning the language from this script would give any title other lines in it.
bool wouldChangeTranslations(const Project& project, std::u16string_view code, std::u16string_view scriptText,
                             const MeasureContext& measure);

// Texts paired with title ids in order; blank texts and unknown ids are skipped. No code: the
// titles' own text.
void applyTranslations(Project& project, const std::vector<std::u16string>& texts, const std::vector<Uuid>& ids,
                       const std::optional<std::u16string>& code, const MeasureContext& measure);

void removeLanguage(Project& project, std::u16string_view code);

// Refused silently when the codes are equal, when the new code is the titles' language or already
// a language's, or when no language has the old code.
void changeLanguageCode(Project& project, std::u16string_view oldCode, std::u16string_view newCode);

} // namespace lumetra
