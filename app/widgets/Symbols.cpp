#include "app/widgets/Symbols.h"

#include <QFile>
#include <QHash>
#include <QPainter>
#include <QSvgRenderer>

// Resources of a static library are registered by hand; Q_INIT_RESOURCE must be called from the
// global namespace.
static void registerSymbols() { Q_INIT_RESOURCE(symbols); }

namespace lumetra {
namespace {

QString pathOf(const QString& name)
{
    static const bool registered = (registerSymbols(), true);
    (void)registered;
    return QStringLiteral(":/symbols/") + name + QStringLiteral(".svg");
}

} // namespace

bool hasSymbol(const QString& name) { return !name.isEmpty() && QFile::exists(pathOf(name)); }

QPixmap symbolPixmap(const QString& name, const QColor& color, int size, qreal devicePixelRatio)
{
    static QHash<QString, QPixmap> cache;
    const QString key = name + u'|' + QString::number(color.rgba()) + u'|' + QString::number(size) + u'|'
                        + QString::number(devicePixelRatio);
    if (auto it = cache.constFind(key); it != cache.constEnd()) return *it;
    if (!hasSymbol(name) || size <= 0) return {};

    QSvgRenderer renderer(pathOf(name));
    const int pixels = qMax(1, qRound(size * devicePixelRatio));
    QPixmap pixmap(pixels, pixels);
    pixmap.fill(Qt::transparent);
    {
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        renderer.render(&painter);
        // The drawing is black; keep its coverage and paint it in the colour asked for.
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(pixmap.rect(), color);
    }
    pixmap.setDevicePixelRatio(devicePixelRatio);
    cache.insert(key, pixmap);
    return pixmap;
}

QIcon symbolIcon(const QString& name, const QColor& color)
{
    QIcon icon;
    for (int size : {16, 32}) icon.addPixmap(symbolPixmap(name, color, size));
    return icon;
}

} // namespace lumetra
