#include "app/phones/PhonePages.h"

#include <QFile>

// Resources of a static library are registered by hand, outside any namespace.
static void registerPhonePages() { Q_INIT_RESOURCE(phones); }

namespace lumetra {
namespace {

QByteArray resource(const char* name)
{
    registerPhonePages();
    QFile file(QStringLiteral(":/phones/") + QLatin1String(name));
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

// Both pages share their screen keeping: the script and a tiny silent looping video, played only
// to keep the phone's screen awake.
QByteArray readPage(const char* name)
{
    static const QByteArray video = "data:video/mp4;base64," + resource("keep-awake.mp4").toBase64();
    static const QByteArray common = resource("common.js");
    return resource(name).replace("%COMMON%", common).replace("%VIDEO%", video);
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
