#pragma once

// What the update feed offers and how a downloaded package is proven to be it.
//
// The feed is a small JSON object served over HTTPS:
//   {"version": "0.2.0", "notes": "plain text",
//    "package": {"url": "lumetra_0.2.0_amd64.deb", "length": 123456, "sha256": "<64 hex digits>"},
//    "signature": "<base64 of 64 bytes>"}
// The package address may be relative to the feed's. The signature is Ed25519, by the release key,
// over signedStatement(): every field of the feed, so nothing in it (notes included) reaches the
// operator unless the makers wrote it, and a package is accepted only with the version it was
// signed for (an old signed package cannot pose as new).

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <cstdint>
#include <stdexcept>

namespace lumetra {

// what() is a user-facing message (UTF-8).
struct UpdateError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct UpdateOffer {
    QString version;
    QString notes;   // shown as plain text, never as markup
    QString address; // the package's address as the feed writes it (signed)
    QUrl package;    // the same, made absolute
    int64_t length = 0;
    QByteArray sha256;    // 32 bytes
    QByteArray signature; // empty when the feed has none that could be read

    bool operator==(const UpdateOffer&) const = default;
};

// Largest feed and package accepted.
constexpr int64_t maxFeedBytes = 1 << 20;
constexpr int64_t maxPackageBytes = int64_t(1) << 30;

// Throws UpdateError when the body is not such a feed. A missing or unreadable signature is not an
// error here: isSignedFeed() refuses it.
UpdateOffer parseUpdateFeed(const QByteArray& body, const QUrl& feedUrl);

// The bytes the release key signs for a feed: a heading line, then each field as its length in
// UTF-8 bytes, a colon, the field and a line feed (so no field can borrow from the next).
QByteArray signedStatement(const UpdateOffer& offer);

// Whether the feed's signature is the release key's (32 raw bytes) over all its fields.
bool isSignedFeed(const UpdateOffer& offer, const QByteArray& publicKey);

// Whether `signature` is the Ed25519 signature of `message` by `publicKey` (32 raw bytes).
bool verifyEd25519(const QByteArray& message, const QByteArray& signature, const QByteArray& publicKey);

// Checks a downloaded package, of `length` bytes whose SHA-256 is `sha256`, against the offer: its
// length, its checksum and the signature. Throws UpdateError saying which one failed.
void verifyPackage(int64_t length, const QByteArray& sha256, const UpdateOffer& offer, const QByteArray& publicKey);

} // namespace lumetra
