#pragma once

// Values a build is made with (cmake -D...): the update feed, the release key, the feedback
// address and the build number. Each is empty when the build sets none.

#include <QByteArray>
#include <QString>

namespace lumetra::buildSettings {

QString updateFeed();
// The raw 32-byte Ed25519 key that signs updates (given to the build in Base64).
QByteArray updatePublicKey();
QString feedbackAddress();
QString buildNumber();

} // namespace lumetra::buildSettings
