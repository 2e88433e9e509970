#pragma once

// The "Phones" tab: the switches of the phone server's two services, for each running one its
// address, QR code and number of connected phones, the server's problem, a warning without a
// network address, and a new remote code after a confirmation. It keeps no server state: every
// value is read from the server each time the tab is drawn.

#include <QLabel>
#include <QString>
#include <QWidget>

#include <optional>

class QCheckBox;
class QMessageBox;
class QPushButton;

namespace lumetra {

class PhoneServer;

// A QR code of a text, drawn 150 points square on a white rounded card; nothing when no code can
// be made.
class QRCodeImage : public QWidget {
    Q_OBJECT
public:
    explicit QRCodeImage(QWidget* parent = nullptr);
    // The text to encode; the image is made again at each call.
    void setCode(const QString& text);
    const QString& code() const { return code_; }
    bool hasImage() const { return hasImage_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString code_;
    QImage image_;
    bool hasImage_ = false;
};

class PhonesSettings : public QWidget {
    Q_OBJECT
public:
    // What the server offers now.
    struct State {
        bool enabled = false;
        bool remoteEnabled = false;
        std::optional<quint16> port;
        std::optional<QString> problem;
        std::optional<QString> phoneURL;
        std::optional<QString> remoteURL;
    };
    // Which parts of the form are shown.
    struct Parts {
        bool audienceBlock = false;
        bool remoteBlock = false;
        bool problem = false;
        bool noNetwork = false;
        bool networkNote = false;
        bool operator==(const Parts&) const = default;
    };
    static Parts partsFor(const State& state);

    explicit PhonesSettings(PhoneServer& server, QWidget* parent = nullptr);

    // Draws the tab again from the server.
    void refresh();
    Parts parts() const { return parts_; }

    // The buttons' actions.
    void copyAddress();
    void copyLink();
    void copyQRCode();
    // "New Code…": asks first; the confirmation's "New Code" makes the new key.
    void askForNewCode();
    QMessageBox* newCodeConfirmation() const { return confirmation_; }

    QCheckBox* phonesToggle() const { return phonesToggle_; }
    QCheckBox* remoteToggle() const { return remoteToggle_; }
    QWidget* audienceBlock() const { return audienceBlock_; }
    QWidget* remoteBlock() const { return remoteBlock_; }
    QLabel* addressLabel() const { return address_; }
    QLabel* phoneCountLabel() const { return phoneCount_; }
    QLabel* remoteCountLabel() const { return remoteCount_; }
    QRCodeImage* phoneCode() const { return phoneCode_; }
    QRCodeImage* remoteCode() const { return remoteCode_; }
    QLabel* problemLabel() const { return problem_; }
    QWidget* noNetworkWarning() const { return noNetwork_; }
    QWidget* networkNote() const { return networkNote_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    State state() const;

    PhoneServer& server_;
    Parts parts_;
    QCheckBox* phonesToggle_ = nullptr;
    QCheckBox* remoteToggle_ = nullptr;
    QWidget* audienceBlock_ = nullptr;
    QWidget* remoteBlock_ = nullptr;
    QLabel* address_ = nullptr;
    QLabel* phoneCount_ = nullptr;
    QLabel* remoteCount_ = nullptr;
    QRCodeImage* phoneCode_ = nullptr;
    QRCodeImage* remoteCode_ = nullptr;
    QWidget* problemSection_ = nullptr;
    QLabel* problem_ = nullptr;
    QWidget* noNetwork_ = nullptr;
    QWidget* networkNote_ = nullptr;
    QMessageBox* confirmation_ = nullptr;
};

} // namespace lumetra
