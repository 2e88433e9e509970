#include "app/window/WindowState.h"

namespace lumetra {
namespace {

// The question's languages; what runs after the answer is no field the window shows.
bool samePending(const std::optional<PendingLanguages>& a, const std::optional<PendingLanguages>& b)
{
    if (a.has_value() != b.has_value()) return false;
    return !a || a->codes == b->codes;
}

} // namespace

WindowChanges changedFields(const WindowState& old, const WindowState& now)
{
    WindowChanges changes = 0;
    if (old.mode != now.mode || old.pane != now.pane || old.inspectorShown != now.inspectorShown
        || old.inspectorTab != now.inspectorTab || old.scriptInShow != now.scriptInShow)
        changes |= layoutChange;
    if (old.working != now.working || old.activeProgress != now.activeProgress) changes |= jobChange;
    if (old.selection != now.selection || old.revealToken != now.revealToken) changes |= selectionChange;
    if (old.editLanguage != now.editLanguage) changes |= languageChange;
    if (old.searchText != now.searchText || old.searchFound != now.searchFound
        || old.searchPresented != now.searchPresented)
        changes |= searchChange;
    if (old.correction != now.correction || old.filtered != now.filtered || old.filterStale != now.filterStale
        || old.spellingIDs != now.spellingIDs)
        changes |= filterChange;
    if (old.structureBase != now.structureBase || old.structureChosen != now.structureChosen
        || old.languageBases != now.languageBases || old.structureFocus != now.structureFocus)
        changes |= structureChange;
    if (old.importError != now.importError || old.failedJob != now.failedJob || old.importReport != now.importReport
        || old.toCheckAfterImport != now.toCheckAfterImport || old.confirmResplit != now.confirmResplit
        || !samePending(old.pendingLanguages, now.pendingLanguages)
        || old.afterRemake.has_value() != now.afterRemake.has_value())
        changes |= alertChange;
    return changes;
}

} // namespace lumetra
