/*
 * Turns a feed's bytes into an UpdateOffer, then judges whether that offer and a downloaded
 * package are genuine. parseUpdateFeed() checks form only, so its caller must still ask
 * isSignedFeed() before using a field. The signature is checked over a statement rebuilt from the
 * parsed offer, not over the received JSON, so key order and spacing in the feed do not matter.
 * verifyPackage() ties the downloaded bytes to that same statement.
 */
#include "app/updates/UpdateFeed.h"

#include "app/network/NetworkModule.h"
#include "app/updates/Version.h"

#include <QCoreApplication>

#include <nlohmann/json.hpp>

#include <memory>

namespace lumetra {
namespace {

UpdateError damagedFeed()
{
    //: An update check got an answer that is not an update feed
    return UpdateError(QCoreApplication::translate("Updates", "The update server sent an answer Lumetra cannot read.")
                           .toStdString());
}

// The pointer leads into `object` and must not outlive it. A key holding JSON null still gives a
// pointer, so "notes": null is refused while absent notes are accepted.
const nlohmann::json* member(const nlohmann::json& object, const char* name)
{
    const auto found = object.find(name);
    return found == object.end() ? nullptr : &*found;
}

QString requiredString(const nlohmann::json& object, const char* name)
{
    const nlohmann::json* value = member(object, name);
    if (!value || !value->is_string()) throw damagedFeed();
    return QString::fromStdString(value->get<std::string>());
}

} // namespace

UpdateOffer parseUpdateFeed(const QByteArray& body, const QUrl& feedUrl)
{
    // With exceptions off, broken JSON gives a discarded value, which is no object and fails the
    // next check.
    const nlohmann::json feed = nlohmann::json::parse(body.begin(), body.end(), nullptr, false);
    if (!feed.is_object()) throw damagedFeed();
    UpdateOffer offer;
    offer.version = requiredString(feed, "version");
    if (!parseReleaseVersion(offer.version.toStdString())) throw damagedFeed();
    if (const nlohmann::json* notes = member(feed, "notes")) {
        if (!notes->is_string()) throw damagedFeed();
        offer.notes = QString::fromStdString(notes->get<std::string>());
    }
    const nlohmann::json* package = member(feed, "package");
    if (!package || !package->is_object()) throw damagedFeed();

    offer.address = requiredString(*package, "url");
    const QUrl address(offer.address, QUrl::StrictMode);
    // QUrl counts an empty address as invalid, so it is refused here instead of resolving to the
    // feed itself.
    if (!address.isValid()) throw damagedFeed();
    // An absolute address replaces the feed's entirely, scheme and host included, so
    // Updater::download() checks the result again.
    offer.package = feedUrl.resolved(address);

    const nlohmann::json* length = member(*package, "length");
    // Negative numbers and fractions are refused here, 5.0 included.
    if (!length || !length->is_number_unsigned()) throw damagedFeed();
    const auto bytes = length->get<unsigned long long>();
    // The range is checked while the value is still unsigned, so the cast below cannot change it.
    if (bytes == 0 || bytes > static_cast<unsigned long long>(maxPackageBytes)) throw damagedFeed();
    offer.length = static_cast<int64_t>(bytes);

    const QByteArray hex = requiredString(*package, "sha256").toLatin1();
    offer.sha256 = QByteArray::fromHex(hex);
    // fromHex() skips characters that are not hex digits, so sizes alone prove little: 63 digits
    // and a "g" are 64 characters and still decode to 32 bytes. Only the comparison with toHex()
    // catches that; upper-case digits pass.
    if (hex.size() != 64 || offer.sha256.size() != 32 || offer.sha256.toHex() != hex.toLower()) throw damagedFeed();

    // Whatever stands here, only a valid signature lets the feed through (isSignedFeed).
    if (const nlohmann::json* signature = member(feed, "signature"); signature && signature->is_string()) {
        const auto decoded = QByteArray::fromBase64Encoding(QByteArray::fromStdString(signature->get<std::string>()),
                                                            QByteArray::AbortOnBase64DecodingErrors);
        // An Ed25519 signature is 64 bytes; any other size leaves the field empty.
        if (decoded && decoded.decoded.size() == 64) offer.signature = decoded.decoded;
    }
    return offer;
}

QByteArray signedStatement(const UpdateOffer& offer)
{
    QByteArray statement = "Lumetra update feed\n";
    const auto field = [&statement](const QByteArray& bytes) {
        // The size counts bytes, not characters: version "0.2.0" becomes "5:0.2.0" and a line
        // feed.
        statement += QByteArray::number(bytes.size()) + ':' + bytes + '\n';
    };
    // Order and encoding here are part of what is signed: changing either invalidates existing
    // signatures. Absent notes and empty notes both give "0:".
    field(offer.version.toUtf8());
    field(offer.notes.toUtf8());
    field(offer.address.toUtf8());
    field(QByteArray::number(static_cast<qlonglong>(offer.length)));
    // Lower-case hex, however the feed wrote it.
    field(offer.sha256.toHex());
    return statement;
}

bool isSignedFeed(const UpdateOffer& offer, const QByteArray& publicKey)
{
    return verifyEd25519(signedStatement(offer), offer.signature, publicKey);
}

bool verifyEd25519(const QByteArray& message, const QByteArray& signature, const QByteArray& publicKey)
{
    // libcrypto is the network module's: a build without the module proves nothing.
    const NetworkEntries* network = networkModule::load();
    return network && network->verifyEd25519(message, signature, publicKey);
}

// The checksum links the package to the offer and the signature links the offer to the key, so
// neither check suffices alone.
void verifyPackage(int64_t length, const QByteArray& sha256, const UpdateOffer& offer, const QByteArray& publicKey)
{
    if (length != offer.length)
        //: A downloaded update is refused
        throw UpdateError(QCoreApplication::translate("Updates", "The downloaded update does not have the size the "
                                                                 "update server announced. It was not installed.")
                              .toStdString());
    if (sha256 != offer.sha256)
        //: A downloaded update is refused
        throw UpdateError(QCoreApplication::translate("Updates", "The downloaded update is damaged: its checksum does "
                                                                 "not match. It was not installed.")
                              .toStdString());
    // Asked before the signature, so a build without a usable key says so instead of blaming the
    // package.
    if (publicKey.size() != 32)
        //: A downloaded update is refused because this build cannot verify it
        throw UpdateError(QCoreApplication::translate("Updates", "This build of Lumetra has no key to verify updates "
                                                                 "with. The update was not installed.")
                              .toStdString());
    if (!isSignedFeed(offer, publicKey))
        //: A downloaded update is refused
        throw UpdateError(QCoreApplication::translate("Updates", "The downloaded update is not signed by the makers of "
                                                                 "Lumetra. It was not installed.")
                              .toStdString());
}

} // namespace lumetra
