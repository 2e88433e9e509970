#include "app/settings/TranslationSettings.h"

#include "app/platform/QtPreferences.h"
#include "app/widgets/PreferenceControls.h"
#include "app/translation/ModelLists.h"
#include "app/translation/SecretStore.h"
#include "app/translation/TranslationKeys.h"
#include "app/translation/TranslationSetup.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace lumetra {
namespace {

QString account(TranslationService service) { return QString::fromLatin1(rawValue(service)); }

// Spaces and tabs only: line breaks do not count as white space for this test.
bool blankOnSpacesAndTabs(const QString& text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c == u' ' || c == u'\t'; });
}

} // namespace

ServiceSettings::ServiceSettings(TranslationService service, TranslationSetup& setup, TranslationClient& client,
                                 SecretStore& keys, QtPreferences& preferences, QWidget* parent)
    : QGroupBox(QString::fromStdU16String(std::u16string(serviceName(service))), parent), service_(service), setup_(setup),
      client_(client), keys_(keys), preferences_(preferences)
{
    auto* layout = new QVBoxLayout(this);

    keyRows_ = new QWidget;
    {
        auto* rows = new QVBoxLayout(keyRows_);
        rows->setContentsMargins(0, 0, 0, 0);
        auto* form = new QFormLayout;
        keyField_ = new QLineEdit;
        keyField_->setEchoMode(QLineEdit::Password);
        //: Settings > Translation: placeholder of the key field
        keyField_->setPlaceholderText(tr("API key"));
        connect(keyField_, &QLineEdit::returnPressed, this, &ServiceSettings::saveKey);
        connect(keyField_, &QLineEdit::textChanged, this, &ServiceSettings::update);
        //: Settings > Translation: label of a service's API key
        form->addRow(tr("Key"), keyField_);
        rows->addLayout(form);
        auto* buttons = new QHBoxLayout;
        buttons->addStretch();
        //: Settings > Translation: stores the typed key
        save_ = new QPushButton(tr("Save"));
        connect(save_, &QPushButton::clicked, this, &ServiceSettings::saveKey);
        buttons->addWidget(save_);
        rows->addLayout(buttons);
    }
    layout->addWidget(keyRows_);

    savedRows_ = new QWidget;
    {
        auto* form = new QFormLayout(savedRows_);
        form->setContentsMargins(0, 0, 0, 0);
        auto* row = new QHBoxLayout;
        //: Settings > Translation: a key is stored in the desktop's keyring
        saved_ = new QLabel(tr("Saved in the keyring"));
        saved_->setForegroundRole(QPalette::PlaceholderText);
        row->addWidget(saved_);
        //: Settings > Translation: deletes the stored key
        remove_ = new QPushButton(tr("Remove"));
        connect(remove_, &QPushButton::clicked, this, &ServiceSettings::removeKey);
        row->addWidget(remove_);
        row->addStretch();
        //: Settings > Translation: label of a service's API key
        form->addRow(tr("Key"), row);
        if (hasModelChoice(service_)) {
            picker_ = new QComboBox;
            connect(picker_, &QComboBox::activated, this, [this](int index) {
                preferences_.set(modelKey(), picker_->itemData(index).toString().toStdString());
            });
            //: Settings > Translation: label of the model picker
            form->addRow(tr("Model"), picker_);
        }
    }
    layout->addWidget(savedRows_);

    waitingLabel_ = new QLabel;
    waitingLabel_->setForegroundRole(QPalette::PlaceholderText);
    waitingLabel_->setWordWrap(true);
    layout->addWidget(waitingLabel_);

    problemLabel_ = new QLabel;
    // The service's own words.
    problemLabel_->setTextFormat(Qt::PlainText);
    problemLabel_->setWordWrap(true);
    QPalette red = problemLabel_->palette();
    red.setColor(QPalette::WindowText, QColor(0xFF, 0x45, 0x3A));
    problemLabel_->setPalette(red);
    QFont caption = problemLabel_->font();
    caption.setPointSizeF(caption.pointSizeF() * 0.85);
    problemLabel_->setFont(caption);
    layout->addWidget(problemLabel_);

    connect(&setup_, &TranslationSetup::changed, this, &ServiceSettings::update);
    connect(&setup_, &TranslationSetup::readingChanged, this, &ServiceSettings::update);
    connect(&keys_, &SecretStore::promptingChanged, this, &ServiceSettings::update);
    connect(&preferences_, &QtPreferences::changed, this, [this](const QString& key) {
        if (key == modelKey()) fillPicker();
    });
    wasConfigured_ = isConfigured();
    update();
}

QString ServiceSettings::modelKey() const { return QString::fromStdString(modelPreferenceKey(service_)); }

bool ServiceSettings::isConfigured() const
{
    const auto& configured = setup_.configured();
    return std::find(configured.begin(), configured.end(), service_) != configured.end();
}

void ServiceSettings::saveKey()
{
    const QString typed = keyField_->text();
    if (waiting_ || blankOnSpacesAndTabs(typed)) return;
    const QString value = typed.trimmed();
    waiting_ = true;
    update();
    // A refused write keeps the section without a key and shows the keyring's reason; the typed
    // key stays in the field so that Save can be tried again.
    QPointer<ServiceSettings> self = this;
    storeTranslationKey(keys_, account(service_), value, [self](std::optional<QString> failure) {
        if (!self) return;
        self->waiting_ = false;
        if (failure) {
            self->problem_ = *failure;
            self->problemIsKeyring_ = true;
        } else {
            self->keyField_->clear();
            if (self->problemIsKeyring_) self->problem_.reset(); // the retry went through
            self->problemIsKeyring_ = false;
        }
        self->setup_.reload();
        self->update();
    });
}

void ServiceSettings::removeKey()
{
    if (waiting_) return;
    waiting_ = true;
    update();
    QPointer<ServiceSettings> self = this;
    storeTranslationKey(keys_, account(service_), std::nullopt, [self](std::optional<QString> failure) {
        if (!self) return;
        self->waiting_ = false;
        if (failure) {
            self->problem_ = *failure;
            self->problemIsKeyring_ = true;
        }
        self->setup_.reload();
        self->models_.clear();
        self->update();
    });
}

void ServiceSettings::loadModels()
{
    if (!isConfigured() || !hasModelChoice(service_)) return;
    const quint64 request = ++request_;
    QPointer<ServiceSettings> self = this;
    listModels(client_, keys_, service_, [self, request](TranslationResult<QStringList> result) {
        if (!self || request != self->request_) return;
        if (auto* models = std::get_if<QStringList>(&result)) {
            self->models_ = *models;
            self->problem_.reset();
            self->problemIsKeyring_ = false;
        } else {
            const auto& error = std::get<TranslationError>(result);
            if (error.kind == TranslationError::Kind::cancelled) return;
            self->problem_ = error.message;
            self->problemIsKeyring_ = false;
        }
        self->update();
    });
}

QList<QPair<QString, QString>> ServiceSettings::modelEntries() const
{
    const bool claude = service_ == TranslationService::claude;
    const QString fallback = QString::fromLatin1(defaultClaudeModel.data(), qsizetype(defaultClaudeModel.size()));
    //: Settings > Translation: the model picker while no model is chosen
    QList<QPair<QString, QString>> entries{{claude ? fallback : tr("Choose…"), QString()}};
    for (const QString& id : models_) {
        if (claude && id == fallback) continue; // the first entry is labelled with it
        entries.append({id, id});
    }
    return entries;
}

void ServiceSettings::fillPicker()
{
    if (!picker_) return;
    const QSignalBlocker quiet(picker_);
    picker_->clear();
    for (const auto& [label, tag] : modelEntries()) picker_->addItem(label, tag);
    // A stored model the list does not offer matches no entry.
    picker_->setCurrentIndex(picker_->findData(stringPreference(preferences_, modelKey())));
}

void ServiceSettings::showEvent(QShowEvent* event)
{
    QGroupBox::showEvent(event);
    loadModels();
}

void ServiceSettings::update()
{
    const bool configured = isConfigured();
    keyRows_->setVisible(!configured);
    savedRows_->setVisible(configured);
    // Left enabled while the keyring answers (a disabled button would throw the focus out of the
    // section); a second press is ignored until it has.
    save_->setEnabled(!blankOnSpacesAndTabs(keyField_->text()));
    fillPicker();
    // The keyring answers later, and may first ask for its own password in a window of its own.
    const bool waiting = waiting_ || setup_.reading();
    waitingLabel_->setVisible(waiting);
    if (waiting)
        waitingLabel_->setText(keys_.prompting()
                                   //: Settings > Translation: the keyring's password prompt is open
                                   ? tr("Waiting for the keyring: answer its password prompt to go on.")
                                   //: Settings > Translation: a key is being read or stored
                                   : tr("Waiting for the keyring…"));
    const std::optional<QString> problem = problem_ ? problem_ : setup_.keyringProblem();
    problemLabel_->setVisible(problem.has_value());
    problemLabel_->setText(problem.value_or(QString()));
    // The picker comes into view right after a save: it asks for the list again.
    const bool appeared = configured && !wasConfigured_;
    wasConfigured_ = configured;
    if (appeared && isVisible()) loadModels();
}

TranslationSettings::TranslationSettings(TranslationSetup& setup, TranslationClient& client, SecretStore& keys,
                                         QtPreferences& preferences, QWidget* parent)
    : QWidget(parent)
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);
    layout->addWidget(captionLabel(
        //: Settings > Translation: introduction
        tr("The services below translate with your own account: the text of the script is sent to the service you "
           "choose, only when you translate with it. Keys are kept in the keyring of this computer, never in the "
           "project.")));
    for (TranslationService service : webTranslationServices) {
        auto* section = new ServiceSettings(service, setup, client, keys, preferences);
        sections_.push_back(section);
        layout->addWidget(section);
    }
    layout->addStretch();
    scroll->setWidget(content);
    outer->addWidget(scroll);
}

ServiceSettings* TranslationSettings::section(TranslationService service) const
{
    for (ServiceSettings* s : sections_)
        if (s->service() == service) return s;
    return nullptr;
}

} // namespace lumetra
