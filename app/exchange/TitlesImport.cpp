/*
 * Turns a translated or corrected file into texts keyed by title number, then writes them into a
 * project. readImportedTitles picks a reader by extension: a CSV table goes to titlesFromCSVRows,
 * which gives one result per language column that has text, while other files become lines for
 * titlesFromDocumentLines, which gives at most one. Both label a result with a code that
 * applyImportedTitles compares with titlesCode: an equal code means the titles' own text, a
 * different one an added language. Reading leaves the project untouched; the apply step is where
 * it changes.
 */
#include "app/exchange/TitlesImport.h"

#include "app/document/DocumentError.h"
#include "app/document/Languages.h"
#include "app/document/ParagraphBuilder.h"
#include "app/document/ScriptDocument.h"
#include "app/document/TitleEditing.h"
#include "app/document/LanguageDetection.h"
#include "engine/Text.h"
#include "engine/Utilities.h"

#include <QCoreApplication>

#include <algorithm>
#include <unordered_map>

namespace lumetra {
namespace {

// Gives the extension without its dot and in lower case, so "Cues.CSV" gives "csv" and a path
// without an extension gives an empty string. Folding just A to Z keeps the result independent of
// the locale.
std::string lowerExtension(const std::filesystem::path& path)
{
    std::string extension = path.extension().string();
    if (!extension.empty()) extension.erase(0, 1);
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; });
    return extension;
}

std::u16string_view trimSpacesAndTabs(std::u16string_view s)
{
    while (!s.empty() && (s.front() == u' ' || s.front() == u'\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == u' ' || s.back() == u'\t')) s.remove_suffix(1);
    return s;
}

// The whole trimmed, lower-cased header has to match, so " No " is a number column and "Number" is
// not.
bool isNumberColumn(std::u16string_view header)
{
    const std::u16string name = text::lower(trimSpacesAndTabs(header));
    return name == u"#" || name == u"n" || name == u"no" || name == u"nr" || name == u"n.";
}

// Every language of the list by its lower-cased name in the interface language and in itself.
const std::unordered_map<std::u16string, std::u16string>& languagesByName()
{
    // Built once, on first use. emplace keeps the entry already there, so when two languages share
    // a name the earlier one in the list wins.
    static const auto names = [] {
        std::unordered_map<std::u16string, std::u16string> byName;
        for (const LanguageEntry& entry : allLanguages()) {
            byName.emplace(text::lower(entry.name), entry.code);
            if (const auto own = languageName(entry.code, text::toUtf8(entry.code)))
                byName.emplace(text::lower(*own), entry.code);
        }
        return byName;
    }();
    return names;
}

bool isListedCode(std::u16string_view lowered)
{
    return std::any_of(allLanguages().begin(), allLanguages().end(),
                       [&](const LanguageEntry& entry) { return entry.code == lowered; });
}

// Splits at each kind of line end and drops the line ends themselves. What follows the last one is
// added even when empty: "a\r\nb" gives two lines, "a\n" gives "a" and an empty line, and an empty
// text gives one empty line.
std::vector<std::u16string> linesOf(std::u16string_view text)
{
    std::vector<std::u16string> lines;
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        const bool lineEnd = c == u'\n' || c == u'\r' || c == u'\v' || c == u'\f' || c == u'\u0085' ||
                             c == u'\u2028' || c == u'\u2029';
        if (!lineEnd) continue;
        lines.emplace_back(text.substr(start, i - start));
        // Steps over the LF of a CR LF pair, which would otherwise count as a second line end and
        // add an empty line.
        if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
        start = i + 1;
    }
    lines.emplace_back(text.substr(start));
    return lines;
}

std::u16string currentText(const TitleItem& title, const std::optional<std::u16string>& target)
{
    return joinedText(title.linesIn(target));
}

} // namespace

std::vector<std::string> titlesImportContentTypes()
{
    return {
        "text/csv",
        "text/plain",
        "application/rtf",
        "application/vnd.openxmlformats-officedocument.wordprocessingml.document",
        "application/msword",
        "application/vnd.oasis.opendocument.text",
    };
}

QString titlesImportFilter()
{
    //: File type filter of the Import Titles panel
    return QCoreApplication::translate("Import", "Titles (*.csv *.txt *.text *.rtf *.docx *.doc *.odt)");
}

std::u16string titlesCode(const Project& project) { return project.titlesLanguage.value_or(u"titles"); }

std::vector<ImportedTitles> readImportedTitles(const std::filesystem::path& path, const Project& project)
{
    const std::string extension = lowerExtension(path);
    if (extension == "csv") return titlesFromCSVRows(parseCSV(readPlainText(path)), project);

    std::vector<std::u16string> lines;
    if (extension == "txt" || extension == "text") {
        std::string bytes = readPlainBytes(path);
        // The byte order mark is removed before decoding so that it does not end up in front of
        // the first line's number.
        if (bytes.starts_with("\xEF\xBB\xBF")) bytes.erase(0, 3);
        if (!text::isValidUtf8(bytes)) {
            //: Error of Import Titles: a .txt file in another encoding
            throw DocumentError(QCoreApplication::translate("Import", "“%1” is not a UTF-8 text file.")
                                    .arg(QString::fromStdString(path.filename().string()))
                                    .toStdString());
        }
        lines = linesOf(text::fromUtf8(bytes));
    } else if (documentFormat(path) == DocumentFormat::PlainText) {
        lines = linesOf(readPlainText(path));
    } else {
        for (Paragraph& paragraph : readAttributedParagraphs(path)) lines.push_back(std::move(paragraph.text));
    }
    return titlesFromDocumentLines(lines, project);
}

std::vector<ImportedTitles> titlesFromDocumentLines(const std::vector<std::u16string>& lines, const Project& project)
{
    NumberedTexts texts = parseNumberedTitles(lines);
    if (texts.empty()) return {};
    std::u16string sample;
    // The map runs in ascending number order, so the sample starts with the lowest-numbered
    // titles. The text that crosses the limit is still taken whole.
    for (const auto& [number, text] : texts) {
        if (text.empty()) continue;
        if (!sample.empty()) sample += u' ';
        sample += text;
        if (sample.size() > languageSampleCharacters * 4) break; // the recogniser reads the start only
    }
    const auto found = dominantLanguage(sample);
    std::u16string code = found ? normalizedLanguageCode(*found) : titlesCode(project);
    return {{std::move(code), std::move(texts)}};
}

// Tries the header as the word "titles", the project's titles language, a listed code, an added
// language's code and last a language name; the first match wins. Case matters for the codes the
// project records, but not for "titles" or a name. A header that matches nothing gives no
// language, and titlesFromCSVRows leaves that column out.
std::optional<std::u16string> csvColumnLanguage(std::u16string_view header, const Project& project)
{
    const std::u16string_view trimmed = trimSpacesAndTabs(header);
    const std::u16string lowered = text::lower(trimmed);
    if (lowered == u"titles") return titlesCode(project);
    // Returned as the project records it, without normalising, because applyImportedTitles
    // compares it with titlesCode character by character.
    if (project.titlesLanguage && trimmed == *project.titlesLanguage) return *project.titlesLanguage;
    if (isListedCode(lowered)) return normalizedLanguageCode(trimmed);
    const auto codes = project.languageCodes();
    if (std::find(codes.begin(), codes.end(), trimmed) != codes.end()) return normalizedLanguageCode(trimmed);
    const auto& byName = languagesByName();
    if (const auto it = byName.find(lowered); it != byName.end()) return it->second;
    return std::nullopt;
}

std::vector<ImportedTitles> titlesFromCSVRows(const std::vector<CSVRow>& rows, const Project& project)
{
    if (rows.empty() || rows.front().empty()) return {};
    const CSVRow& header = rows.front();
    // The leftmost match becomes the number column. A later header that would match as well, such
    // as "no" after "#", goes to csvColumnLanguage like the others.
    const auto numberColumn = std::find_if(header.begin(), header.end(), [](const auto& h) { return isNumberColumn(h); });
    if (numberColumn == header.end()) return {};
    const size_t numberIndex = size_t(numberColumn - header.begin());

    struct Column {
        size_t index;
        ImportedTitles titles;
    };
    // Filled in header order, so the indexes ascend; the break in the row loop depends on that.
    std::vector<Column> columns;
    for (size_t i = 0; i < header.size(); ++i) {
        if (i == numberIndex) continue;
        if (auto code = csvColumnLanguage(header[i], project)) columns.push_back({i, {std::move(*code), {}}});
    }
    // Row by row, so that the work follows the cells there are, however ragged the table.
    for (size_t r = 1; r < rows.size(); ++r) {
        const CSVRow& row = rows[r];
        // A row that ends before the number column, or whose number cell is not a whole number, is
        // passed over and reading goes on with the next.
        if (row.size() <= numberIndex) continue;
        const auto number = parseWholeNumber(trimSpacesAndTabs(row[numberIndex]));
        if (!number) continue;
        for (Column& column : columns) {
            // The remaining columns lie further right, so a row that ends here has no cell for
            // them either. A missing cell adds no entry, whereas an empty cell adds an empty text.
            if (column.index >= row.size()) break;
            const std::u16string& cell = row[column.index];
            // A number that comes again in a later row replaces the earlier text.
            column.titles.texts[*number] = cell;
        }
    }
    std::vector<ImportedTitles> result;
    for (Column& column : columns) {
        // A column with nothing but blank cells is dropped. One cell with text keeps the column,
        // and its empty cells then stay in the map as empty texts.
        const bool hasText = std::any_of(column.titles.texts.begin(), column.titles.texts.end(),
                                         [](const auto& entry) { return !trimSpacesAndTabs(entry.second).empty(); });
        if (hasText) result.push_back(std::move(column.titles));
    }
    return result;
}

int64_t applyImportedTitles(Project& project, const NumberedTexts& texts, std::u16string_view code,
                            std::u16string_view scriptName, const MeasureContext& context)
{
    std::optional<std::u16string> target;
    if (code != titlesCode(project)) {
        target = std::u16string(code);
        const auto codes = project.languageCodes();
        // The language is added before any text is compared, so it stays in the project even if no
        // title changes.
        if (std::find(codes.begin(), codes.end(), code) == codes.end()) {
            if (!project.languages) project.languages.emplace();
            project.languages->push_back({std::u16string(code), std::u16string(scriptName), std::nullopt, std::nullopt});
        }
    }
    int64_t changed = 0;
    for (const auto& [number, text] : texts) {
        // Numbers count from 1: number 3 means titles[2], and with ten titles both 0 and 11 are
        // skipped. The test comes before the cast to size_t, which would turn a negative number
        // into a huge index.
        if (number < 1 || number > int64_t(project.titles.size())) continue;
        TitleItem& title = project.titles[size_t(number - 1)];
        const std::u16string normalised = text::collapseWhiteSpace(text);
        // Same words: the lines stay as they are, hand-set breaks included.
        if (text::canonicallyEqual(normalised, currentText(title, target))) continue;
        std::vector<std::u16string> lines;
        // An empty text is not wrapped; the list stays empty and replaces whatever lines the title
        // had.
        if (!normalised.empty()) lines = wrapTitle(normalised, context);
        // A text can differ from the current one and still wrap to the very same lines; such a
        // title is neither written nor counted.
        if (lines == title.linesIn(target)) continue;
        title.setLines(std::move(lines), target);
        ++changed;
    }
    return changed;
}

} // namespace lumetra
