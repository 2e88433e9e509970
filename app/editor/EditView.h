#pragma once

// The titles list of Edit mode: a table of the shown titles (number, speaker, text in the edited
// language, fit dot), the correction banner above it while a correction mode is on, and the
// status bar below. The main window hands it the project and its inputs and tells it when they
// change; the list derives numbers and fits (TitleFits), and reports the operator's choices
// through its callbacks. It writes the project only through the binding.

#include "app/editor/CorrectionMode.h"
#include "app/editor/InlineEditing.h"
#include "app/editor/ProjectBinding.h"
#include "app/editor/RowMenu.h"
#include "app/editor/TitleFits.h"
#include "app/editor/TitleList.h"
#include "app/translation/TranslationService.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <chrono>
#include <functional>
#include <optional>
#include <set>
#include <unordered_set>
#include <vector>

class QMenu;
class QTableView;

namespace lumetra {

class CorrectionBanner;
class InlineTitleField;
class LumetraDocument;
class RowHeights;
class SpellChecker;
class StatusBar;
class TitlesDelegate;
class TitlesModel;

class EditView : public QWidget {
    Q_OBJECT
public:
    struct Callbacks {
        // Writes of the list's bindings: the selected title and the shown language.
        std::function<void(std::optional<Uuid>)> select;
        std::function<void(std::optional<std::u16string>)> chooseLanguage;
        // The main window's closures.
        std::function<void(TranslationService)> translateMissing;
        std::function<void(std::vector<Uuid>, TranslationService)> translateRows;
        // The correction filter: list the mode's titles again; set the mode (none: leave it).
        std::function<void()> updateList;
        std::function<void(std::optional<CorrectionMode>)> correct;
        std::function<void(Uuid)> suggestSplit;
    };

    EditView(ProjectBinding project, Callbacks callbacks, QWidget* parent = nullptr,
             TitleFits::MeasureFactory measureFactory = {});
    // Over a window's document: reads and writes its project. The window hands on its changes.
    EditView(LumetraDocument& document, Callbacks callbacks, QWidget* parent = nullptr);
    ~EditView() override;

    static ProjectBinding binding(LumetraDocument& document);

    // After every change of the project, undo and redo included: everything is derived again.
    void projectChanged();
    // The same after a change the window hands on: only the rows of the titles it touched are
    // built again, removed or inserted, and the rows below renumbered.
    void projectChanged(const ProjectChange& change);
    void setSelection(const std::optional<Uuid>& selection);
    // A new token asks to bring the selected title into view.
    void setRevealToken(int64_t token);
    void setLanguage(const std::optional<std::u16string>& language);
    void setMissingServices(std::vector<TranslationService> services);
    // The correction mode with the ids it lists (absent with no mode) and whether the titles
    // changed since that list was made.
    void setCorrection(std::optional<CorrectionMode> mode, std::optional<std::unordered_set<Uuid>> shownIDs,
                       bool listStale);
    void setSpellingCount(std::optional<int64_t> count);
    // The checker that underlines words in the inline field; without one nothing is underlined.
    void setSpellChecker(SpellChecker& checker) { spelling_ = &checker; }
    // Where the inline field finds the names of the play (the window keeps them counted); without
    // it they are read from every title.
    void setNamesOfThePlay(std::function<std::set<std::u16string>()> names) { names_ = std::move(names); }
    // The narrowest letter width the fits measure with (the preference's default until the window
    // hands its own); a change measures again.
    void setMinLetterWidthPx(double width);

    const std::optional<Uuid>& selection() const { return selection_; }
    const std::optional<std::u16string>& language() const { return language_; }
    const std::vector<TranslationService>& missingServices() const { return missingServices_; }
    const Callbacks& callbacks() const { return callbacks_; }
    const ProjectBinding& project() const { return project_; }

    // Derived state: numbers, fits and the measuring context of every title.
    const TitleFits& titleFits() const { return fits_; }
    TitleFits& titleFits() { return fits_; }
    TitleCounts counts() const;
    std::vector<size_t> visibleTitles() const;

    // Editing in place; the list forwards the steps its own flows and the window take.
    InlineEditing& inlineEditing() { return *inline_; }
    const std::optional<Uuid>& editing() const { return inline_->editing(); }
    const QString& draft() const { return inline_->draft(); }
    bool cursorAtStart() const { return inline_->cursorAtStart(); }
    InlineTitleField* field() const { return inline_->field(); }
    void setEditing(const std::optional<Uuid>& id, const QString& draft = {}, bool cursorAtStart = false)
    {
        inline_->setEditing(id, draft, cursorAtStart);
    }
    // Ends the edit under way, storing its text. Nothing while browsing.
    void endEditing() { inline_->endEditing(); }
    void beginEditing(const Uuid& id) { inline_->beginEditing(id); }

    // The row menu and its operations. Every item but Edit ends the edit under way first.
    std::vector<RowMenuItem> contextMenu(const std::vector<Uuid>& ids) const;
    void perform(const RowMenuItem& item, const Uuid& id);
    // The menu as a widget; its actions call perform().
    QMenu* makeContextMenu(const std::vector<Uuid>& ids, QWidget* parent = nullptr);
    void merge(bool next, const Uuid& id);
    void deleteTitle(const Uuid& id);
    void insertTitle(InsertKind kind, const Uuid& id, bool below);
    // Re-reads the title's fit into its row and the status bar, after a live fit of a draft changed.
    void fitsChanged(const Uuid& id);

    // Begins an edit when the clicked title was selected longer than a double click ago.
    void beginEditingOnSlowClick(const Uuid& id);
    // Scrolls the selected row to the middle and focuses the table; false while that cannot be
    // done yet (no window, no laid-out row).
    bool centerSelectedRow();

    QTableView* table() const { return table_; }
    TitlesModel* model() const { return model_; }
    StatusBar* statusBar() const { return statusBar_; }
    CorrectionBanner* banner() const { return banner_; }
    const RowHeights& rowHeights() const { return *heights_; }
    // Lays out the heights of the rows in view now instead of on the next turn. Rows out of view
    // keep an estimate until they are scrolled into view.
    void layoutRowHeights();
    // Whether the row's height was laid out at the Title column's present width (not estimated).
    bool rowLaidOut(int row) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void recompute();
    void syncRows();
    // Builds the rows of these titles again, where they are shown; the rows stay where they are.
    void refreshRows(const std::vector<Uuid>& ids);
    // Removes and inserts the rows of titles that went and came, in place; false when the rows do
    // not show the project the change started from (nothing was done then).
    bool replaceRows(const ProjectChange& change);
    void write(Project project, const QString& undoName);
    void select(const std::optional<Uuid>& id);
    void showContextMenu(const QPoint& position);
    void refreshBars();
    void applySelectionToTable();
    void tableSelectionChanged();
    void revealSelection(bool onTokenChange);
    void scheduleRevealTry(int attempt, quint64 run);
    void updateRowHeights(int first, int last);
    void layOutRowsInView();
    void layOutRowsAround(int row);
    // Lays out the row when its height is an estimate; its height.
    int layOutRow(int row, int width);
    void scheduleRowHeights();
    void clampColumn(int column, int width);
    // The context the fits were last measured with: the project's settings of the moment.
    const MeasureContext& titleMeasure() const { return *fits_.measure(); }

    ProjectBinding project_;
    Callbacks callbacks_;
    std::optional<Uuid> selection_;
    int64_t revealToken_ = 0;
    std::optional<std::u16string> language_;
    std::vector<TranslationService> missingServices_;
    std::optional<CorrectionMode> correction_;
    std::optional<std::unordered_set<Uuid>> shownIDs_;
    bool listStale_ = false;
    std::optional<int64_t> spellingCount_;
    SpellChecker* spelling_ = nullptr;
    std::function<std::set<std::u16string>()> names_;
    double minLetterWidthPx_;

    TitleFits fits_;
    mutable TitleCounter counter_; // a cache of counts() between versions of the project
    InlineEditing* inline_ = nullptr;
    std::chrono::steady_clock::time_point selectedAt_{};
    bool applyingSelection_ = false;
    bool heightsQueued_ = false; // a layout of the rows in view waits for the next turn
    // Per row, the layout round its height was laid out in (0: an estimate). A new round (a new
    // width or font) makes every height an estimate at once, and only rows in view are laid out.
    std::vector<quint32> rowRounds_;
    quint32 layoutRound_ = 1;
    quint64 revealRun_ = 0;

    std::unique_ptr<RowHeights> heights_;
    TitlesModel* model_ = nullptr;
    TitlesDelegate* delegate_ = nullptr;
    QTableView* table_ = nullptr;
    CorrectionBanner* banner_ = nullptr;
    StatusBar* statusBar_ = nullptr;
};

} // namespace lumetra
