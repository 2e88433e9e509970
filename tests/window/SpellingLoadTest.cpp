#include "app/editor/SpellChecker.h"
#include "app/project/LumetraDocument.h"
#include "app/services/ApplicationServices.h"
#include "app/window/SpellingTask.h"
#include "app/window/WindowController.h"

#include "tests/support/AppFixture.h"
#include "tests/support/HeldDictionaryLoading.h"
#include "tests/support/Titles.h"

#include <gtest/gtest.h>

#include <QTimer>

namespace lumetra {
namespace {

using testing::title;
using testing::waitUntil;

// Four titles, two with a word the fixture dictionary does not know.
Project play()
{
    Project p;
    p.titlesLanguage = u"en";
    for (const char16_t* line : {u"Good night.", u"Good nihgt.", u"Sweet prince.", u"Sweet prinse."})
        p.titles.push_back(title({std::u16string(line)}, u"ANNA"));
    return p;
}

// The application's services, with `checker` as the window's spell checker.
WindowServices withChecker(ApplicationServices& services, SpellChecker& checker)
{
    const WindowServices& s = services.window();
    return WindowServices{s.output,           s.phones,          s.preferences, s.translator, s.translationSetup,
                          s.translationClient, s.translationKeys, s.updates,     s.profiles,   checker};
}

// The first spelling check of a window loads its dictionary off the main thread: the main thread's
// timers fire meanwhile (a timer tick here lets the load go on), nothing is flagged nor listed
// until it has loaded, and then the misspelt titles are, in the count and in the correction list
// made while it loaded.
TEST(SpellingLoad, TheMainThreadRunsOnWhileTheDictionaryLoads)
{
    testing::HeldDictionaryLoading held;
    SpellChecker checker({LUMETRA_TEST_DATA "/hunspell"});
    checker.loadInBackground(postToMainThread());
    ApplicationServices services;
    LumetraDocument document;
    document.setProject(play(), QStringLiteral("Setup"));
    WindowController model(document, withChecker(services, checker));
    model.spellingTask().setWaitMs(0);
    model.appeared();

    int ticksWhileLoading = 0;
    QTimer ticks;
    ticks.setInterval(10);
    QObject::connect(&ticks, &QTimer::timeout, [&] {
        if (!held.holding()) return;
        if (++ticksWhileLoading == 5) {
            // Made while the dictionary loads: nothing listed yet.
            model.setCorrection(CorrectionMode::spelling);
            EXPECT_TRUE(model.state().filtered.empty());
            EXPECT_EQ(model.state().spellingIDs, nullptr);
            EXPECT_TRUE(model.spellingTask().isWaitingForDictionary());
            held.release();
        }
    });
    ticks.start();
    ASSERT_TRUE(waitUntil([&] { return model.state().spellingIDs != nullptr; }, 10000));
    EXPECT_FALSE(held.timedOut()) << "the main thread waited for the dictionary";
    EXPECT_GE(ticksWhileLoading, 5);
    const Titles& titles = model.project().titles;
    EXPECT_EQ(*model.state().spellingIDs, (std::vector<Uuid>{titles[1].id, titles[3].id}));
    EXPECT_EQ(model.state().filtered, (std::vector<Uuid>{titles[1].id, titles[3].id}));
    model.windowClosed();
}

// An empty window's spelling check finds nothing without a dictionary: none is loaded for it (a
// dictionary is megabytes the idle application would hold for nothing).
TEST(SpellingLoad, AWindowWithoutTitlesLoadsNoDictionary)
{
    testing::HeldDictionaryLoading held;
    SpellChecker checker({LUMETRA_TEST_DATA "/hunspell"});
    checker.loadInBackground(postToMainThread());
    ApplicationServices services;
    LumetraDocument document;
    Project empty;
    empty.titlesLanguage = u"en";
    document.setProject(std::move(empty), QStringLiteral("Setup"));
    WindowController model(document, withChecker(services, checker));
    model.spellingTask().setWaitMs(0);
    model.appeared();
    ASSERT_TRUE(waitUntil([&] { return model.state().spellingIDs != nullptr; }, 10000));
    EXPECT_TRUE(model.state().spellingIDs->empty());
    EXPECT_EQ(held.started(), 0) << "a dictionary was loaded for a window without titles";
    model.windowClosed();
}

} // namespace
} // namespace lumetra
