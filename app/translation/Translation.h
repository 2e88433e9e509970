#pragma once

// On-device translation: the system facility that translates on this machine, the translator that
// knows which languages the titles' language can go into, one on-device job, and the outcome
// that every translation job ends in. Linux has no such facility: its layer reports itself
// unavailable, so the service is never offered; tests drive a scripted facility.

#include "app/document/Uuid.h"
#include "app/translation/TranslationProgress.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace lumetra {

// How a translation job ends.
struct TranslationOutcome {
    enum class Kind { translated, failed, stopped };
    Kind kind = Kind::stopped;
    QStringList texts;              // translated: one per input text, "" where none
    std::optional<QString> message; // failed: shown as it stands; none: the on-device explanation

    static TranslationOutcome translated(QStringList texts) { return {Kind::translated, std::move(texts), {}}; }
    static TranslationOutcome failed(std::optional<QString> message) { return {Kind::failed, {}, std::move(message)}; }
    static TranslationOutcome stopped() { return {}; }
    bool operator==(const TranslationOutcome&) const = default;
};

// The system's translation facility, as much of it as the on-device path uses.
class OnDeviceTranslation {
public:
    enum class Status { installed, supported, unsupported };
    struct Request {
        QString sourceText;
        QString clientIdentifier;
    };
    struct Response {
        std::optional<QString> clientIdentifier;
        QString targetText;
    };

    virtual ~OnDeviceTranslation() = default;
    virtual bool available() const = 0;
    // Language identifiers ("en-GB", "zh-Hans-CN"), in the system's order.
    virtual void supportedLanguages(std::function<void(QStringList)> done) = 0;
    virtual void status(const QString& from, const QString& to, std::function<void(Status)> done) = 0;
    // One batch in one session. `response` runs per response and returns false to stop reading;
    // `ended` runs once after the last, with true when reading failed.
    virtual void translate(const QString& source, const QString& target, std::vector<Request> batch,
                           std::function<bool(const Response&)> response, std::function<void(bool failed)> ended) = 0;
};

// Linux: no on-device translation.
class UnavailableOnDeviceTranslation : public OnDeviceTranslation {
public:
    bool available() const override { return false; }
    void supportedLanguages(std::function<void(QStringList)> done) override { done({}); }
    void status(const QString&, const QString&, std::function<void(Status)> done) override { done(Status::unsupported); }
    void translate(const QString&, const QString&, std::vector<Request>, std::function<bool(const Response&)>,
                   std::function<void(bool)> ended) override
    {
        ended(true);
    }
};

// One on-device job as the window hands it over; equal by id alone.
struct OnDeviceTranslationRequest {
    Uuid id;
    QString source;
    QString target;
    QStringList texts;
    QPointer<TranslationProgress> progress;
    bool operator==(const OnDeviceTranslationRequest& other) const { return id == other.id; }
};

// The languages the titles' language can be translated into on this machine.
class OnDeviceTranslator : public QObject {
    Q_OBJECT
public:
    explicit OnDeviceTranslator(OnDeviceTranslation& facility, QObject* parent = nullptr);

    // Loads the targets for the source; nothing for none, for the source last asked for, or
    // without the facility. Only the newest load stores its list.
    void loadTargets(const std::optional<std::u16string>& source);
    const QStringList& targets() const { return targets_; }
    const std::optional<std::u16string>& loadedFor() const { return loadedFor_; }
    void setTargets(QStringList targets);

    // Runs the job as one batch; `finished` gets the outcome once.
    void run(const OnDeviceTranslationRequest& request,
             std::function<void(const OnDeviceTranslationRequest&, TranslationOutcome)> finished);

signals:
    void targetsChanged();

private:
    OnDeviceTranslation& facility_;
    QStringList targets_;
    std::optional<std::u16string> loadedFor_;
    quint64 loadGeneration_ = 0;
};

} // namespace lumetra
