/*
 * Works out which languages a source language can be translated into on this machine, and runs
 * translation jobs through the same facility. A load fetches the facility's language list, asks
 * for the status of one candidate at a time, then sorts the codes it found by display name and
 * publishes them through setTargets. A generation counter lets overlapping loads run to their end
 * while only the newest publishes. A job goes out as one batch whose identifiers are list
 * positions, so responses may arrive in any order.
 */
#include "app/translation/Translation.h"

#include "app/document/Languages.h"

#include <unicode/coll.h>

#include <algorithm>
#include <memory>

namespace lumetra {
namespace {

// "zh-Hant-TW" -> ("zh", "Hant"); the script is the four-letter subtag after the language.
std::pair<QString, QString> languageAndScript(const QString& identifier)
{
    // Underscores count as hyphens, so "en_GB" gives ("en", ""): "GB" is not four letters long and
    // is dropped.
    const QStringList parts = QString(identifier).replace(u'_', u'-').split(u'-', Qt::SkipEmptyParts);
    if (parts.isEmpty() || parts[0].size() < 2 || parts[0].size() > 3) return {};
    QString script;
    if (parts.size() > 1 && parts[1].size() == 4) script = parts[1];
    return {parts[0].toLower(), script};
}

QString nameOf(const QString& code)
{
    const auto name = languageName(code.toStdU16String());
    return name ? QString::fromStdU16String(*name) : code;
}

// By name in the interface language.
void sortByName(QStringList& codes)
{
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Collator> collator(icu::Collator::createInstance(icu::Locale::getDefault(), status));
    std::stable_sort(codes.begin(), codes.end(), [&](const QString& a, const QString& b) {
        const QString x = nameOf(a), y = nameOf(b);
        // Without a usable collator the order falls back to comparing UTF-16 code units, so
        // sorting still works.
        if (U_FAILURE(status) || !collator) return x < y;
        UErrorCode s = U_ZERO_ERROR;
        return collator->compare(reinterpret_cast<const UChar*>(x.utf16()), int32_t(x.size()),
                                 reinterpret_cast<const UChar*>(y.utf16()), int32_t(y.size()), s)
            == UCOL_LESS;
    });
}

// The targets of one load, found one status request after another.
struct TargetLoad {
    QString source;
    QString sourceLanguage;
    QStringList candidates;
    // Index of the next candidate to ask about; it advances before the request goes out, so each
    // candidate is handled once.
    qsizetype next = 0;
    QStringList found;
};

} // namespace

OnDeviceTranslator::OnDeviceTranslator(OnDeviceTranslation& facility, QObject* parent)
    : QObject(parent), facility_(facility)
{
}

void OnDeviceTranslator::setTargets(QStringList targets)
{
    if (targets == targets_) return;
    targets_ = std::move(targets);
    emit targetsChanged();
}

void OnDeviceTranslator::loadTargets(const std::optional<std::u16string>& source)
{
    // These returns leave loadedFor_ alone, so a call made while the facility is unavailable does
    // not block a later one for the same source.
    if (!source || loadedFor_ == source || !facility_.available()) return;
    loadedFor_ = source;
    const quint64 generation = ++loadGeneration_;
    auto load = std::make_shared<TargetLoad>();
    load->source = QString::fromStdU16String(*source);
    load->sourceLanguage = languageAndScript(load->source).first;
    QPointer<OnDeviceTranslator> self(this);
    auto step = std::make_shared<std::function<void()>>();
    // A weak hold on itself: the chain ends when the last status request has answered.
    *step = [self, load, generation, weakStep = std::weak_ptr<std::function<void()>>(step)] {
        // Replies can arrive after the translator is destroyed; the chain then ends without
        // touching it.
        if (!self) return;
        if (load->next >= load->candidates.size()) {
            // An older load that ends late never replaces a newer one's list.
            if (generation != self->loadGeneration_) return;
            sortByName(load->found);
            self->setTargets(load->found);
            return;
        }
        const QString candidate = load->candidates[load->next++];
        const auto [language, script] = languageAndScript(candidate);
        // The status callback holds this strong reference, which keeps the chain alive while a
        // reply is pending. Capturing it in the step itself would form a cycle that is never
        // freed.
        auto next = weakStep.lock();
        // Skips unreadable identifiers and variants of the source's own language: for source
        // "en-GB", candidate "en-US" is never asked about.
        if (language.isEmpty() || (!load->sourceLanguage.isEmpty() && language == load->sourceLanguage)) {
            if (next) (*next)();
            return;
        }
        self->facility_.status(load->source, candidate,
                               [load, language = language, script = script, next](OnDeviceTranslation::Status status) {
            if (status != OnDeviceTranslation::Status::unsupported) {
                const QString code = QString::fromStdU16String(normalizedLanguageCode(
                    (script.isEmpty() ? language : language + u'-' + script).toStdU16String()));
                // Regional variants collapse here: "fr-FR" and "fr-CA" both reduce to "fr", which
                // is listed once.
                if (!load->found.contains(code)) load->found << code;
            }
            if (next) (*next)();
        });
    };
    facility_.supportedLanguages([load, step](QStringList languages) {
        load->candidates = std::move(languages);
        (*step)();
    });
}

void OnDeviceTranslator::run(const OnDeviceTranslationRequest& request,
                             std::function<void(const OnDeviceTranslationRequest&, TranslationOutcome)> finished)
{
    // One empty slot per input text, so blank texts, which are not sent, keep their place. With
    // three texts and the second blank, the batch carries "0" and "2", and slot 1 stays empty.
    auto results = std::make_shared<QStringList>(request.texts.size());
    auto stopped = std::make_shared<bool>(false);
    std::vector<OnDeviceTranslation::Request> batch;
    for (qsizetype i = 0; i < request.texts.size(); ++i) {
        if (!request.texts[i].trimmed().isEmpty()) batch.push_back({request.texts[i], QString::number(i)});
    }
    if (request.progress) request.progress->start(qint64(batch.size()));
    const QPointer<TranslationProgress> progress = request.progress;
    facility_.translate(
        request.source, request.target, std::move(batch),
        [results, stopped, progress](const OnDeviceTranslation::Response& response) {
            // A destroyed progress object counts as a stop; the flag tells the end callback that
            // reading was cut short on purpose.
            if (!progress || progress->stopped()) {
                *stopped = true;
                return false;
            }
            bool ok = false;
            const int index = response.clientIdentifier ? response.clientIdentifier->toInt(&ok) : -1;
            // A response with a missing, non-numeric or out-of-range identifier stores nothing,
            // yet still counts as done below.
            if (ok && index >= 0 && index < results->size()) (*results)[index] = response.targetText;
            progress->addDone(1);
            return true;
        },
        [request, results, stopped, progress, finished = std::move(finished)](bool failed) {
            // Stopping is tested before failure, so an error that follows a stop is reported as
            // stopped.
            if (*stopped || (failed && (!progress || progress->stopped())))
                return finished(request, TranslationOutcome::stopped());
            if (failed) return finished(request, TranslationOutcome::failed(std::nullopt));
            finished(request, TranslationOutcome::translated(*results));
        });
}

} // namespace lumetra
