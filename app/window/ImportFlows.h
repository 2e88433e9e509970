#pragma once

// The window's flows for the titles' script and the titles files: importing a script (read,
// recognised and cut off the main thread, stored as one change), the pending script of a new
// window, and the Import Titles / Export Titles exchange with translators.

#include "app/document/ScriptImport.h"
#include "app/platform/BackgroundJob.h"
#include "app/commands/FocusedValues.h"

#include <QObject>
#include <QString>

#include <optional>

namespace lumetra {

class FlowHost;
class OutputManager;
struct ScriptReading;

class ImportFlows : public QObject {
    Q_OBJECT
public:
    ImportFlows(FlowHost& window, ScriptReading& reading, OutputManager& output, QObject* parent = nullptr);

    // File > Import Script…: the open panel, then the import.
    void importScript();
    // Reads, recognises and cuts the file in a background job, then stores the project as one
    // change. `then` runs once the import has ended, whatever its outcome, while the window is open.
    void importScriptFile(const QString& path, const QString& name, Action then = {});
    void importPendingScript();

    // File > Export Titles…: the save panel, then the file written whole; an error is reported.
    void exportTitles();
    // File > Import Titles…: the open panel, then the file's titles applied as one undo step.
    void importTitles();
    void importTitlesFile(const QString& path);

    // The window closed: a read under way is dropped.
    void close();

private:
    // What the background part of an import hands back: what it read, or the error that ended it.
    struct ImportOutcome {
        std::optional<QString> error;
        ImportedScript script;
    };

    void finishImport(ImportOutcome outcome, const QString& name);

    FlowHost& window_;
    ScriptReading& reading_;
    OutputManager& output_;
    BackgroundJob<ImportOutcome> scriptImport_{this};
};

} // namespace lumetra
