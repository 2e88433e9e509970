// Replies of the translation services: translated batches, model replies and their texts, model
// lists, DeepL's target languages and the error bodies behind a failed request.
#include "fuzz/FuzzTarget.h"

#include "app/translation/DeepLClient.h"
#include "app/translation/ModelLists.h"
#include "app/translation/ModelTranslation.h"
#include "app/translation/TranslationClient.h"
#include "app/translation/TranslationError.h"

#include <QByteArray>

using namespace lumetra;

namespace {

// The first byte chooses how many translations the reply should hold; the rest is the reply.
QByteArray replyBody(std::string_view data, qsizetype& count)
{
    fuzz::Reader reader(data);
    count = reader.byte() % 8;
    const std::string_view rest = reader.rest();
    return QByteArray(rest.data(), qsizetype(rest.size()));
}

template <typename Call>
void refusalsAllowed(Call call)
{
    try {
        call();
    } catch (const TranslationError&) {
        // A reply the service refused or that holds the wrong count: the operator's message.
    }
}

} // namespace

LUMETRA_FUZZ_TARGET(translation_reply)
{
    qsizetype count = 0;
    const QByteArray body = replyBody(data, count);
    refusalsAllowed([&] { readDeepLTranslations(body, count); });
    for (const TranslationService service : allTranslationServices) {
        refusalsAllowed([&] {
            const QString text = modelReplyText(service, body);
            acceptedTranslations(text, count, service);
        });
        // The reply text itself can be anything a model writes.
        refusalsAllowed([&] { acceptedTranslations(QString::fromUtf8(body), count, service); });
        translationFailureMessage(400 + int(count), body, service);
    }
}

LUMETRA_FUZZ_TARGET(model_list)
{
    const QByteArray body(data.data(), qsizetype(data.size()));
    for (const TranslationService service : allTranslationServices) readModelList(service, body);
    readDeepLTargets(body);
}
