#pragma once

// Values a build is made with (cmake -D...): the update feed, the release key, the feedback
// address and the build number, each empty when the build sets none; and its version.

#include <QByteArray>
#include <QString>

namespace lumetra::buildSettings {

// The project's version with the commit it was built from (0.1.0+git412.3f9c2ab): the package's.
QString version();
QString updateFeed();
// The raw 32-byte Ed25519 key that signs updates (given to the build in Base64).
QByteArray updatePublicKey();
QString feedbackAddress();
QString buildNumber();

} // namespace lumetra::buildSettings
