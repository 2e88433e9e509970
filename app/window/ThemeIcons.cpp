#include "app/window/ThemeIcons.h"

#include <QFuture>
#include <QIcon>
#include <QString>
#include <QtConcurrent>

namespace lumetra::themeIcons {
namespace {

QFuture<void>& running()
{
    static QFuture<void> future;
    return future;
}

} // namespace

void readInBackground()
{
    if (running().isValid()) return;
    // The name, the search paths and the icon engines settle here: the platform theme answers on the
    // thread it lives on.
    (void)QIcon::themeName();
    running() = QtConcurrent::run([] {
        // What QIcon::fromTheme with a fallback asks of the icon: its entries in the theme.
        const QIcon icon = QIcon::fromTheme(QStringLiteral("text-x-generic"));
        if (!icon.isNull()) (void)icon.availableSizes();
    });
}

void waitForRead()
{
    if (!running().isValid()) return;
    running().waitForFinished();
    running() = {};
}

} // namespace lumetra::themeIcons
