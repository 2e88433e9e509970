// The update feed as any server, or anyone between, may answer, and the checks an offer goes
// through before anything of it is shown or downloaded.
#include "fuzz/FuzzTarget.h"

#include "app/updates/UpdateFeed.h"
#include "app/updates/Version.h"

#include <QUrl>

using namespace lumetra;

LUMETRA_FUZZ_TARGET(update_feed)
{
    const QByteArray body(data.data(), qsizetype(data.size()));
    const UpdateOffer offer = parseUpdateFeed(body, QUrl(QStringLiteral("https://updates.example.org/lumetra/feed.json")));
    const QByteArray key(32, '\x42');
    const QByteArray statement = signedStatement(offer);
    verifyEd25519(statement, offer.signature, key);
    if (const auto offered = parseReleaseVersion(offer.version.toStdString()))
        if (const auto running = parseReleaseVersion("0.1.0")) compareReleaseVersions(*offered, *running);
    verifyPackage(offer.length, offer.sha256, offer, key);
}
