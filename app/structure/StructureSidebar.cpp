/*
 * Shows the characters or the paragraphs to check in one list and turns clicks, keys and menu
 * choices on its rows into selections, renames and reveals. A change in the model or of the tab
 * ends in rebuild, which throws the rows away and makes new ones. The selection and the rename
 * under way therefore live in selected_ and editing_, as values that are matched to rows again
 * afterwards. A selection made by the user reaches select through listSelectionChanged, while
 * applying_ marks the changes the code makes itself.
 */
#include "app/structure/StructureSidebar.h"

#include "app/widgets/Symbols.h"
#include "app/widgets/TitleLook.h"

#include <QApplication>
#include <QEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTabBar>
#include <QTimer>
#include <QVBoxLayout>

namespace lumetra {
namespace {

constexpr int SidebarKindRole = Qt::UserRole + 1;  // 0 check, 1 character
constexpr int SidebarIdRole = Qt::UserRole + 2;    // paragraph id of a check row
constexpr int SidebarNameRole = Qt::UserRole + 3;  // name of a character row
// Set on character rows alone; RowDelegate tells the two kinds of row apart by whether this value
// is there.
constexpr int SidebarCountRole = Qt::UserRole + 4; // the number of speeches, formatted

QString qstring(std::u16string_view s) { return QString::fromUtf16(s.data(), qsizetype(s.size())); }

// A character row: the name on the left, the number of its speeches on the right.
class RowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // The style draws the panel, so that a selected row looks native, and the two texts are drawn
    // by hand on top of it.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const QVariant count = index.data(SidebarCountRole);
        if (!count.isValid()) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        QFont digits = option.font;
        digits.setFamilies({QStringLiteral("monospace")});
        const QString number = count.toString();
        // The 12 pixels are the right margin of 8 and a gap of 4: with a number 20 wide, the name
        // ends 32 from the right edge and the number starts at 28.
        const int width = QFontMetrics(digits).horizontalAdvance(number) + 12;
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        const QWidget* widget = option.widget;
        QStyle* style = widget ? widget->style() : QApplication::style();
        style->drawPrimitive(QStyle::PE_PanelItemViewItem, &opt, painter, widget);
        const bool selected = option.state & QStyle::State_Selected;
        const QColor text = option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text);
        painter->save();
        const QRect name = option.rect.adjusted(8, 0, -width, 0);
        painter->setPen(text);
        painter->drawText(name, Qt::AlignLeft | Qt::AlignVCenter,
                          option.fontMetrics.elidedText(opt.text, Qt::ElideRight, name.width()));
        painter->setFont(digits);
        painter->setPen(selected ? text : secondaryColor(text));
        painter->drawText(option.rect.adjusted(0, 0, -8, 0), Qt::AlignRight | Qt::AlignVCenter, number);
        painter->restore();
    }
};

} // namespace

StructureSidebar::StructureSidebar(StructureModelObject& model, QWidget* parent) : QWidget(parent), model_(model)
{
    elapsed_.start();
    clock = [this] { return elapsed_.elapsed(); };

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* tabRow = new QWidget;
    auto* tabLayout = new QVBoxLayout(tabRow);
    tabLayout->setContentsMargins(8, 8, 8, 8);
    tabs_ = new QTabBar;
    tabs_->setExpanding(true);
    tabs_->setDrawBase(false);
    //: Accessible name of the sidebar's two lists
    tabs_->setAccessibleName(tr("List"));
    //: Sidebar tab: the characters of the script
    tabs_->addTab(tr("Characters"));
    // Gets its text, with the number of paragraphs, in rebuild. The tabs are added before
    // currentChanged is connected, since adding the first one emits it and would count as a
    // choice.
    tabs_->addTab(QString());
    tabLayout->addWidget(tabs_);
    layout->addWidget(tabRow);
    auto* divider = new QFrame;
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Sunken);
    layout->addWidget(divider);

    stack_ = new QStackedWidget;
    list_ = new QListWidget;
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setWordWrap(true);
    list_->setTextElideMode(Qt::ElideRight);
    list_->setFrameShape(QFrame::NoFrame);
    list_->setItemDelegate(new RowDelegate(list_));
    list_->setContextMenuPolicy(Qt::CustomContextMenu);
    // Keys arrive at the list and mouse presses at its viewport, so eventFilter has to watch both.
    list_->installEventFilter(this);
    list_->viewport()->installEventFilter(this);
    stack_->addWidget(list_);
    {
        auto* empty = new QWidget;
        auto* column = new QVBoxLayout(empty);
        column->addStretch();
        auto* icon = new QLabel;
        icon->setAlignment(Qt::AlignCenter);
        icon->setPixmap(style()->standardIcon(QStyle::SP_DialogApplyButton).pixmap(32, 32));
        column->addWidget(icon);
        //: Empty list of paragraphs to check
        auto* label = new QLabel(tr("Nothing to check"));
        label->setAlignment(Qt::AlignCenter);
        column->addWidget(label);
        column->addStretch();
        stack_->addWidget(empty);
    }
    layout->addWidget(stack_, 1);
    note_ = new QLabel;
    note_->setWordWrap(true);
    note_->setTextFormat(Qt::PlainText);
    note_->setContentsMargins(8, 6, 8, 6);
    note_->setObjectName(QStringLiteral("renameNote"));
    note_->hide();
    layout->addWidget(note_);

    // A child of the viewport, so that the rectangle of a row can serve as the field's geometry
    // without conversion.
    field_ = new QLineEdit(list_->viewport());
    //: Placeholder of the field that renames a character
    field_->setPlaceholderText(tr("Name"));
    field_->hide();
    field_->installEventFilter(this);

    // Any way the tab changes (click, arrow keys, wheel) chooses it; clicking the tab already
    // shown chooses nothing, so the list can still fall back to the characters.
    connect(tabs_, &QTabBar::currentChanged, this, [this](int index) {
        if (index >= 0) chooseTab(index == 0 ? Tab::characters : Tab::toCheck);
    });
    connect(list_, &QListWidget::itemSelectionChanged, this, [this] { listSelectionChanged(); });
    connect(list_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) { rowClicked(item); });
    connect(list_, &QWidget::customContextMenuRequested, this, [this](QPoint at) {
        const QListWidgetItem* item = list_->itemAt(at);
        if (QMenu* menu = contextMenu(item ? list_->row(item) : -1)) menu->popup(list_->viewport()->mapToGlobal(at));
    });
    connect(&model_, &StructureModelObject::charactersChanged, this, [this] { rebuild(); });
    connect(&model_, &StructureModelObject::toCheckChanged, this, [this] { rebuild(); });
    // Set before rebuild, which could otherwise take the first tab shown for a change of tab.
    lastShown_ = shownTab();
    rebuild();
}

StructureSidebar::~StructureSidebar() = default;

// Until a tab is chosen the answer follows the model, so the list moves to the characters by
// itself once no flagged paragraph is left. A chosen tab stays, even when its list is empty.
StructureSidebar::Tab StructureSidebar::shownTab() const
{
    if (chosenTab_) return *chosenTab_;
    return model_.model().toCheck().empty() ? Tab::characters : Tab::toCheck;
}

void StructureSidebar::chooseTab(Tab tab)
{
    chosenTab_ = tab;
    rebuild();
}

QString StructureSidebar::note() const { return note_->text(); }

bool StructureSidebar::showsEmptyState() const { return stack_->currentIndex() == 1; }

void StructureSidebar::setNote(const QString& text)
{
    note_->setText(text);
    note_->setVisible(!text.isEmpty());
}

// The identity of a row as a value, which outlives the row. Null, as from a press on empty space,
// gives no item.
std::optional<StructureSidebar::Item> StructureSidebar::itemOf(const QListWidgetItem* row) const
{
    if (!row) return std::nullopt;
    if (row->data(SidebarKindRole).toInt() == 0) return Item::check(row->data(SidebarIdRole).toLongLong());
    return Item::character(row->data(SidebarNameRole).toString().toStdU16String());
}

QListWidgetItem* StructureSidebar::rowOf(const Item& item) const
{
    for (int i = 0; i < list_->count(); ++i) {
        if (itemOf(list_->item(i)) == item) return list_->item(i);
    }
    return nullptr;
}

void StructureSidebar::rebuild()
{
    const StructureModel& model = model_.model();
    const Tab shown = shownTab();
    //: Sidebar tab: the paragraphs flagged for checking; %1 is their number
    {
        // Moving the tab here would otherwise come back through currentChanged as a choice by the
        // user and pin the tab.
        const QSignalBlocker quiet(tabs_);
        tabs_->setTabText(1, tr("To Check (%1)").arg(qlonglong(model.toCheck().size())));
        tabs_->setCurrentIndex(shown == Tab::characters ? 0 : 1);
    }

    // Clearing the list can change its selection; without the flag, listSelectionChanged would
    // pass that on and empty selected_ before the row is selected again below.
    applying_ = true;
    list_->clear();
    const int lineHeight = list_->fontMetrics().height();
    if (shown == Tab::toCheck) {
        const QIcon warning = QIcon(symbolPixmap(QStringLiteral("exclamationmark.triangle.fill"), QColor(255, 204, 0), 16));
        for (const ReviewParagraph& p : model.toCheck()) {
            QString text = qstring(p.text);
            text.replace(QChar(u'\n'), QChar(u' '));
            auto* row = new QListWidgetItem(warning, text, list_);
            row->setData(SidebarKindRole, 0);
            row->setData(SidebarIdRole, qlonglong(p.id));
            // Room for two lines and 8 pixels of padding, 40 with a line height of 16. The width
            // of 1 keeps a long paragraph from asking for a wider list.
            row->setSizeHint(QSize(1, 2 * lineHeight + 8));
        }
    } else {
        const QLocale locale;
        for (const SpeakerCount& c : model.characters()) {
            auto* row = new QListWidgetItem(qstring(c.name), list_);
            row->setData(SidebarKindRole, 1);
            row->setData(SidebarNameRole, qstring(c.name));
            row->setData(SidebarCountRole, locale.toString(qlonglong(c.speeches)));
            row->setToolTip(
                //: Help text of a character in the sidebar
                tr("Speeches of this character. Click the selected name to rename it; the name of another character "
                   "merges the two."));
        }
    }
    // Selected on the row directly and not through select, so that a rebuild neither reveals the
    // paragraph again nor restarts the guard time.
    if (selected_) {
        if (QListWidgetItem* row = rowOf(*selected_)) row->setSelected(true);
    }
    applying_ = false;
    stack_->setCurrentIndex(shown == Tab::toCheck && model.toCheck().empty() ? 1 : 0);
    if (editing_) showEditor();

    // The selection does not carry over between tabs. lastShown_ is updated first because select
    // can commit a rename, and a rebuild set off by that must not see the same change of tab
    // again.
    if (shown != lastShown_) {
        lastShown_ = shown;
        select(std::nullopt);
    }
}

void StructureSidebar::listSelectionChanged()
{
    if (applying_) return;
    const auto rows = list_->selectedItems();
    select(rows.isEmpty() ? std::nullopt : itemOf(rows.front()));
}

// selected_ is set before commitRename, which on success calls select for the new name and so
// replaces it. That inner call finds editing_ empty and does not loop. The rows are then matched
// to selected_ and not to item, to show whichever selection came out of it.
void StructureSidebar::select(const std::optional<Item>& item)
{
    if (item == selected_) return;
    selected_ = item;
    selectedAt_ = clock();
    if (editing_) commitRename();
    applying_ = true;
    list_->clearSelection();
    if (selected_) {
        if (QListWidgetItem* row = rowOf(*selected_)) {
            row->setSelected(true);
            list_->setCurrentItem(row, QItemSelectionModel::NoUpdate);
        }
    }
    applying_ = false;
    // If a rename committed above took over the selection, item is no longer selected and is not
    // brought into view.
    if (selected_ == item && item && item->kind == Item::Kind::check && reveal) reveal(item->id);
}

// Acts on a repeated click, not on the one that selects. When a click is reported the list has
// already selected the row, so the state at the press, kept in pressedOnSelected_, has to decide.
void StructureSidebar::rowClicked(QListWidgetItem* row)
{
    const auto item = itemOf(row);
    if (!item || !pressedOnSelected_ || item != selected_) return;
    if (item->kind == Item::Kind::check) {
        if (reveal) reveal(item->id);
    } else {
        handleNameTap(item->name);
    }
}

// A name selected at 1000 ms ignores a tap at 1400, as 400 is not more than selectGuardMs, and
// accepts one at 1401. The field then opens about 350 ms later, after renameDelayMs.
void StructureSidebar::handleNameTap(const std::u16string& name)
{
    if (selected_ != Item::character(name)) return;
    if (clock() - selectedAt_ <= selectGuardMs) return;
    QPointer<StructureSidebar> self(this);
    QTimer::singleShot(renameDelayMs, this, [self, name] {
        // Checked again after the delay: the selection may have moved on, and a second tap has a
        // timer of its own that must not reset the text being typed.
        if (self && self->selected_ == Item::character(name) && !self->editing_) self->startEditing(name);
    });
}

void StructureSidebar::startEditing(const std::u16string& name)
{
    field_->setText(qstring(name));
    editing_ = name;
    setNote({});
    showEditor();
    QPointer<StructureSidebar> self(this);
    // Focus waits for the next turn of the event loop, so that the click or menu that led here
    // does not take it away again.
    QTimer::singleShot(0, this, [self] {
        if (self && self->editing_) {
            self->field_->setFocus(Qt::OtherFocusReason);
            self->field_->selectAll();
        }
    });
}

// Scrolls first, because the rectangle of the row depends on the scroll position. The 48 pixels on
// the right are left for the count: on a row 230 wide the field is 178 wide.
void StructureSidebar::showEditor()
{
    QListWidgetItem* row = editing_ ? rowOf(Item::character(*editing_)) : nullptr;
    if (!row) {
        field_->hide();
        return;
    }
    list_->scrollToItem(row);
    field_->setGeometry(list_->visualItemRect(row).adjusted(4, 1, -48, -1));
    field_->show();
    field_->raise();
}

bool StructureSidebar::returnPressed()
{
    if (editing_) return false;
    if (selected_ && selected_->kind == Item::Kind::character) {
        startEditing(selected_->name);
        return true;
    }
    return false;
}

// Ends the edit before renaming. With editing_ still set, a rebuild during the rename would show
// the field again, and select would commit a second time.
void StructureSidebar::commitRename()
{
    if (!editing_) return;
    const std::u16string old = *editing_;
    editing_.reset();
    // Asked before hiding, which takes the focus away. If the field did not have it, the focus
    // stays where the user put it.
    const bool hadFocus = field_->hasFocus();
    field_->hide();
    if (hadFocus) list_->setFocus(Qt::OtherFocusReason);
    const std::u16string typed = field_->text().toStdU16String();
    const std::u16string name = normalisedCharacterName(typed);
    if (name.empty() || name == old) return;
    // The model gets the text as typed; name serves to compare it, to word the note and to find
    // the row afterwards.
    switch (model_.model().renameCharacter(old, typed)) {
    case StructureModel::RenameOutcome::unreadable:
        //: Note under the characters when a typed name cannot be a character's name; %1 is the name
        setNote(tr("“%1” cannot be read back as a character’s name, so its speeches would become text that is not "
                   "spoken. Use capital letters, digits, spaces and . & ' -, starting with a letter and not with LX "
                   "or SOUND.")
                    .arg(qstring(name)));
        return;
    case StructureModel::RenameOutcome::unchanged: return;
    case StructureModel::RenameOutcome::renamed: break;
    }
    select(Item::character(name));
}

void StructureSidebar::cancelRename()
{
    if (!editing_) return;
    editing_.reset();
    field_->hide();
    list_->setFocus(Qt::OtherFocusReason);
}

// The menu deletes itself when it closes. The result is null for empty space and for a paragraph
// to check.
QMenu* StructureSidebar::contextMenu(int row)
{
    const auto item = itemOf(row >= 0 ? list_->item(row) : nullptr);
    if (!item || item->kind != Item::Kind::character) return nullptr;
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    //: Context menu item of a character in the sidebar
    QAction* rename = menu->addAction(tr("Rename"));
    QPointer<StructureSidebar> self(this);
    // The name is copied because a rebuild while the menu is open deletes the row. Selecting first
    // commits a rename of another character before startEditing replaces its text.
    connect(rename, &QAction::triggered, this, [self, name = item->name] {
        if (!self) return;
        self->select(Item::character(name));
        self->startEditing(name);
    });
    return menu;
}

bool StructureSidebar::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == field_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Escape) {
            cancelRename();
            return true;
        }
        // Taken here: a line edit passes Return on to its parent, the list, whose own Return
        // would start the rename again.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            commitRename();
            return true;
        }
    }
    if (watched == list_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && returnPressed()) return true;
    }
    // Noted before the list handles the press and selects the row. The event is not taken, so the
    // list still gets it.
    if (watched == list_->viewport() && event->type() == QEvent::MouseButtonPress) {
        const auto* press = static_cast<QMouseEvent*>(event);
        const auto item = itemOf(list_->itemAt(press->position().toPoint()));
        pressedOnSelected_ = item && item == selected_;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace lumetra
