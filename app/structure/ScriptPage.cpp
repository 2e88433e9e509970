/*
 * Shows a structure model's visible paragraphs as a list and offers menus that change their roles.
 * A new revision makes reload copy the paragraphs into rows_, which the item model, the delegate
 * and the list all read directly. Selection runs both ways: setSelection pushes ids into the list,
 * and a user's change comes back through listSelectionChanged as selectionEdited, with applying_
 * keeping the page's own changes from being reported. Menu commands go to the model, and the page
 * follows when revisionChanged arrives. Row heights depend on the width held in heights_, which
 * during a resize changes once the timer has run out.
 */
#include "app/structure/ScriptPage.h"

#include <QAbstractListModel>
#include <QApplication>
#include <QContextMenuEvent>
#include <QFontMetricsF>
#include <QHelpEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QToolTip>
#include <QVBoxLayout>

namespace lumetra {
namespace {

// Each further change of width starts this wait again, so dragging a window edge measures the rows
// once at the end and not at every step.
constexpr int resizeSettleMs = 150;

using Kind = ReviewParagraph::Role::Kind;

// Headings are outside the role menus: a press on one is an ordinary list press, and
// targetsHaveRoles refuses a set that contains one.
bool isHeading(const ReviewParagraph& p) { return p.role.kind == Kind::act || p.role.kind == Kind::scene; }

// A menu title shows "&" as itself, not as a mnemonic.
QString menuTitle(const QString& text)
{
    QString t = text;
    t.replace(QLatin1Char('&'), QStringLiteral("&&"));
    return t;
}

} // namespace

// Holds no rows of its own but reads the page's rows_, so rows_ may be replaced only inside reset;
// otherwise the view would go on using indexes and sizes of rows that are gone.
class ScriptPage::Rows : public QAbstractListModel {
public:
    explicit Rows(ScriptPage& page) : QAbstractListModel(&page), page_(page) {}

    int rowCount(const QModelIndex& parent) const override
    {
        return parent.isValid() ? 0 : int(page_.rows_.size());
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid() || size_t(index.row()) >= page_.rows_.size()) return {};
        const Row& row = page_.rows_[size_t(index.row())];
        // For assistive tools and other readers of the model; the delegate paints from the row
        // itself and does not use this string.
        if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
            return paragraphCell::roleName(row.paragraph.role) + QStringLiteral(": ") + row.text;
        if (role == Qt::AccessibleDescriptionRole && row.paragraph.toCheck) return paragraphCell::warningDescription();
        return {};
    }

    void reset(const std::function<void()>& change)
    {
        // The change runs between the two calls, so views are told before the old rows go and read
        // again after the new ones are in place. A reset also drops the view's selection, which
        // reload puts back.
        beginResetModel();
        change();
        endResetModel();
    }

private:
    ScriptPage& page_;
};

class ScriptPage::Delegate : public QStyledItemDelegate {
public:
    Delegate(ScriptPage& page) : QStyledItemDelegate(&page), page_(page) {}

    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const override
    {
        const Row* row = page_.rowAt(index);
        if (!row) return {1, 1};
        // A negative width means that nothing has been measured yet. The first size request then
        // takes the viewport's width; later changes come through columnResized and
        // settleColumnResize.
        if (page_.heights_.width() < 0) page_.heights_.setWidth(page_.list()->viewport()->width());
        // The height follows the width in heights_, not the viewport's present one, so rows keep
        // their height during a resize. The width of 1 is nominal, as the list stretches its
        // single column to the viewport.
        return {1, page_.heights_.height(row->text, row->style)};
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const Row* row = page_.rowAt(index);
        if (!row) return;
        paragraphCell::RowPaint paint;
        paint.paragraph = &row->paragraph;
        paint.text = row->text;
        paint.rect = option.rect;
        paint.selected = option.state & QStyle::State_Selected;
        // Focus is looked up at paint time, which is why the list repaints its viewport whenever
        // focus comes or goes.
        paint.emphasized = paint.selected && option.widget && option.widget->hasFocus();
        paint.notSpokenColor = page_.notSpokenColor_;
        painter->save();
        // Until a resize settles, the text may wrap into more lines than the row was measured for;
        // the clip keeps them out of the next row.
        painter->setClipRect(option.rect);
        paragraphCell::paint(*painter, option.palette, paint);
        painter->restore();
    }

    // The to-check mark explains itself under the pointer.
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override
    {
        const Row* row = page_.rowAt(index);
        // warningRect is in row coordinates and the event in viewport coordinates, so the
        // rectangle is moved to the row's corner first. Anywhere else in the row the base class
        // answers.
        if (event->type() == QEvent::ToolTip && row && row->paragraph.toCheck
            && paragraphCell::warningRect(row->paragraph).translated(option.rect.topLeft()).contains(event->pos())) {
            QToolTip::showText(event->globalPos(), paragraphCell::warningToolTip(), view->viewport());
            return true;
        }
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    }

private:
    ScriptPage& page_;
};

class ScriptPage::List : public QListView {
public:
    explicit List(ScriptPage& page) : QListView(&page), page_(page)
    {
        setSelectionMode(QAbstractItemView::ExtendedSelection);
        setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setUniformItemSizes(false);
        setLayoutMode(QListView::SinglePass);
        // The view does not lay itself out again on a resize; columnResized decides when that
        // happens.
        setResizeMode(QListView::Fixed);
        setFrameShape(QFrame::NoFrame);
        setMouseTracking(false);
        //: Accessible name of the script page of the structure review
        setAccessibleName(tr("Structure"));
    }

    using QListView::scheduleDelayedItemsLayout;

protected:
    void mousePressEvent(QMouseEvent* event) override
    {
        // A secondary press only opens the context menu, whose commands act on the clicked
        // paragraph alone when it is outside the selection: the selection stays as it was.
        if (event->button() == Qt::RightButton) {
            event->accept();
            return;
        }
        if (event->button() == Qt::LeftButton) {
            const QModelIndex index = indexAt(event->position().toPoint());
            if (const Row* row = page_.rowAt(index); row && !isHeading(row->paragraph)) {
                // roleControlHit expects row coordinates, so the row's corner is taken off, which
                // also accounts for scrolling.
                const QPoint local = event->position().toPoint() - visualRect(index).topLeft();
                const QFontMetricsF metrics(QApplication::font());
                const qreal nameWidth = metrics.horizontalAdvance(paragraphCell::roleName(row->paragraph.role));
                if (paragraphCell::roleControlHit(local, nameWidth)) {
                    // The base class does not see this press, so the selection stays whole and the
                    // menu can act on all of it.
                    page_.showRoleMenu(row->paragraph.id);
                    event->accept();
                    return;
                }
            }
        }
        QListView::mousePressEvent(event);
    }

    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // Swallowed like the press, so the base class gets no release without its press.
        if (event->button() == Qt::RightButton) {
            event->accept();
            return;
        }
        QListView::mouseReleaseEvent(event);
    }

    void contextMenuEvent(QContextMenuEvent* event) override
    {
        const QModelIndex index = indexAt(event->pos());
        // Empty space below the rows passes -1, for which contextMenu returns null and nothing
        // opens.
        if (QMenu* menu = page_.contextMenu(index.isValid() ? index.row() : -1))
            page_.popup(menu, event->globalPos());
        event->accept();
    }

    void resizeEvent(QResizeEvent* event) override
    {
        QListView::resizeEvent(event);
        // Called after the base class, with the viewport's width, which excludes a visible scroll
        // bar.
        page_.columnResized(viewport()->width());
    }

    void focusInEvent(QFocusEvent* event) override
    {
        QListView::focusInEvent(event);
        viewport()->update(); // the selected rows turn emphasized
    }
    void focusOutEvent(QFocusEvent* event) override
    {
        QListView::focusOutEvent(event);
        viewport()->update();
    }

    void selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) override
    {
        QListView::selectionChanged(selected, deselected);
        page_.listSelectionChanged();
    }

private:
    ScriptPage& page_;
};

ScriptPage::ScriptPage(QWidget* parent) : QWidget(parent)
{
    // Model, delegate and list are all children of the page, which deletes them with itself.
    rowsModel_ = new Rows(*this);
    delegate_ = new Delegate(*this);
    list_ = new List(*this);
    list_->setItemDelegate(delegate_);
    list_->setModel(rowsModel_);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(list_);
    resizeTimer_.setSingleShot(true);
    resizeTimer_.setInterval(resizeSettleMs);
    connect(&resizeTimer_, &QTimer::timeout, this, &ScriptPage::settleColumnResize);
    // The default opens the menu and returns at once, so showRoleMenu can hand back a menu that is
    // still open.
    popup = [](QMenu* menu, QPoint at) { menu->popup(at); };
}

ScriptPage::~ScriptPage() = default;

QListView* ScriptPage::list() const { return list_; }

// The pointer leads into rows_ and holds until the next reload; don't keep it across a change of
// the model.
const ScriptPage::Row* ScriptPage::rowAt(const QModelIndex& index) const
{
    if (!index.isValid() || index.row() < 0 || size_t(index.row()) >= rows_.size()) return nullptr;
    return &rows_[size_t(index.row())];
}

std::optional<int> ScriptPage::rowOf(int64_t id) const
{
    const auto it = rowByID_.find(id);
    if (it == rowByID_.end()) return std::nullopt;
    return it->second;
}

void ScriptPage::setModel(StructureModelObject* model)
{
    if (model_) disconnect(model_, nullptr, this, nullptr);
    model_ = model;
    // Differs from the 0 used for no model, so the update below reloads even when the new model
    // has the same revision number as the old one.
    revision_ = -1;
    if (model_) connect(model_, &StructureModelObject::revisionChanged, this, [this] { update(); });
    update();
}

// Hides QWidget::update and does not repaint: it reloads if the model's revision has moved on. To
// repaint the rows, use refreshVisibleRows.
void ScriptPage::update()
{
    const qint64 revision = model_ ? model_->model().revision() : 0;
    if (revision != revision_) reload();
}

void ScriptPage::reload()
{
    revision_ = model_ ? model_->model().revision() : 0;
    std::vector<Row> rows;
    if (model_) {
        const auto& visible = model_->model().visible();
        rows.reserve(visible.size());
        for (const ReviewParagraph& p : visible)
            rows.push_back({p, paragraphCell::displayText(p.text), paragraphCell::styleOf(p.role)});
    }
    QScrollBar* bar = list_->verticalScrollBar();
    const int scroll = bar->value();
    // Selection changes caused by the reset are not the user's and must not overwrite selection_.
    applying_ = true;
    rowsModel_->reset([&] {
        rows_ = std::move(rows);
        rowByID_.clear();
        rowByID_.reserve(rows_.size());
        for (size_t i = 0; i < rows_.size(); ++i) rowByID_[rows_[i].paragraph.id] = int(i);
    });
    applying_ = false;
    // Laid out now, so the place in the script survives the reload.
    if (list_->isVisible()) {
        list_->doItemsLayout();
        // A scroll bar clamps its value to its range, so this has to follow the layout that sets
        // the range for the new rows.
        bar->setValue(scroll);
    }
    ++reloads_;
    // The remembered ids select their rows again wherever they now stand. Ids without a visible
    // row are skipped but stay in selection_.
    applySelection(selection_);
}

void ScriptPage::setSelection(const ParagraphIDs& ids)
{
    selection_ = ids;
    applySelection(ids);
}

void ScriptPage::applySelection(const ParagraphIDs& ids)
{
    std::vector<int> rows;
    for (int64_t id : ids) {
        if (const auto row = rowOf(id)) rows.push_back(*row);
    }
    std::sort(rows.begin(), rows.end());
    QItemSelectionModel* selection = list_->selectionModel();
    std::vector<int> current;
    for (const QModelIndex& index : selection->selectedIndexes()) current.push_back(index.row());
    std::sort(current.begin(), current.end());
    // With the same rows already selected, the current row is left where the user put it.
    if (current == rows) return;
    QItemSelection wanted;
    // Joins neighbouring rows into ranges: rows 2, 3, 4 and 7 become 2 to 4 and 7 alone.
    for (size_t i = 0; i < rows.size();) {
        size_t j = i;
        while (j + 1 < rows.size() && rows[j + 1] == rows[j] + 1) ++j;
        wanted.select(rowsModel_->index(rows[i]), rowsModel_->index(rows[j]));
        i = j + 1;
    }
    applying_ = true;
    selection->select(wanted, QItemSelectionModel::ClearAndSelect);
    // Keyboard movement starts from the first selected row; NoUpdate moves the current row without
    // touching the selection.
    if (!rows.empty()) selection->setCurrentIndex(rowsModel_->index(rows.front()), QItemSelectionModel::NoUpdate);
    applying_ = false;
}

void ScriptPage::listSelectionChanged()
{
    if (applying_) return;
    // Built from the list's rows alone, so an edit by the user drops remembered ids that have no
    // visible row.
    ParagraphIDs ids;
    for (const QModelIndex& index : list_->selectionModel()->selectedIndexes()) {
        if (const Row* row = rowAt(index)) ids.insert(row->paragraph.id);
    }
    if (ids == selection_) return;
    selection_ = ids;
    emit selectionEdited(ids);
}

void ScriptPage::setReveal(const std::optional<Reveal>& request)
{
    // An empty request leaves lastReveal_ as it is, so repeating the last request after an empty
    // one still does nothing.
    if (!request || request == lastReveal_) return;
    lastReveal_ = request;
    QPointer<ScriptPage> self(this);
    // Runs from the event loop, once the current call chain is done. The id is looked up then, so
    // rows reloaded in the meantime are found at their new place.
    QTimer::singleShot(0, this, [self, id = request->id] {
        if (self) self->reveal(id);
    });
}

void ScriptPage::reveal(int64_t id)
{
    const auto row = rowOf(id);
    if (!row) return;
    list_->scrollTo(rowsModel_->index(*row), QAbstractItemView::PositionAtCenter);
    if (list_->window()) list_->setFocus(Qt::OtherFocusReason);
}

void ScriptPage::setNotSpokenColor(const std::optional<QColor>& colour)
{
    if (colour == notSpokenColor_) return;
    notSpokenColor_ = colour;
    // Colour does not affect heights, so a repaint is enough.
    refreshVisibleRows();
}

void ScriptPage::refreshVisibleRows() { list_->viewport()->update(); }

ParagraphIDs ScriptPage::targetIDs(int64_t id) const
{
    // With 3 and 5 selected, a command on 5 acts on both, while one on 8 acts on 8 alone and
    // leaves the selection as it is.
    if (selection_.count(id)) return selection_;
    return {id};
}

bool ScriptPage::targetsHaveRoles(const ParagraphIDs& targets) const
{
    // Refusing here is what lets buildRoleMenu use model_ without a check; both menus ask this
    // first. One heading among the targets is enough to refuse, while ids the model does not know
    // are passed over.
    if (!model_) return false;
    for (int64_t id : targets) {
        if (const ReviewParagraph* p = model_->model().paragraph(id); p && isHeading(*p)) return false;
    }
    return true;
}

QMenu* ScriptPage::newMenu()
{
    auto* menu = new QMenu(this);
    // The menu deletes itself when closed, so callers must not hold on to it. As a child of the
    // page it also goes when the page does.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    return menu;
}

void ScriptPage::buildRoleMenu(QMenu* menu, const ParagraphIDs& targets)
{
    //: Section of the role menu: the characters a paragraph can be given to
    menu->addSection(tr("Speech of"));
    // The actions may fire after the model has gone or the rows and selection have changed. They
    // therefore hold a guarded pointer and their own copies of the targets and the name.
    QPointer<StructureModelObject> model = model_;
    for (const SpeakerCount& character : model_->model().characters()) {
        QAction* item = menu->addAction(menuTitle(QString::fromStdU16String(character.name)));
        connect(item, &QAction::triggered, this, [model, targets, name = character.name] {
            if (model) model->model().applyChange(ParagraphRole::speech(name), targets);
        });
    }
    //: Role menu item: give the paragraphs to a character not yet in the script
    QAction* fresh = menu->addAction(tr("New Character…"));
    connect(fresh, &QAction::triggered, this, [this, targets] {
        if (newCharacter) newCharacter(targets);
    });
    menu->addSeparator();
    //: Role menu item: the paragraphs are not spoken
    QAction* notSpoken = menu->addAction(tr("Not Spoken"));
    connect(notSpoken, &QAction::triggered, this, [model, targets] {
        if (model) model->model().applyChange(ParagraphRole::direction(), targets);
    });
}

QMenu* ScriptPage::showRoleMenu(int64_t id)
{
    const ParagraphIDs targets = targetIDs(id);
    if (!targetsHaveRoles(targets)) return nullptr;
    QMenu* menu = newMenu();
    buildRoleMenu(menu, targets);
    // Just under the role area: 12 pixels in and 4 + 17 + 2 = 23 down from the row's corner, or
    // from the viewport's corner if the paragraph has no row.
    QPoint at(paragraphCell::roleLeft, paragraphCell::roleTop + paragraphCell::roleHeight + 2);
    if (const auto row = rowOf(id)) at += list_->visualRect(rowsModel_->index(*row)).topLeft();
    popup(menu, list_->viewport()->mapToGlobal(at));
    return menu;
}

// Builds the menu without showing it; the caller opens it. Null means no row or targets that
// include a heading.
QMenu* ScriptPage::contextMenu(int row)
{
    if (row < 0 || size_t(row) >= rows_.size()) return nullptr;
    const int64_t id = rows_[size_t(row)].paragraph.id;
    const ParagraphIDs targets = targetIDs(id);
    if (!targetsHaveRoles(targets)) return nullptr;
    QMenu* menu = newMenu();
    buildRoleMenu(menu, targets);
    // The command needs one paragraph as its end point, so it is missing when several are
    // targeted.
    if (targets.size() == 1) {
        menu->addSeparator();
        QPointer<StructureModelObject> model = model_;
        const int64_t only = *targets.begin();
        //: Context menu item: this paragraph and every speech before it are not spoken
        QAction* upTo = menu->addAction(tr("Not Spoken Up to Here"));
        connect(upTo, &QAction::triggered, this, [model, only] {
            if (model) model->model().markNotSpoken(only);
        });
    }
    return menu;
}

void ScriptPage::columnResized(int width)
{
    // The column is back at the width the rows were measured for, so a pending new layout is no
    // longer needed.
    if (width == heights_.width()) {
        resizeTimer_.stop();
        return;
    }
    // Before the page is shown nothing on screen depends on the old heights.
    if (!list_->isVisible() || heights_.width() < 0) {
        heights_.setWidth(width);
        // This can run inside the list's resize event, so the layout is left to the event loop.
        list_->scheduleDelayedItemsLayout();
        return;
    }
    // Restarts a running timer: steps 50 ms apart lead to a single layout, 150 ms after the last.
    resizeTimer_.start();
}

void ScriptPage::settleColumnResize()
{
    resizeTimer_.stop();
    const int width = list_->viewport()->width();
    if (width == heights_.width()) return;
    if (rows_.empty()) {
        heights_.setWidth(width);
        return;
    }
    // Must be read before the heights change, as the new layout can put another row at the top.
    // Scrolling back to it keeps the reader's place, with that row's upper edge at the top.
    const QModelIndex first = list_->indexAt(QPoint(0, 0));
    heights_.setWidth(width);
    list_->doItemsLayout();
    if (first.isValid()) list_->scrollTo(first, QAbstractItemView::PositionAtTop);
}

} // namespace lumetra
