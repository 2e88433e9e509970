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

// Both pages play the same tiny silent looping video, only to keep the phone's screen awake.
QByteArray readPage(const char* name)
{
    static const QByteArray video = "data:video/mp4;base64," + resource("keep-awake.mp4").toBase64();
    return resource(name).replace("%VIDEO%", video);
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
