#include "app/output/Displays.h"

#include <QGuiApplication>
#include <QScreen>

namespace lumetra {

bool isBuiltInConnector(const QString& connector)
{
    for (const char* prefix : {"eDP", "LVDS", "DSI"})
        if (connector.startsWith(QLatin1String(prefix), Qt::CaseInsensitive)) return true;
    return false;
}

ScreenDisplayProvider::ScreenDisplayProvider(QObject* parent) : DisplayProvider(parent)
{
    auto* app = qGuiApp;
    if (!app) return;
    for (QScreen* screen : QGuiApplication::screens()) watch(screen);
    connect(app, &QGuiApplication::screenAdded, this, [this](QScreen* screen) {
        watch(screen);
        emit displaysChanged();
    });
    connect(app, &QGuiApplication::screenRemoved, this, &DisplayProvider::displaysChanged);
    connect(app, &QGuiApplication::primaryScreenChanged, this, &DisplayProvider::displaysChanged);
}

void ScreenDisplayProvider::watch(QScreen* screen)
{
    connect(screen, &QScreen::geometryChanged, this, &DisplayProvider::displaysChanged);
    connect(screen, &QScreen::physicalDotsPerInchChanged, this, &DisplayProvider::displaysChanged);
}

ConnectedDisplay ScreenDisplayProvider::display(QScreen* screen, std::uint32_t displayID)
{
    ConnectedDisplay d;
    d.displayID = displayID;
    d.frame = screen->geometry();
    const QSize pixels = (QSizeF(d.frame.size()) * screen->devicePixelRatio()).toSize();
    d.pixelWidth = pixels.width();
    d.pixelHeight = pixels.height();
    d.isMain = screen == QGuiApplication::primaryScreen();
    d.isBuiltIn = isBuiltInConnector(screen->name());
    const QString model = screen->model().trimmed();
    //: The name of a display that reports none.
    d.name = model.isEmpty() ? QObject::tr("External Display") : model;
    // Without the monitor's own numbers, the connector keeps the identity apart.
    d.id = QStringList{screen->manufacturer().trimmed(), model, screen->serialNumber().trimmed()}.join(u'-');
    if (d.id == QLatin1String("--")) d.id = screen->name();
    return d;
}

std::vector<ConnectedDisplay> ScreenDisplayProvider::displays() const
{
    std::vector<ConnectedDisplay> result;
    const QList<QScreen*> screens = QGuiApplication::screens();
    for (qsizetype i = 0; i < screens.size(); ++i) result.push_back(display(screens[i], 0));
    return result;
}

bool ScreenDisplayProvider::isAnyDisplayMirroring() const
{
    // Two outputs showing the same part of the desktop show the same picture.
    const QList<QScreen*> screens = QGuiApplication::screens();
    for (qsizetype i = 0; i < screens.size(); ++i)
        for (qsizetype j = i + 1; j < screens.size(); ++j)
            if (screens[i]->geometry() == screens[j]->geometry()) return true;
    return false;
}

QScreen* ScreenDisplayProvider::screen(const ConnectedDisplay& display) const
{
    for (QScreen* screen : QGuiApplication::screens())
        if (screen->geometry() == display.frame) return screen;
    return nullptr;
}

} // namespace lumetra
