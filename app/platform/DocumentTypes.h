#pragma once

// The file types the document controller deals in: the project file the application writes and
// the script files it opens directly. Types are MIME type names; the project type is declared in
// app/resources/lumetra-mime.xml and installed with the application.

#include <QString>
#include <QStringList>

namespace lumetra::documentTypes {

inline constexpr auto projectType = "application/x-lumetra-project";
inline constexpr auto projectExtension = "lumetra";

// The project type first, then the script types, as the Open panel offers them.
QStringList readableTypes();
// Name filters for the Open and Save panels.
QStringList openFilters();
QString saveFilter();
// The name filter of the panel that chooses a script to import: every script type at once.
QString scriptFilter();

// The type of a file on disk: by its extension when it is one of ours (so a project opens as one
// even where the MIME database has not learnt our types), else as the MIME database sees it.
QString typeOfFile(const QString& path);
bool isProjectType(const QString& type);
// One of the readable types, or a type the MIME database derives from one (Markdown is text).
bool isReadable(const QString& type);
// The preferred extension of a type, empty when it has none.
QString preferredExtension(const QString& type);

} // namespace lumetra::documentTypes
