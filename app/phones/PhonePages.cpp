#include "app/phones/PhonePages.h"

#include <QFile>

// Resources of a static library are registered by hand, outside any namespace.
static void registerPhonePages() { Q_INIT_RESOURCE(phones); }

namespace lumetra {
namespace {

QByteArray readPage(const char* name)
{
    registerPhonePages();
    QFile file(QStringLiteral(":/phones/") + QLatin1String(name));
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

} // namespace

const QByteArray& spectatorPage()
{
    static const QByteArray page = readPage("spectators.html");
    return page;
}

const QByteArray& remotePage()
{
    static const QByteArray page = readPage("remote.html");
    return page;
}

} // namespace lumetra
