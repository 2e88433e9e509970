#pragma once

// Titles come back from translators and correctors, matched by number: a CSV table with a number
// column and a column per language, or a document in one language under numbered headings. Reading
// gives per language a map from title number to text; applying puts the texts into a project.

#include "app/document/Project.h"
#include "engine/Exchange.h"
#include "engine/Fitting.h"

#include <QString>

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumetra {

using NumberedTexts = std::map<int64_t, std::u16string>;

struct ImportedTitles {
    std::u16string code; // the titles code stands for the titles' own text
    NumberedTexts texts;
    bool operator==(const ImportedTitles&) const = default;
};

// The MIME types the Import Titles panel offers, in order: CSV, plain text, RTF, Word, Word 97,
// OpenDocument text.
std::vector<std::string> titlesImportContentTypes();
// The panel's name filter for them.
QString titlesImportFilter();

// The project's titles language, or "titles" when it records none.
std::u16string titlesCode(const Project& project);

// By the file's extension: "csv" as a table (UTF-8, else Windows-1252), "txt"/"text" as UTF-8 text
// only, anything else as a document through the script readers. An empty list when nothing numbered
// was found. Throws DocumentError when the file cannot be read.
std::vector<ImportedTitles> readImportedTitles(const std::filesystem::path& path, const Project& project);

// The pair of a document's numbered texts: its language recognised from the texts; without an
// answer, the project's language whose current texts the imported ones match best, the titles'
// own text only when it matches strictly better than every added language.
std::vector<ImportedTitles> titlesFromDocumentLines(const std::vector<std::u16string>& lines, const Project& project);

// The first row is the header; a "#" (or "n", "no", "nr", "n.") column gives the numbers.
std::vector<ImportedTitles> titlesFromCSVRows(const std::vector<CSVRow>& rows, const Project& project);
// The code a column header names, or none when it is no language column.
std::optional<std::u16string> csvColumnLanguage(std::u16string_view header, const Project& project);

// Puts the texts into the titles, re-wrapped with the context; returns how many titles changed.
// A title whose words are those it has keeps its lines, whatever their breaks. A code that is
// neither the titles code nor an added language adds a language named after `scriptName`.
int64_t applyImportedTitles(Project& project, const NumberedTexts& texts, std::u16string_view code,
                            std::u16string_view scriptName, const MeasureContext& context);

} // namespace lumetra
