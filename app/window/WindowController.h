#pragma once

// The controller of one document window, without a widget: its state, what it shows, its set-up and
// tear-down, its background jobs and the alerts the flows leave for the operator. The flows live in
// units of their own (import, added scripts, languages, structure, mode switch, show sync) over the
// narrow part of the controller they need (FlowHost); callers reach each flow through its accessor
// below. The application's services are handed in. DocumentWindow draws what this object decides;
// tests drive it offscreen.

#include "app/project/LumetraDocument.h"
#include "app/document/Project.h"
#include "app/document/ProjectChange.h"
#include "app/document/SpokenScript.h"
#include "app/output/ShowController.h"
#include "app/platform/BackgroundJob.h"
#include "app/translation/TranslationJob.h"
#include "app/translation/TranslationService.h"
#include "app/commands/FocusedValues.h"
#include "app/window/Find.h"
#include "app/window/FlowHost.h"
#include "app/window/WindowAlerts.h"
#include "app/window/WindowHooks.h"
#include "app/window/WindowState.h"
#include "app/services/WindowServices.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QUndoStack>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace lumetra {

class AddedScriptFlows;
class ImportFlows;
class LanguageFlows;
class ModeSwitch;
class ShowSync;
class SpellingTask;
class StructureFlows;

// "Edit" or "Show".
QString modeTitle(Mode mode);

// What the middle of the window shows, first rule that applies.
enum class MainContent {
    translationProgress, // a translation runs with a progress object
    busy,                // another job runs
    pendingScript,       // nothing until the pending script is imported
    structure,
    titles,
    show,
    placeholder,         // "No Script"
};

// A banner row at the top of the window.
struct StatusRow {
    enum class Kind { lostDisplay, warning };
    Kind kind = Kind::warning;
    QString text;
    bool operator==(const StatusRow&) const = default;
};

// What the side column's script tab shows: nothing to show yet, the spoken script, or the titles'
// own script with an offer to import the spoken one.
enum class ScriptTabState { empty, spoken, titlesScript };

class WindowController : public QObject, private FlowHost {
    Q_OBJECT
public:
    using State = WindowState;

    // What the window lends the flows: its panels and the edit under way.
    using Hooks = WindowHooks;

    WindowController(LumetraDocument& document, WindowServices services, QObject* parent = nullptr);
    ~WindowController() override;

    void setHooks(Hooks hooks) { hooks_ = std::move(hooks); }

    LumetraDocument& document() override { return document_; }
    const Project& project() const override { return document_.project(); }
    // The project's titles, shared with the project rather than copied.
    std::shared_ptr<const Titles> sharedTitles() const override;
    // The project's settings of the moment with the operator's narrowest letter width.
    MeasureContext measureContext() const override;
    // The same for settings being edited, before they are the project's.
    // The narrowest letter width every measure of this window uses: the one reading of the preference.
    double minLetterWidthPx() const;
    MeasureContext measureContext(const ProjectSettings& settings) const;
    QUndoStack* undoManager() { return document_.undoStack(); }
    ShowController& show() { return show_; }
    OutputManager& output() { return services_.output; }
    const WindowServices& services() const { return services_; }

    const State& state() const override { return state_; }
    // Changes the state; the handlers of the fields that really changed run afterwards.
    void setState(const std::function<void(State&)>& change) override;
    // Runs `changes` (writes of the state and the project) with the window told once, at the end,
    // so it never draws a half-done step.
    void batch(const std::function<void()>& changes) override;

    MainContent mainContent() const;
    // The banner rows, top to bottom.
    std::vector<StatusRow> outputStatus() const;
    // The side column: open, in Edit mode, on the Titles pane.
    bool inspectorColumnShown() const;
    // The side column shows the project inspector; the toggle opens it on the inspector or closes it.
    bool isInspectorShown() const;
    void toggleInspector();
    // No job is running and the window is in Edit: what changes the project and what starts a job
    // may be used. Show edits nothing, so the title on the display stays as it was cut.
    bool canChangeProject() const override { return !state_.working && state_.mode == Mode::edit; }

    // The operator closed the alert, with a button (index into its buttons) or without one.
    void answerAlert(AlertKind kind, std::optional<size_t> button);

    // The window appeared: set-up, then the tasks (the pending script is imported on the next turn).
    void appeared();
    void setUp();
    // The window disappeared; from now on no job result touches the document or the window.
    void windowClosed();
    bool isClosed() const override { return closed_; }

    // The flows. Import Script, Export Titles and Import Titles.
    ImportFlows& imports() { return *imports_; }
    // The spoken script and the languages added from a script.
    AddedScriptFlows& addedScripts() { return *addedScripts_; }
    // The project's languages and their translations.
    LanguageFlows& languages() { return *languages_; }
    // The structure pane's flows: the panes, the corrected script, the remake questions, re-split.
    StructureFlows& structure() { return *structure_; }
    // Edit and Show. Entering Show clears the live title and the blackout, takes the titles
    // display, closes the search, turns the correction filter off and, when nothing is selected,
    // puts the playhead on the first title.
    ModeSwitch& modes() { return *modes_; }

    // The script toggle of the toolbar and the View menu: in Show the script beside the list (the
    // preference "show.spokenScript", shared by every window), in Edit the side column's script tab.
    // The titles preview window, shared by every window.
    bool isPreviewShown() const;
    void togglePreview();
    bool isScriptShown() const;
    bool canToggleScript() const;
    void toggleScript();

    ScriptTabState scriptTabState() const;

    // Suggest Split of the titles list: cuts the title's text in the edited language into titles
    // that fit, as one undo step "Split Title"; a beep when it cannot be cut.
    void splitTitle(const Uuid& id);
    // The window's translation job (one at a time).
    WindowTranslation& translation() { return *translation_; }
    // The inspector's edits of the device, style and venue: one undo step each, named by the
    // inspector; calls with the same non-empty merge key make one step.
    void setSettings(ProjectSettings settings, const QString& undoName, const QString& mergeKey = {});
    // The inline edit under way ends and stores its text; every command that saves, exports,
    // remakes or replaces titles, or leaves Edit mode, calls this first.
    void endEditing() override;

    // What the window publishes for its menus.
    FocusedValues focusedValues();

    // Find. Find…: the search field opens and takes the focus.
    void beginFind();
    // Find Next (forwards) and Find Previous, cyclic over the matches from the selected title;
    // without a match it beeps and returns false.
    bool findStep(bool forward);
    // The search field's suggestions for the current matches.
    FindSuggestions findSuggestions() const;
    // Selects the title at an index and asks the list to reveal it; nothing out of range.
    void selectTitle(int64_t index);
    std::optional<int64_t> selectedIndex() const;

    // The correction filter: lists again the titles of the current mode (the titles list's
    // Update), and the titles list's mode setter (none: every title is listed).
    void correctionFilter();
    void setCorrection(std::optional<CorrectionMode> mode);
    // The background spelling check that fills `spellingIDs`.
    SpellingTask& spellingTask() { return *spelling_; }

    // The search item of the toolbar, as the last toolbar tuning left it.
    bool searchItemEnabled() const { return searchItemEnabled_; }
    // What changed in the project since the window's views were last given its changes (nothing
    // changed when it has no projects); the views take it once, in one render.
    ProjectChange takeProjectChange();
    // The spoken script paired with the titles, and how many times this window built it.
    const SpokenScript& spoken() const { return spoken_; }
    int spokenBuilds() const { return spokenBuilds_; }
    // The speakers of the project's titles (namesOfThePlay), without reading every title.
    std::set<std::u16string> namesOfThePlay() const;
    // A long script is being paired with the titles off the main thread; `spoken` is the last
    // pairing until it ends.
    bool spokenPairing() const { return spokenPairing_; }
    // Scripts whose two texts together are at most this long (UTF-16 units) are paired at once.
    static constexpr size_t spokenInlineLength = 64 * 1024;
    // Titles that came in one change up to this many are placed on the spoken script one by one;
    // more (an import) have the pairing built again.
    static constexpr size_t retitleLimit = 1000;

signals:
    // Fields of the state, the project, or what the window shows from outside its state changed;
    // `changes` says which (none when a write changed nothing).
    void stateChanged(lumetra::WindowChanges changes);

private:
    const WindowHooks& hooks() const override { return hooks_; }
    void redraw() override;

    void projectChanged(const ProjectChange& change);
    void runStateHandlers(const State& old);
    // stateChanged, or a note to send it when the batch ends.
    void announce(WindowChanges changes);
    void rebuildSpoken();
    void analyseSpokenInBackground();
    void modeChanged(Mode now);
    void setInspectorTab(InspectorTab tab);
    std::vector<int64_t> searchMatches() const;
    void searchTextChanged(const QString& old, const QString& now);
    void recomputeFilter();
    void startKeyedTasks();
    void startSpellingCheck();
    void startToolbarTuning();

    LumetraDocument& document_;
    ShowController show_;
    WindowServices services_;
    State state_;
    Hooks hooks_;
    bool appeared_ = false;
    bool closed_ = false;
    int batching_ = 0;
    bool announceAfterBatch_ = false;
    WindowChanges batchedChanges_ = 0;
    bool documentGone_ = false;
    // The project's changes since the window last rendered them, as one.
    ProjectChange unrendered_;
    SpokenScript spoken_ = SpokenScript::empty();
    int spokenBuilds_ = 0;
    // Of the project as this window last saw it: how many titles have a speaker and no speech (any
    // such title has every title matched to the script by its text), and how many titles each
    // speaker has. Kept by the changes, so an edit reads only the titles it touched; absent when
    // not counted.
    struct Tallies {
        int64_t placedByText = 0;
        std::map<std::u16string, int64_t, std::less<>> speakers;
        void count(const Titles& titles, size_t from, size_t to, int sign);
    };
    mutable std::optional<Tallies> tallies_;
    BackgroundJob<std::shared_ptr<const SpokenAnalysis>> spokenAnalysis_{this};
    bool spokenPairing_ = false;
    std::pair<PackedText, PackedText> spokenPairingTexts_;

    // Keyed tasks: a new key cancels the run of the old one, whose result is then dropped.
    std::optional<std::optional<std::u16string>> translatorKey_;
    QTimer toolbarTimer_;
    bool searchItemEnabled_ = true;
    ScriptReading scriptReading_;
    WindowTranslation* translation_ = nullptr;
    ShowSync* showSync_ = nullptr;
    ImportFlows* imports_ = nullptr;
    AddedScriptFlows* addedScripts_ = nullptr;
    LanguageFlows* languages_ = nullptr;
    StructureFlows* structure_ = nullptr;
    ModeSwitch* modes_ = nullptr;
    SpellingTask* spelling_ = nullptr;
    // The spelling correction list was made while its dictionary loaded: it is made again once loaded.
    bool filterAwaitsDictionary_ = false;
    std::shared_ptr<void> dictionaryLoaded_;
};

} // namespace lumetra
