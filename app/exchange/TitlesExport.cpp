/*
 * Turns a project's titles into Word, CSV or Fountain content and describes each format to the
 * panels. All three exports read a title through exportText(), where an absent language means the
 * titles' own text. Word and CSV number the titles from 1 in project order, so a title can be
 * found again by its number; Fountain has no numbers and joins titles of the same speech. The Word
 * export leaves the file itself to the docx writer.
 */
#include "app/exchange/TitlesExport.h"

#include "app/document/ParagraphBuilder.h"
#include "app/exchange/DocxWriter.h"
#include "engine/Exchange.h"
#include "engine/Text.h"

#include <QCoreApplication>

#include <unicode/dcfmtsym.h>
#include <unicode/locid.h>

#include <memory>

namespace lumetra {
namespace {

// Each title makes two paragraphs: a small grey bold label with number and speaker, then the text
// in 13 points. A title with no text in the language still gets both, so the numbering has no
// gaps.
docx::Paragraphs wordParagraphs(const Project& project, const std::optional<std::u16string>& language)
{
    docx::Paragraphs paragraphs;
    paragraphs.reserve(project.titles.size() * 2);
    int64_t number = 0;
    for (const TitleItem& title : project.titles) {
        paragraphs.push_back({numberedLabel(++number, title.who), 9, true, "808080"});
        paragraphs.push_back({exportText(title, language), 13, false, "000000"});
    }
    return paragraphs;
}

} // namespace

const std::vector<ExportFormat>& allExportFormats()
{
    // Built once and never changed, so the reference stays valid and positions can serve as picker
    // indexes. A new format belongs here as well as in each switch below; left out of this list,
    // it would not be offered or recognised by exportFormat().
    static const std::vector<ExportFormat> formats{ExportFormat::word, ExportFormat::csv, ExportFormat::fountain};
    return formats;
}

std::string rawValue(ExportFormat format)
{
    switch (format) {
    case ExportFormat::word: return "word";
    case ExportFormat::csv: return "csv";
    case ExportFormat::fountain: return "fountain";
    }
    return {};
}

// The reverse of rawValue(), found by comparing with each format's value. The match is exact, so
// “CSV” gives nothing.
std::optional<ExportFormat> exportFormat(std::string_view raw)
{
    for (ExportFormat format : allExportFormats()) {
        if (rawValue(format) == raw) return format;
    }
    return std::nullopt;
}

ExportContentType contentType(ExportFormat format)
{
    switch (format) {
    case ExportFormat::word:
        // The extension carries no dot, as withExportExtension() and the dialog's default suffix
        // expect.
        return {QStringLiteral("application/vnd.openxmlformats-officedocument.wordprocessingml.document"),
                QStringLiteral("docx"),
                //: File type in the export panel
                QCoreApplication::translate("Export", "Word document (*.docx)")};
    case ExportFormat::csv:
        return {QStringLiteral("text/csv"), QStringLiteral("csv"),
                //: File type in the export panel
                QCoreApplication::translate("Export", "CSV table (*.csv)")};
    case ExportFormat::fountain:
        return {QStringLiteral("text/x-fountain"), QStringLiteral("fountain"),
                //: File type in the export panel
                QCoreApplication::translate("Export", "Fountain script (*.fountain)")};
    }
    return {};
}

QString label(ExportFormat format)
{
    switch (format) {
    case ExportFormat::word:
        //: Export format picker entry
        return QCoreApplication::translate("Export", "Word, one language");
    case ExportFormat::csv:
        //: Export format picker entry
        return QCoreApplication::translate("Export", "CSV, every language");
    case ExportFormat::fountain:
        //: Export format picker entry
        return QCoreApplication::translate("Export", "Fountain script, one language");
    }
    return {};
}

std::vector<ExportLanguage> exportLanguages(const Project& project)
{
    // The titles' own text comes first, which the language picker relies on as its fallback at
    // index 0. Its code is the recorded language, or “titles” if there is none, but its language
    // stays absent: the code is for display and headers, the language for looking up text.
    std::vector<ExportLanguage> languages{{project.titlesLanguage.value_or(u"titles"), std::nullopt}};
    for (const std::u16string& code : project.languageCodes()) languages.push_back({code, code});
    return languages;
}

std::u16string exportText(const TitleItem& title, const std::optional<std::u16string>& language)
{
    // The lines of a title become one, with a space between them.
    return title.linesIn(language).joined(u" ");
}

std::string wordExport(const Project& project, const std::optional<std::u16string>& language)
{
    return docx::package(wordParagraphs(project, language));
}

// The same XML that wordExport() packs, without needing the packing module.
std::string wordExportDocumentXml(const Project& project, const std::optional<std::u16string>& language)
{
    return docx::documentXml(wordParagraphs(project, language));
}

// Where the decimal sign is a comma, fields are split by semicolons, so that 1,5 is not taken for
// two fields: German gives a semicolon, US English a comma. An empty locale means ICU's default
// one, and if ICU has no symbols to give, the comma is used.
char16_t csvSeparator(std::string_view locale)
{
    const icu::Locale chosen = locale.empty() ? icu::Locale::getDefault() : icu::Locale(std::string(locale).c_str());
    UErrorCode status = U_ZERO_ERROR;
    const icu::DecimalFormatSymbols symbols(chosen, status);
    if (U_FAILURE(status)) return u',';
    const icu::UnicodeString& decimal = symbols.getConstSymbol(icu::DecimalFormatSymbols::kDecimalSeparatorSymbol);
    return decimal == icu::UnicodeString(u",") ? u';' : u',';
}

// With titles in en and translations de and fr, the header is #, the character header, en, de, fr.
// The header and the rows loop over the same list, so each text lands under its own code.
std::u16string csvExport(const Project& project, char16_t separator, std::u16string_view characterHeader)
{
    const std::vector<ExportLanguage> languages = exportLanguages(project);
    std::vector<CSVRow> rows;
    rows.reserve(project.titles.size() + 1);
    CSVRow header{u"#", std::u16string(characterHeader)};
    for (const ExportLanguage& language : languages) header.push_back(language.code);
    rows.push_back(std::move(header));
    int64_t number = 0;
    for (const TitleItem& title : project.titles) {
        CSVRow row{utf16(std::to_string(++number)), title.who};
        // Looked up by language, not by code: the first column's code may be “titles”, which is no
        // translation.
        for (const ExportLanguage& language : languages) row.push_back(exportText(title, language.language));
        rows.push_back(std::move(row));
    }
    // The byte-order mark, then the rows: appended, as a prepended literal makes GCC 12 warn of an
    // overlap that is not there.
    std::u16string text(1, u'\uFEFF');
    text += csvText(rows, separator);
    return text;
}

std::u16string csvExport(const Project& project)
{
    //: Header of the speaker column of the CSV export
    const QString character = QCoreApplication::translate("Export", "Character");
    return csvExport(project, csvSeparator(), character.toStdU16String());
}

std::u16string fountainExport(const Project& project, const std::optional<std::u16string>& language)
{
    std::vector<ExportSpeech> speeches;
    const TitleItem* previous = nullptr;
    for (const TitleItem& title : project.titles) {
        const std::u16string text = exportText(title, language);
        // A title without a speech is never joined, even to a neighbour by the same speaker.
        const bool continues = previous && previous->speech && title.speech && *previous->speech == *title.speech &&
                               previous->who == title.who;
        // There is an entry to extend here, because a previous title has either added one or
        // extended one.
        if (continues) speeches.back().text += u' ' + text;
        else speeches.push_back({title.who, text});
        previous = &title;
    }
    // Done after the joining, so the spaces added there, such as those around an empty title, are
    // covered too.
    for (ExportSpeech& speech : speeches) speech.text = text::collapseWhiteSpace(speech.text);
    return exportFountain(speeches);
}

} // namespace lumetra
