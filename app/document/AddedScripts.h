#pragma once

// The scripts a project takes beside the titles' own: the spoken script (the play as performed)
// and a script in another language that becomes an added language. Reading one is the slow part,
// run off the main thread; putting it into the project happens on the project as it is when the
// reading ends, so edits made meanwhile are kept. Qt-free.

#include "app/document/Project.h"
#include "engine/Fitting.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace lumetra {

struct AddedScript {
    std::u16string text;
    std::optional<std::u16string> language; // the dominant language recognised; none when unsure
    bool hasSpeech = false;                  // the script holds at least one speech
};

// Reads the script at `path`; errors name `name`, the file the operator chose. Throws DocumentError.
AddedScript readAddedScript(const std::filesystem::path& path, std::u16string_view name);

// The spoken script with its name and language; the titles' language is recognised from their
// script when the project has none. Nothing changes and false comes back for a script without
// speech.
bool applySpokenScript(Project& project, const AddedScript& script, std::u16string_view name);
void removeSpokenScript(Project& project);

// The code a script in another language is added under: the recognised one ("und" when none);
// when that one is taken (an added language or the titles' own), the first free language of
// allLanguages(), else "und".
std::u16string freeLanguageCode(const Project& project, const std::optional<std::u16string>& recognised);

// Adds the script as a new language, its titles aligned from the script; the titles' language is
// recognised first when the project has none. Returns the language's code; nothing, and no
// change, for a script without speech. A code the project already uses adds nothing.
std::optional<std::u16string> addLanguageFromScript(Project& project, const AddedScript& script,
                                                    std::u16string_view name, const MeasureContext& measure);

// The titles' own language, refused (false, no change) when an added language has the code.
bool setTitlesLanguage(Project& project, const std::optional<std::u16string>& code);

} // namespace lumetra
