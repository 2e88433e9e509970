#pragma once

// The "Translation" tab: per web service the API key (typed once, stored trimmed in the desktop's
// keyring and never shown again) and, for the services that have one, the model picker filled
// from the service's own list each time it appears.

#include "app/translation/TranslationService.h"

#include <QGroupBox>
#include <QStringList>
#include <QWidget>

#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace lumetra {

class QtPreferences;
class SecretStore;
class TranslationClient;
class TranslationSetup;

// The section of one web service.
class ServiceSettings : public QGroupBox {
    Q_OBJECT
public:
    ServiceSettings(TranslationService service, TranslationSetup& setup, TranslationClient& client, SecretStore& keys,
                    QtPreferences& preferences, QWidget* parent = nullptr);

    TranslationService service() const { return service_; }
    bool isConfigured() const;
    // The typed key: stored trimmed, then the field empties.
    void saveKey();
    void removeKey();
    // Asks the service for its models; the reply fills the picker, a failure sets the problem.
    void loadModels();

    const QStringList& models() const { return models_; }
    std::optional<QString> problem() const { return problem_; }
    // The picker's entries: (label, tag); the first is the unset choice, tagged "".
    QList<QPair<QString, QString>> modelEntries() const;

    QLineEdit* keyField() const { return keyField_; }
    QPushButton* saveButton() const { return save_; }
    QPushButton* removeButton() const { return remove_; }
    QLabel* savedLabel() const { return saved_; }
    QComboBox* modelPicker() const { return picker_; }
    QLabel* problemLabel() const { return problemLabel_; }
    // Shown while the keyring has not answered a read or a store, saying so.
    QLabel* waitingLabel() const { return waitingLabel_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void update();
    void fillPicker();
    QString modelKey() const;

    TranslationService service_;
    TranslationSetup& setup_;
    TranslationClient& client_;
    SecretStore& keys_;
    QtPreferences& preferences_;
    bool wasConfigured_ = false;
    QStringList models_;
    std::optional<QString> problem_;
    bool problemIsKeyring_ = false; // the problem shown is a refused keyring write
    bool waiting_ = false; // a store or removal has not been answered yet
    quint64 request_ = 0; // the newest model list request; older replies are dropped

    QWidget* keyRows_ = nullptr;
    QWidget* savedRows_ = nullptr;
    QLineEdit* keyField_ = nullptr;
    QPushButton* save_ = nullptr;
    QLabel* saved_ = nullptr;
    QPushButton* remove_ = nullptr;
    QWidget* pickerRow_ = nullptr;
    QComboBox* picker_ = nullptr;
    QLabel* problemLabel_ = nullptr;
    QLabel* waitingLabel_ = nullptr;
};

class TranslationSettings : public QWidget {
    Q_OBJECT
public:
    TranslationSettings(TranslationSetup& setup, TranslationClient& client, SecretStore& keys, QtPreferences& preferences,
                        QWidget* parent = nullptr);

    ServiceSettings* section(TranslationService service) const;

private:
    std::vector<ServiceSettings*> sections_;
};

} // namespace lumetra
