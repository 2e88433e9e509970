/*
 * Runs a window's translation commands against a local fake web service with keys held in memory,
 * then looks at the document, the undo stack and the window's state. The window offers a service
 * once setup.reload() has read its key, and a translation goes on after its command returns, so
 * the tests wait with runUntil before they check a result. The end of a job shows in
 * state().working, which is set when it starts and cleared when it ends. The undo stack is emptied
 * during preparation, so its count afterwards tells how many steps the command made.
 */
#include "FakeService.h"

#include "app/project/LumetraDocument.h"
#include "app/output/OutputManager.h"
#include "app/services/ApplicationServices.h"
#include "app/translation/SecretStore.h"
#include "app/translation/TranslationKeys.h"
#include "app/translation/TranslationSetup.h"
#include "app/window/WindowAlerts.h"
#include "app/window/LanguageFlows.h"
#include "app/window/WindowController.h"
#include "app/services/WindowServices.h"

#include <QUndoStack>

#include <gtest/gtest.h>

namespace lumetra {
namespace {

using nlohmann::json;
using testing::FakeReply;
using testing::FakeService;
using testing::RecordedRequest;
using testing::runUntil;

// A window whose translation services are the fake DeepL and an in-memory keyring.
class WindowTranslationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A GET gets a fixed list with French as its one language. Other requests go to the echo,
        // which puts the target language before the text: Hello. comes back as fr:Hello.
        fake.handler = [](const RecordedRequest& request) {
            if (request.method == "GET") return FakeReply{200, R"([{"language": "FR"}])"};
            return testing::deepLEcho(request);
        };
        Project p;
        p.titlesLanguage = u"en";
        for (const char16_t* line : {u"Hello.", u"Goodbye."}) {
            TitleItem title;
            title.id = Uuid::generate();
            title.who = u"ANNA";
            title.lines = {line};
            p.titles.push_back(title);
        }
        document.setProject(p, QStringLiteral("Setup"));
        document.undoStack()->clear();
        const WindowServices app = services.window();
        // The window gets the application's services except setup, client and keys, which are the
        // fixture's own, so its requests go to the fake server and its keys come from memory.
        model = std::make_unique<WindowController>(
            document, WindowServices{app.output, app.phones, app.preferences, app.translator, setup, client, keys, app.updates,
                                     app.profiles, app.spelling});
        model->appeared();
    }
    void TearDown() override
    {
        // The controller is told that its window closed and is destroyed here, while the document
        // and the services it was given still exist.
        model->windowClosed();
        model.reset();
    }

    // Members are built in this order: the client needs the fake's address, and setup needs keys,
    // client and onDevice before it.
    ApplicationServices services;
    FakeService fake;
    TranslationClient client{testing::hostsAt(fake.url())};
    MemorySecretStore keys;
    UnavailableOnDeviceTranslation none;
    OnDeviceTranslator onDevice{none};
    TranslationSetup setup{keys, client, onDevice};
    LumetraDocument document;
    std::unique_ptr<WindowController> model;
};

TEST_F(WindowTranslationTest, TranslateAppearsOnceAServiceIsReadyAndTheResultIsOneUndoStep)
{
    // French is listed as a language but no title has text in it, so both titles are missing.
    Project withFrench = document.project();
    withFrench.languages = std::vector<TitleLanguage>{TitleLanguage{u"fr", {}, {}, {}}};
    document.setProject(withFrench, QStringLiteral("Setup"));
    document.undoStack()->clear();
    model->setState([](WindowController::State& s) { s.editLanguage = u"fr"; });
    EXPECT_TRUE(model->languages().missingServices().empty()); // no key: Translate is not offered
    storeTranslationKey(keys, "deepL", QStringLiteral("dk"));
    setup.reload();
    ASSERT_TRUE(runUntil([&] { return !model->languages().missingServices().empty(); }));
    EXPECT_EQ(model->languages().missingServices(), std::vector{TranslationService::deepL});

    model->setState([](WindowController::State& s) { s.editLanguage.reset(); });
    model->languages().translateMissing(TranslationService::deepL); // every title has its own text: nothing to do
    EXPECT_FALSE(model->state().working);

    model->setState([](WindowController::State& s) { s.editLanguage = u"fr"; });
    model->languages().translateMissing(TranslationService::deepL);
    // Checked before the event loop runs again: the command has to show its progress before it
    // returns.
    EXPECT_EQ(model->state().working, "Translating into French with DeepL…");
    EXPECT_EQ(model->mainContent(), MainContent::translationProgress);
    ASSERT_TRUE(runUntil([&] { return !model->state().working; }));
    EXPECT_FALSE(model->state().activeProgress);
    EXPECT_EQ(model->state().editLanguage, u"fr");
    EXPECT_EQ(document.project().titles[1].linesIn(u"fr"), std::vector<std::u16string>{u"fr:Goodbye."});
    // Two titles were filled in, yet one undo takes both back.
    ASSERT_EQ(document.undoStack()->count(), 1);
    EXPECT_EQ(document.undoStack()->undoText(), "Translate Missing Titles");
    document.undoStack()->undo();
    EXPECT_FALSE(document.project().titles[0].translations);
}

TEST_F(WindowTranslationTest, TheInspectorAddsALanguageByTranslation)
{
    storeTranslationKey(keys, "deepL", QStringLiteral("dk"));
    setup.reload();
    ASSERT_TRUE(runUntil([&] { return !setup.configured().empty(); }));
    // No script: the titles written by hand are what is translated.
    model->languages().translateIntoNewLanguage(u"fr", TranslationService::deepL);
    EXPECT_EQ(model->state().working, "Translating into French with DeepL…");
    ASSERT_TRUE(runUntil([&] { return !model->state().working; }));
    EXPECT_EQ(document.project().languageCodes(), std::vector<std::u16string>{u"fr"});
    EXPECT_EQ((*document.project().languages)[0].translatedBy, u"DeepL");
    EXPECT_EQ(document.project().titles[0].linesIn(u"fr"), std::vector<std::u16string>{u"fr:Hello."});
    EXPECT_EQ(model->state().editLanguage, u"fr");
    // Adding the language and filling in its titles share a single step.
    ASSERT_EQ(document.undoStack()->count(), 1);
    EXPECT_EQ(document.undoStack()->undoText(), "Add Language");
}

TEST_F(WindowTranslationTest, AFailureIsShownInTheWindowsAlert)
{
    // No key is stored in this test, so the job ends with an error and the document stays as it
    // was.
    model->setState([](WindowController::State& s) { s.editLanguage = u"fr"; });
    model->languages().translateSelected({document.project().titles[0].id}, TranslationService::openAI);
    ASSERT_TRUE(runUntil([&] { return !model->state().working; }));
    EXPECT_EQ(model->state().importError, "There is no key for ChatGPT: add it in Settings > Translation.");
    EXPECT_EQ(document.undoStack()->count(), 0);
    ASSERT_TRUE(currentAlert(model->state()));
    EXPECT_EQ(currentAlert(model->state())->title, "The titles could not be translated.");
}

} // namespace
} // namespace lumetra
