/*
 * Tests translation from the batch split up to a window's job, against a local fake web service
 * and a scripted on-device facility. A job cuts its speeches into batches, sends them over HTTP
 * and reports one outcome through a callback, which the fixture keeps for the test to check. Most
 * job tests hold the fake's answers and release them by request index, which fixes the order in
 * which batches end. Answers, closed connections and outcomes arrive through the Qt event loop, so
 * a test has to pump it with runUntil before it looks at them. The window tests add a project and
 * hooks that write back to the fixture.
 */
#include "FakeService.h"

#include "app/platform/Preferences.h"
#include "app/translation/SecretStore.h"
#include "app/translation/Translation.h"
#include "app/translation/TranslationJob.h"
#include "app/translation/TranslationKeys.h"
#include "app/translation/TranslationSetup.h"
#include "app/translation/WebTranslation.h"
#include "engine/fonts/Fonts.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <deque>

namespace lumetra {
namespace {

using nlohmann::json;
using testing::deepLEcho;
using testing::FakeReply;
using testing::FakeService;
using testing::RecordedRequest;
using testing::runUntil;

// Each text is its own index, so a translated list shows at once whether every answer returned to
// its place: entry 57 must read "fr:57".
std::vector<Speech> numberedSpeeches(int n)
{
    std::vector<Speech> speeches;
    for (int i = 0; i < n; ++i) speeches.push_back({"A", QString::number(i)});
    return speeches;
}

// The members are built in the order they are declared, and that order matters: the client needs
// the fake's port, the preferences need the folder, and the services are made from client, keys
// and preferences. Only DeepL gets a key here, so a job for another web service fails unless the
// test stores one.
class Jobs : public ::testing::Test {
protected:
    void SetUp() override
    {
        storeTranslationKey(keys, "deepL", QStringLiteral("dk"));
        fake.handler = deepLEcho;
    }

    // Starts a job; `result` is set when it ends.
    void start(std::vector<Speech> speeches, TranslationService service = TranslationService::deepL)
    {
        translateSpeeches(services, std::move(speeches), "en", "fr", service, &progress,
                          [this](TranslationResult<QStringList> r) {
                              // A job must report exactly once. A test that runs a second job
                              // through start has to reset the result first.
                              EXPECT_FALSE(result.has_value()) << "a second outcome";
                              result = std::move(r);
                          });
    }
    // Pumps the event loop until the outcome is there; false means that ten seconds passed without
    // one.
    bool ended() { return runUntil([&] { return result.has_value(); }); }
    // Answers the open request `index` as DeepL would.
    void answer(size_t index) { fake.answer(index, deepLEcho(fake.requests[index])); }

    FakeService fake;
    TranslationClient client{testing::hostsAt(fake.url())};
    MemorySecretStore keys;
    QTemporaryDir dir;
    Preferences preferences{std::filesystem::path(dir.filePath("p.json").toStdString())};
    TranslationServices services{client, keys, preferences};
    TranslationProgress progress;
    std::optional<TranslationResult<QStringList>> result;
};

TEST(WebTranslation, BatchesOfForty)
{
    using B = std::vector<std::pair<size_t, size_t>>;
    EXPECT_EQ(translationBatches(0), B{});
    // Ranges are half-open, first index included and end excluded, so the last batch here holds
    // the 15 speeches 80 to 94.
    EXPECT_EQ(translationBatches(95), (B{{0, 40}, {40, 80}, {80, 95}}));
    // An exact multiple of forty must not leave an empty batch at the end.
    EXPECT_EQ(translationBatches(80), (B{{0, 40}, {40, 80}}));
}

TEST_F(Jobs, FiveHundredSpeechesInBatchesAtMostFourInFlight)
{
    fake.hold = true;
    std::vector<qint64> dones;
    QObject::connect(&progress, &TranslationProgress::doneChanged, [&](qint64 d) { dones.push_back(d); });
    // 500 speeches make 12 batches of 40 and one of 20, hence the 13 requests expected below.
    start(numberedSpeeches(500));
    // Answers the newest open request each time, so batches end out of order.
    while (!result) {
        ASSERT_TRUE(runUntil([&] { return fake.inFlight() > 0 || result.has_value(); }));
        if (result) break;
        // Lets the window fill up before answering, so that the limit of four is really reached.
        // Once all 13 requests have come there may be fewer than four open, and waiting for four
        // would time out.
        ASSERT_TRUE(runUntil([&] { return fake.inFlight() == 4 || fake.requests.size() >= 13; }));
        // The highest open index is the newest request. By order of arrival the answers go 3, 4, 5
        // up to 12, then 2, 1 and 0, so the first request is answered last.
        size_t last = 0;
        for (size_t i = 0; i < fake.requests.size(); ++i)
            if (!fake.requests[i].answered && !fake.requests[i].dropped) last = i;
        answer(last);
        runUntil([&] { return result.has_value() || fake.inFlight() > 0; }, 2000);
    }
    EXPECT_EQ(fake.requests.size(), 13u);
    // Checks both sides of the limit: never five at once, but four were reached.
    EXPECT_EQ(fake.maxInFlight, 4);
    const QStringList texts = std::get<QStringList>(*result);
    ASSERT_EQ(texts.size(), 500);
    // Texts stand in the order of the speeches although the batches ended in another order.
    for (int i = 0; i < 500; ++i) ASSERT_EQ(texts[i], "fr:" + QString::number(i));
    EXPECT_EQ(progress.total(), 500);
    EXPECT_EQ(dones.back(), 500);
    EXPECT_EQ(dones.front(), 40); // whole batches
}

TEST_F(Jobs, BlankSpeechesAreNotSentAndKeepTheirPlace)
{
    std::vector<Speech> speeches{{"A", "one"}, {"B", "  "}, {"C", "three\n"}};
    for (int i = 0; i < 40; ++i) speeches.push_back({"D", " \n"}); // a batch of blanks sends nothing
    // 43 speeches split into 0 to 40 and 40 to 43. The second range holds only blanks, so a single
    // request is expected, and it carries just the two texts with words in them.
    start(speeches);
    ASSERT_TRUE(ended());
    QStringList expected{"fr:one", "", "fr:three\n"};
    for (int i = 0; i < 40; ++i) expected << "";
    EXPECT_EQ(std::get<QStringList>(*result), expected);
    ASSERT_EQ(fake.requests.size(), 1u);
    // The line break at the end of a text is sent as it stands, and comes back in the result.
    EXPECT_EQ(fake.requests[0].json()["text"], json::parse(R"(["one", "three\n"])"));
    // Blank speeches count as done too, so the progress still reaches the full 43.
    EXPECT_EQ(progress.done(), 43);
}

TEST_F(Jobs, NoSpeechesAndNoKey)
{
    start({});
    ASSERT_TRUE(ended());
    EXPECT_EQ(std::get<QStringList>(*result), QStringList());
    EXPECT_TRUE(fake.requests.empty());

    // Without this, ended() would return at once with the outcome of the empty job.
    result.reset();
    // A marker value: if the job started the progress before looking for the key, the total would
    // become 3.
    progress.start(7);
    translateSpeeches(services, numberedSpeeches(3), "en", "fr", TranslationService::gemini, &progress,
                      [this](TranslationResult<QStringList> r) { result = std::move(r); });
    ASSERT_TRUE(ended());
    EXPECT_EQ(std::get<TranslationError>(*result).message, "There is no key for Gemini: add it in Settings > Translation.");
    EXPECT_EQ(progress.total(), 7); // not started
    EXPECT_TRUE(fake.requests.empty());
}

TEST_F(Jobs, StopTakesEffectWhenABatchEndsAndCancelsTheOthers)
{
    fake.hold = true;
    start(numberedSpeeches(200));
    ASSERT_TRUE(runUntil([&] { return fake.inFlight() == 4; }));
    // 200 speeches make five batches, four of them open now. The stop comes before the answer, so
    // the batch that ends next finds it and no fifth request follows.
    progress.stop();
    answer(1);
    ASSERT_TRUE(ended());
    EXPECT_EQ(std::get<TranslationError>(*result).kind, TranslationError::Kind::cancelled);
    // The batch answered after the stop is still counted, though the outcome is a cancellation.
    EXPECT_EQ(progress.done(), 40);
    // The fake learns of a cancelled request when its connection closes, which takes further turns
    // of the event loop.
    EXPECT_TRUE(runUntil([&] { return fake.inFlight() == 0; }));
    EXPECT_EQ(fake.requests.size(), 4u); // the fifth batch never started
}

TEST_F(Jobs, TheFirstFailureCancelsTheRest)
{
    fake.hold = true;
    start(numberedSpeeches(120));
    ASSERT_TRUE(runUntil([&] { return fake.inFlight() == 3; }));
    // The middle one of three open batches fails. The message joins the application's own sentence
    // and the service's words with a blank line between them.
    fake.answer(1, FakeReply{401, R"({"message": "Wrong key"})"});
    ASSERT_TRUE(ended());
    EXPECT_EQ(std::get<TranslationError>(*result).message,
              "DeepL did not accept the key: check it in Settings > Translation.\n\nWrong key");
    EXPECT_TRUE(runUntil([&] { return fake.inFlight() == 0; }));
    EXPECT_TRUE(fake.requests[0].dropped && fake.requests[2].dropped);
}

// A facility scripted by the test: languages, statuses and the responses of a batch.
class ScriptedFacility : public OnDeviceTranslation {
public:
    bool available() const override { return true; }
    void supportedLanguages(std::function<void(QStringList)> done) override
    {
        ++languageRequests;
        // Kept instead of answered, so a test can finish several loads in any order it likes.
        pendingLanguages.push_back(std::move(done));
    }
    void status(const QString&, const QString& to, std::function<void(Status)> done) override
    {
        done(unsupported.contains(to) ? Status::unsupported : Status::supported);
    }
    void translate(const QString&, const QString&, std::vector<Request> requests,
                   std::function<bool(const Response&)> respond, std::function<void(bool)> ended) override
    {
        // Keeps the batch and both callbacks for the test to play the facility: respond delivers
        // one text, ended closes the batch, with true for a failure. A new run replaces all three.
        batch = requests;
        this->respond = std::move(respond);
        this->ended = std::move(ended);
    }

    int languageRequests = 0;
    std::deque<std::function<void(QStringList)>> pendingLanguages;
    QStringList unsupported;
    std::vector<Request> batch;
    std::function<bool(const Response&)> respond;
    std::function<void(bool)> ended;
};

TEST(OnDeviceTranslator, TargetsSkipTheSourceLanguageAndALateOlderLoad)
{
    ScriptedFacility facility;
    facility.unsupported = {"ja"};
    OnDeviceTranslator translator(facility);
    translator.loadTargets(u"en");
    translator.loadTargets(u"en"); // asked once
    EXPECT_EQ(facility.languageRequests, 1);
    // No source language starts no load and leaves the earlier one in place: only the English and
    // the Chinese requests are pending below.
    translator.loadTargets(std::nullopt);
    EXPECT_EQ(translator.loadedFor(), u"en");
    translator.loadTargets(u"zh-Hans");
    ASSERT_EQ(facility.pendingLanguages.size(), 2u);
    // The newer load (Chinese) ends first; the older one's list must not replace it.
    facility.pendingLanguages[1]({"en-US", "zh-Hant-TW", "fr-FR", "fr-CA", "zh-Hans"});
    // Regions are dropped and duplicates merged, so fr-FR and fr-CA give one "fr". Both Chinese
    // entries go because the source is Chinese, even the one in the other script.
    EXPECT_EQ(translator.targets(), QStringList({"en", "fr"}));
    // Were this older list taken, "de" would show up among the targets; "ja" is refused by the
    // facility in any case.
    facility.pendingLanguages[0]({"en-GB", "de", "ja"});
    EXPECT_EQ(translator.targets(), QStringList({"en", "fr"}));

    // Linux: nothing is offered.
    UnavailableOnDeviceTranslation none;
    OnDeviceTranslator unavailable(none);
    unavailable.loadTargets(u"en");
    EXPECT_TRUE(unavailable.targets().isEmpty());
    EXPECT_EQ(unavailable.loadedFor(), std::nullopt);
}

TEST(OnDeviceTranslator, RunsOneBatchFilledByIdentifier)
{
    ScriptedFacility facility;
    OnDeviceTranslator translator(facility);
    TranslationProgress progress;
    OnDeviceTranslationRequest request{Uuid::generate(), "en", "fr", {"one", "   ", "three"}, &progress};
    std::optional<TranslationOutcome> outcome;
    auto finished = [&](const OnDeviceTranslationRequest&, TranslationOutcome o) { outcome = o; };
    translator.run(request, finished);
    ASSERT_EQ(facility.batch.size(), 2u);
    // The identifier is the position in the full list of texts, not in the batch: the blank at 1
    // is left out, so the second request is "2".
    EXPECT_EQ(facility.batch[1].clientIdentifier, "2");
    EXPECT_EQ(progress.total(), 2);
    // Responses may come in any order. "+0" is read as the number 0, while "9" lies beyond the
    // three texts and a missing identifier names none, so those two fill nothing.
    facility.respond({QString("2"), "trois"});
    facility.respond({QString("+0"), "un"});
    facility.respond({QString("9"), "?"});
    facility.respond({std::nullopt, "?"});
    facility.ended(false);
    EXPECT_EQ(*outcome, TranslationOutcome::translated({"un", "", "trois"}));
    // Every response raises the count, also the two that had no place, which is why it passes the
    // total of 2.
    EXPECT_EQ(progress.done(), 4);

    translator.run(request, finished);
    progress.stop();
    // False tells the facility to send no more. The batch then ends without a failure, yet the
    // outcome is stopped, not translated.
    EXPECT_FALSE(facility.respond({QString("0"), "un"}));
    facility.ended(false);
    EXPECT_EQ(*outcome, TranslationOutcome::stopped());

    // The first progress has been stopped, so the failing run gets a fresh one.
    TranslationProgress other;
    request.progress = &other;
    translator.run(request, finished);
    facility.ended(true);
    EXPECT_EQ(*outcome, TranslationOutcome::failed(std::nullopt));
    // Requests compare by id alone: language codes, texts and progress all differ here.
    EXPECT_EQ(request, (OnDeviceTranslationRequest{request.id, "x", "y", {}, nullptr}));
}

TEST_F(Jobs, SetupOffersTheConfiguredServicesForALanguage)
{
    ScriptedFacility facility;
    OnDeviceTranslator onDevice(facility);
    MemorySecretStore empty;
    TranslationSetup none(empty, client, onDevice);
    none.reload();
    EXPECT_TRUE(none.configured().empty());
    EXPECT_TRUE(none.services("fr").empty());
    onDevice.setTargets({"fr"});
    EXPECT_EQ(none.services("fr"), std::vector{TranslationService::onDevice});

    fake.hold = true;
    storeTranslationKey(keys, "gemini", QStringLiteral("g"));
    storeTranslationKey(keys, "claude", QStringLiteral("c"));
    TranslationSetup setup(keys, client, onDevice);
    int changes = 0;
    QObject::connect(&setup, &TranslationSetup::changed, [&] { ++changes; });
    setup.reload();
    // The services come in a fixed order, not in the order their keys were stored, which was
    // deepL, gemini, claude.
    EXPECT_EQ(setup.configured(), (std::vector{TranslationService::claude, TranslationService::deepL, TranslationService::gemini}));
    ASSERT_TRUE(fake.waitForRequests(1));
    // A second reload before the first list came: only the newer list is stored.
    setup.reload();
    ASSERT_TRUE(fake.waitForRequests(2));
    fake.answer(1, FakeReply{200, R"([{"language": "DE"}, {"language": "ZH-HANT"}])"});
    ASSERT_TRUE(runUntil([&] { return !setup.deepLTargets().isEmpty(); }));
    fake.answer(0, FakeReply{200, R"([{"language": "IT"}])"});
    // The condition is never true: this only gives the late answer 100 ms to arrive, so that its
    // being ignored is really tested.
    runUntil([] { return false; }, 100);
    // DeepL's upper-case codes are stored in the application's spelling, ZH-HANT as zh-Hant.
    EXPECT_EQ(setup.deepLTargets(), QStringList({"de", "zh-Hant"}));
    EXPECT_EQ(setup.services("zh-Hant"), (std::vector{TranslationService::deepL}));
    // DeepL is absent because its list lacks French; for German below, the on-device service is
    // absent because its only target is French.
    EXPECT_EQ(setup.services("fr"), (std::vector{TranslationService::onDevice, TranslationService::claude, TranslationService::gemini}));
    EXPECT_EQ(setup.services("de"), (std::vector{TranslationService::claude, TranslationService::deepL, TranslationService::gemini}));
    EXPECT_EQ(changes, 2);
    setup.reload(); // same keys, list still pending: nothing changes yet
    EXPECT_EQ(changes, 2);

    storeTranslationKey(keys, "deepL", std::nullopt);
    setup.reload();
    EXPECT_TRUE(setup.deepLTargets().isEmpty());
    // DeepL configured but its list refused: configured, offering nothing.
    storeTranslationKey(keys, "deepL", QStringLiteral("dk"));
    // The fake must answer by itself, and with a refusal, before the reload sends its request.
    fake.hold = false;
    fake.handler = [](const RecordedRequest&) { return FakeReply{403, "{}"}; };
    setup.reload();
    runUntil([] { return false; }, 200);
    EXPECT_EQ(setup.configured().size(), 3u);
    EXPECT_TRUE(setup.deepLTargets().isEmpty());
}

// Runs a window's translation jobs on a small project: three titles "Line A" to "Line C" and a
// blank one. The hooks stand in for the window: each stored project replaces the fixture's and
// adds its undo name to a list, so the length of that list is the number of undo steps.
class WindowJobs : public Jobs {
protected:
    void SetUp() override
    {
        Jobs::SetUp();
        for (int i = 0; i < 3; ++i) {
            TitleItem title;
            title.id = Uuid::generate();
            title.who = u"ANNA";
            title.lines = {u"Line " + std::u16string(1, char16_t(u'A' + i))};
            project.titles.push_back(title);
        }
        project.titles.push_back(TitleItem{Uuid::generate(), {}, {}, {}, {}, {}, {}}); // blank
        WindowTranslation::Hooks hooks;
        // Returns the live project, not a copy, so edits a test makes during a job are there when
        // its result is merged.
        hooks.project = [this]() -> const Project& { return project; };
        hooks.store = [this](Project p, const QString& name) {
            project = std::move(p);
            stored.push_back(name);
        };
        // No code means the titles' own language, English here.
        hooks.titlesLanguageCode = [](const std::optional<std::u16string>& code) { return code.value_or(u"en"); };
        hooks.measureContext = [this] { return measure(); };
        hooks.began = [this](const QString& busy, std::shared_ptr<TranslationProgress> p) {
            working = busy;
            shown = std::move(p);
        };
        // The outer optional says whether to switch the edited language at all; an inner empty
        // value means the titles' own language.
        hooks.ended = [this](std::optional<QString> e, std::optional<std::optional<std::u16string>> show) {
            working.reset();
            shown.reset();
            error = std::move(e);
            ++ends;
            if (show) editLanguage = *show;
        };
        window = std::make_unique<WindowTranslation>(services, onDevice, hooks);
    }

    UnavailableOnDeviceTranslation none;
    OnDeviceTranslator onDevice{none};
    Project project;
    std::vector<QString> stored;
    std::optional<QString> working;
    std::shared_ptr<TranslationProgress> shown;
    std::optional<QString> error;
    std::optional<std::u16string> editLanguage;
    int ends = 0;
    // Declared last and so destroyed first, while the project, the on-device translator and the
    // services it works with still exist.
    std::unique_ptr<WindowTranslation> window;

    MeasureContext measure() const
    {
        return deviceMeasureContext(project.settings.device, project.settings.style, 6.0);
    }
};

TEST_F(WindowJobs, TranslateMissingMergesAsOneUndoStepKeepingEditsMadeMeanwhile)
{
    // The second title already has French, so only the first and third are missing it; the blank
    // one is left out.
    project.titles[1].setLines({u"Déjà"}, u"fr");
    fake.hold = true;
    window->translate(missingRows(project, u"fr"), u"fr", TranslationService::deepL);
    EXPECT_EQ(working, "Translating into French with DeepL…");
    ASSERT_TRUE(shown);
    ASSERT_TRUE(fake.waitForRequests(1));
    EXPECT_EQ(fake.requests[0].json()["text"], json::parse(R"(["Line A", "Line C"])"));
    // A second job cannot start while this one runs.
    EXPECT_FALSE(window->startTranslation(TranslationJob{}, {}));
    // This call must do nothing while the job runs, so the number of requests stays at one.
    window->translate(selectedRows(project, {project.titles[0].id}), u"de", TranslationService::deepL);
    EXPECT_EQ(fake.requests.size(), 1u);
    // The operator types a French title meanwhile, and deletes the third.
    project.titles[0].setLines({u"Mon titre"}, u"fr");
    project.titles.erase(project.titles.begin() + 2);
    // The answer brings texts for Line A and Line C, but neither lands: the first title has its
    // typed text by now and the third is gone.
    answer(0);
    ASSERT_TRUE(runUntil([&] { return ends == 1; }));
    EXPECT_EQ(stored, std::vector<QString>{"Translate Missing Titles"});
    EXPECT_EQ(project.titles[0].linesIn(u"fr"), std::vector<std::u16string>{u"Mon titre"});
    EXPECT_EQ(project.titles[1].linesIn(u"fr"), std::vector<std::u16string>{u"Déjà"});
    EXPECT_EQ(project.titles.size(), 3u);
    EXPECT_EQ(editLanguage, u"fr");
    EXPECT_FALSE(working);
    EXPECT_FALSE(window->running());

    // Without edits the translation lands; an outcome of an older job is ignored.
    fake.hold = false;
    window->translate(missingRows(project, u"de"), u"de", TranslationService::deepL);
    ASSERT_TRUE(runUntil([&] { return ends == 2; }));
    // The fake marks every text "fr:" whatever the target language, so this is the German
    // translation.
    EXPECT_EQ(project.titles[1].linesIn(u"de"), std::vector<std::u16string>{u"fr:Line B"});
    // A job number that is not the current one marks a late outcome, and nothing is stored for it.
    window->finishTranslation(window->jobNumber() - 1, TranslationOutcome::translated({"x"}));
    EXPECT_EQ(stored.size(), 2u);
}

TEST_F(WindowJobs, FailureShowsItsMessageStopChangesNothing)
{
    // Claude has no key, so the job ends without a request and the DeepL request below is the
    // fake's first.
    window->translate(missingRows(project, u"fr"), u"fr", TranslationService::claude);
    ASSERT_TRUE(runUntil([&] { return ends == 1; }));
    EXPECT_EQ(error, "There is no key for Claude: add it in Settings > Translation.");
    EXPECT_TRUE(stored.empty());

    fake.hold = true;
    window->translate(missingRows(project, u"fr"), u"fr", TranslationService::deepL);
    ASSERT_TRUE(fake.waitForRequests(1));
    shown->stop();
    answer(0);
    ASSERT_TRUE(runUntil([&] { return ends == 2; }));
    // A stop is no error: the job ends with no message and stores nothing, though the answer did
    // come.
    EXPECT_EQ(error, std::nullopt);
    EXPECT_TRUE(stored.empty());
    EXPECT_FALSE(project.titles[0].translations);

    // On-device jobs fail here with the reworded explanation.
    window->translate(missingRows(project, u"fr"), u"fr", TranslationService::onDevice);
    ASSERT_TRUE(runUntil([&] { return ends == 3; }));
    EXPECT_EQ(error, onDeviceFailureMessage());
}

TEST_F(WindowJobs, RowsToTranslateKeepTheFirstRowsSourceLanguage)
{
    project.titles[0].lines = {};
    project.titles[0].setLines({u"Hallo"}, u"de");
    project.titles[1].lines = {};
    project.titles[1].setLines({u"Bonjour"}, u"fr");
    project.titles[2].lines = {};
    project.titles[2].setLines({u"Salut"}, u"fr");
    project.titles[2].setLines({u"Tag"}, u"de");
    const auto rows = missingRows(project, std::nullopt);
    EXPECT_EQ(rows.size(), 3u); // the blank title is never sent
    const auto chosen = rowsToTranslate(rows, std::nullopt);
    ASSERT_TRUE(chosen);
    // The first row has only German, which sets the source for all. The second has only French and
    // is left out; the third has both and gives its German "Tag".
    EXPECT_EQ(chosen->source, u"de");
    ASSERT_EQ(chosen->rows.size(), 2u);
    EXPECT_EQ(speechesOf(chosen->rows, chosen->source), (std::vector<Speech>{{"ANNA", "Hallo"}, {"ANNA", "Tag"}}));
    // A blank title offers no source text, so there is nothing to choose.
    EXPECT_FALSE(rowsToTranslate({project.titles[3]}, u"fr"));
}

TEST_F(WindowJobs, ANewLanguageAddsItsScriptUnlessTheProjectHasIt)
{
    project.scriptText = u"ANNA\nHello there.\n\nBOB\nGood  bye.\n";
    TranslationJob job;
    job.kind = TranslationJob::Kind::newLanguage;
    // The first two results belong to the script's speeches and the rest to the rows in order, so
    // "Ligne A" goes to the first title.
    job.speeches = 2;
    job.rows = {project.titles[0].id};
    job.store = u"fr";
    job.source = u"en";
    job.target = u"fr";
    job.service = TranslationService::gemini;
    const Project merged = mergeTranslation(project, job, {"Bonjour.", "Au\n revoir.", "Ligne A"}, measure());
    ASSERT_TRUE(merged.languages);
    // The speakers' names and the blank lines of the script are kept. White space inside a
    // translated speech is reduced to single spaces, so "Au\n revoir." becomes "Au revoir."
    EXPECT_EQ(merged.languages->at(0).scriptText, u"ANNA\nBonjour.\n\nBOB\nAu revoir.\n");
    EXPECT_EQ(merged.languages->at(0).translatedBy, u"Gemini");
    EXPECT_EQ(merged.titles[0].linesIn(u"fr"), std::vector<std::u16string>{u"Ligne A"});
    // Into the titles' own language: no language is added, the rows are still stored.
    project.titlesLanguage = u"fr";
    const Project same = mergeTranslation(project, job, {"Bonjour.", "Au revoir.", "Ligne A"}, measure());
    EXPECT_FALSE(same.languages);
    EXPECT_EQ(same.titles[0].linesIn(u"fr"), std::vector<std::u16string>{u"Ligne A"});
}

} // namespace
} // namespace lumetra
