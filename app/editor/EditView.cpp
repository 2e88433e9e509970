#include "app/editor/EditView.h"

#include "app/editor/CorrectionBanner.h"
#include "app/editor/InlineTitleField.h"
#include "app/editor/SpellChecker.h"
#include "app/editor/StatusBar.h"
#include "app/editor/TitlesDelegate.h"
#include "app/editor/TitlesModel.h"
#include "app/widgets/SteadyScrollBar.h"
#include "app/widgets/TitleLook.h"
#include "app/project/LumetraDocument.h"
#include "app/document/TitleEditing.h"
#include "engine/Utilities.h"
#include "app/platform/Preferences.h"

#include <QApplication>
#include <QFrame>
#include <QHeaderView>
#include <QKeyEvent>
#include <QImage>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace lumetra {
namespace {

// The table lays out the rows a scroll will show before it scrolls: a row brought into view
// with its estimated height would grow out of the place the scroll gave it.
class TitlesTable final : public QTableView {
public:
    explicit TitlesTable(std::function<void(const QModelIndex&)> beforeScroll) : beforeScroll_(std::move(beforeScroll))
    {
        setVerticalScrollBar(new SteadyScrollBar(Qt::Vertical));
        // One row whose height changes (the edited one, as its field goes) moves the rows below it:
        // their pixels are moved instead of drawn again. Qt draws every row below anew.
        // QTableView makes that connection by name.
        if (disconnect(verticalHeader(), SIGNAL(sectionResized(int, int, int)), this, SLOT(rowResized(int, int, int))))
            connect(verticalHeader(), &QHeaderView::sectionResized, this, &TitlesTable::noteRowResized);
    }

    void scrollTo(const QModelIndex& index, ScrollHint hint) override
    {
        if (index.isValid() && beforeScroll_) beforeScroll_(index);
        QTableView::scrollTo(index, hint);
    }

protected:
    // Gaining or losing the focus repaints the whole table in Qt, yet all it changes is the
    // palette the rows are drawn with. The focus comes back from the inline field after every
    // title typed in place: when the rows that are not selected look the same either way, only
    // the selected ones, the current cell and (when the style draws it apart) the frame are drawn
    // again.
    void focusInEvent(QFocusEvent* event) override
    {
        if (!currentIndex().isValid() || !unselectedRowsIgnoreFocus()) return QTableView::focusInEvent(event);
        setAttribute(Qt::WA_InputMethodEnabled, bool(currentIndex().flags() & Qt::ItemIsEditable));
        updateFocusedParts();
    }
    void focusOutEvent(QFocusEvent* event) override
    {
        if (!unselectedRowsIgnoreFocus()) return QTableView::focusOutEvent(event);
        updateFocusedParts();
    }

private:
    bool unselectedRowsIgnoreFocus() const
    {
        const QPalette& colours = palette();
        for (const auto role : {QPalette::Text, QPalette::Base, QPalette::AlternateBase, QPalette::Window, QPalette::WindowText})
            if (colours.brush(QPalette::Active, role) != colours.brush(QPalette::Inactive, role)) return false;
        return true;
    }
    void updateFocusedParts()
    {
        if (frameShowsFocus()) update(QRegion(rect()).subtracted(QRegion(contentsRect())));
        QRegion rows = visualRect(currentIndex());
        if (selectionModel()) rows += visualRegionForSelection(selectionModel()->selection());
        viewport()->update(rows);
    }

    // Whether the style draws the frame apart with the focus (many draw it the same): drawn
    // small both ways and compared, once for each style and palette.
    bool frameShowsFocus()
    {
        if (!frameShowsFocus_) {
            QStyleOptionFrame option;
            initStyleOption(&option);
            option.rect = QRect(0, 0, 24, 24);
            const auto draw = [&](bool focused) {
                QImage image(option.rect.size(), QImage::Format_ARGB32_Premultiplied);
                image.fill(Qt::transparent);
                QStyleOptionFrame frame = option;
                frame.state.setFlag(QStyle::State_HasFocus, focused);
                {
                    QPainter painter(&image);
                    style()->drawControl(QStyle::CE_ShapedFrame, &frame, &painter, this);
                }
                return image;
            };
            frameShowsFocus_ = draw(true) != draw(false);
        }
        return *frameShowsFocus_;
    }
    void changeEvent(QEvent* event) override
    {
        frameShowsFocus_.reset();
        QTableView::changeEvent(event);
    }

    void noteRowResized(int row, int oldHeight, int newHeight)
    {
        if (resized_.empty()) QTimer::singleShot(0, this, [this] { moveResizedRows(); });
        resized_.push_back({row, oldHeight, newHeight});
    }

    // What Qt does a turn after rows change height, but for one row in view: the rows below it
    // keep their pixels, moved by the change, and only the row and the strip it uncovers are drawn.
    void moveResizedRows()
    {
        const std::vector<Resize> resized = std::exchange(resized_, {});
        if (resized.empty()) return;
        QWidget* port = viewport();
        const int scrolled = verticalScrollBar()->value();
        updateGeometries();
        const int width = port->width();
        const int height = port->height();
        int top = height;
        for (const Resize& r : resized) top = std::min(top, rowViewportPosition(r.row));
        const Resize& first = resized.front();
        const bool oneRow = std::all_of(resized.begin(), resized.end(), [&](const Resize& r) { return r.row == first.row; });
        const int before = first.oldHeight;
        const int after = resized.back().newHeight;
        const int below = top + std::min(before, after);
        if (!oneRow || top < 0 || verticalScrollBar()->value() != scrolled || before == after || below >= height
            || childInView(QRect(0, below, width, height - below))) {
            if (top < height) port->update(QRect(0, top, width, height - top));
            return;
        }
        port->update(QRect(0, top, width, std::max(before, after)));
        port->scroll(0, after - before, QRect(0, below, width, height - below));
    }

    bool childInView(const QRect& area) const
    {
        for (const QObject* child : viewport()->children()) {
            const auto* widget = qobject_cast<const QWidget*>(child);
            if (widget && widget->isVisible() && widget->geometry().intersects(area)) return true;
        }
        return false;
    }

    struct Resize {
        int row, oldHeight, newHeight;
    };
    std::vector<Resize> resized_;
    std::optional<bool> frameShowsFocus_;
    std::function<void(const QModelIndex&)> beforeScroll_;
};

} // namespace

EditView::EditView(ProjectBinding project, Callbacks callbacks, QWidget* parent,
                   TitleFits::MeasureFactory measureFactory)
    : QWidget(parent), project_(std::move(project)), callbacks_(std::move(callbacks)),
      minLetterWidthPx_(Preferences::defaultMinLetterWidthPx), fits_(std::move(measureFactory)),
      heights_(std::make_unique<RowHeights>())
{
    heights_->setFont(titleFont(font()));
    model_ = new TitlesModel(&fits_, this);
    delegate_ = new TitlesDelegate(*heights_, this);

    table_ = new TitlesTable([this](const QModelIndex& index) { layOutRowsAround(index.row()); });
    table_->setModel(model_);
    table_->setItemDelegate(delegate_);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setShowGrid(false);
    table_->setWordWrap(true);
    table_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    table_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    table_->verticalHeader()->hide();
    // Row heights come from the height cache; the header never asks every row for its size.
    table_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table_->verticalHeader()->setMinimumSectionSize(1);
    // Most titles are one or two lines that do not wrap: a new row starts at one line's height.
    table_->verticalHeader()->setDefaultSectionSize(heights_->estimate(QString(), TitleForm::text));
    QHeaderView* header = table_->horizontalHeader();
    header->setMinimumSectionSize(1);
    header->setStretchLastSection(false);
    header->setHighlightSections(false);
    for (int c = 0; c < lumetra::columnCount; ++c) {
        if (auto width = columnWidth(Column(c))) {
            header->setSectionResizeMode(c, QHeaderView::Interactive);
            header->resizeSection(c, width->ideal);
        } else {
            header->setSectionResizeMode(c, QHeaderView::Stretch);
        }
    }
    connect(header, &QHeaderView::sectionResized, this, [this](int column, int, int width) {
        if (Column(column) == Column::title) scheduleRowHeights();
        else clampColumn(column, width);
    });
    table_->installEventFilter(this);
    table_->viewport()->installEventFilter(this);

    InlineEditing::Host host;
    host.project = project_;
    host.fits = &fits_;
    host.model = model_;
    host.table = table_;
    host.language = [this] { return language_; };
    host.select = [this](const std::optional<Uuid>& id) { select(id); };
    host.rowsChanged = [this](const std::vector<Uuid>& ids) { refreshRows(ids); };
    host.fitsChanged = [this](const Uuid& id) { fitsChanged(id); };
    host.barsChanged = [this] { refreshBars(); };
    host.rowHeightChanged = [this](int row) { updateRowHeights(row, row); };
    host.spelling = [this] { return spelling_; };
    host.names = [this] { return names_ ? names_() : namesOfThePlay(project_.get()); };
    inline_ = new InlineEditing(std::move(host), this);

    connect(table_->selectionModel(), &QItemSelectionModel::selectionChanged, this, &EditView::tableSelectionChanged);
    connect(table_, &QTableView::doubleClicked, this, [this](const QModelIndex& index) {
        if (index.isValid()) beginEditing(model_->row(index.row()).id());
    });
    table_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(table_, &QTableView::customContextMenuRequested, this, &EditView::showContextMenu);
    connect(table_, &QTableView::clicked, this, [this](const QModelIndex& index) {
        if (index.isValid() && Column(index.column()) == Column::title)
            beginEditingOnSlowClick(model_->row(index.row()).id());
    });
    connect(model_, &TitlesModel::rowsInserted, this, [this](const QModelIndex&, int first, int last) {
        if (size_t(first) <= rowRounds_.size())
            rowRounds_.insert(rowRounds_.begin() + first, size_t(last - first + 1), 0);
        updateRowHeights(first, last);
    });
    connect(model_, &TitlesModel::rowsRemoved, this, [this](const QModelIndex&, int first, int last) {
        if (size_t(last) < rowRounds_.size())
            rowRounds_.erase(rowRounds_.begin() + first, rowRounds_.begin() + last + 1);
        // Rows below move up into view.
        layOutRowsInView();
    });
    // Rows come into view by scrolling: they are laid out before they are painted.
    connect(table_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { layOutRowsInView(); });
    connect(model_, &TitlesModel::dataChanged, this, [this](const QModelIndex& topLeft, const QModelIndex& bottomRight) {
        // Only the Title column's text sets a row's height (rows renumbered keep theirs).
        if (topLeft.column() <= int(Column::title) && bottomRight.column() >= int(Column::title))
            updateRowHeights(topLeft.row(), bottomRight.row());
    });

    banner_ = new CorrectionBanner;
    banner_->hide();
    connect(banner_, &CorrectionBanner::updateClicked, this, [this] {
        if (callbacks_.updateList) callbacks_.updateList();
    });
    connect(banner_, &CorrectionBanner::doneClicked, this, [this] {
        if (callbacks_.correct) callbacks_.correct(std::nullopt);
    });

    statusBar_ = new StatusBar({[this](std::optional<std::u16string> code) {
                                    if (callbacks_.chooseLanguage) callbacks_.chooseLanguage(code);
                                },
                                [this](TranslationService service) {
                                    if (callbacks_.translateMissing) callbacks_.translateMissing(service);
                                },
                                [this](std::optional<CorrectionMode> mode) {
                                    if (callbacks_.correct) callbacks_.correct(mode);
                                }});

    auto* divider = new QFrame;
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Plain);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(banner_);
    column->addWidget(table_, 1);
    column->addWidget(divider);
    column->addWidget(statusBar_);

    recompute();
}

EditView::EditView(LumetraDocument& document, Callbacks callbacks, QWidget* parent)
    : EditView(binding(document), std::move(callbacks), parent)
{
}

EditView::~EditView() { model_->forgetNumbers(); }

ProjectBinding EditView::binding(LumetraDocument& document)
{
    return {[&document]() -> const Project& { return document.project(); },
            [&document](Project project, const QString& undoName) { document.setProject(std::move(project), undoName); }};
}

void EditView::setMinLetterWidthPx(double width)
{
    if (width == minLetterWidthPx_) return;
    minLetterWidthPx_ = width;
    recompute();
}

void EditView::projectChanged() { recompute(); }

void EditView::recompute()
{
    fits_.recompute(project_.get(), language_, minLetterWidthPx_);
    inline_->forgetGoneTitle();
    syncRows();
    refreshBars();
}

void EditView::projectChanged(const ProjectChange& change)
{
    if (!change.any()) return;
    const Project& project = project_.get();
    const std::optional<TitlesChange>& titles = change.titles;
    switch (fits_.apply(project, language_, minLetterWidthPx_, titles, change.before ? &change.before->titles : nullptr)) {
    case TitleFits::Updated::inPlace:
        if (titles && titles->first + titles->inserted <= project.titles.size()) {
            std::vector<Uuid> ids;
            ids.reserve(titles->inserted);
            for (size_t i = titles->first; i < titles->first + titles->inserted; ++i) ids.push_back(project.titles[i].id);
            refreshRows(ids);
        }
        break;
    case TitleFits::Updated::shifted:
        inline_->forgetGoneTitle();
        if (!replaceRows(change)) syncRows();
        break;
    case TitleFits::Updated::recomputed:
        inline_->forgetGoneTitle();
        syncRows();
        break;
    }
    refreshBars();
}

bool EditView::replaceRows(const ProjectChange& change)
{
    // A filtered list is listed again; so is one that does not show the titles the change began
    // with (the list was made after it).
    if (shownIDs_ || !change.titles || !change.before) return false;
    const TitlesChange& titles = *change.titles;
    const Titles& before = change.before->titles;
    const Project& project = project_.get();
    if (size_t(model_->rowCount()) != before.size() || titles.first + titles.removed > before.size()
        || titles.first + titles.inserted > project.titles.size())
        return false;
    for (size_t i = titles.first; i < titles.first + titles.removed; ++i)
        if (model_->row(int(i)).id() != before[i].id) return false;
    std::vector<TitleRow> rows;
    rows.reserve(titles.inserted);
    for (size_t i = titles.first; i < titles.first + titles.inserted; ++i) {
        TitleRow row = makeTitleRow(project.titles, i, language_, fits_);
        row.editing = editing() == row.id();
        rows.push_back(std::move(row));
    }
    // Without a filter every title is shown, the edited one too.
    const bool editedShown = editing().has_value();
    inline_->rowsWillChange(editedShown);
    model_->replaceRows(int(titles.first), int(titles.removed), std::move(rows),
                        int64_t(titles.inserted) - int64_t(titles.removed));
    inline_->rowsDidChange(editedShown);
    applySelectionToTable();
    return true;
}

void EditView::fitsChanged(const Uuid& id)
{
    refreshRows({id});
    refreshBars();
}

void EditView::refreshRows(const std::vector<Uuid>& ids)
{
    const Project& project = project_.get();
    const bool editedShown = editing() && model_->rowOf(*editing()) >= 0;
    inline_->rowsWillChange(editedShown);
    for (const Uuid& id : ids) {
        const int r = model_->rowOf(id);
        const int64_t number = fits_.number(id);
        if (r < 0 || number < 1 || size_t(number) > project.titles.size()) continue;
        const TitleItem& title = project.titles[size_t(number - 1)];
        if (title.id != id) continue; // numbers of an older project: the next recompute builds it
        TitleRow row = makeTitleRow(project.titles, size_t(number - 1), language_, fits_);
        row.editing = editing() == row.id();
        model_->setRow(r, std::move(row));
    }
    inline_->rowsDidChange(editedShown);
    applySelectionToTable();
}

std::vector<size_t> EditView::visibleTitles() const { return lumetra::visibleTitles(project_.get(), shownIDs_); }

TitleCounts EditView::counts() const { return counter_.count(project_.get(), language_, fits_); }

void EditView::syncRows()
{
    const Project& project = project_.get();
    const std::vector<size_t> shown = visibleTitles();
    std::vector<TitleRow> rows;
    rows.reserve(shown.size());
    bool editedShown = false;
    for (size_t position : shown) {
        TitleRow row = makeTitleRow(project.titles, position, language_, fits_);
        row.editing = editing() == row.id();
        editedShown = editedShown || row.editing;
        rows.push_back(std::move(row));
    }
    inline_->rowsWillChange(editedShown);
    model_->setRows(std::move(rows));
    inline_->rowsDidChange(editedShown);
    applySelectionToTable();
}

void EditView::refreshBars()
{
    StatusBarState state;
    state.counts = counts();
    if (const auto& measure = fits_.measure()) {
        state.nominalChars = measure->nominalChars;
        state.maxLines = measure->maxLines;
    }
    state.languages = languageChoices(project_.get());
    state.missingServices = missingServices_;
    state.correction = correction_;
    state.spellingCount = spellingCount_;
    statusBar_->setState(state, language_);

    banner_->setVisible(correction_.has_value());
    if (correction_) banner_->setContent(correctionBannerContent(*correction_, model_->rowCount(), listStale_));
}

void EditView::setSelection(const std::optional<Uuid>& selection)
{
    if (selection == selection_) return;
    selection_ = selection;
    selectedAt_ = std::chrono::steady_clock::now();
    applySelectionToTable();
}

void EditView::applySelectionToTable()
{
    const int row = selection_ ? model_->rowOf(*selection_) : -1;
    QItemSelectionModel* selectionModel = table_->selectionModel();
    const QModelIndexList current = selectionModel->selectedRows();
    if (row < 0 ? current.isEmpty() : (current.size() == 1 && current.front().row() == row)) return;
    applyingSelection_ = true;
    if (row < 0) {
        selectionModel->clearSelection();
    } else {
        selectionModel->setCurrentIndex(model_->index(row, int(Column::title)),
                                        QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
    applyingSelection_ = false;
}

void EditView::tableSelectionChanged()
{
    if (applyingSelection_) return;
    const QModelIndexList rows = table_->selectionModel()->selectedRows();
    std::optional<Uuid> selected;
    if (!rows.isEmpty()) selected = model_->row(rows.front().row()).id();
    else if (selection_ && model_->rowOf(*selection_) < 0) return; // a selection the filter hides stays
    if (selected == selection_) return;
    selection_ = selected;
    selectedAt_ = std::chrono::steady_clock::now();
    if (callbacks_.select) callbacks_.select(selected);
}

void EditView::setRevealToken(int64_t token)
{
    if (token == revealToken_) return;
    revealToken_ = token;
    revealSelection(true);
}

void EditView::revealSelection(bool onTokenChange)
{
    if (selection_) {
        const int row = model_->rowOf(*selection_);
        if (row >= 0) table_->scrollTo(model_->index(row, int(Column::title)), QAbstractItemView::PositionAtCenter);
    }
    if (selection_ || onTokenChange) scheduleRevealTry(0, ++revealRun_);
}

void EditView::scheduleRevealTry(int attempt, quint64 run)
{
    QTimer::singleShot(revealDelay(attempt), this, [this, attempt, run] {
        if (run != revealRun_) return; // a newer request took over
        if (!centerSelectedRow() && attempt + 1 < revealTries) scheduleRevealTry(attempt + 1, run);
    });
}

bool EditView::centerSelectedRow()
{
    if (editing() || !selection_) return true;
    const int row = model_->rowOf(*selection_);
    if (row < 0) return true;
    if (!table_->isVisible() || !table_->window() || table_->rowHeight(row) <= 0) return false;
    // Heights still to be laid out would move the row after centring it.
    if (heightsQueued_) layoutRowHeights();
    // Rows that come into view are laid out as they come, which can move the row from the middle
    // once; the second scroll finds them laid out.
    const QModelIndex index = model_->index(row, int(Column::title));
    table_->scrollTo(index, QAbstractItemView::PositionAtCenter);
    table_->scrollTo(index, QAbstractItemView::PositionAtCenter);
    table_->setFocus(Qt::OtherFocusReason);
    return true;
}

void EditView::setLanguage(const std::optional<std::u16string>& language)
{
    if (language == language_) return;
    endEditing();
    language_ = language;
    recompute();
}

void EditView::setMissingServices(std::vector<TranslationService> services)
{
    if (services == missingServices_) return;
    missingServices_ = std::move(services);
    refreshBars();
}

void EditView::setCorrection(std::optional<CorrectionMode> mode, std::optional<std::unordered_set<Uuid>> shownIDs,
                             bool listStale)
{
    // The window renders often; an unchanged mode redraws nothing.
    if (mode == correction_ && shownIDs == shownIDs_ && listStale == listStale_) return;
    correction_ = mode;
    const bool listChanged = shownIDs != shownIDs_;
    shownIDs_ = std::move(shownIDs);
    listStale_ = listStale;
    if (listChanged) syncRows();
    refreshBars();
}

void EditView::setSpellingCount(std::optional<int64_t> count)
{
    if (count == spellingCount_) return;
    spellingCount_ = count;
    refreshBars();
}

void EditView::write(Project project, const QString& undoName) { project_.set(std::move(project), undoName); }

void EditView::select(const std::optional<Uuid>& id)
{
    selection_ = id;
    selectedAt_ = std::chrono::steady_clock::now();
    applySelectionToTable();
    if (callbacks_.select) callbacks_.select(id);
}

std::vector<RowMenuItem> EditView::contextMenu(const std::vector<Uuid>& ids) const
{
    return rowMenuItems(project_.get(), fits_, missingServices_, ids);
}

void EditView::perform(const RowMenuItem& item, const Uuid& id)
{
    if (item.action != RowMenuAction::edit) endEditing();
    switch (item.action) {
    case RowMenuAction::divider: break;
    case RowMenuAction::edit: beginEditing(id); break;
    case RowMenuAction::suggestSplit:
        if (callbacks_.suggestSplit) callbacks_.suggestSplit(id);
        break;
    case RowMenuAction::translate:
        if (item.service && callbacks_.translateRows) callbacks_.translateRows({id}, *item.service);
        break;
    case RowMenuAction::insert:
        if (item.kind) insertTitle(*item.kind, id, item.forward);
        break;
    case RowMenuAction::merge: merge(item.forward, id); break;
    case RowMenuAction::remove: deleteTitle(id); break;
    }
}

QMenu* EditView::makeContextMenu(const std::vector<Uuid>& ids, QWidget* parent)
{
    if (ids.empty()) return new QMenu(parent);
    const Uuid id = ids.front();
    return makeRowMenu(contextMenu(ids), [this, id](const RowMenuItem& item) { perform(item, id); }, parent);
}

void EditView::showContextMenu(const QPoint& position)
{
    const QModelIndex index = table_->indexAt(position);
    if (!index.isValid()) return;
    QMenu* menu = makeContextMenu({model_->row(index.row()).id()}, this);
    if (!menu->isEmpty()) menu->exec(table_->viewport()->mapToGlobal(position));
    menu->deleteLater();
}

void EditView::merge(bool next, const Uuid& id)
{
    auto change = mergeTitles(project_.get(), next, id, titleMeasure());
    if (!change) return;
    //: Undo name: two titles joined
    write(std::move(change->project), tr("Merge Titles"));
    select(change->selection);
}

void EditView::deleteTitle(const Uuid& id)
{
    auto change = lumetra::deleteTitle(project_.get(), id);
    if (!change) return;
    //: Undo name
    write(std::move(change->project), tr("Delete Title"));
    select(change->selection);
}

void EditView::insertTitle(InsertKind kind, const Uuid& id, bool below)
{
    auto change = lumetra::insertTitle(project_.get(), kind, id, below);
    if (!change) return;
    QString name;
    switch (kind) {
    //: Undo name
    case InsertKind::title: name = tr("Insert Title"); break;
    //: Undo name
    case InsertKind::announcement: name = tr("Insert Announcement"); break;
    //: Undo name
    case InsertKind::blackout: name = tr("Insert Blackout"); break;
    }
    write(std::move(change->project), name);
    select(change->selection);
    if (insertStartsEditing(kind)) setEditing(change->selection, QString(), true);
}

void EditView::beginEditingOnSlowClick(const Uuid& id)
{
    const auto interval = std::chrono::milliseconds(QApplication::doubleClickInterval());
    if (slowClickBeginsEditing(id, selection_, selectedAt_, std::chrono::steady_clock::now(), interval))
        beginEditing(id);
}

bool EditView::eventFilter(QObject* watched, QEvent* event)
{
    // A taller viewport shows more rows; whatever else brought rows into view, they are laid out
    // before they are painted.
    if (watched == table_->viewport() && (event->type() == QEvent::Resize || event->type() == QEvent::Paint))
        layOutRowsInView();
    if (watched == table_ && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            if (!returnBeginsEditing(editing(), selection_)) return false;
            beginEditing(*selection_);
            return true;
        }
        if (key->matches(QKeySequence::Delete) || key->key() == Qt::Key_Backspace) {
            if (editing() || !selection_) return false;
            deleteTitle(*selection_);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void EditView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    scheduleRowHeights();
    // Each time the list comes on screen (back from the Structure pane or Show mode, say).
    revealSelection(false);
}

void EditView::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        heights_->setFont(titleFont(font()));
        table_->verticalHeader()->setDefaultSectionSize(heights_->estimate(QString(), TitleForm::text));
        scheduleRowHeights();
    }
}

void EditView::clampColumn(int column, int width)
{
    const auto bounds = columnWidth(Column(column));
    if (!bounds) return;
    const int clamped = std::clamp(width, bounds->minimum, bounds->maximum);
    if (clamped != width) table_->horizontalHeader()->resizeSection(column, clamped);
}

void EditView::scheduleRowHeights()
{
    if (heightsQueued_) return;
    heightsQueued_ = true;
    // Resizes come in bursts; lay the rows out once, on the next turn.
    QTimer::singleShot(0, this, [this] {
        if (heightsQueued_) layoutRowHeights();
    });
}

void EditView::layoutRowHeights()
{
    heightsQueued_ = false;
    // The width or the font changed: every height laid out so far is only an estimate now.
    ++layoutRound_;
    layOutRowsInView();
}

bool EditView::rowLaidOut(int row) const
{
    return row >= 0 && size_t(row) < rowRounds_.size() && rowRounds_[size_t(row)] == layoutRound_;
}

namespace {

// Each section resize of a visible header finds its own position anew, a walk over every row
// before it; while updates are off a resize is a constant step, and the positions are found
// once, when next asked for.
class HeaderBatch {
public:
    explicit HeaderBatch(QWidget* header) : header_(header), wasEnabled_(header->updatesEnabled())
    {
        if (wasEnabled_) header_->setUpdatesEnabled(false);
    }
    ~HeaderBatch()
    {
        if (wasEnabled_) header_->setUpdatesEnabled(true);
    }
    HeaderBatch(const HeaderBatch&) = delete;
    HeaderBatch& operator=(const HeaderBatch&) = delete;

private:
    QWidget* header_;
    bool wasEnabled_;
};

} // namespace

void EditView::updateRowHeights(int first, int last)
{
    const int count = model_->rowCount();
    if (rowRounds_.size() != size_t(count)) rowRounds_.resize(size_t(count), 0);
    first = std::max(first, 0);
    last = std::min(last, count - 1);
    if (first > last) return;
    // Before the table is laid out its Title column has no real width yet: heights measured then
    // would be thrown away at the first resize, so the rows take estimates until it is shown.
    const bool shown = table_->isVisible();
    const int width = table_->columnWidth(int(Column::title));
    {
        const HeaderBatch batch(table_->verticalHeader());
        for (int r = first; r <= last; ++r) {
            const TitleRow& row = model_->row(r);
            quint32 round = 0;
            int height = 0;
            if (const auto field = row.editing ? inline_->fieldHeight(row.id(), width) : std::nullopt) {
                height = *field;
                round = layoutRound_;
            } else {
                const QString text = row.form == TitleForm::blank ? QString() : row.text();
                // A text laid out before at this width (a row renumbered, say) keeps its height.
                if (const auto known = shown ? heights_->cached(text, row.form, width) : std::nullopt) {
                    height = *known;
                    round = layoutRound_;
                } else {
                    height = heights_->estimate(text, row.form);
                }
            }
            rowRounds_[size_t(r)] = round;
            if (table_->rowHeight(r) != height) table_->setRowHeight(r, height);
        }
    }
    layOutRowsInView();
}

// Only the rows that show are laid out: a long play opens and scrolls at the cost of one screen.
void EditView::layOutRowsInView()
{
    if (!table_->isVisible()) return;
    const int count = model_->rowCount();
    if (rowRounds_.size() != size_t(count)) rowRounds_.resize(size_t(count), 0);
    int r = table_->rowAt(0);
    if (r < 0) return;
    const int width = table_->columnWidth(int(Column::title));
    const int bottom = table_->viewport()->height();
    int y = table_->rowViewportPosition(r);
    const HeaderBatch batch(table_->verticalHeader());
    for (; r < count && y < bottom; ++r) y += layOutRow(r, width);
}

// Wherever a scroll to the row puts it, the rows around it that will show are laid out.
void EditView::layOutRowsAround(int target)
{
    const int count = model_->rowCount();
    if (!table_->isVisible() || target < 0 || target >= count) return;
    if (rowRounds_.size() != size_t(count)) rowRounds_.resize(size_t(count), 0);
    const int width = table_->columnWidth(int(Column::title));
    const int span = table_->viewport()->height();
    const HeaderBatch batch(table_->verticalHeader());
    int below = 0;
    for (int r = target; r < count && below < span; ++r) below += layOutRow(r, width);
    int above = 0;
    for (int r = target - 1; r >= 0 && above < span; --r) above += layOutRow(r, width);
}

int EditView::layOutRow(int r, int width)
{
    if (rowRounds_[size_t(r)] != layoutRound_) {
        const TitleRow& row = model_->row(r);
        int height = 0;
        if (const auto field = row.editing ? inline_->fieldHeight(row.id(), width) : std::nullopt) {
            height = *field;
        } else {
            const QString text = row.form == TitleForm::blank ? QString() : row.text();
            height = heights_->height(text, row.form, width);
        }
        rowRounds_[size_t(r)] = layoutRound_;
        if (table_->rowHeight(r) != height) table_->setRowHeight(r, height);
    }
    return table_->rowHeight(r);
}

} // namespace lumetra
