/*
 * Builds update feeds whose signatures can be checked for real, then hands them to an updater over
 * local HTTP. A test makes a key, describes a release in a `FeedEntry`, passes both to
 * `UpdateServer::serve` and builds its `Updater` from `settings`, which carries the matching
 * public key. Signing goes through the application's own `signedStatement`, so the fixtures and
 * the updater agree on what is signed.
 */
#pragma once

// A release key made for the test, packages and feeds signed with it, and an update server on
// 127.0.0.1 (the translation tests' fake web service).

#include "app/updates/UpdateFeed.h"
#include "app/updates/Updater.h"
#include "tests/translation/FakeService.h"

#include <QCryptographicHash>
#include <QTemporaryDir>

#include <nlohmann/json.hpp>
#include <openssl/evp.h>

#include <functional>
#include <memory>
#include <optional>

namespace lumetra::testing {

class ReleaseKey {
public:
    ReleaseKey()
    {
        EVP_PKEY_CTX* context = EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr);
        EVP_PKEY_keygen_init(context);
        // Starts as null so that key generation allocates the key; `key_` then takes ownership and
        // frees it.
        EVP_PKEY* key = nullptr;
        EVP_PKEY_keygen(context, &key);
        EVP_PKEY_CTX_free(context);
        key_.reset(key);
        size_t size = 32;
        publicKey_.resize(32);
        EVP_PKEY_get_raw_public_key(key, reinterpret_cast<unsigned char*>(publicKey_.data()), &size);
    }
    const QByteArray& publicKey() const { return publicKey_; }
    QByteArray sign(const QByteArray& message) const
    {
        std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
        // Ed25519 takes no separate digest, hence the null one, and signs the whole message in a
        // single call into exactly 64 bytes.
        EVP_DigestSignInit(context.get(), nullptr, nullptr, nullptr, key_.get());
        QByteArray signature(64, '\0');
        size_t size = 64;
        EVP_DigestSign(context.get(), reinterpret_cast<unsigned char*>(signature.data()), &size,
                       reinterpret_cast<const unsigned char*>(message.data()), size_t(message.size()));
        return signature;
    }

private:
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key_{nullptr, EVP_PKEY_free};
    QByteArray publicKey_;
};

inline QByteArray sha256(const QByteArray& bytes) { return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256); }

// The feed of `version` for `package`, signed by `key` (with the given values in place of the
// package's own when set); `tamper` changes it after signing, and an unsigned one has no signature.
struct FeedEntry {
    QString version = QStringLiteral("0.2.0");
    QByteArray package = "the package bytes";
    QString url = QStringLiteral("lumetra_0.2.0_amd64.deb");
    QString notes = QStringLiteral("Faster GO.\n<b>not markup</b>");
    std::optional<int64_t> length;
    std::optional<QByteArray> hash;
    bool sign = true;
    std::function<void(nlohmann::json&)> tamper;

    QByteArray json(const ReleaseKey& key) const
    {
        // Holds what gets signed: the address as written in the feed, not a resolved one. Unset
        // overrides fall back to the package, so the default entry signs a length of 17 and the
        // hash of those 17 bytes.
        UpdateOffer signedFields;
        signedFields.version = version;
        signedFields.notes = notes;
        signedFields.address = url;
        signedFields.length = length.value_or(package.size());
        signedFields.sha256 = hash.value_or(sha256(package));
        nlohmann::json feed{{"version", version.toStdString()},
                            {"notes", notes.toStdString()},
                            {"package",
                             {{"url", url.toStdString()},
                              {"length", signedFields.length},
                              {"sha256", signedFields.sha256.toHex().toStdString()}}}};
        if (sign) feed["signature"] = key.sign(signedStatement(signedFields)).toBase64().toStdString();
        // Runs last, so the signature still covers the old values; it may also replace, move or
        // erase the signature itself.
        if (tamper) tamper(feed);
        return QByteArray::fromStdString(feed.dump());
    }
};

// Serves a feed at /feed.json and the package at /lumetra_0.2.0_amd64.deb.
struct UpdateServer {
    FakeService service;
    QByteArray feed;
    QByteArray package;
    UpdateServer()
    {
        // Reads `feed` and `package` at the time of the request, so a test can change either
        // between two requests. The captured `this` ties the handler to this object: a copy's
        // handler would still answer from the original.
        service.handler = [this](const RecordedRequest& request) {
            if (request.target == "/feed.json") return FakeReply{200, feed};
            if (request.target == "/lumetra_0.2.0_amd64.deb") return FakeReply{200, package};
            return FakeReply{404, "not here"};
        };
    }
    void serve(const FeedEntry& entry, const ReleaseKey& key)
    {
        feed = entry.json(key);
        package = entry.package;
    }
    UpdaterSettings settings(const ReleaseKey& key, const QTemporaryDir& downloads, QString version = "0.1.0") const
    {
        UpdaterSettings settings;
        // An absolute path replaces just the path, keeping the service's host and port.
        settings.feed = service.url().resolved(QUrl(QStringLiteral("/feed.json")));
        settings.publicKey = key.publicKey();
        settings.version = std::move(version);
        settings.downloadFolder = downloads.path();
        settings.allowLoopbackHttp = true;
        return settings;
    }
};

} // namespace lumetra::testing
