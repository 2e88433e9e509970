#pragma once

// The script page of the structure review: one painted row per visible paragraph (no widget per
// row), its role shown and changed from a menu, the selection kept in step with the screen's in
// both directions without echo. Rows are rebuilt only when the model's revision changes; row
// heights are cached by text and style and re-measured once a column resize has settled.

#include "app/structure/ParagraphCell.h"
#include "app/structure/StructureModelObject.h"

#include <QColor>
#include <QListView>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <unordered_map>
#include <optional>
#include <vector>

class QMenu;

namespace lumetra {

class ScriptPage : public QWidget {
    Q_OBJECT
public:
    // A request to bring a paragraph into view; a new token asks again for the same paragraph.
    struct Reveal {
        int64_t id = 0;
        int token = 0;
        bool operator==(const Reveal&) const = default;
    };

    struct Row {
        ReviewParagraph paragraph;
        QString text; // as laid out
        paragraphCell::Style style = paragraphCell::Style::speech;
    };

    explicit ScriptPage(QWidget* parent = nullptr);
    ~ScriptPage() override;

    // The model whose visible paragraphs are shown; its rebuilds reload the rows.
    void setModel(StructureModelObject* model);
    // Reloads the rows when the model's revision differs from the one loaded.
    void update();

    // The screen's selection (binding -> list). Ids without a row are skipped.
    void setSelection(const ParagraphIDs& ids);
    const ParagraphIDs& selection() const { return selection_; }
    void setReveal(const std::optional<Reveal>& reveal);
    // Absent: the "Not Spoken" labels take the secondary text colour.
    void setNotSpokenColor(const std::optional<QColor>& colour);
    const std::optional<QColor>& notSpokenColor() const { return notSpokenColor_; }

    // Asks the screen for a new character's name for these paragraphs.
    std::function<void(const ParagraphIDs&)> newCharacter;
    // Shows a menu at a global position; tests replace it to read and trigger the menu.
    std::function<void(QMenu*, QPoint)> popup;

    // The paragraphs a role command on `id` applies to: the selection when it holds the id, else
    // the id alone.
    ParagraphIDs targetIDs(int64_t id) const;
    // Opens the role menu of a row's role control; nothing (and no menu) when a target is an act
    // or a scene heading.
    QMenu* showRoleMenu(int64_t id);
    // The context menu of a row (-1: below the last row); null when it stays empty.
    QMenu* contextMenu(int row);

    QListView* list() const;
    const std::vector<Row>& rows() const { return rows_; }
    std::optional<int> rowOf(int64_t id) const;
    paragraphCell::Heights& heights() { return heights_; }
    qint64 reloads() const { return reloads_; }
    bool resizePending() const { return resizeTimer_.isActive(); }
    // Ends a pending resize now (tests and benchmarks).
    void settleColumnResize();
    // How long after the last resize step the heights are measured again.
    void setResizeSettleInterval(int ms) { resizeTimer_.setInterval(ms); }

signals:
    // The operator changed the selection (list -> binding).
    void selectionEdited(const ParagraphIDs& ids);

private:
    class List;
    class Rows;
    class Delegate;
    friend class List;
    friend class Delegate;

    const Row* rowAt(const QModelIndex& index) const;
    void reload();
    void applySelection(const ParagraphIDs& ids);
    void listSelectionChanged();
    void reveal(int64_t id);
    void refreshVisibleRows();
    bool targetsHaveRoles(const ParagraphIDs& targets) const;
    void buildRoleMenu(QMenu* menu, const ParagraphIDs& targets);
    void columnResized(int width);
    QMenu* newMenu();

    QPointer<StructureModelObject> model_;
    List* list_ = nullptr;
    Rows* rowsModel_ = nullptr;
    Delegate* delegate_ = nullptr;
    std::vector<Row> rows_;
    std::unordered_map<int64_t, int> rowByID_;
    qint64 revision_ = -1;
    ParagraphIDs selection_;
    std::optional<Reveal> lastReveal_;
    std::optional<QColor> notSpokenColor_;
    paragraphCell::Heights heights_;
    bool applying_ = false;
    QTimer resizeTimer_;
    qint64 reloads_ = 0;
};

} // namespace lumetra
