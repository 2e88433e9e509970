#include "app/settings/SettingsView.h"

#include "app/widgets/Symbols.h"
#include "app/settings/AreaSettings.h"
#include "app/settings/DisplaysSettings.h"
#include "app/settings/EditSettings.h"
#include "app/settings/ProfilesSettings.h"
#include "app/settings/PhonesSettings.h"
#include "app/settings/ShowSettings.h"
#include "app/settings/TranslationSettings.h"
#include "app/updates/UpdatesSettings.h"

#include <QTabBar>


namespace lumetra {

SettingsView::SettingsView(const WindowServices& services, ProfileStore& profiles, QWidget* parent) : QTabWidget(parent)
{
    auto add = [this](QWidget* page, const char* symbol, const QString& title) {
        addTab(page, title);
        const QString name = QString::fromLatin1(symbol);
        if (hasSymbol(name)) setTabIcon(count() - 1, symbolIcon(name, palette().color(QPalette::ButtonText)));
    };
    //: Settings tab
    add(new DisplaysSettings(services.preferences, services.output), "display.2", tr("Displays"));
    //: Settings tab
    add(new AreaSettings(services.output), "rectangle.dashed", tr("Projection Area"));
    //: Settings tab
    add(new ProfilesSettings(profiles), "list.bullet.rectangle", tr("Profiles"));
    //: Settings tab
    add(new EditSettings(services.preferences), "pencil", tr("Edit"));
    //: Settings tab
    add(new ShowSettings(services.preferences, services.output), "play.rectangle", tr("Show"));
    //: Settings tab
    add(new PhonesSettings(services.phones), "iphone", tr("Phones"));
    //: Settings tab
    add(new TranslationSettings(services.translationSetup, services.translationClient, services.translationKeys,
                                services.preferences),
        "character.bubble", tr("Translation"));
    //: Settings tab
    add(new UpdatesSettings(services.updates, services.output), "arrow.down.circle", tr("Updates"));
    // Eight tabs share the 640 points: tight tabs, and elided titles rather than scroll arrows.
    tabBar()->setStyleSheet(QStringLiteral("QTabBar::tab { padding: 4px 3px; }"));
    setIconSize(QSize(12, 12));
    setUsesScrollButtons(false);
    setElideMode(Qt::ElideRight);
    setFixedSize(640, 600);
}

} // namespace lumetra
