#pragma once

// What a window hands its project inspector besides the settings, derived from the project as
// plain values: the lines the preview draws, the scripts and their pairing, and the languages with
// what may still be added. The window adds the actions. Qt-free.

#include "app/document/Project.h"
#include "app/document/SpokenScript.h"
#include "app/document/Uuid.h"

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace lumetra {

// The selected title's lines in the edit language (no code: its own lines); when it has none
// there, the first title's in project order that has some; otherwise two sample lines.
std::vector<std::u16string> previewLines(const Project& project, const std::optional<Uuid>& selection,
                                         const std::optional<std::u16string>& editLanguage);

struct ScriptsInfo {
    std::optional<std::u16string> titlesName; // the project's scriptName
    std::optional<std::u16string> spokenName; // the project's spokenScriptName; absent: no spoken script
    SpokenScript spoken;                      // the window's pairing of the spoken script with the titles
    bool pairing = false;                     // a new pairing is being worked out; `spoken` is the last one

    bool operator==(const ScriptsInfo&) const = default;
};

ScriptsInfo scriptsInfo(const Project& project, const SpokenScript& spoken, bool pairing = false);

// The languages part of what the inspector is given; the projected language is the project's.
struct LanguagesInfo {
    std::vector<TitleLanguage> languages; // in the project's order; empty when it has none
    std::optional<std::u16string> projected;
    std::optional<std::u16string> titlesLanguage;
    std::optional<std::u16string> titlesScriptName;
    int64_t untranslatedProjected = 0;
    std::set<std::u16string> taken; // the added languages' codes and the titles' language

    bool operator==(const LanguagesInfo&) const = default;
};

LanguagesInfo languagesInfo(const Project& project);

// With a projected language: the titles with text in some language and none in that one; else 0.
int64_t untranslatedProjectedCount(const Project& project);

} // namespace lumetra
