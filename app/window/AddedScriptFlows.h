#pragma once

// The window's flows for the spoken script and the languages added to the titles from a script.
// Reading a script runs in the background; what it read goes into the project as it is when the
// reading ends.

#include "app/document/AddedScripts.h"
#include "app/document/Project.h"
#include "app/platform/BackgroundJob.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>
#include <string>

namespace lumetra {

class FlowHost;
struct ScriptReading;

class AddedScriptFlows : public QObject {
    Q_OBJECT
public:
    AddedScriptFlows(FlowHost& window, ScriptReading& reading, QObject* parent = nullptr);

    void importSpokenScript();
    void importSpokenScriptFile(const QString& path, const QString& name);
    void removeSpokenScript();
    void addLanguageFromScript();
    void addLanguageFromScriptFile(const QString& path, const QString& name);

    // The window closed: a read under way is dropped.
    void close();

private:
    struct AddedScriptOutcome {
        std::optional<AddedScript> script;
        std::optional<QString> error;
        // With a language to add: the project the worker started from, and that project with the
        // language added and aligned (the alignment of a long play takes a while).
        std::optional<Project> base;
        std::optional<Project> aligned;
        std::optional<std::u16string> code;
    };

    // Reads a script off the main thread; with `addLanguage`, also adds it as a language to a copy of
    // the project there.
    void readScriptInBackground(const QString& path, const QString& name,
                                std::function<void(const AddedScriptOutcome&)> finish, bool addLanguage = false);

    FlowHost& window_;
    ScriptReading& reading_;
    BackgroundJob<AddedScriptOutcome> addedScript_{this};
};

} // namespace lumetra
