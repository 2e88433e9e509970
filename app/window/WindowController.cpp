/*
 * Holds the state of one document window and reacts to changes of that state and of the project. A
 * change made through setState is compared with a copy of the old state: runStateHandlers brings
 * dependent fields up to date, then announce emits which parts changed, or collects them while a
 * batch is open. Project edits arrive through the document's projectChanged signal and take the
 * same two steps once the values derived from the project are adjusted. Imports, structure,
 * translation, spelling and display syncing belong to helper objects that call back into the
 * window. Most project work waits for appeared(), and windowClosed() sets closed_, which late
 * callbacks test.
 */
#include "app/window/WindowController.h"

#include "app/document/Languages.h"
#include "app/document/Migration.h"
#include "app/document/ScriptDocument.h"
#include "app/document/TitleEditing.h"
#include "app/editor/SpellChecker.h"
#include "app/output/OutputManager.h"
#include "app/platform/QtPreferences.h"
#include "app/structure/StructurePane.h"
#include "app/window/AddedScriptFlows.h"
#include "app/window/Correction.h"
#include "app/window/ImportFlows.h"
#include "app/window/LanguageFlows.h"
#include "app/window/ModeSwitch.h"
#include "app/window/ShowSync.h"
#include "app/window/SpellingTask.h"
#include "app/window/StructureFlows.h"
#include "engine/Fitting.h"
#include "engine/fonts/Fonts.h"

#include <QApplication>
#include <QPointer>
#include <QWidget>
#include <QCoreApplication>
#include <QFileInfo>

#include <algorithm>
#include <set>
#include <utility>

namespace lumetra {
namespace {

// Only the exact text "script" selects the script tab; any other stored value gives info.
// setInspectorTab writes the same two words, so both places must change together.
InspectorTab storedInspectorTab(QtPreferences& preferences)
{
    const auto raw = preferences.store().value(preference::inspectorTab);
    return raw == u"script" ? InspectorTab::script : InspectorTab::info;
}

} // namespace

QString modeTitle(Mode mode)
{
    if (mode == Mode::edit)
        //: Mode: preparing the titles
        return QCoreApplication::translate("Mode", "Edit");
    //: Mode: running the titles during a performance
    return QCoreApplication::translate("Mode", "Show");
}

// The order of creation matters: ModeSwitch takes the StructureFlows made just before it, and
// LanguageFlows takes the WindowTranslation. No project data is worked on here; that waits for
// appeared().
WindowController::WindowController(LumetraDocument& document, WindowServices services, QObject* parent)
    : QObject(parent), document_(document), show_(&services.output), services_(services)
{
    // Written straight into state_, because setState would run handlers that use helpers not yet
    // created.
    state_.inspectorTab = storedInspectorTab(services_.preferences);
    state_.scriptInShow = services_.preferences.store().value(preference::spokenScript);
    showSync_ = new ShowSync(*this, show_, services_.output, services_.phones, services_.updates, this);
    imports_ = new ImportFlows(*this, scriptReading_, services_.output, this);
    addedScripts_ = new AddedScriptFlows(*this, scriptReading_, this);
    structure_ = new StructureFlows(*this, this);
    modes_ = new ModeSwitch(*this, *structure_, this);
    // Every window shares the script toggle of Show mode.
    connect(&services_.preferences, &QtPreferences::changed, this, [this](const QString& key) {
        if (key != QStringLiteral("show.spokenScript") || closed_) return;
        // Compared with the current state so that a window already showing the stored value does
        // not announce it again.
        const bool shown = services_.preferences.store().value(preference::spokenScript);
        if (shown != state_.scriptInShow) setState([&](State& s) { s.scriptInShow = shown; });
    });
    // The preview window is app-wide: a toggle in any window, or its own close button, changes the
    // tick in every one.
    connect(&services_.output, &OutputManager::previewOpenChanged, this, [this] {
        // Whether the preview is open is asked of the output manager and is not a field of state_,
        // so setState would find no difference; the change is announced directly.
        if (!closed_) emit stateChanged(previewChange);
    });
    // Restarting the timer starts the wait again, so quick mode switches end in one tuning: with
    // switches at 0 and 150 ms it fires at about 350 ms.
    toolbarTimer_.setSingleShot(true);
    toolbarTimer_.setInterval(200);
    connect(&toolbarTimer_, &QTimer::timeout, this, [this] {
        // The mode is read when the timer fires, not when it was started, so the last switch
        // decides.
        searchItemEnabled_ = state_.mode == Mode::edit;
        if (hooks_.tuneToolbar) hooks_.tuneToolbar(searchItemEnabled_);
    });
    SpellingTask::Hooks spelling;
    spelling.project = [this]() -> const Project& { return project(); };
    spelling.editLanguage = [this] { return state_.editLanguage; };
    spelling.store = [this](std::shared_ptr<const std::vector<Uuid>> ids) {
        // A run that found what the last one did (most edits) changes nothing on screen.
        if (closed_ || (state_.spellingIDs && (state_.spellingIDs == ids || *state_.spellingIDs == *ids))) return;
        setState([&](State& s) { s.spellingIDs = std::move(ids); });
    };
    spelling_ = new SpellingTask(services_.spelling, std::move(spelling), this);
    // A spelling filter computed while its dictionary was loading is incomplete, so it is computed
    // again once the dictionary arrives. recomputeFilter sets the flag; other filters are left
    // alone.
    dictionaryLoaded_ = services_.spelling.whenLoaded([this] {
        if (filterAwaitsDictionary_ && !closed_) correctionFilter();
    });
    // The one listener of the document: every view hears of a change through the window.
    connect(&document, &LumetraDocument::projectChanged, this, &WindowController::projectChanged);
    WindowTranslation::Hooks translation;
    translation.project = [this]() -> const Project& { return project(); };
    translation.store = [this](Project p, const QString& name) { document_.setProject(std::move(p), name); };
    // languages_ is created further down, so the hook must look it up when called and must not
    // capture the pointer now.
    translation.titlesLanguageCode = [this](const std::optional<std::u16string>& code) {
        return languages_->titlesLanguageCode(code);
    };
    translation.measureContext = [this] { return measureContext(); };
    translation.began = [this](const QString& busy, std::shared_ptr<TranslationProgress> progress) {
        setState([&](State& s) {
            s.working = busy;
            s.activeProgress = std::move(progress);
        });
    };
    // The doubled optional tells two cases apart: an empty outer value leaves the edited language
    // alone, while an outer value holding an empty inner one clears editLanguage.
    translation.ended = [this](std::optional<QString> error, std::optional<std::optional<std::u16string>> shown) {
        if (closed_) return;
        // Everything goes into one change, so the end of the job, its error and the new language
        // reach the views in a single announcement.
        setState([&](State& s) {
            s.working.reset();
            s.activeProgress.reset();
            if (error) {
                s.importError = std::move(error);
                s.failedJob = FailedJob::translate;
            }
            if (shown) s.editLanguage = *shown;
        });
    };
    translation_ = new WindowTranslation(
        TranslationServices{services_.translationClient, services_.translationKeys, services_.preferences.store()},
        services_.translator, std::move(translation), this);
    languages_ = new LanguageFlows(*this, *translation_, services_.translationSetup, this);
    // The document goes before the window when the controller closes it.
    connect(&document, &QObject::destroyed, this, [this] {
        // QObject emits destroyed from its base destructor, when the document's own members are
        // already gone. The flag must be set first so that windowClosed() does not ask the
        // document for a pending script.
        documentGone_ = true;
        windowClosed();
    });
}

WindowController::~WindowController() = default;

// Handlers write state_ directly and run before the comparison, so fields they derive are part of
// the same announcement. A signal goes out even when no field differs.
void WindowController::setState(const std::function<void(State&)>& change)
{
    const State old = state_;
    change(state_);
    runStateHandlers(old);
    announce(changedFields(old, state_));
}

// Batches may nest: the counter lets only the outermost one emit. Two setState calls inside a
// batch thus give one signal carrying the changes of both. The handlers still run at once for each
// call; only the announcement waits.
void WindowController::batch(const std::function<void()>& changes)
{
    ++batching_;
    struct End {
        WindowController& window;
        ~End()
        {
            // Both values are cleared before the signal goes out, so a slot that opens a batch of
            // its own starts from an empty record. The separate flag also lets an announcement
            // with no changed fields through.
            if (--window.batching_ == 0 && std::exchange(window.announceAfterBatch_, false))
                emit window.stateChanged(std::exchange(window.batchedChanges_, 0));
        }
    } end{*this};
    changes();
}

// Emits at once, even inside a batch.
void WindowController::redraw() { emit stateChanged(everyChange); }

void WindowController::announce(WindowChanges changes)
{
    if (!batching_) {
        emit stateChanged(changes);
        return;
    }
    announceAfterBatch_ = true;
    batchedChanges_ |= changes;
}

// The handlers of the window's own fields, in the order they are attached.
void WindowController::runStateHandlers(const State& old)
{
    // Later checks see what earlier handlers wrote, so the order counts: a search completion may
    // set the selection, and the selection check below then passes it on to showSync_.
    if (old.correction != state_.correction) recomputeFilter();
    if (old.searchText != state_.searchText) {
        searchTextChanged(old.searchText, state_.searchText);
        state_.searchFound = searchMatches();
    }
    if (old.editLanguage != state_.editLanguage) {
        // Both the matches and the correction list are computed for the language being edited, so
        // a switch makes them outdated even though the project is the same.
        state_.searchFound = searchMatches();
        if (state_.correction) recomputeFilter();
    }
    if (old.selection != state_.selection) showSync_->selectionChanged();
    // Entering Show mode changes further fields; modeChanged runs the handlers for those itself,
    // against a copy taken after the mode was switched, so it is not entered a second time.
    if (old.mode != state_.mode) modeChanged(state_.mode);
    if (old.mode != state_.mode || old.editLanguage != state_.editLanguage) startSpellingCheck();
}

// The handlers of the project's fields, run only for the fields that changed.
void WindowController::Tallies::count(const Titles& titles, size_t from, size_t to, int sign)
{
    // Adds the titles in [from, to) with sign 1 or takes them out with sign -1. Titles without a
    // speaker count nowhere; placedByText counts those with a speaker but no speech set.
    for (size_t i = from; i < to; ++i) {
        const TitleItem& title = titles[i];
        if (title.who.empty()) continue;
        if (!title.speech) placedByText += sign;
        const std::u16string& who = title.who;
        auto it = speakers.try_emplace(who, 0).first;
        // A speaker whose count reaches zero is erased, since namesOfThePlay lists every key. With
        // two titles, removing one leaves 1 and keeps the name; removing the other drops it.
        if ((it->second += sign) == 0) speakers.erase(it);
    }
}

std::set<std::u16string> WindowController::namesOfThePlay() const
{
    // Counted on first use and kept afterwards; projectChanged updates the tallies or drops them,
    // so they match the project.
    if (!tallies_) {
        tallies_ = Tallies{};
        tallies_->count(project().titles, 0, project().titles.size(), 1);
    }
    std::set<std::u16string> names;
    for (const auto& [name, count] : tallies_->speakers) names.insert(names.end(), name);
    return names;
}

// The tallies come first, because the spoken script is judged by their values before and after the
// change. Then state that refers to vanished parts of the project is corrected, and the handlers
// run once against the state saved beforehand.
void WindowController::projectChanged(const ProjectChange& change)
{
    // Held for the window's next render, taken together with any change before it.
    unrendered_ = unrendered_.then(change);
    // Until the window has appeared, and after it has closed, the change is only recorded. The
    // tallies would now be out of date, so they are dropped and counted afresh when next needed.
    if (closed_ || !appeared_) {
        tallies_.reset();
        return;
    }
    const Project& old = *change.before;
    const Project& now = *change.after;
    // The update below adds and subtracts, so it needs a full count of the old titles as its base.
    if (!tallies_) {
        tallies_ = Tallies{};
        tallies_->count(old.titles, 0, old.titles.size(), 1);
    }
    // Taken before the tallies move on: a change that removes the last title placed by text still
    // counts as one that involves such titles.
    const bool oldByText = tallies_->placedByText > 0;
    if (const auto& titles = change.titles; titles && titles->first + titles->removed <= old.titles.size()
                                            && titles->first + titles->inserted <= now.titles.size()) {
        // Only the touched range is counted. Replacing one title at index 3 of 500 takes old title
        // 3 out and puts new title 3 in, and the other 499 are not visited.
        tallies_->count(old.titles, titles->first, titles->first + titles->removed, -1);
        tallies_->count(now.titles, titles->first, titles->first + titles->inserted, 1);
    } else if (titles) {
        // The reported range does not fit both lists, so it cannot be relied on and everything is
        // counted again.
        tallies_ = Tallies{};
        tallies_->count(now.titles, 0, now.titles.size(), 1);
    }
    // Copied before the first write below, so that runStateHandlers and changedFields see every
    // field corrected here as a change.
    const State before = state_;

    showSync_->projectChanged(change);
    if (change.languages) {
        // A language that left the project can no longer be edited. Clearing it here lets the
        // handlers below refresh the search and the filter as for any language switch.
        const auto codes = now.languageCodes();
        if (state_.editLanguage && std::find(codes.begin(), codes.end(), *state_.editLanguage) == codes.end())
            state_.editLanguage.reset();
    }
    if (change.languages || change.scriptText || change.spokenScript) {
        // The choice falls back to the titles only if the set of choices changed and the chosen
        // one is no longer in it.
        const auto choices = structureChoiceIds(now);
        if (structureChoiceIds(old) != choices
            && std::find(choices.begin(), choices.end(), state_.structureChosen) == choices.end())
            state_.structureChosen = u"titles";
    }
    if (change.titles) {
        if (!state_.searchText.isEmpty()) state_.searchFound = searchMatches();
        if (state_.correction) {
            // The filter is not computed again: titles that left are dropped, new ones listed.
            std::set<Uuid> oldIds;
            for (const TitleItem& title : old.titles) oldIds.insert(title.id);
            std::set<Uuid> kept;
            for (const Uuid& id : state_.filtered) kept.insert(id);
            std::vector<Uuid> filtered;
            // The list follows the order of the new titles. With A, B, C in the project and A, C
            // filtered, deleting C and adding D gives A, D; B stays out because it was already
            // there and had not been listed.
            for (const TitleItem& title : now.titles) {
                if (kept.count(title.id) || !oldIds.count(title.id)) filtered.push_back(title.id);
            }
            state_.filtered = std::move(filtered);
            // The list may no longer match what the correction looks for; the mark stays until
            // recomputeFilter clears it.
            state_.filterStale = true;
        }
    }
    if (change.settings) {
        // Settings feed the measuring, so here the filter is computed in full, which also replaces
        // the list kept above when titles changed in the same step.
        state_.searchFound = searchMatches();
        if (state_.correction) recomputeFilter();
    }
    // Text typed into a title leaves the spoken script as it was, unless titles are matched to
    // the script by their text.
    const bool byText = oldByText || tallies_->placedByText > 0;
    if (change.spokenScript) {
        rebuildSpoken();
    } else if (change.titles && !sameSpokenPairing(old.titles, now.titles, byText)) {
        // Titles that came or went, each placed by its own speech: only they move on the page.
        if (!byText && !change.scriptText && !spokenPairing_ && change.titles->inserted <= retitleLimit) {
            // This alters the page in place, so the page must be up to date: it is not used while
            // a background pairing is running, nor for more than retitleLimit inserted titles.
            spoken_.retitle(old.titles, now.titles, *change.titles);
            // Goes up whenever spoken_ changes, here as after both kinds of full build.
            ++spokenBuilds_;
        } else {
            rebuildSpoken();
        }
    }

    runStateHandlers(before);
    startKeyedTasks();
    // projectChange is included even when no state field differs, so the views hear of each edit.
    announce(projectChange | changedFields(before, state_));
}

// Hands over the changes gathered since the last call and starts again from an empty one, so a
// second call before the next edit returns nothing new.
ProjectChange WindowController::takeProjectChange() { return std::exchange(unrendered_, ProjectChange{}); }

// The returned pointer points at the titles but shares ownership of the whole snapshot. Nothing is
// copied, and the titles stay alive and unchanged for a holder while the project moves on.
std::shared_ptr<const Titles> WindowController::sharedTitles() const
{
    const std::shared_ptr<const Project> snapshot = document_.snapshot();
    return {snapshot, &snapshot->titles};
}

// A remembered analysis is used whatever the length. Without one, texts of up to
// spokenInlineLength together are worked out here and longer ones in the background. An empty
// script text takes the direct way even if the spoken text is long.
void WindowController::rebuildSpoken()
{
    const Project& p = project();
    const auto [scriptText, spokenText] = spokenTexts(p);
    std::shared_ptr<const SpokenAnalysis> analysis;
    // A short script is parsed and paired in a few milliseconds, quicker than a trip through the
    // thread pool, and the window shows it at once; a long one is worked out off the main thread.
    if (!scriptText.empty() && !(analysis = rememberedSpokenAnalysis(scriptText, spokenText))
        && scriptText.size() + spokenText.size() > spokenInlineLength) {
        // A title edited while the texts are being paired: the run under way serves.
        if (spokenPairing_ && spokenPairingTexts_.first == scriptText && spokenPairingTexts_.second == spokenText)
            return;
        // The page shown so far stays in place until the run delivers.
        analyseSpokenInBackground();
        return;
    }
    // A direct build replaces any run under way; without the cancel its late result would
    // overwrite the newer page.
    spokenAnalysis_.cancel();
    spokenPairing_ = false;
    spokenPairingTexts_ = {};
    spoken_ = analysis ? SpokenScript(p, *analysis) : SpokenScript(p);
    ++spokenBuilds_;
}

void WindowController::analyseSpokenInBackground()
{
    // The flag and the texts are set before the run starts: rebuildSpoken compares them to
    // recognise a run that already covers the current texts.
    spokenPairing_ = true;
    const Project& p = project();
    // The project's own texts, shared with the run: a long script is not copied for it.
    spokenPairingTexts_ = spokenTexts(p);
    // Texts changed since, or the window closed: a newer run (or none) superseded this one.
    spokenAnalysis_.start([texts = spokenPairingTexts_] { return spokenAnalysis(texts.first, texts.second); },
                          [this](std::shared_ptr<const SpokenAnalysis> analysis) {
                              if (closed_) return;
                              spokenPairing_ = false;
                              spokenPairingTexts_ = {};
                              // The analysis rests on the texts alone and is joined here with the
                              // project as it is now, so titles edited during the run are
                              // included.
                              spoken_ = SpokenScript(project(), *analysis);
                              ++spokenBuilds_;
                              // spoken_ is not part of state_, so the change is announced
                              // directly.
                              emit stateChanged(spokenChange);
                          });
}

void WindowController::modeChanged(Mode now)
{
    showSync_->modeChanged(now);
    if (now == Mode::show) {
        // The copy already holds the new mode, so running the handlers again reaches the search,
        // correction and selection but not this method.
        const State before = state_;
        state_.searchPresented = false;
        state_.searchText.clear();
        state_.correction.reset();
        // Show mode starts at the first title when none is selected; an existing selection is
        // kept.
        if (!state_.selection && !project().titles.empty()) state_.selection = project().titles.front().id;
        runStateHandlers(before);
    }
    startToolbarTuning();
}

std::vector<int64_t> WindowController::searchMatches() const
{
    return lumetra::searchMatches(project(), state_.searchText, state_.editLanguage);
}

FindSuggestions WindowController::findSuggestions() const
{
    return lumetra::findSuggestions(project(), state_.searchFound, state_.editLanguage);
}

// A chosen suggestion puts "#N" into the field: its title is selected, and the operator's query
// comes back shortly after (it is not restored when the field was empty).
void WindowController::searchTextChanged(const QString& old, const QString& now)
{
    const auto completion = searchCompletion(old, now, int64_t(project().titles.size()));
    if (!completion) return;
    if (completion->select) {
        // This runs inside runStateHandlers, so state_ is written directly and the selection check
        // there picks it up afterwards.
        state_.selection = project().titles[size_t(*completion->select)].id;
        // Raised even if that title was selected already, so the state still differs and the title
        // can be revealed again.
        ++state_.revealToken;
    }
    if (!completion->restoreOld) return;
    QPointer<WindowController> self(this);
    // Restoring goes through setState once the current handlers are done. With "ghost" in the
    // field and "#12" chosen, the field holds "#12" for about 50 ms and then "ghost" again.
    QTimer::singleShot(50, this, [self, old] {
        if (self && !self->closed_) self->setState([&](State& s) { s.searchText = old; });
    });
}

void WindowController::selectTitle(int64_t index)
{
    // An index outside the current titles is ignored, since it may come from a list made before an
    // edit.
    if (index < 0 || size_t(index) >= project().titles.size()) return;
    setState([&](State& s) {
        s.selection = project().titles[size_t(index)].id;
        ++s.revealToken;
    });
}

std::optional<int64_t> WindowController::selectedIndex() const { return indexOf(project(), state_.selection); }

bool WindowController::findStep(bool forward)
{
    std::vector<int64_t> matches = state_.searchFound;
    // The matches are put into title order first: found as 7, 2, 5, they are stepped through as 2,
    // 5, 7. The copy leaves searchFound in its own order.
    std::sort(matches.begin(), matches.end());
    const std::optional<int64_t> target = cyclicNeighbour(matches, selectedIndex(), forward);
    if (!target) {
        QApplication::beep();
        return false;
    }
    selectTitle(*target);
    return true;
}

void WindowController::beginFind()
{
    setState([](State& s) { s.searchPresented = true; });
}

// Writes state_ without announcing. The handlers call it before the announcement of their change;
// a caller outside them must emit for itself, as correctionFilter does.
void WindowController::recomputeFilter()
{
    // Noted before the list is made, so that the loaded callback knows to compute it again.
    // Corrections other than spelling never wait.
    filterAwaitsDictionary_ = state_.correction == CorrectionMode::spelling
                              && services_.spelling.isLoading(spellingLanguage(project(), state_.editLanguage));
    if (!state_.correction) {
        state_.filtered.clear();
    } else {
        state_.filtered = correctionList(project(), *state_.correction, state_.editLanguage,
                                         measureContext(), services_.spelling);
    }
    state_.filterStale = false;
}

void WindowController::correctionFilter()
{
    recomputeFilter();
    emit stateChanged(filterChange);
}

// Choosing the mode already set does not compute the filter again, because the handler reacts only
// to a different value.
void WindowController::setCorrection(std::optional<CorrectionMode> mode)
{
    setState([&](State& s) { s.correction = mode; });
}

void WindowController::endEditing()
{
    if (hooks_.endEditing) hooks_.endEditing();
}

void WindowController::splitTitle(const Uuid& id)
{
    // Must come before the project is read, so that whatever ending the edit writes is part of the
    // text being split.
    endEditing();
    const Project& current = project();
    const auto index = indexOf(current, id);
    if (!index) return;
    const std::u16string text = joinedText(current.titles[size_t(*index)].linesIn(state_.editLanguage));
    const MeasureContext measure = measureContext();
    const std::vector<std::u16string> pieces = splitIntoTitles(text, measure);
    // A text that yields fewer than two pieces has nothing to split; the project stays untouched
    // and no undo step appears.
    if (pieces.size() < 2) {
        QApplication::beep();
        return;
    }
    Project changed = current;
    // Qualified because the member function of the same name hides the free one.
    lumetra::splitTitle(changed, *index, pieces, state_.editLanguage, measure);
    //: Undo name: a title cut into titles that fit
    document_.setProject(std::move(changed), tr("Split Title"));
    setState([&](State& s) { s.selection = id; });
}

MeasureContext WindowController::measureContext() const { return measureContext(project().settings); }

// Taking the settings as an argument lets a caller measure with settings that are not in the
// project.
MeasureContext WindowController::measureContext(const ProjectSettings& settings) const
{
    return deviceMeasureContext(settings.device, settings.style, minLetterWidthPx());
}

double WindowController::minLetterWidthPx() const { return services_.preferences.store().minLetterWidthPx(); }

MainContent WindowController::mainContent() const
{
    // The order is the priority: a running job covers everything, then a script waiting for
    // import, then the project. In Edit mode with a script, no titles and the titles pane chosen,
    // none of the tests holds and the placeholder appears.
    if (state_.working && state_.activeProgress) return MainContent::translationProgress;
    if (state_.working) return MainContent::busy;
    if (document_.pendingScript()) return MainContent::pendingScript;
    const Project& p = project();
    if (state_.mode == Mode::edit && !p.scriptText.empty() && (state_.pane == EditPane::structure || !p.titles.empty()))
        return state_.pane == EditPane::structure ? MainContent::structure : MainContent::titles;
    // Also reached in Edit mode by a project that has titles but no script text.
    if (!p.titles.empty()) return MainContent::show;
    return MainContent::placeholder;
}

std::vector<StatusRow> WindowController::outputStatus() const
{
    std::vector<StatusRow> rows;
    // A lost display is reported only while titles are meant to be showing; the warnings are
    // listed in either case.
    if (services_.output.showsTitles()) {
        if (const auto name = services_.output.lostName())
            rows.push_back({StatusRow::Kind::lostDisplay,
                            //: Banner; %1 is the name of the titles display
                            tr("Titles display “%1” disconnected. The titles return when it is connected again.")
                                .arg(*name)});
    }
    for (const QString& warning : services_.output.warnings()) rows.push_back({StatusRow::Kind::warning, warning});
    return rows;
}

bool WindowController::inspectorColumnShown() const
{
    // inspectorShown itself is left alone in Show mode and in the structure pane, so the column
    // returns with the titles pane.
    return state_.inspectorShown && state_.mode == Mode::edit && state_.pane == EditPane::titles;
}

void WindowController::answerAlert(AlertKind kind, std::optional<size_t> button)
{
    // Each case clears the field that made the alert ask, so another one can follow. Button 0 is
    // the one that acts; an empty value means the alert was closed without a button and never
    // equals 0.
    switch (kind) {
    case AlertKind::confirmResplit:
        // Cleared first: the re-split's own state change would otherwise show the question again.
        setState([](State& s) { s.confirmResplit = false; });
        if (button == 0u) structure_->resplitAll();
        return;
    case AlertKind::titlesImported:
        setState([](State& s) { s.importReport.reset(); });
        return;
    case AlertKind::importError:
        setState([](State& s) {
            s.importError.reset();
            s.failedJob.reset();
        });
        return;
    case AlertKind::toCheck:
        setState([](State& s) { s.toCheckAfterImport.reset(); });
        if (button == 0u) structure_->setPane(EditPane::structure);
        return;
    case AlertKind::remakeLanguages: {
        if (!state_.pendingLanguages) return;
        // Taken out before the reset below destroys the question that holds it.
        Action then = state_.pendingLanguages->then;
        setState([](State& s) { s.pendingLanguages.reset(); });
        if (button == 0u) {
            structure_->remakeLanguages(std::move(then));
        } else {
            // Closing it in any other way keeps the languages as they are.
            setState([](State& s) { s.languageBases.clear(); });
            // The action that was waiting for the answer goes on even when the languages are not
            // made again.
            if (then) then();
        }
        return;
    }
    case AlertKind::remakeTitles: {
        if (!state_.afterRemake) return;
        Action then = *state_.afterRemake;
        setState([](State& s) { s.afterRemake.reset(); });
        if (button == 0u) {
            QPointer<WindowController> self(this);
            // Starts from the event loop, after this call has returned, and checks that the window
            // is still there. With any other answer the waiting action is dropped.
            QTimer::singleShot(0, this, [self, then] {
                if (self && !self->closed_) self->structure_->remakeTitles(then);
            });
        }
        return;
    }
    }
}

void WindowController::appeared()
{
    if (appeared_) return;
    setUp();
    // Set after setUp, so that a migration there is only recorded by projectChanged, and before
    // startKeyedTasks, because the spelling check does nothing until it is true.
    appeared_ = true;
    startKeyedTasks();
    startToolbarTuning();
    QPointer<WindowController> self(this);
    // Left to the event loop, so the import begins only after this method has returned and the
    // window's first state is announced.
    QTimer::singleShot(0, this, [self] {
        if (self && !self->closed_) self->imports_->importPendingScript();
    });
    emit stateChanged(everyChange);
}

void WindowController::setUp()
{
    // Written without setState; appeared() announces everything once the set-up is done.
    if (project().titlesNeedRemake == true) state_.pane = EditPane::structure;
    showSync_->attach();
    // An up-to-date project is not replaced, so opening it adds no undo step.
    if (const MeasureContext measure = measureContext(); needsMigration(project(), measure)) {
        Project p = project();
        migrate(p, measure);
        //: Undo name: an older project was brought up to date
        document_.setProject(std::move(p), tr("Update Project"));
    }
    showSync_->start();
    // Comes after the migration, because projectChanged returns early at this stage and leaves the
    // spoken script to this call.
    rebuildSpoken();
    showSync_->startPhones();
    if (hooks_.adoptImportedScriptDocuments) hooks_.adoptImportedScriptDocuments();
}

void WindowController::windowClosed()
{
    // Reached both when the window closes and when the document is destroyed; only the first call
    // does the work.
    if (closed_) return;
    // Clearing the pending script deletes its copy.
    if (!documentGone_ && document_.pendingScript()) document_.clearPendingScript();
    // Set before the helpers are stopped, so that callbacks set off by stopping them find the
    // window closed and return.
    closed_ = true;
    spokenAnalysis_.cancel();
    translation_->close();
    spelling_->stop();
    imports_->close();
    addedScripts_->close();
    toolbarTimer_.stop();
    showSync_->close();
}

// Runs after each project change, so each task must tell for itself whether there is something new
// to do.
void WindowController::startKeyedTasks()
{
    if (closed_) return;
    const Project& p = project();
    showSync_->updateSpokenForPhones();
    // The key holds the titles language the targets were last loaded for; edits that leave it
    // alone load nothing.
    if (translatorKey_ != std::optional(p.titlesLanguage)) {
        translatorKey_ = p.titlesLanguage;
        services_.translator.loadTargets(p.titlesLanguage);
    }
    startSpellingCheck();
}

void WindowController::startSpellingCheck()
{
    if (closed_ || !appeared_) return;
    // The key names what the check depends on: titles, language and mode. The titles are shared
    // with the snapshot, not copied.
    spelling_->setKey({sharedTitles(), state_.editLanguage, state_.mode});
}

void WindowController::startToolbarTuning()
{
    if (!closed_) toolbarTimer_.start();
}

ScriptTabState WindowController::scriptTabState() const
{
    // Tested first: a project with spoken text whose page has nothing on it still counts as empty.
    if (spoken_.page.empty()) return ScriptTabState::empty;
    if (project().spokenScriptText && !project().spokenScriptText->empty()) return ScriptTabState::spoken;
    return ScriptTabState::titlesScript;
}

void WindowController::setSettings(ProjectSettings settings, const QString& undoName, const QString& mergeKey)
{
    // Does nothing after closing or while the project may not be changed. The new settings take
    // effect through projectChanged, which renews the matches and the filter.
    if (closed_ || !canChangeProject()) return;
    Project p = project();
    p.settings = std::move(settings);
    document_.setProject(std::move(p), undoName, mergeKey);
}

bool WindowController::isInspectorShown() const
{
    return inspectorColumnShown() && state_.inspectorTab == InspectorTab::info;
}

void WindowController::toggleInspector()
{
    // With the script tab showing, this does not hide the column but switches it to info; only a
    // second toggle hides it.
    if (isInspectorShown()) {
        setState([](State& s) { s.inspectorShown = false; });
        return;
    }
    setInspectorTab(InspectorTab::info);
    setState([](State& s) { s.inspectorShown = true; });
}

bool WindowController::isPreviewShown() const { return services_.output.isPreviewOpen(); }

void WindowController::togglePreview()
{
    OutputManager& output = services_.output;
    if (!output.isPreviewOpen()) {
        output.openPreview();
        return;
    }
    // Fetched before previewClosed(), and held in a QPointer that turns null should the widget be
    // destroyed there.
    QPointer<QWidget> window = output.previewWindow();
    output.previewClosed();
    if (window && window->isVisible()) window->close();
}

bool WindowController::isScriptShown() const
{
    // The two modes keep separate switches: Show mode follows the toggle shared by all windows and
    // needs a page with content, while Edit mode follows this window's inspector.
    if (state_.mode == Mode::show) return state_.scriptInShow && !spoken_.page.empty();
    return state_.pane == EditPane::titles && state_.inspectorShown && state_.inspectorTab == InspectorTab::script;
}

bool WindowController::canToggleScript() const
{
    return !project().titles.empty() && !state_.working
        && !(state_.mode == Mode::edit && state_.pane == EditPane::structure) && !spoken_.page.empty();
}

void WindowController::toggleScript()
{
    if (state_.mode == Mode::show) {
        const bool shown = !state_.scriptInShow;
        // Storing the value tells the other windows through their preference listeners. If this
        // window's own listener has already taken it, the setState below changes no field.
        services_.preferences.set(QStringLiteral("show.spokenScript"), shown);
        setState([&](State& s) { s.scriptInShow = shown; });
        return;
    }
    if (isScriptShown()) {
        setState([](State& s) { s.inspectorShown = false; });
        return;
    }
    // The tab is chosen before the column is opened, so the column never appears with the wrong
    // tab.
    setInspectorTab(InspectorTab::script);
    setState([](State& s) { s.inspectorShown = true; });
}

void WindowController::setInspectorTab(InspectorTab tab)
{
    if (state_.inspectorTab == tab) return;
    // Other open windows do not follow this value, as the listener reacts to the script toggle
    // alone; a new window reads it when it is created.
    services_.preferences.set(QStringLiteral("inspector.tab"), tab == InspectorTab::script ? "script" : "info");
    setState([&](State& s) { s.inspectorTab = tab; });
}

// Describes what the menus can do at this moment: an action left unset is not on offer, and flags
// such as canToggleScript are copies. It has to be asked for again after a change.
FocusedValues WindowController::focusedValues()
{
    FocusedValues values;
    if (closed_) return values;
    // While a job runs nothing starts another one.
    // Every action reaches this window only, and nothing once it is gone.
    QPointer<WindowController> self(this);
    // Wraps an operation so that it checks the window when it is triggered, which may be long
    // after these values were handed out.
    const auto guarded = [self](std::function<void(WindowController&)> operation) {
        return Action([self, operation = std::move(operation)] {
            if (self && !self->closed_) operation(*self);
        });
    };
    if (canChangeProject() && state_.mode == Mode::edit) {
        values.importScript = guarded([](WindowController& w) { w.imports().importScript(); });
        if (!project().titles.empty()) {
            values.importSpokenScript = guarded([](WindowController& w) { w.addedScripts().importSpokenScript(); });
            values.titlesExchange = TitlesExchangeActions{
                .importTitles = guarded([](WindowController& w) { w.imports().importTitles(); }),
                .exportTitles = guarded([](WindowController& w) { w.imports().exportTitles(); })};
        }
    }
    WindowActions window;
    window.mode = state_.mode;
    window.canSwitchMode = modes_->canSwitchMode();
    window.setMode = [self](Mode mode) {
        if (self && !self->closed_) self->modes().setMode(mode);
    };
    // Left unset when there is no choice of pane: in Show mode, during a job or without a script.
    if (state_.mode == Mode::edit && !state_.working && !project().scriptText.empty()) window.pane = state_.pane;
    window.setPane = [self](EditPane pane) {
        if (self && !self->closed_) self->structure().setPane(pane);
    };
    window.isInspectorShown = isInspectorShown();
    window.toggleInspector = guarded(&WindowController::toggleInspector);
    window.isPreviewShown = isPreviewShown();
    window.togglePreview = guarded(&WindowController::togglePreview);
    window.isScriptShown = isScriptShown();
    window.canToggleScript = canToggleScript();
    window.toggleScript = guarded(&WindowController::toggleScript);
    values.windowActions = std::move(window);

    if (state_.mode == Mode::edit && state_.pane == EditPane::titles) {
        FindActions find;
        find.begin = [this] { beginFind(); };
        find.next = [this] { findStep(true); };
        find.previous = [this] { findStep(false); };
        find.available = !state_.searchText.isEmpty();
        values.findActions = std::move(find);
    }
    return values;
}

} // namespace lumetra
