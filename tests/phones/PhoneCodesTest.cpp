/*
 * Checks the QR codes, addresses and remote keys that PhoneServer hands out. Codes are read back
 * by ZXing, a separate decoder, and compared with the text they were drawn from. Addresses are
 * followed as the server starts, turns on its remote, changes key and stops. The last test builds
 * two servers over one preferences store, the second in the place of a later run.
 */
#include "PhoneTestSupport.h"

#define ZX_USE_UTF8 // text() as UTF-8
#include <ZXing/ReadBarcode.h>

#include <QRegularExpression>

namespace lumetra::testing {
namespace {

std::optional<std::string> decode(const QImage& image)
{
    const QImage gray = image.convertToFormat(QImage::Format_Grayscale8);
    // The view borrows gray's pixels, so gray must outlive the read. The stride is passed because
    // QImage pads rows to a multiple of 4 bytes: 173 pixels take 176 bytes, and without it each
    // row would be read 3 bytes further off.
    const ZXing::ImageView view(gray.constBits(), gray.width(), gray.height(), ZXing::ImageFormat::Lum,
                                static_cast<int>(gray.bytesPerLine()));
    ZXing::DecodeHints hints;
    hints.setFormats(ZXing::BarcodeFormat::QRCode);
    const auto result = ZXing::ReadBarcode(view, hints);
    if (!result.isValid()) return std::nullopt;
    return result.text();
}

TEST(PhoneCodes, QRCodesDecodeToTheirAddress)
{
    for (const QString& text : {QStringLiteral("http://192.168.1.20:8080"),
                                QStringLiteral("http://10.0.0.5:8089/remote?k=23456789abcdefgh"),
                                QStringLiteral("http://172.20.1.1:8081/remote?k=zyxwvutsrqpnmkjh")}) {
        for (int width : {600, 173}) {
            const auto image = PhoneServer::qrCode(text, width);
            ASSERT_TRUE(image.has_value());
            EXPECT_EQ(image->size(), QSize(width, width));
            EXPECT_EQ(decode(*image), text.toStdString()) << text.toStdString() << " at " << width;
        }
    }
    EXPECT_FALSE(PhoneServer::qrCode(QStringLiteral("http://x"), 0).has_value());
}

using PhoneAddresses = PhoneServerFixture;

TEST_F(PhoneAddresses, FollowThePortTheServiceAndTheKey)
{
    // Spectators on, remote off: hence a phone address but no remote address until
    // setRemoteEnabled.
    startServer(true, false);
    const auto address = PhoneServer::localAddress();
    if (!address) {
        // A machine without a local network publishes nothing, even while listening.
        EXPECT_FALSE(server->phoneURL().has_value());
        EXPECT_FALSE(server->remoteURL().has_value());
        return;
    }
    EXPECT_EQ(server->phoneURL(), QStringLiteral("http://%1:%2").arg(*address).arg(port()));
    EXPECT_FALSE(server->remoteURL().has_value());
    server->setRemoteEnabled(true);
    EXPECT_EQ(server->remoteURL(), *server->phoneURL() + QStringLiteral("/remote?k=") + server->remoteKey());
    server->newRemoteKey();
    EXPECT_TRUE(server->remoteURL()->endsWith(server->remoteKey()));
    server->stop();
    EXPECT_FALSE(server->phoneURL().has_value());
}

TEST_F(PhoneAddresses, TheKeyIsKeptAcrossRunsAndAnEmptyOneReplaced)
{
    store->set("remote.key", "");
    PhoneServer first(*preferences, output, limits);
    const QString key = first.remoteKey();
    // Written once the event loop runs (a first launch does not wait for the disk).
    QCoreApplication::processEvents();
    // The set leaves out 0, 1, i, l and o, so 31 characters are possible in each of the 16 places.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[2-9a-hjkmnp-z]{16}$")).match(key).hasMatch()) << key.toStdString();
    EXPECT_EQ(store->string("remote.key"), key.toStdU16String());
    // Built while the first still exists, so it can agree only through what already reached the
    // store.
    PhoneServer second(*preferences, output, limits);
    EXPECT_EQ(second.remoteKey(), key);
    EXPECT_NE(PhoneServer::makeRemoteKey(), PhoneServer::makeRemoteKey());
}

} // namespace
} // namespace lumetra::testing
