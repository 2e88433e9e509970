#pragma once

// Editing a title in place in the titles list: which title is edited, in which language, the
// draft its field starts with, the field itself in the title's cell, and what the field's four
// reports do to the project (store the text, split at the caret, cancel). The list tells it when
// its rows change and asks it for the edited row's height; it writes the project through the
// list's binding, one undo step per change.

#include "app/editor/ProjectBinding.h"
#include "app/editor/TitleFits.h"
#include "app/editor/TitlesModel.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

class QTableView;

namespace lumetra {

class InlineTitleField;
class SpellChecker;

class InlineEditing : public QObject {
    Q_OBJECT
public:
    // What the edit works in: the list's project, fits, rows and table, and the list's own steps.
    struct Host {
        ProjectBinding project;
        TitleFits* fits = nullptr;
        TitlesModel* model = nullptr;
        QTableView* table = nullptr;
        // The language the list shows.
        std::function<std::optional<std::u16string>()> language;
        // Selects the title as the operator's choice.
        std::function<void(const std::optional<Uuid>&)> select;
        // Builds the rows of these titles again: the edit moved from one to the other.
        std::function<void(const std::vector<Uuid>& ids)> rowsChanged;
        // Re-reads the title's fit into its row and the status bar.
        std::function<void(const Uuid& id)> fitsChanged;
        // Re-reads the status bar.
        std::function<void()> barsChanged;
        // Lays out the height of that row again.
        std::function<void(int row)> rowHeightChanged;
        // The checker that underlines unknown words while the field has the focus; none: no underlines.
        std::function<SpellChecker*()> spelling;
        // The names of the play, which are no misspellings; namesOfThePlay of the project when absent.
        std::function<std::set<std::u16string>()> names;
    };

    explicit InlineEditing(Host host, QObject* parent = nullptr);

    // The edit under way: the title, the text its field starts with, where the caret goes, and
    // the language it began in (its text goes there, whatever is shown by the time it ends).
    const std::optional<Uuid>& editing() const { return editing_; }
    const QString& draft() const { return draft_; }
    bool cursorAtStart() const { return cursorAtStart_; }
    const std::optional<std::u16string>& editingLanguage() const { return editingLanguage_; }
    // The field of the edit under way, once its row is shown.
    InlineTitleField* field() const;

    // Switches the edit to that title (none: browsing) in the shown language; a field open on
    // another title goes, committing its text on the next turn.
    void setEditing(const std::optional<Uuid>& id, const QString& draft = {}, bool cursorAtStart = false);
    // Ends the edit under way: its field commits its text once, now. Nothing while browsing.
    void endEditing();
    // Selects the title and edits its text in the shown language.
    void beginEditing(const Uuid& id);
    // The edited title left the project (an undo, say): its field goes and stores nothing.
    void forgetGoneTitle();

    // The field's four reports.
    void draftChanged(const QString& text, const Uuid& id);
    void commitEdit(const Uuid& id, const QString& text, const std::optional<std::u16string>& language);
    void cancelEdit(const Uuid& id);
    // Return at a UTF-16 offset: the part after the caret becomes a new title, edited next.
    void splitAtCursor(const Uuid& id, const QString& text, int64_t offset,
                       const std::optional<std::u16string>& language);

    // Around a change of the list's rows: a field whose row goes, or whose title is no longer
    // edited, leaves before the rows change; the edited row, shown, gets its field after.
    void rowsWillChange(bool editedShown);
    void rowsDidChange(bool editedShown);
    // The height the edited row's field needs at that width; none for any other row.
    std::optional<int> fieldHeight(const Uuid& id, int width) const;

private:
    void createField();
    void removeField();
    void focusTable(const InlineTitleField* leaving);
    void write(Project project, const QString& undoName);

    Host host_;
    std::optional<Uuid> editing_;
    QString draft_;
    bool cursorAtStart_ = false;
    std::optional<std::u16string> editingLanguage_;
    QPointer<InlineTitleField> field_;
    std::optional<Uuid> fieldId_;
};

} // namespace lumetra
