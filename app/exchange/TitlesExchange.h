#pragma once

// The window's Export Titles… and Import Titles… flows without their panels: what is written for a
// choice, and the project an imported file makes. The window runs the panels, shows the outcome and
// stores the project as one undo step.

#include "app/document/Project.h"
#include "app/exchange/TitlesExport.h"
#include "engine/Fitting.h"

#include <QString>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>

namespace lumetra {

// what() is the user-facing message (UTF-8), naming the file and the reason.
struct FileWriteError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The bytes of an export: the .docx package, or the text in UTF-8. Throws docx::WriteError.
std::string exportBytes(const Project& project, ExportFormat format, const std::optional<std::u16string>& language);
// Writes them whole or not at all. Throws docx::WriteError or FileWriteError.
void exportTitles(const Project& project, ExportFormat format, const std::optional<std::u16string>& language,
                  const std::filesystem::path& path);

// The save panel's name: the script name without its extension, else the localised "Titles".
QString suggestedExportName(const Project& project);
// A file name given the format's extension in place of another export format's one.
QString withExportExtension(const QString& name, ExportFormat format);

struct TitlesImportOutcome {
    struct Changed {
        std::u16string code; // a language code, or the titles code
        int64_t titles = 0;
        bool operator==(const Changed&) const = default;
    };
    Project project;     // every language of the file applied, in order
    int64_t changed = 0; // titles changed, summed over the languages
    std::vector<Changed> changedIn;          // per language of the file, in order
    std::optional<std::u16string> firstCode; // the first language read
};

// The project after importing the file; nothing when the file holds no numbered titles. Throws
// DocumentError when it cannot be read.
std::optional<TitlesImportOutcome> importTitles(const Project& project, const std::filesystem::path& path,
                                                const MeasureContext& context);

// "No numbered titles were found. …"
QString noNumberedTitlesMessage();
// "88 titles changed in English.", a sentence per language of the file; "1 title changed in …" for
// one, the code itself for a language without a name.
QString titlesChangedReport(const std::vector<TitlesImportOutcome::Changed>& changes);

} // namespace lumetra
