#pragma once

// A small project for the titles exchange: a speech cut into two titles, a direction-like title
// without a speaker, a title by hand, with French and German translations on some titles.

#include "app/document/Project.h"
#include "tests/document/TitleFixtures.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <filesystem>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace lumetra::testing {

inline Project exchangeProject()
{
    Project project;
    project.scriptName = u"visit.docx";
    project.titlesLanguage = u"en";
    project.titles = {
        title({u"Good morning.", u"Did you sleep?"}, u"ANNA", 0, Translations{{u"fr", {u"Bonjour.", u"Tu as dormi ?"}}}),
        title({u"The wind, \"again\";", u"all night"}, u"ANNA", 0, Translations{{u"de", {u"Der Wind"}}}),
        title({u"Exit."}, u"", 1),
        title({}, u"BEN", std::nullopt),
        title({u"Coffee first."}, u"ANNA", 2, Translations{{u"fr", {u"D'abord le café."}}}),
    };
    project.languages = std::vector<TitleLanguage>{{u"fr", std::nullopt, std::nullopt, std::nullopt},
                                                   {u"de", std::nullopt, std::nullopt, std::nullopt}};
    return project;
}

// LibreOffice converts the file into `folder` with the filter ("txt:Text", "docx:MS Word 2007 XML");
// the converted file, or nothing when LibreOffice is not installed or fails.
inline std::optional<std::filesystem::path> convertWithOffice(const std::filesystem::path& file, const QString& filter,
                                                              const QString& extension, const QString& folder)
{
    const QString office = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (office.isEmpty()) return std::nullopt;
    QDir().mkpath(folder);
    QProcess process;
    process.start(office, {QStringLiteral("-env:UserInstallation=file://") + folder + QStringLiteral("/profile"),
                           QStringLiteral("--headless"), QStringLiteral("--convert-to"), filter,
                           QStringLiteral("--outdir"), folder, QString::fromStdString(file.string())});
    if (!process.waitForFinished(180000)) return std::nullopt;
    const QString out = folder + u'/' + QFileInfo(QString::fromStdString(file.string())).completeBaseName() + u'.' + extension;
    if (!QFileInfo::exists(out)) return std::nullopt;
    return std::filesystem::path(out.toStdString());
}

} // namespace lumetra::testing
