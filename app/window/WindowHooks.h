#pragma once

// What the window lends its model and flows: the panels it opens and the edit it may have under way.

#include "app/exchange/TitlesExport.h"

#include <QString>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace lumetra {

class ExportChoice;

struct WindowHooks {
    // The script chosen in the open panel; nothing when the panel was cancelled.
    std::function<std::optional<QString>()> chooseScriptFile;
    std::function<void()> adoptImportedScriptDocuments;
    // Ends the inline edit under way, storing its text, before a command reads the project.
    std::function<void()> endEditing;
    // The export save panel with the options of the choice; nothing when it was cancelled.
    std::function<std::optional<QString>(ExportChoice& choice, const QString& suggestedName,
                                         const std::vector<ExportLanguage>& languages,
                                         const std::optional<std::u16string>& titlesLanguage)>
        chooseExportFile;
    // The titles file chosen in the Import Titles panel; nothing when it was cancelled.
    std::function<std::optional<QString>()> chooseTitlesFile;
    // A script chosen in an open panel showing `message`; nothing when it was cancelled.
    std::function<std::optional<QString>(const QString& message)> chooseAddedScript;
    // Enables the toolbar's search field (Edit) or disables it (Show).
    std::function<void(bool enabled)> tuneToolbar;
};

} // namespace lumetra
