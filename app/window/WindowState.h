#pragma once

// The state of one document window, as a plain value: the window's controller keeps it and runs the
// handlers of the fields that change; what the window shows and which alert it asks are functions
// of it.

#include "app/document/PackedText.h"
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

// What a notification of the window says changed, so that the window redraws only the parts that
// show it. A group of the state's fields, the project, or what the window shows from outside its
// state.
enum WindowChange : unsigned {
    projectChange = 1u << 0,
    // The spoken script paired with the titles.
    spokenChange = 1u << 1,
    // The preview window, shared by every window.
    previewChange = 1u << 2,
    // The groups of the state's fields, below.
    layoutChange = 1u << 3,
    jobChange = 1u << 4,
    selectionChange = 1u << 5,
    languageChange = 1u << 6,
    searchChange = 1u << 7,
    filterChange = 1u << 8,
    structureChange = 1u << 9,
    alertChange = 1u << 10,
};
using WindowChanges = unsigned;
inline constexpr WindowChanges everyChange = ~0u;

// What runs once the operator answered a question: the window shows only that one waits.
struct AfterAnswer : std::optional<Action> {
    using std::optional<Action>::optional;
    using std::optional<Action>::operator=;
    bool operator==(const AfterAnswer& other) const { return has_value() == other.has_value(); }
};

// Languages made by hand whose scripts changed, waiting for the operator's answer.
struct PendingLanguages {
    std::vector<std::u16string> codes; // ascending
    Action then;
    // The question's languages; what runs after the answer is no field the window shows.
    bool operator==(const PendingLanguages& other) const { return codes == other.codes; }
};

// The job whose failure the error alert reports: its heading names it.
enum class FailedJob { importScript, importSpokenScript, addLanguage, importTitles, exportTitles, translate };

// The fields of the state, grouped by the change a write of them is told by: each group compares
// whole, so a field is told by the group it is declared in.
struct LayoutFields {
    static constexpr WindowChange change = layoutChange;
    Mode mode = Mode::edit;
    EditPane pane = EditPane::titles;
    bool inspectorShown = false;
    InspectorTab inspectorTab = InspectorTab::info; // preference "inspector.tab"
    bool scriptInShow = true;                       // preference "show.spokenScript"
    bool operator==(const LayoutFields&) const = default;
};

struct JobFields {
    static constexpr WindowChange change = jobChange;
    std::optional<QString> working;
    std::shared_ptr<TranslationProgress> activeProgress;
    bool operator==(const JobFields&) const = default;
};

struct SelectionFields {
    static constexpr WindowChange change = selectionChange;
    std::optional<Uuid> selection;
    // Raised to ask the list to bring the selection into view.
    int revealToken = 0;
    bool operator==(const SelectionFields&) const = default;
};

struct LanguageFields {
    static constexpr WindowChange change = languageChange;
    std::optional<std::u16string> editLanguage;
    bool operator==(const LanguageFields&) const = default;
};

struct SearchFields {
    static constexpr WindowChange change = searchChange;
    QString searchText;
    std::vector<int64_t> searchFound;
    // The search field is open (and has the focus).
    bool searchPresented = false;
    bool operator==(const SearchFields&) const = default;
};

struct FilterFields {
    static constexpr WindowChange change = filterChange;
    std::optional<CorrectionMode> correction;
    std::vector<Uuid> filtered;
    bool filterStale = false;
    // The titles the spelling check flags; none until its first run ends. Shared: copies of the
    // state (one per change) do not copy a long list.
    std::shared_ptr<const std::vector<Uuid>> spellingIDs;
    bool operator==(const FilterFields&) const = default;
};

struct StructureFields {
    static constexpr WindowChange change = structureChange;
    // The script text the structure flows compare against; set by an import.
    std::optional<PackedText> structureBase;
    // The script the Structure pane shows, "titles" or a language's code.
    std::u16string structureChosen = u"titles";
    // Each language's script before the structure flows changed it.
    std::map<std::u16string, std::u16string> languageBases;
    // The paragraph the Structure pane brings into view.
    std::optional<int64_t> structureFocus;
    bool operator==(const StructureFields&) const = default;
};

// What the alerts ask or report.
struct AlertFields {
    static constexpr WindowChange change = alertChange;
    std::optional<QString> importError;
    // What failed; a script import when absent.
    std::optional<FailedJob> failedJob;
    std::optional<QString> importReport;
    std::optional<int64_t> toCheckAfterImport;
    bool confirmResplit = false;
    std::optional<PendingLanguages> pendingLanguages;
    AfterAnswer afterRemake;
    bool operator==(const AlertFields&) const = default;
};

template <class... Groups>
struct FieldGroups : Groups... {
    // The changes of the groups whose fields differ between two states.
    static WindowChanges changed(const FieldGroups& old, const FieldGroups& now)
    {
        return ((static_cast<const Groups&>(old) == static_cast<const Groups&>(now) ? 0u : unsigned(Groups::change))
                | ...);
    }
};

using WindowFieldGroups = FieldGroups<LayoutFields, JobFields, SelectionFields, LanguageFields, SearchFields,
                                      FilterFields, StructureFields, AlertFields>;

// Every field belongs to a group; the state adds none of its own.
struct WindowState : WindowFieldGroups {};
static_assert(sizeof(WindowState) == sizeof(WindowFieldGroups), "a field of the window's state outside its groups");

// The groups whose fields differ between two states.
WindowChanges changedFields(const WindowState& old, const WindowState& now);

} // namespace lumetra
