#pragma once

// Titles leave a project for translators and correctors: Word with numbered headings (one
// language), CSV with a column per language, Fountain (one language). Every function reads a
// Project value and returns bytes or text; nothing here touches a document.

#include "app/document/Project.h"

#include <QString>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumetra {

enum class ExportFormat { word, csv, fountain };

// In declaration order, as the format picker lists them.
const std::vector<ExportFormat>& allExportFormats();
// "word", "csv", "fountain"; another raw value gives no format.
std::string rawValue(ExportFormat format);
std::optional<ExportFormat> exportFormat(std::string_view raw);

// The file type a format writes: its MIME type, its file-name extension and the save panel's
// name filter for it.
struct ExportContentType {
    QString mimeType;
    QString extension;
    QString nameFilter;
    bool operator==(const ExportContentType&) const = default;
};
ExportContentType contentType(ExportFormat format);
// "Word, one language", "CSV, every language", "Fountain script, one language".
QString label(ExportFormat format);

// One language a file can hold: `code` heads a CSV column, `language` is what the language picker
// stores (none for the titles' own text).
struct ExportLanguage {
    std::u16string code;
    std::optional<std::u16string> language;
    bool operator==(const ExportLanguage&) const = default;
};

// The titles' own text first (coded with the titles language, or "titles" when the project records
// none), then every added language in the project's order.
std::vector<ExportLanguage> exportLanguages(const Project& project);

// A title's text in an export language: its lines joined with single spaces.
std::u16string exportText(const TitleItem& title, const std::optional<std::u16string>& language);

// The .docx bytes: per title a heading "n · WHO" in 9 pt bold grey, then its text in 13 pt black.
// Throws docx::WriteError.
std::string wordExport(const Project& project, const std::optional<std::u16string>& language);
// The main part of that document, for tests and the probe.
std::string wordExportDocumentXml(const Project& project, const std::optional<std::u16string>& language);

// ";" where the locale writes decimals with a comma, "," otherwise. No locale: the interface's.
char16_t csvSeparator(std::string_view locale = {});
// U+FEFF, then a "#" column, a speaker column headed `characterHeader`, and one column per export
// language.
std::u16string csvExport(const Project& project, char16_t separator, std::u16string_view characterHeader);
// The same with the interface locale's separator and the localised word "Character".
std::u16string csvExport(const Project& project);

// One language as a play: consecutive titles of one speech and speaker join into one speech.
std::u16string fountainExport(const Project& project, const std::optional<std::u16string>& language);

} // namespace lumetra
