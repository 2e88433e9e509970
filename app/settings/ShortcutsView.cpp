#include "app/settings/ShortcutsView.h"

#include <QAction>
#include <QFontDatabase>
#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace lumetra {
namespace {

constexpr int keyColumnMinimum = 76;
constexpr int contentWidth = 440;

} // namespace

ShortcutsView::ShortcutsView(QWidget* parent) : QWidget(parent)
{
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(20, 20, 20, 20);
    layout_->setSpacing(18);
    setFixedWidth(contentWidth);
}

QString ShortcutsView::keysText(const QAction* action)
{
    return action ? action->shortcut().toString(QKeySequence::NativeText) : QString();
}

ShortcutsView::Sections ShortcutsView::shortcuts(const MenuActions& menus)
{
    auto command = [&](Command c) { return keysText(menus.command ? menus.command(c) : nullptr); };
    auto item = [&](const char* name) { return keysText(menus.item ? menus.item(QString::fromLatin1(name)) : nullptr); };
    auto key = [](QKeyCombination k) { return QKeySequence(k).toString(QKeySequence::NativeText); };
    const QString twoKeys = QStringLiteral("%1  %2");

    Sections s;
    s.everywhere = {
        //: Keyboard Shortcuts
        {command(Command::editMode), tr("Edit mode")},
        //: Keyboard Shortcuts
        {command(Command::showMode), tr("Show mode")},
        //: Keyboard Shortcuts
        {command(Command::importScript), tr("Import a script")},
        //: Keyboard Shortcuts
        {item("save"), tr("Save")},
        //: Keyboard Shortcuts
        {item("settings"), tr("Settings")},
    };
    s.edit = {
        //: Keyboard Shortcuts: the Titles pane
        {command(Command::titlesPane), tr("Titles")},
        //: Keyboard Shortcuts: the Structure pane
        {command(Command::structurePane), tr("Structure")},
        //: Keyboard Shortcuts
        {command(Command::toggleInspector), tr("Show or hide the inspector")},
        //: Keyboard Shortcuts
        {command(Command::find), tr("Find a title")},
        //: Keyboard Shortcuts
        {twoKeys.arg(command(Command::findNext), command(Command::findPrevious)), tr("Find next, find previous")},
        // The titles list and its inline field handle these keys themselves.
        //: Keyboard Shortcuts
        {key(QKeyCombination(Qt::Key_Return)), tr("Edit the selected title; while editing, split it")},
        //: Keyboard Shortcuts
        {key(Qt::AltModifier | Qt::Key_Return), tr("While editing: new line")},
        //: Keyboard Shortcuts
        {key(QKeyCombination(Qt::Key_Escape)), tr("While editing: cancel")},
        //: Keyboard Shortcuts
        {key(QKeyCombination(Qt::Key_Backspace)), tr("Delete the selected title")},
        //: Keyboard Shortcuts
        {item("undo"), tr("Undo")},
    };
    // The Show screen's own keys.
    s.show = {
        //: The space bar
        {tr("Space"), tr("GO")},
        //: Keyboard Shortcuts
        {QStringLiteral("B"), tr("Blackout, restore")},
        //: Keyboard Shortcuts
        {QStringLiteral("L"), tr("Back to live")},
        //: Keyboard Shortcuts
        {QStringLiteral("↑  ↓"), tr("Move the playhead")},
    };
    return s;
}

void ShortcutsView::setShortcuts(const Sections& sections)
{
    if (sections == sections_ && layout_->count() > 0) return;
    sections_ = sections;
    while (QLayoutItem* item = layout_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const QFont mono = [this] {
        QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        font.setPointSizeF(this->font().pointSizeF());
        return font;
    }();
    auto addSection = [&](const QString& title, const std::vector<Shortcut>& rows) {
        auto* section = new QWidget;
        auto* column = new QVBoxLayout(section);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(6);
        auto* heading = new QLabel(title);
        QFont bold = heading->font();
        bold.setBold(true);
        heading->setFont(bold);
        column->addWidget(heading);
        auto* grid = new QGridLayout;
        grid->setHorizontalSpacing(16);
        grid->setVerticalSpacing(5);
        grid->setColumnMinimumWidth(0, keyColumnMinimum);
        grid->setColumnStretch(1, 1);
        int r = 0;
        for (const Shortcut& row : rows) {
            auto* keys = new QLabel(row.keys);
            keys->setFont(mono);
            keys->setForegroundRole(QPalette::PlaceholderText);
            keys->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            keys->setMinimumWidth(keyColumnMinimum);
            // The keys keep their whole width; in a width of 440 an action gives way by wrapping.
            keys->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
            auto* action = new QLabel(row.action);
            action->setWordWrap(true);
            grid->addWidget(keys, r, 0, Qt::AlignRight | Qt::AlignBaseline);
            // No horizontal alignment: the action fills its cell, so it wraps at the width its
            // height was measured for.
            grid->addWidget(action, r, 1, Qt::AlignBaseline);
            ++r;
        }
        column->addLayout(grid);
        layout_->addWidget(section);
    };
    //: Keyboard Shortcuts section: keys that work in both modes
    addSection(tr("Everywhere"), sections_.everywhere);
    //: Keyboard Shortcuts section
    addSection(tr("Edit"), sections_.edit);
    //: Keyboard Shortcuts section
    addSection(tr("Show"), sections_.show);
    adjustSize();
}

} // namespace lumetra
