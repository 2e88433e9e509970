#include "app/exchange/TitlesExchange.h"

#include "app/document/Languages.h"
#include "app/document/SafeWrite.h"
#include "app/exchange/TitlesImport.h"
#include "engine/Text.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QStringList>

#include <system_error>

namespace lumetra {

std::string exportBytes(const Project& project, ExportFormat format, const std::optional<std::u16string>& language)
{
    switch (format) {
    case ExportFormat::word: return wordExport(project, language);
    case ExportFormat::csv: return text::toUtf8(csvExport(project));
    case ExportFormat::fountain: return text::toUtf8(fountainExport(project, language));
    }
    return {};
}

void exportTitles(const Project& project, ExportFormat format, const std::optional<std::u16string>& language,
                  const std::filesystem::path& path)
{
    const std::string bytes = exportBytes(project, format, language);
    try {
        safeWrite::replaceFile(path, bytes);
    } catch (const std::system_error& error) {
        //: Error when an exported file cannot be written; %1 is the file name, %2 the system's reason
        throw FileWriteError(QCoreApplication::translate("Export", "“%1” could not be written: %2")
                                 .arg(QString::fromStdString(path.filename().string()),
                                      QString::fromLocal8Bit(error.what()))
                                 .toStdString());
    }
}

QString suggestedExportName(const Project& project)
{
    if (project.scriptName && !project.scriptName->empty()) {
        const QString name = QString::fromStdU16String(*project.scriptName);
        const qsizetype dot = name.lastIndexOf(u'.');
        return dot > 0 ? name.left(dot) : name;
    }
    //: Suggested file name of the titles export when the project has no script name
    return QCoreApplication::translate("Export", "Titles");
}

QString withExportExtension(const QString& name, ExportFormat format)
{
    const QString wanted = contentType(format).extension;
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot > 0) {
        const QString extension = name.mid(dot + 1).toLower();
        for (ExportFormat other : allExportFormats()) {
            if (contentType(other).extension == extension) return name.left(dot + 1) + wanted;
        }
    }
    return name.isEmpty() ? name : name + u'.' + wanted;
}

std::optional<TitlesImportOutcome> importTitles(const Project& project, const std::filesystem::path& path,
                                                const MeasureContext& context)
{
    const std::vector<ImportedTitles> items = readImportedTitles(path, project);
    if (items.empty()) return std::nullopt;
    TitlesImportOutcome outcome{project, 0, {}, items.front().code};
    const std::u16string fileName = text::fromUtf8(path.filename().string());
    for (const ImportedTitles& item : items) {
        const int64_t changed = applyImportedTitles(outcome.project, item.texts, item.code, fileName, context);
        outcome.changed += changed;
        outcome.changedIn.push_back({item.code, changed});
    }
    return outcome;
}

QString noNumberedTitlesMessage()
{
    //: Error of Import Titles when the file has no title numbers
    return QCoreApplication::translate("Import", "No numbered titles were found. Titles come back by number: keep the "
                                                 "headings (Word) or the # column (CSV) as Lumetra wrote them.");
}

namespace {

// The name of a language the import changed.
QString changedLanguageName(const std::u16string& code)
{
    if (const auto name = languageName(code)) return QString::fromStdU16String(*name);
    //: Import Titles report: the titles' own text, in a project that records no language
    if (code == u"titles") return QCoreApplication::translate("Import", "the titles’ language");
    return QString::fromStdU16String(code);
}

} // namespace

QString titlesChangedReport(const std::vector<TitlesImportOutcome::Changed>& changes)
{
    QStringList sentences;
    for (const TitlesImportOutcome::Changed& change : changes) {
        const QString language = changedLanguageName(change.code);
        if (change.titles == 1)
            //: Report of Import Titles; %1 is the language's name
            sentences << QCoreApplication::translate("Import", "1 title changed in %1.").arg(language);
        else
            //: Report of Import Titles; %1 is the number of titles changed, %2 the language's name
            sentences << QCoreApplication::translate("Import", "%1 titles changed in %2.")
                             .arg(QString::number(change.titles), language);
    }
    return sentences.join(u' ');
}

} // namespace lumetra
