/*
 * Keeps the state of one document window and passes its changes on to the show controller, the
 * output, the background tasks and the interface. Window changes go through setState(), which
 * compares the state before and after, runs the handlers of the fields that differ and then
 * signals stateChanged. Project edits come back from the document through projectChanged(), which
 * updates what depends on them and then runs the same handlers. appeared() must come first, since
 * project changes are ignored until it has run setUp(). After windowClosed() the closed_ flag
 * makes late results and queued actions do nothing.
 */
#include "app/window/WindowModel.h"

#include "app/document/LanguageDetection.h"
#include "app/document/Languages.h"
#include "app/document/Migration.h"
#include "app/document/ProjectLanguages.h"
#include "app/document/ScriptDocument.h"
#include "app/document/ScriptImport.h"
#include "app/document/TitleEditing.h"
#include "app/exchange/ExportChoice.h"
#include "app/exchange/TitlesExchange.h"
#include "app/output/OutputManager.h"
#include "app/phones/PhoneServer.h"
#include "app/platform/QtPreferences.h"
#include "app/updates/DirectDistribution.h"
#include "app/translation/TranslationSetup.h"
#include "app/structure/StructurePane.h"
#include "app/window/StructureFlows.h"
#include "app/window/Correction.h"
#include "app/window/SpellingTask.h"
#include "engine/Alignment.h"
#include "engine/Fitting.h"
#include "engine/Script.h"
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

// The length is passed along, so the view needs no terminating zero; the characters are copied
// into the returned string.
QString qstring(std::u16string_view s) { return QString::fromUtf16(s.data(), static_cast<qsizetype>(s.size())); }

std::filesystem::path filePath(const QString& path) { return std::filesystem::path(path.toStdString()); }

// Any stored value other than "script", an unset one included, gives the info tab.
InspectorTab storedInspectorTab(QtPreferences& preferences)
{
    const auto raw = preferences.store().value(preference::inspectorTab);
    return raw == u"script" ? InspectorTab::script : InspectorTab::info;
}

QString noDialogueText()
{
    //: Import report when no speech was found
    return WindowModel::tr("No dialogue found. Speaker names must be in capitals on their own line, or written as "
                           "“Name: speech”.");
}

} // namespace

// A free function has no tr() of its own, so the translation context "Mode" is given by hand.
QString modeTitle(Mode mode)
{
    if (mode == Mode::edit)
        //: Mode: preparing the titles
        return QCoreApplication::translate("Mode", "Edit");
    //: Mode: running the titles during a performance
    return QCoreApplication::translate("Mode", "Show");
}

// What the background part of an import hands back: what it read, or the error that ended it.
struct WindowModel::ImportOutcome {
    // When this is set, finishImport() reports it and never looks at the script.
    std::optional<QString> error;
    ImportedScript script;
};

WindowModel::WindowModel(LumetraDocument& document, WindowServices services, QObject* parent)
    : QObject(parent), document_(document), show_(&services.output), services_(services)
{
    state_.inspectorTab = storedInspectorTab(services_.preferences);
    state_.scriptInShow = services_.preferences.store().value(preference::spokenScript);
    structure_ = new StructureFlows(*this);
    // Every window shares the script toggle of Show mode.
    connect(&services_.preferences, &QtPreferences::changed, this, [this](const QString& key) {
        // toggleScript() writes the preference, and this brings the other windows along. The
        // comparison below keeps a window that already has the value from signalling a change.
        if (key != QStringLiteral("show.spokenScript") || closed_) return;
        const bool shown = services_.preferences.store().value(preference::spokenScript);
        if (shown != state_.scriptInShow) setState([&](State& s) { s.scriptInShow = shown; });
    });
    // The preview window is app-wide: a toggle in any window, or its own close button, changes the
    // tick in every one.
    connect(&services_.output, &OutputManager::previewOpenChanged, this, [this] {
        // Whether the preview is open is not part of State, as isPreviewShown() asks the output
        // manager. There is no field for setState() to compare, so the signal is sent directly.
        if (!closed_) emit stateChanged();
    });
    // Starting a running timer begins its wait again, so requests less than 200 ms apart end in
    // one call. Going to Show and back to Edit within that time tunes the toolbar once, for Edit,
    // because the mode is read when the timer fires.
    toolbarTimer_.setSingleShot(true);
    toolbarTimer_.setInterval(200);
    connect(&toolbarTimer_, &QTimer::timeout, this, [this] {
        searchItemEnabled_ = state_.mode == Mode::edit;
        if (hooks_.tuneToolbar) hooks_.tuneToolbar(searchItemEnabled_);
    });
    SpellingTask::Hooks spelling;
    spelling.project = [this]() -> const Project& { return project(); };
    spelling.editLanguage = [this] { return state_.editLanguage; };
    // The ids may arrive after the window has closed, and are dropped then.
    spelling.store = [this](std::vector<Uuid> ids) {
        if (closed_) return;
        setState([&](State& s) { s.spellingIDs = std::move(ids); });
    };
    spelling_ = new SpellingTask(services_.spelling, std::move(spelling), this);
    connect(&document, &LumetraDocument::projectChanged, this, &WindowModel::projectChanged);
    WindowTranslation::Hooks translation;
    translation.project = [this]() -> const Project& { return project(); };
    translation.store = [this](Project p, const QString& name) { document_.setProject(std::move(p), name); };
    translation.titlesLanguageCode = [this](const std::optional<std::u16string>& code) { return titlesLanguageCode(code); };
    translation.measureContext = [this] { return measureContext(); };
    translation.began = [this](const QString& busy, std::shared_ptr<TranslationProgress> progress) {
        setState([&](State& s) {
            s.working = busy;
            s.activeProgress = std::move(progress);
        });
    };
    // The outer optional of `shown` says whether to switch the language being edited, the inner
    // one which language. An inner nullopt is a real answer, the titles' own language, so the two
    // levels must not be merged.
    translation.ended = [this](std::optional<QString> error, std::optional<std::optional<std::u16string>> shown) {
        if (closed_) return;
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
    // The document goes before the window when the controller closes it.
    connect(&document, &QObject::destroyed, this, [this] {
        // QObject sends destroyed from its base destructor, when the LumetraDocument part is
        // already gone. The flag is set first so that windowClosed() does not touch document_.
        documentGone_ = true;
        windowClosed();
    });
}

WindowModel::~WindowModel() = default;

// The handlers compare against a full copy of the state, so one call may change several fields.
// They write to state_ directly instead of calling setState() again, which keeps it to one signal
// per change. The signal is sent even when no field differs.
void WindowModel::setState(const std::function<void(State&)>& change)
{
    const State old = state_;
    change(state_);
    runStateHandlers(old);
    announce();
}

// Joins the signals of several changes into one: two setState() calls inside a batch run their
// handlers at once but give a single stateChanged at the end. Batches may nest, and the outermost
// one signals. Code that emits stateChanged itself, such as correctionFilter(), is not held back.
void WindowModel::batch(const std::function<void()>& changes)
{
    ++batching_;
    struct End {
        WindowModel& window;
        ~End()
        {
            // Being in a destructor, this also runs when `changes` throws, so the counter cannot
            // stay raised and silence the window. The flag is cleared before the signal, so a
            // batch started by a receiver begins afresh.
            if (--window.batching_ == 0 && std::exchange(window.announceAfterBatch_, false)) emit window.stateChanged();
        }
    } end{*this};
    changes();
}

void WindowModel::announce()
{
    if (batching_) announceAfterBatch_ = true;
    else emit stateChanged();
}

// The handlers of the window's own fields, in the order they are attached.
void WindowModel::runStateHandlers(const State& old)
{
    if (old.correction != state_.correction) recomputeFilter();
    if (old.searchText != state_.searchText) {
        // This comes before the selection is compared below. A chosen suggestion sets the
        // selection in here, and the later comparison with `old` then moves the playhead to it.
        // The matches are computed afterwards, for the text now in the field.
        searchTextChanged(old.searchText, state_.searchText);
        state_.searchFound = searchMatches();
    }
    if (old.editLanguage != state_.editLanguage) {
        // Both the matches and the correction list are computed for the language being edited, so
        // the old ones no longer apply.
        state_.searchFound = searchMatches();
        if (state_.correction) recomputeFilter();
    }
    if (old.selection != state_.selection) {
        // The playhead follows the selection in both modes. Taking over the titles display is
        // limited to Edit, to a window that does not own it yet, and to when the output manager
        // allows it.
        show_.setPlayheadID(state_.selection);
        OutputManager& output = services_.output;
        if (state_.mode == Mode::edit && output.owner() != &show_ && output.mayTakeDisplay(&show_)) {
            services_.output.setOwner(&show_);
            services_.output.refresh();
        }
    }
    // The mode comes after the other fields because entering Show changes several of them and runs
    // their handlers itself. The spelling check follows, so that its key holds the new mode and
    // language.
    if (old.mode != state_.mode) modeChanged(old.mode, state_.mode);
    if (old.mode != state_.mode || old.editLanguage != state_.editLanguage) startSpellingCheck();
}

// The handlers of the project's fields, run only for the fields that changed.
void WindowModel::projectChanged(const Project& old, const Project& now)
{
    // Before the window has appeared there is nothing to keep in step: setUp() hands the project
    // over itself, and its own migration edit must not set off these updates.
    if (closed_ || !appeared_) return;
    // Taken before the fields below are adjusted, so that the handlers at the end see those
    // adjustments as changes, for example an edit language that was reset.
    const State before = state_;

    if (old.settings != now.settings) show_.setSettings(now.settings);
    if (old.geometry != now.geometry) show_.setGeometry(now.geometry);
    if (old.languages != now.languages) {
        const auto codes = now.languageCodes();
        // If "fr" is being edited and the project is left with "de" alone, the window falls back
        // to nullopt, the titles' own language. Keeping "fr" would have the search and the filter
        // work on a language the project no longer has.
        if (state_.editLanguage && std::find(codes.begin(), codes.end(), *state_.editLanguage) == codes.end())
            state_.editLanguage.reset();
        syncShowLanguages();
    }
    if (old.projectedLanguage != now.projectedLanguage) syncShowLanguages();
    if (const auto choices = structureChoiceIds(now); structureChoiceIds(old) != choices) {
        // The chosen structure entry may have gone with the edit; "titles" is the fallback.
        if (std::find(choices.begin(), choices.end(), state_.structureChosen) == choices.end())
            state_.structureChosen = u"titles";
    }
    if (old.titles != now.titles) {
        if (!state_.searchText.isEmpty()) state_.searchFound = searchMatches();
        if (state_.correction) {
            // The filter is not computed again: titles that left are dropped, new ones listed.
            std::set<Uuid> oldIds;
            for (const TitleItem& title : old.titles) oldIds.insert(title.id);
            std::set<Uuid> kept;
            for (const Uuid& id : state_.filtered) kept.insert(id);
            std::vector<Uuid> filtered;
            for (const TitleItem& title : now.titles) {
                // With old titles A, B, C, a filter of A and C, and new titles A, B, D, the list
                // becomes A, D: A was listed, B was known and not listed, C is gone and D is new.
                // Walking the new titles also keeps the list in project order.
                if (kept.count(title.id) || !oldIds.count(title.id)) filtered.push_back(title.id);
            }
            state_.filtered = std::move(filtered);
            // Tells that the list was carried over and not computed. recomputeFilter() takes the
            // mark away again, which happens just below when the settings changed in the same
            // edit.
            state_.filterStale = true;
        }
    }
    if (old.settings != now.settings) {
        state_.searchFound = searchMatches();
        if (state_.correction) recomputeFilter();
    }
    if (old.titlesLanguage != now.titlesLanguage) syncShowLanguages();
    if (old.titles != now.titles) show_.shareTitles(sharedTitles());
    // Text typed into a title leaves the spoken script as it was, unless titles are matched to
    // the script by their text.
    if (!sameSpokenPairing(old.titles, now.titles) || old.spokenScriptText != now.spokenScriptText) rebuildSpoken();

    runStateHandlers(before);
    startKeyedTasks();
    announce();
}

// The pointer leads to the titles but shares ownership of the whole snapshot. No title is copied,
// and the titles stay valid and unchanged for a background task that holds them while the document
// moves on.
std::shared_ptr<const Titles> WindowModel::sharedTitles() const
{
    const std::shared_ptr<const Project> snapshot = document_.snapshot();
    return {snapshot, &snapshot->titles};
}

void WindowModel::syncShowLanguages()
{
    const Project& p = project();
    show_.setProjected(p.projectedLanguage);
    show_.setTitlesLanguage(p.titlesLanguage);
    // The list starts with nullopt, which stands for the titles' own language. With added
    // languages "de" and "fr" it is nullopt, "de", "fr".
    std::vector<LanguageCode> languages{std::nullopt};
    for (const std::u16string& code : p.languageCodes()) languages.emplace_back(code);
    show_.setLanguages(std::move(languages));
}

// Brings spoken_ in line with the project in one of three ways: from a remembered analysis, by
// working it out here when the texts are short, or by handing long texts to
// analyseSpokenInBackground(). In the last case spoken_ keeps its former content until the result
// arrives.
void WindowModel::rebuildSpoken()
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
        analyseSpokenInBackground();
        return;
    }
    // The result built here is the newest. A run still under way for older texts would replace it
    // when it finished, so it is cancelled and its texts are forgotten.
    spokenAnalysis_.cancel();
    spokenPairing_ = false;
    spokenPairingTexts_ = {};
    spoken_ = analysis ? SpokenScript(p, *analysis) : SpokenScript(p);
    ++spokenBuilds_;
}

void WindowModel::analyseSpokenInBackground()
{
    // Together with the texts stored next, this lets rebuildSpoken() recognise that the run it
    // needs is already going and leave it alone, instead of starting over at each title edit.
    spokenPairing_ = true;
    const Project& p = project();
    // The project's own texts, shared with the run: a long script is not copied for it.
    spokenPairingTexts_ = {p.scriptText, p.spokenScriptText && !p.spokenScriptText->empty() ? *p.spokenScriptText
                                                                                            : p.scriptText};
    // Texts changed since, or the window closed: a newer run (or none) superseded this one.
    spokenAnalysis_.start([texts = spokenPairingTexts_] { return spokenAnalysis(texts.first, texts.second); },
                          [this](std::shared_ptr<const SpokenAnalysis> analysis) {
                              if (closed_) return;
                              spokenPairing_ = false;
                              spokenPairingTexts_ = {};
                              // Built from the project as it is now, so titles edited during the
                              // run are taken in. The analysis still fits, because rebuildSpoken()
                              // replaces or cancels the run when one of the two texts changes.
                              spoken_ = SpokenScript(project(), *analysis);
                              ++spokenBuilds_;
                              emit stateChanged();
                          });
}

// Writing the controller's mode refreshes the titles display.
void WindowModel::modeChanged(Mode, Mode now)
{
    show_.setEditing(now == Mode::edit);
    if (now == Mode::edit) {
        services_.output.refresh();
        // An update held back during the show may come now, once no show is live.
        services_.updates.runDeferredUpdate();
    } else {
        // Nothing is on the display until the first GO.
        show_.setLiveID(std::nullopt);
        show_.setBlackout(false);
        // Show mode takes the titles display over from another window if the output manager
        // permits it. The refresh follows either way, since live title and blackout have just been
        // reset.
        if (services_.output.owner() != &show_ && services_.output.mayTakeDisplay(&show_))
            services_.output.setOwner(&show_);
        services_.output.refresh();
        // The mode has already changed at this point, so the nested handler run finds no mode
        // difference and cannot enter this function again. It does handle the cleared search, the
        // ended correction and the new selection.
        const State before = state_;
        state_.searchPresented = false;
        state_.searchText.clear();
        state_.correction.reset();
        // Show needs a title to start from, so without a selection the first one is taken. A
        // project without titles leaves it empty.
        if (!state_.selection && !project().titles.empty()) state_.selection = project().titles.front().id;
        runStateHandlers(before);
    }
    startToolbarTuning();
}

std::vector<int64_t> WindowModel::searchMatches() const
{
    return lumetra::searchMatches(project(), state_.searchText, state_.editLanguage);
}

FindSuggestions WindowModel::findSuggestions() const
{
    return lumetra::findSuggestions(project(), state_.searchFound, state_.editLanguage);
}

// A chosen suggestion puts "#N" into the field: its title is selected, and the operator's query
// comes back shortly after (it is not restored when the field was empty).
void WindowModel::searchTextChanged(const QString& old, const QString& now)
{
    // No completion means ordinary typing, and nothing is done. Otherwise `select` is a position
    // in the titles counted from zero, used directly as an index below.
    const auto completion = searchCompletion(old, now, int64_t(project().titles.size()));
    if (!completion) return;
    if (completion->select) {
        // Written without setState() because this runs inside runStateHandlers(), which compares
        // the selection right after. The token goes up even if that title was selected before, so
        // choosing it again still counts as a change.
        state_.selection = project().titles[size_t(*completion->select)].id;
        ++state_.revealToken;
    }
    if (!completion->restoreOld) return;
    QPointer<WindowModel> self(this);
    // The text is put back through setState() 50 ms later, which also finds the matches of the
    // restored query again. Doing it here would change the field while its own change is still
    // being handled.
    QTimer::singleShot(50, this, [self, old] {
        if (self && !self->closed_) self->setState([&](State& s) { s.searchText = old; });
    });
}

// An index outside the titles is ignored, so callers may pass a position worked out from an
// earlier list.
void WindowModel::selectTitle(int64_t index)
{
    if (index < 0 || size_t(index) >= project().titles.size()) return;
    setState([&](State& s) {
        s.selection = project().titles[size_t(index)].id;
        ++s.revealToken;
    });
}

std::optional<int64_t> WindowModel::selectedIndex() const { return indexOf(project(), state_.selection); }

bool WindowModel::findStep(bool forward)
{
    // The matches are sorted in a copy: 7, 2, 5 become 2, 5, 7, so stepping follows the order of
    // the titles, while findSuggestions() still gets the order in which they were found.
    std::vector<int64_t> matches = state_.searchFound;
    std::sort(matches.begin(), matches.end());
    const std::optional<int64_t> target = cyclicNeighbour(matches, selectedIndex(), forward);
    // Without a match the selection stays as it is; the beep and the false result tell the user
    // and the caller.
    if (!target) {
        QApplication::beep();
        return false;
    }
    selectTitle(*target);
    return true;
}

void WindowModel::beginFind()
{
    setState([](State& s) { s.searchPresented = true; });
}

// Changes state_ without announcing it, so the caller has to signal. Without a correction mode the
// list is emptied; in both cases it is current afterwards.
void WindowModel::recomputeFilter()
{
    if (!state_.correction) {
        state_.filtered.clear();
    } else {
        state_.filtered = correctionList(project(), *state_.correction, state_.editLanguage,
                                         measureContext(), services_.spelling);
    }
    state_.filterStale = false;
}

// Computes the list again on request, for instance after projectChanged() has marked it stale. The
// mode itself does not change, so setState() would run no handler for it.
void WindowModel::correctionFilter()
{
    recomputeFilter();
    emit stateChanged();
}

void WindowModel::setCorrection(std::optional<CorrectionMode> mode)
{
    // The list is filled or emptied by the handler of this field, before the change is announced.
    setState([&](State& s) { s.correction = mode; });
}

void WindowModel::resplitAll() { structure_->resplitAll(); }
void WindowModel::remakeLanguages(Action then) { structure_->remakeLanguages(std::move(then)); }
void WindowModel::remakeTitles(Action then) { structure_->remakeTitles(std::move(then)); }

// The edit under way is stored first; nothing starts while another job runs.
void WindowModel::translateSelected(const std::vector<Uuid>& ids, TranslationService service)
{
    // Storing the text first lets the rows be read from the current project. It runs code outside
    // this class, so the window's condition is tested after it and not before.
    endEditing();
    if (closed_ || !canChangeProject()) return;
    translation_->translate(selectedRows(project(), ids), state_.editLanguage, service);
}

void WindowModel::translateMissing(TranslationService service)
{
    endEditing();
    if (closed_ || !canChangeProject()) return;
    translation_->translate(missingRows(project(), state_.editLanguage), state_.editLanguage, service);
}

std::vector<TranslationService> WindowModel::missingServices()
{
    // Without an added language there is nothing a translation could fill.
    if (project().languageCodes().empty()) return {};
    return services_.translationSetup.services(QString::fromStdU16String(titlesLanguageCode(state_.editLanguage)));
}

void WindowModel::endEditing()
{
    if (hooks_.endEditing) hooks_.endEditing();
}

void WindowModel::splitTitle(const Uuid& id)
{
    endEditing();
    // Read after endEditing(), which may have stored a new project; the title's position and text
    // have to come from that one.
    const Project& current = project();
    const auto index = indexOf(current, id);
    if (!index) return;
    const std::u16string text = joinedText(current.titles[size_t(*index)].linesIn(state_.editLanguage));
    const MeasureContext measure = measureContext();
    const std::vector<std::u16string> pieces = splitIntoTitles(text, measure);
    // One piece means the title already fits or cannot be cut. Nothing is stored, so no empty undo
    // step appears.
    if (pieces.size() < 2) {
        QApplication::beep();
        return;
    }
    Project changed = current;
    lumetra::splitTitle(changed, *index, pieces, state_.editLanguage, measure);
    //: Undo name: a title cut into titles that fit
    document_.setProject(std::move(changed), tr("Split Title"));
    setState([&](State& s) { s.selection = id; });
}

MeasureContext WindowModel::measureContext() const { return measureContext(project().settings); }

// Takes the settings as an argument so that settings not stored in the project can be measured
// too. The smallest letter width comes from the preferences and not from the project, so the same
// project may be measured differently under other preferences.
MeasureContext WindowModel::measureContext(const ProjectSettings& settings) const
{
    return deviceMeasureContext(settings.device, settings.style, minLetterWidthPx());
}

double WindowModel::minLetterWidthPx() const { return services_.preferences.store().minLetterWidthPx(); }

MainContent WindowModel::mainContent() const
{
    // The order of the tests is the order of precedence: a running job hides everything else, then
    // comes a script waiting to be imported. In Edit with a script but no titles, the structure
    // pane is shown if chosen, otherwise the placeholder. Titles without a script text give the
    // show view even in Edit.
    if (state_.working && state_.activeProgress) return MainContent::translationProgress;
    if (state_.working) return MainContent::busy;
    if (document_.pendingScript()) return MainContent::pendingScript;
    const Project& p = project();
    if (state_.mode == Mode::edit && !p.scriptText.empty() && (state_.pane == EditPane::structure || !p.titles.empty()))
        return state_.pane == EditPane::structure ? MainContent::structure : MainContent::titles;
    if (!p.titles.empty()) return MainContent::show;
    return MainContent::placeholder;
}

std::vector<StatusRow> WindowModel::outputStatus() const
{
    std::vector<StatusRow> rows;
    // A lost display matters just while titles are being shown; its row then comes ahead of the
    // warnings.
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

bool WindowModel::inspectorColumnShown() const
{
    return state_.inspectorShown && state_.mode == Mode::edit && state_.pane == EditPane::titles;
}

QString WindowModel::analysingText(const QString& name)
{
    //: Busy text while a script is read; %1 is the file name without its extension
    return tr("Analysing %1…").arg(QFileInfo(name).completeBaseName());
}

void WindowModel::answerAlert(AlertKind kind, std::optional<size_t> button)
{
    // The first button is the one that confirms. An alert closed without a button gives an empty
    // optional, which does not equal 0u, so it counts as declining.
    switch (kind) {
    case AlertKind::confirmResplit:
        // Cleared first: the re-split's own state change would otherwise show the question again.
        setState([](State& s) { s.confirmResplit = false; });
        if (button == 0u) resplitAll();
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
        if (button == 0u) setPane(EditPane::structure);
        return;
    case AlertKind::remakeLanguages: {
        if (!state_.pendingLanguages) return;
        // Copied out before the reset, which destroys the stored one. The waiting action goes on
        // in both cases: after the languages were remade, or directly below when they are kept.
        Action then = state_.pendingLanguages->then;
        setState([](State& s) { s.pendingLanguages.reset(); });
        if (button == 0u) {
            remakeLanguages(std::move(then));
        } else {
            // Closing it in any other way keeps the languages as they are.
            setState([](State& s) { s.languageBases.clear(); });
            if (then) then();
        }
        return;
    }
    case AlertKind::remakeTitles: {
        if (!state_.afterRemake) return;
        // Here declining drops the waiting action, unlike with the languages above: it is passed
        // on when the titles are to be remade and otherwise never runs.
        Action then = *state_.afterRemake;
        setState([](State& s) { s.afterRemake.reset(); });
        if (button == 0u) {
            QPointer<WindowModel> self(this);
            // Starts from the event loop, once the handling of this alert has returned. The window
            // may close in between, hence the guard.
            QTimer::singleShot(0, this, [self, then] {
                if (self && !self->closed_) self->remakeTitles(then);
            });
        }
        return;
    }
    }
}

void WindowModel::appeared()
{
    if (appeared_) return;
    setUp();
    // Set between the two steps on purpose: projectChanged() must stay quiet during setUp(), while
    // the spelling check started by startKeyedTasks() does nothing until this is true.
    appeared_ = true;
    startKeyedTasks();
    startToolbarTuning();
    QPointer<WindowModel> self(this);
    QTimer::singleShot(0, this, [self] {
        if (self && !self->closed_) self->importPendingScript();
    });
    emit stateChanged();
}

void WindowModel::setUp()
{
    if (project().titlesNeedRemake == true) state_.pane = EditPane::structure;
    show_.setSettings(project().settings);
    show_.setGeometry(project().geometry);
    QPointer<WindowModel> self(this);
    // A projection area changed on the output side is stored as a project edit, so it can be
    // undone. It then returns through projectChanged(), which sets it on the show controller.
    show_.setSaveGeometry([self](const OutputGeometry& geometry) {
        if (!self || self->closed_) return;
        Project p = self->project();
        p.geometry = geometry;
        //: Undo name: the projection area was changed
        self->document_.setProject(std::move(p), tr("Change Projection"));
    });
    // Done before the titles, languages and spoken script are handed over below. projectChanged()
    // does not react yet, so handing them over earlier would leave the show with what was there
    // before the migration.
    if (const MeasureContext measure = measureContext(); needsMigration(project(), measure)) {
        Project p = project();
        migrate(p, measure);
        //: Undo name: an older project was brought up to date
        document_.setProject(std::move(p), tr("Update Project"));
    }
    show_.shareTitles(sharedTitles());
    syncShowLanguages();
    show_.setPlayheadID(state_.selection);
    services_.output.start();
    // A newly opened window takes the display just when nobody has it, so it does not interrupt
    // another window. It can still take it later, by a selection in Edit or by entering Show.
    if (!services_.output.owner()) {
        services_.output.setOwner(&show_);
        services_.output.refresh();
    }
    services_.output.placeWindowsSoon();
    rebuildSpoken();
    PhoneServer& phones = services_.phones;
    // Either kind of phone access is enough to start the server; with both off it is stopped.
    if (phones.isEnabled() || phones.isRemoteEnabled()) phones.start();
    else phones.stop();
    if (hooks_.adoptImportedScriptDocuments) hooks_.adoptImportedScriptDocuments();
}

void WindowModel::windowClosed()
{
    // Closing can be reported twice, by the window and by the destroyed document. The second call
    // does nothing.
    if (closed_) return;
    // Clearing the pending script deletes its copy.
    if (!documentGone_ && document_.pendingScript()) document_.clearPendingScript();
    // Set before the tasks are stopped, so that a callback set off by stopping them already finds
    // the window closed and leaves the state alone.
    closed_ = true;
    spokenAnalysis_.cancel();
    translation_->close();
    spelling_->stop();
    spokenForPhones_.cancel();
    scriptImport_.cancel();
    addedScript_.cancel();
    toolbarTimer_.stop();
    // Just the owner gives the display up; closing another window leaves the running titles
    // untouched.
    if (services_.output.owner() == &show_) {
        services_.output.setOwner(nullptr);
        services_.output.refresh();
    }
    services_.updates.runDeferredUpdate();
}

void WindowModel::startKeyedTasks()
{
    if (closed_) return;
    const Project& p = project();
    // Compared in place: after an edit of one title the key is nearly always the same, and copying
    // the two scripts to find out would cost more than the edit.
    const auto sameRows = [&](const std::vector<Uuid>& rows) {
        // The lengths are compared first because std::equal runs over `rows` alone and would read
        // past the end of a shorter title list. The order counts too: moving a title makes the key
        // differ, typing into one does not.
        return rows.size() == p.titles.size()
               && std::equal(rows.begin(), rows.end(), p.titles.begin(),
                             [](const Uuid& id, const TitleItem& title) { return id == title.id; });
    };
    if (!spokenKey_ || spokenKey_->spoken != p.spokenScriptText || spokenKey_->language != p.spokenLanguage
        || spokenKey_->script != p.scriptText || !sameRows(spokenKey_->rows)) {
        SpokenForPhonesKey key{p.spokenScriptText, p.spokenLanguage, p.scriptText, {}};
        key.rows.reserve(p.titles.size());
        for (const TitleItem& title : p.titles) key.rows.push_back(title.id);
        spokenKey_ = std::move(key);
        startSpokenForPhones();
    }
    // The key is an optional around an optional. Before the first call it is empty, which differs
    // even from a project without a titles language, so the targets are loaded at least once.
    if (translatorKey_ != std::optional(p.titlesLanguage)) {
        translatorKey_ = p.titlesLanguage;
        services_.translator.loadTargets(p.titlesLanguage);
    }
    startSpellingCheck();
}

void WindowModel::startSpellingCheck()
{
    if (closed_ || !appeared_) return;
    spelling_->setKey({sharedTitles(), state_.editLanguage, state_.mode});
}

void WindowModel::startSpokenForPhones()
{
    // The run under way belongs to an older key. It is stopped before the early returns, since its
    // result would otherwise bring back a text that has just been removed.
    spokenForPhones_.cancel();
    const Project& p = project();
    if (!p.spokenScriptText || p.spokenScriptText->empty()) {
        show_.setSpokenForPhones(std::nullopt);
        return;
    }
    const std::u16string code = p.spokenLanguage.value_or(u"spoken");
    // When the spoken script is in the titles' own language, phones would get the same language
    // twice, so none is offered.
    if (p.titlesLanguage == code) {
        show_.setSpokenForPhones(std::nullopt);
        return;
    }
    // A newer key supersedes this run, and closing the window cancels it: the result is dropped.
    spokenForPhones_.start([copy = p, code] {
        SpokenForPhones spoken{code, {}};
        std::vector<std::u16string> texts;
        try {
            texts = translatedTexts(copy, *copy.spokenScriptText);
        } catch (const AlignmentTooLarge&) {
            return spoken; // the inspector says why nothing is paired
        }
        // Both lengths bound the loop, as there may be fewer texts than titles. Empty texts get no
        // entry: the texts "a", "", "c" give entries for the first and third title.
        for (size_t i = 0; i < copy.titles.size() && i < texts.size(); ++i) {
            if (!texts[i].empty()) spoken.byTitle[copy.titles[i].id] = {texts[i]};
        }
        return spoken;
    }, [this](SpokenForPhones spoken) {
        if (!closed_) show_.setSpokenForPhones(std::move(spoken));
    });
}

void WindowModel::startToolbarTuning()
{
    if (!closed_) toolbarTimer_.start();
}

void WindowModel::importScript()
{
    if (!canChangeProject() || importing_ || closed_ || !hooks_.chooseScriptFile) return;
    const std::optional<QString> path = hooks_.chooseScriptFile();
    // An empty answer or path means that no file was chosen. importScriptFile() tests for a
    // running job once more, because one may have started while the dialog was open.
    if (!path || path->isEmpty()) return;
    importScriptFile(*path, QFileInfo(*path).fileName());
}

void WindowModel::importScriptFile(const QString& path, const QString& name, Action then)
{
    // One job at a time: its result would overwrite what another one stores.
    if (closed_ || state_.working || importing_) {
        // The follow-up action runs although nothing is read here, so a caller waiting for it goes
        // on. After closing it is dropped.
        if (then && !closed_) then();
        return;
    }
    importing_ = true;
    setState([&](State& s) { s.working = analysingText(name); });
    // Taken here because it reads the project and the preferences; the run receives it by value.
    const MeasureContext measure = measureContext();
    scriptImport_.start([file = filePath(path), name = name.toStdU16String(), measure] {
        ImportOutcome outcome;
        try {
            outcome.script = readImportedScript(file, name, measure);
        } catch (const std::exception& error) {
            // An exception is turned into text and carried in the outcome, so a failure reaches
            // finishImport() by the same path as a result.
            outcome.error = QString::fromUtf8(error.what());
        }
        return outcome;
    }, [self = QPointer<WindowModel>(this), name, then](ImportOutcome outcome) {
        self->importing_ = false;
        self->finishImport(std::move(outcome), name);
        // Runs after a failed import as well; an action that depends on success has to look at the
        // state. The window is tested again because finishImport() signals changes to code outside
        // this class.
        if (then && self && !self->closed_) then();
    });
}

void WindowModel::finishImport(ImportOutcome outcome, const QString& name)
{
    // The error appears and the busy state ends in one change, so no signal goes out with both or
    // with neither.
    const auto fail = [this](const QString& error) {
        setState([&](State& s) {
            s.importError = error;
            s.failedJob = FailedJob::importScript;
            s.working.reset();
        });
    };
    if (outcome.error) return fail(*outcome.error);
    // Read after the job: what changed meanwhile is kept.
    Project p = project();
    // This and the count are taken before the script is moved into applyImportedScript(), after
    // which the outcome must not be read.
    const SharedText base = outcome.script.text; // the project's script and the structure's base, one text
    const int64_t toCheck = outcome.script.toCheck;
    try {
        applyImportedScript(p, std::move(outcome.script), name.toStdU16String(), services_.output.currentGeometry(),
                            measureContext());
    } catch (const AlignmentTooLarge& error) {
        // An added language's script cannot be paired with the new script: the project stays as it was.
        return fail(QString::fromUtf8(error.what()));
    }
    const bool noTitles = p.titles.empty();
    // Set before the project, so that whoever reacts to the new script already finds the structure
    // base that belongs to it.
    setState([&](State& s) { s.structureBase = base; });
    //: Undo name
    document_.setProject(std::move(p), tr("Import Script"));
    setState([&](State& s) {
        // Places to check take precedence over the report of an empty result: with 3 of them and
        // no titles, just the question is shown. A script without dialogue is reported as an error
        // although it has been stored and can be undone.
        if (toCheck > 0) s.toCheckAfterImport = toCheck;
        else if (noTitles) {
            s.importError = noDialogueText();
            s.failedJob = FailedJob::importScript;
        }
        s.working.reset();
    });
}

void WindowModel::importPendingScript()
{
    const auto& pending = document_.pendingScript();
    if (!pending || closed_) return;
    QPointer<WindowModel> self(this);
    // The action also runs when the import failed, so the waiting copy is cleared whatever the
    // outcome and the window does not try it again.
    importScriptFile(QString::fromStdString(pending->url.string()), qstring(pending->name), [self] {
        if (!self || self->closed_) return;
        // Deletes the copy (a failure is ignored) and forgets it.
        self->document_.clearPendingScript();
        // The import and the clearing are not undoable: the window opens with no history.
        self->undoManager()->clear();
        emit self->stateChanged();
    });
}

std::u16string WindowModel::titlesLanguageCode(const std::optional<std::u16string>& code)
{
    // The first known answer wins: the given code, the project's titles language, the language
    // recognised in the script, then "en". With no code, no titles language and a German script,
    // the result is "de".
    if (code) return *code;
    if (project().titlesLanguage) return *project().titlesLanguage;
    if (auto recognised = dominantLanguage(project().scriptText)) return *recognised;
    return u"en";
}

ScriptTabState WindowModel::scriptTabState() const
{
    // The page is tested before the text: as long as there is nothing to show, the tab counts as
    // empty even if the project has a spoken script.
    if (spoken_.page.empty()) return ScriptTabState::empty;
    if (project().spokenScriptText && !project().spokenScriptText->empty()) return ScriptTabState::spoken;
    return ScriptTabState::titlesScript;
}

void WindowModel::setPane(EditPane pane) { structure_->setPane(pane); }

void WindowModel::setSettings(ProjectSettings settings, const QString& undoName, const QString& mergeKey)
{
    if (closed_ || !canChangeProject()) return;
    Project p = project();
    // The settings are replaced as a whole, so a caller changing one of them starts from a copy of
    // the current ones. The effects on show, search and filter come through projectChanged().
    p.settings = std::move(settings);
    document_.setProject(std::move(p), undoName, mergeKey);
}

void WindowModel::setMode(Mode mode) { structure_->setMode(mode); }

bool WindowModel::canSwitchMode() const { return !project().titles.empty() && !state_.working; }

bool WindowModel::isInspectorShown() const
{
    return inspectorColumnShown() && state_.inspectorTab == InspectorTab::info;
}

void WindowModel::toggleInspector()
{
    // The script tab uses the same column but does not count as the inspector. If the column is
    // open on the script tab, toggling therefore switches it to info and leaves it open.
    if (isInspectorShown()) {
        setState([](State& s) { s.inspectorShown = false; });
        return;
    }
    setInspectorTab(InspectorTab::info);
    setState([](State& s) { s.inspectorShown = true; });
}

bool WindowModel::isPreviewShown() const { return services_.output.isPreviewOpen(); }

void WindowModel::togglePreview()
{
    OutputManager& output = services_.output;
    if (!output.isPreviewOpen()) {
        output.openPreview();
        return;
    }
    // The pointer is fetched before previewClosed(), after which the manager may no longer give it
    // out. It is a QPointer because the window may be deleted by that call.
    QPointer<QWidget> window = output.previewWindow();
    output.previewClosed();
    if (window && window->isVisible()) window->close();
}

bool WindowModel::isScriptShown() const
{
    // Show mode has its own flag, shared by all windows through the preference. In Edit the script
    // is a tab of the inspector column, so the column's state decides.
    if (state_.mode == Mode::show) return state_.scriptInShow && !spoken_.page.empty();
    return state_.pane == EditPane::titles && state_.inspectorShown && state_.inspectorTab == InspectorTab::script;
}

bool WindowModel::canToggleScript() const
{
    return !project().titles.empty() && !state_.working
        && !(state_.mode == Mode::edit && state_.pane == EditPane::structure) && !spoken_.page.empty();
}

void WindowModel::toggleScript()
{
    if (state_.mode == Mode::show) {
        const bool shown = !state_.scriptInShow;
        // Storing the value also informs the other windows, through the connection made in the
        // constructor. The state is set here as well, so this window does not depend on that
        // signal.
        services_.preferences.set(QStringLiteral("show.spokenScript"), shown);
        setState([&](State& s) { s.scriptInShow = shown; });
        return;
    }
    if (isScriptShown()) {
        setState([](State& s) { s.inspectorShown = false; });
        return;
    }
    setInspectorTab(InspectorTab::script);
    setState([](State& s) { s.inspectorShown = true; });
}

void WindowModel::setInspectorTab(InspectorTab tab)
{
    if (state_.inspectorTab == tab) return;
    // storedInspectorTab() reads these words back when the next window is created, so both places
    // must use the same ones.
    services_.preferences.set(QStringLiteral("inspector.tab"), tab == InspectorTab::script ? "script" : "info");
    setState([&](State& s) { s.inspectorTab = tab; });
}

void WindowModel::exportTitles()
{
    if (closed_ || !hooks_.chooseExportFile) return;
    endEditing();
    ExportChoice choice;
    choice.setLanguage(state_.editLanguage);
    // The copy is made after the typed text is stored and before the dialog opens, so the
    // suggested name, the languages on offer and the written titles all come from the same state.
    const Project copy = project();
    const std::optional<QString> path =
        hooks_.chooseExportFile(choice, suggestedExportName(copy), exportLanguages(copy), copy.titlesLanguage);
    if (!path || path->isEmpty()) return;
    try {
        lumetra::exportTitles(copy, choice.format(), choice.language(), filePath(*path));
    } catch (const std::exception& error) {
        setState([&](State& s) {
            s.importError = QString::fromUtf8(error.what());
            s.failedJob = FailedJob::exportTitles;
        });
    }
}

void WindowModel::importTitles()
{
    if (closed_ || !canChangeProject() || !hooks_.chooseTitlesFile) return;
    endEditing();
    const std::optional<QString> path = hooks_.chooseTitlesFile();
    if (!path || path->isEmpty()) return;
    importTitlesFile(*path);
}

void WindowModel::importTitlesFile(const QString& path)
{
    if (closed_) return;
    std::optional<TitlesImportOutcome> outcome;
    try {
        outcome = lumetra::importTitles(project(), filePath(path), measureContext());
    } catch (const std::exception& error) {
        setState([&](State& s) {
            s.importError = QString::fromUtf8(error.what());
            s.failedJob = FailedJob::importTitles;
        });
        return;
    }
    // An empty outcome is a failure of its own: the import ended without an exception but gave no
    // result. The project has not been changed in either case.
    if (!outcome) {
        setState([](State& s) {
            s.importError = noNumberedTitlesMessage();
            s.failedJob = FailedJob::importTitles;
        });
        return;
    }
    // Read before the project is moved out of the outcome. The window switches to the file's
    // language only if it is an added one; titles in the original language leave the editing
    // language as it is.
    const auto codes = outcome->project.languageCodes();
    const bool editsFirst = std::find(codes.begin(), codes.end(), outcome->firstCode) != codes.end();
    //: Undo name: titles came back from a translator's file
    document_.setProject(std::move(outcome->project), tr("Import Titles"));
    setState([&](State& s) {
        // Comes after setProject(), when the project contains this language; set earlier, the
        // search would run for a language it does not have yet.
        if (editsFirst) s.editLanguage = outcome->firstCode;
        s.importReport = titlesChangedReport(outcome->changed);
    });
}

// Describes what the menus can do in this window now. An action that is left unset is not
// available, so the conditions below decide what is offered. The values are a picture of the
// moment and have to be asked for again after a change.
FocusedValues WindowModel::focusedValues()
{
    FocusedValues values;
    if (closed_) return values;
    // While a job runs nothing starts another one.
    // Every action reaches this window only, and nothing once it is gone.
    QPointer<WindowModel> self(this);
    // Wraps an operation so that the window is tested when the action runs and not when it is
    // made, since a menu may keep the action longer than the window lives.
    const auto guarded = [self](void (WindowModel::*operation)()) {
        return Action([self, operation] {
            if (self && !self->closed_) (self.data()->*operation)();
        });
    };
    if (canChangeProject() && state_.mode == Mode::edit) {
        values.importScript = guarded(&WindowModel::importScript);
        if (!project().titles.empty()) {
            values.importSpokenScript = guarded(&WindowModel::importSpokenScript);
            values.titlesExchange =
                TitlesExchangeActions{guarded(&WindowModel::importTitles), guarded(&WindowModel::exportTitles)};
        }
    }
    WindowActions window;
    window.mode = state_.mode;
    window.canSwitchMode = canSwitchMode();
    window.setMode = [self](Mode mode) {
        if (self && !self->closed_) self->setMode(mode);
    };
    // The pane stays unset in Show, during a job and without a script, when there is nothing to
    // switch between. The setter is handed over regardless.
    if (state_.mode == Mode::edit && !state_.working && !project().scriptText.empty()) window.pane = state_.pane;
    window.setPane = [self](EditPane pane) {
        if (self && !self->closed_) self->setPane(pane);
    };
    window.isInspectorShown = isInspectorShown();
    window.toggleInspector = guarded(&WindowModel::toggleInspector);
    window.isPreviewShown = isPreviewShown();
    window.togglePreview = guarded(&WindowModel::togglePreview);
    window.isScriptShown = isScriptShown();
    window.canToggleScript = canToggleScript();
    window.toggleScript = guarded(&WindowModel::toggleScript);
    values.windowActions = std::move(window);

    if (state_.mode == Mode::edit && state_.pane == EditPane::titles) {
        FindActions find;
        find.begin = [this] { beginFind(); };
        find.next = [this] { findStep(true); };
        find.previous = [this] { findStep(false); };
        // Follows the query and not its matches: with a query that finds nothing, stepping is
        // still offered and findStep() answers with a beep.
        find.available = !state_.searchText.isEmpty();
        values.findActions = std::move(find);
    }
    return values;
}

} // namespace lumetra
