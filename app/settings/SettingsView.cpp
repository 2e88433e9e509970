#include "app/settings/SettingsView.h"

#include <QLabel>
#include <QVBoxLayout>

namespace lumetra {

SettingsView::SettingsView(QWidget* parent) : QTabWidget(parent)
{
    const QString titles[] = {
        //: Settings tab
        tr("Displays"),
        //: Settings tab
        tr("Projection Area"),
        //: Settings tab
        tr("Profiles"),
        //: Settings tab
        tr("Edit"),
        //: Settings tab
        tr("Show"),
        //: Settings tab
        tr("Phones"),
        //: Settings tab
        tr("Translation"),
        //: Settings tab
        tr("Updates"),
    };
    for (const QString& title : titles) addTab(new QWidget, title);
    setFixedSize(640, 600);
}

ShortcutsView::ShortcutsView(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    const QString sections[] = {
        //: Keyboard Shortcuts section: keys that work in both modes
        tr("Everywhere"),
        //: Keyboard Shortcuts section
        tr("Edit"),
        //: Keyboard Shortcuts section
        tr("Show"),
    };
    for (const QString& section : sections) {
        auto* label = new QLabel(section);
        QFont font = label->font();
        font.setBold(true);
        label->setFont(font);
        layout->addWidget(label);
    }
}

} // namespace lumetra
