#pragma once

// The state of one document window, as a plain value: the window's controller keeps it and runs the
// handlers of the fields that change; what the window shows and which alert it asks are functions
// of it.

#include "app/document/SharedText.h"
#include "app/document/Uuid.h"
#include "app/editor/CorrectionMode.h"
#include "app/translation/TranslationProgress.h"
#include "app/commands/FocusedValues.h"

#include <QString>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace lumetra {

enum class InspectorTab { info, script };

// Languages made by hand whose scripts changed, waiting for the operator's answer.
struct PendingLanguages {
    std::vector<std::u16string> codes; // ascending
    Action then;
};

// The job whose failure the error alert reports: its heading names it.
enum class FailedJob { importScript, importSpokenScript, addLanguage, importTitles, exportTitles, translate };

// In the order of its declaration.
struct WindowState {
    Mode mode = Mode::edit;
    std::optional<Uuid> selection;
    std::optional<std::u16string> editLanguage;
    std::shared_ptr<TranslationProgress> activeProgress;
    bool inspectorShown = false;
    bool confirmResplit = false;
    std::optional<QString> importError;
    // What failed; a script import when absent.
    std::optional<FailedJob> failedJob;
    std::optional<QString> importReport;
    std::optional<int64_t> toCheckAfterImport;
    EditPane pane = EditPane::titles;
    // The script text the structure flows compare against; set by an import.
    std::optional<SharedText> structureBase;
    // The script the Structure pane shows, "titles" or a language's code.
    std::u16string structureChosen = u"titles";
    // Each language's script before the structure flows changed it.
    std::map<std::u16string, std::u16string> languageBases;
    std::optional<PendingLanguages> pendingLanguages;
    // The paragraph the Structure pane brings into view.
    std::optional<int64_t> structureFocus;
    std::optional<Action> afterRemake;
    QString searchText;
    std::optional<CorrectionMode> correction;
    // The titles the spelling check flags; absent until its first run ends.
    std::optional<std::vector<Uuid>> spellingIDs;
    std::vector<int64_t> searchFound;
    std::vector<Uuid> filtered;
    bool filterStale = false;
    // The search field is open (and has the focus).
    bool searchPresented = false;
    int revealToken = 0;
    std::optional<QString> working;
    InspectorTab inspectorTab = InspectorTab::info; // preference "inspector.tab"
    bool scriptInShow = true;                       // preference "show.spokenScript"
};

// What a notification of the window says changed, so that the window redraws only the parts that
// show it. A group of the state's fields, the project, or what the window shows from outside its
// state.
enum WindowChange : unsigned {
    projectChange = 1u << 0,
    // The spoken script paired with the titles.
    spokenChange = 1u << 1,
    // The preview window, shared by every window.
    previewChange = 1u << 2,
    // mode, pane, inspectorShown, inspectorTab, scriptInShow
    layoutChange = 1u << 3,
    // working, activeProgress
    jobChange = 1u << 4,
    // selection, revealToken
    selectionChange = 1u << 5,
    // editLanguage
    languageChange = 1u << 6,
    // searchText, searchFound, searchPresented
    searchChange = 1u << 7,
    // correction, filtered, filterStale, spellingIDs
    filterChange = 1u << 8,
    // structureBase, structureChosen, languageBases, structureFocus
    structureChange = 1u << 9,
    // The alerts' fields: importError, failedJob, importReport, toCheckAfterImport, confirmResplit,
    // pendingLanguages, afterRemake.
    alertChange = 1u << 10,
};
using WindowChanges = unsigned;
inline constexpr WindowChanges everyChange = ~0u;

// The groups whose fields differ between two states.
WindowChanges changedFields(const WindowState& old, const WindowState& now);

} // namespace lumetra
