/*
 * Maps between file names, MIME type names and the filter strings of file panels, for projects and
 * importable scripts. One table of extensions feeds the panel filters and is consulted before the
 * MIME database in both directions, from file to type and from type to extension. Which types
 * count as readable comes from the importer's own list instead, so a new table row alone makes a
 * file selectable but not readable. Nothing here keeps state, so the functions can be called in
 * any order.
 */
#include "app/platform/DocumentTypes.h"

#include "app/document/ScriptDocument.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMimeDatabase>

namespace lumetra::documentTypes {
namespace {

struct ScriptType {
    const char* mime;
    // A single space must separate the entries: the lookups split on it, and an empty piece would
    // match files without an extension.
    const char* extensions; // space-separated, preferred first
};

// The script files by extension, for the panels' filters and for files the MIME database
// does not know.
constexpr ScriptType scriptTypes[] = {
    {"text/x-fountain", "fountain"},
    {"text/plain", "txt text"},
    {"application/vnd.openxmlformats-officedocument.wordprocessingml.document", "docx"},
    {"application/msword", "doc"},
    {"application/rtf", "rtf"},
    {"application/vnd.oasis.opendocument.text", "odt"},
    {"application/pdf", "pdf"},
};

// "txt text" becomes "*.txt *.text", the form Qt expects between a filter's parentheses.
QString patterns(const char* extensions)
{
    QStringList out;
    for (const QString& e : QString::fromLatin1(extensions).split(u' ')) out << QStringLiteral("*.") + e;
    return out.join(u' ');
}

} // namespace

QStringList readableTypes()
{
    QStringList types{QString::fromLatin1(projectType)};
    for (const std::string& type : importableContentTypes()) types << QString::fromStdString(type);
    return types;
}

QStringList openFilters()
{
    QStringList all{QStringLiteral("*.") + QLatin1String(projectExtension)};
    for (const auto& t : scriptTypes) all << patterns(t.extensions);
    return {
        //: Filter of the Open panel: every file the application opens
        QCoreApplication::translate("DocumentTypes", "Projects and scripts (%1)").arg(all.join(u' ')),
        saveFilter(),
        //: Filter of the Open panel
        QCoreApplication::translate("DocumentTypes", "All files (*)"),
    };
}

QString saveFilter()
{
    //: Filter of the Save panel
    return QCoreApplication::translate("DocumentTypes", "Lumetra projects (*.%1)").arg(QLatin1String(projectExtension));
}

QString scriptFilter()
{
    QStringList all;
    for (const auto& t : scriptTypes) all << patterns(t.extensions);
    //: Filter of the panel that chooses a script to import
    return QCoreApplication::translate("DocumentTypes", "Scripts (%1)").arg(all.join(u' '));
}

QString typeOfFile(const QString& path)
{
    // Only the part after the last dot counts, in lower case, so "Act.1.TXT" gives "txt" and
    // text/plain.
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String(projectExtension)) return QString::fromLatin1(projectType);
    for (const auto& t : scriptTypes) {
        if (QString::fromLatin1(t.extensions).split(u' ').contains(suffix)) return QString::fromLatin1(t.mime);
    }
    return QMimeDatabase().mimeTypeForFile(path).name();
}

bool isProjectType(const QString& type) { return type == QLatin1String(projectType); }

bool isReadable(const QString& type)
{
    const QMimeType mime = QMimeDatabase().mimeTypeForName(type);
    for (const QString& readable : readableTypes()) {
        // Inheritance admits subtypes of a readable type; a name the database doesn't know must
        // match exactly.
        if (type == readable || (mime.isValid() && mime.inherits(readable))) return true;
    }
    return false;
}

QString preferredExtension(const QString& type)
{
    if (isProjectType(type)) return QString::fromLatin1(projectExtension);
    for (const auto& t : scriptTypes) {
        if (type == QLatin1String(t.mime)) return QString::fromLatin1(t.extensions).section(u' ', 0, 0);
    }
    // Empty when the database doesn't know the type either.
    return QMimeDatabase().mimeTypeForName(type).preferredSuffix();
}

} // namespace lumetra::documentTypes
