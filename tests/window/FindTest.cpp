#include "app/project/LumetraDocument.h"
#include "app/editor/SpellChecker.h"
#include "app/output/OutputManager.h"
#include "app/services/ApplicationServices.h"
#include "app/window/Correction.h"
#include "app/window/Find.h"
#include "app/window/SpellingTask.h"
#include "app/window/WindowController.h"

#include "tests/support/AppFixture.h"
#include "tests/support/Titles.h"

#include <gtest/gtest.h>

#include <QLocale>
#include <QSignalSpy>
#include <QTest>

namespace lumetra {
namespace {

using testing::title;
using testing::waitUntil;

// Ten titles; ANNA speaks 1, 4, 7 and 10; title 3 has a French text.
Project play()
{
    Project p;
    p.scriptText = u"ANNA\nHello.\n";
    p.titlesLanguage = u"en";
    for (int i = 1; i <= 10; ++i) {
        const bool anna = i % 3 == 1;
        p.titles.push_back(title({u"Line number " + utf16(std::to_string(i)) + u"."}, anna ? u"ANNA" : u"BEN"));
    }
    p.titles[2].lines = {u"Good night, sweet prince."};
    p.titles[2].translations = Translations{{u"fr", {u"Bonne nuit, doux prince."}}};
    p.titles[5].lines = {u"Café au lait."};
    p.languages = std::vector<TitleLanguage>{{u"fr", {}, {}, {}}};
    return p;
}

TEST(Find, SearchMatchesByTextNameNumberAndEditedLanguage)
{
    const Project p = play();
    struct Case {
        QString query;
        std::optional<std::u16string> language;
        std::vector<int64_t> found;
    } cases[] = {
        {"   ", {}, {}},
        {"", {}, {}},
        {"anna", {}, {0, 3, 6, 9}},
        {"  SWEET ", {}, {2}},
        {"cafe", {}, {5}}, // diacritics are ignored
        {"#7", {}, {6}},
        {"7", {}, {6}},
        {"#11", {}, {}},
        {"doux", {}, {}},
        {"doux", u"fr", {2}},
        {"sweet", u"fr", {2}}, // the own text still counts
        {"\nsweet", {}, {}},  // a line break is kept in the query
    };
    for (const Case& c : cases)
        EXPECT_EQ(searchMatches(p, c.query, c.language), c.found) << c.query.toStdString();
}

TEST(Find, SuggestionsShowAtMostFiftyRowsAndCountTheRest)
{
    Project p;
    for (int i = 0; i < 1200; ++i) p.titles.push_back(title({u"Hello."}, u"ANNA"));
    std::vector<int64_t> found;
    for (int64_t i = 0; i < 1200; ++i) found.push_back(i);

    const FindSuggestions many = findSuggestions(p, found, std::nullopt);
    ASSERT_EQ(many.rows.size(), 50u);
    EXPECT_EQ(many.footer,
              QString("%1 matches: Ctrl+G goes through all of them").arg(QLocale().toString(qlonglong(1200))));
    found.resize(50);
    EXPECT_EQ(findSuggestions(p, found, std::nullopt).footer, std::nullopt);

    // A row: number, name, the edited language's text (the own text when it has none), "#N".
    const Project small = play();
    const FindSuggestions rows = findSuggestions(small, {2, 6}, u"fr");
    ASSERT_EQ(rows.rows.size(), 2u);
    EXPECT_EQ(rows.rows[0], (FindSuggestion{2, "3", "BEN", "Bonne nuit, doux prince.", "#3"}));
    EXPECT_EQ(rows.rows[1], (FindSuggestion{6, "7", "ANNA", "Line number 7.", "#7"}));
}

TEST(Find, OnlyAChosenCompletionSelectsATitle)
{
    struct Case {
        QString old, now;
        std::optional<SearchCompletion> result;
    } cases[] = {
        {"anna", "#7", SearchCompletion{6, true}},
        {"", "#7", SearchCompletion{6, false}}, // pasted into an empty field: the text stays
        {"", "#", std::nullopt},                 // typing "#7" key by key selects nothing
        {"#", "#7", std::nullopt},
        {"anna", "#0", SearchCompletion{std::nullopt, true}},
        {"anna", "#-3", SearchCompletion{std::nullopt, true}},
        {"anna", "#11", SearchCompletion{std::nullopt, true}},
        {"anna", "#+10", SearchCompletion{9, true}},
        {"anna", "#7a", std::nullopt},
        {"anna", "7", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(searchCompletion(c.old, c.now, 10), c.result) << c.old.toStdString() << " -> " << c.now.toStdString();
}

TEST(CorrectionFilter, DoNotFitCountsLinesAndWidthInTheEditedLanguage)
{
    // Ten characters a line, two lines.
    const MeasureContext measure = MeasureContext::forCharacterCount(10, 2);
    SpellChecker checker({LUMETRA_TEST_DATA "/hunspell"});
    Project p;
    p.titles = {
        title({u"0123456789"}, u"A"),                // exactly as wide as a line
        title({u"0123456789X"}, u"A"),               // one character too wide
        title({u"a", u"b", u"c"}, u"A"),             // one line too many, however short
        title({}, u"A"),                             // blank
        title({u"short"}, u"A"),                     // its French is too long
        title({u"0123456789 and more words"}, u"A"), // no French at all
    };
    p.titles[4].translations = Translations{{u"fr", {u"beaucoup trop long"}}};
    const auto ids = [&](std::vector<size_t> positions) {
        std::vector<Uuid> out;
        for (size_t i : positions) out.push_back(p.titles[i].id);
        return out;
    };
    EXPECT_EQ(correctionList(p, CorrectionMode::doNotFit, std::nullopt, measure, checker), ids({1, 2, 5}));
    EXPECT_EQ(correctionList(p, CorrectionMode::doNotFit, u"fr", measure, checker), ids({4}));
    // Without a usable width only the number of lines counts.
    const MeasureContext noWidth(10, 0, 2, MeasureContext::noTitleCap, [](std::u16string_view) { return 1e9; });
    EXPECT_EQ(correctionList(p, CorrectionMode::doNotFit, std::nullopt, noWidth, checker), ids({2}));
}

TEST(CorrectionFilter, SpellingListsTitlesTheCheckerFlagsButNotTheCharactersNames)
{
    SpellChecker checker({LUMETRA_TEST_DATA "/hunspell"});
    const MeasureContext measure = MeasureContext::forCharacterCount(40, 2);
    Project p;
    p.titlesLanguage = u"en";
    p.titles = {title({u"Good night, sweet prince."}, u"HORATIO"), title({u"Good nihgt, Horatio."}, u"HAMLET"),
                title({u"Horatio, Hamlet,", u"HORATIO!"}, u"HAMLET"), title({}, u""),
                title({u"Bonjour."}, u"HAMLET")};
    p.titles[4].translations = Translations{{u"fr", {u"Bonjuor."}}};
    EXPECT_EQ(correctionList(p, CorrectionMode::spelling, std::nullopt, measure, checker),
              (std::vector<Uuid>{p.titles[1].id, p.titles[4].id}));
    // French has no dictionary here: nothing is flagged in it, and the own text does not count.
    EXPECT_EQ(correctionList(p, CorrectionMode::spelling, u"fr", measure, checker), std::vector<Uuid>{});
}

TEST(SpellingTask, ASupersededRunStoresNothingAndShowModeChecksNothing)
{
    SpellChecker checker({LUMETRA_TEST_DATA "/hunspell"});
    Project p;
    p.titlesLanguage = u"en";
    for (int i = 0; i < 60; ++i) p.titles.push_back(title({i == 59 ? u"Nihgt." : u"Good night."}, u"ANNA"));
    std::vector<std::vector<Uuid>> stored;
    SpellingTask task(checker, {[&]() -> const Project& { return p; }, [] { return std::nullopt; },
                                [&](std::shared_ptr<const std::vector<Uuid>> ids) { stored.push_back(*ids); }});
    task.setWaitMs(0);

    task.setKey({p.titles, std::nullopt, Mode::edit});
    // The run gives way after its first title and after every 25th.
    while (task.checked() == 0) QCoreApplication::processEvents();
    ASSERT_TRUE(task.isRunning());
    p.titles.pop_back();
    task.setKey({p.titles, std::nullopt, Mode::edit});
    ASSERT_TRUE(waitUntil([&] { return !task.isRunning() && !stored.empty(); }));
    QCoreApplication::processEvents();
    ASSERT_EQ(stored.size(), 1u) << "the first run stored nothing";
    EXPECT_TRUE(stored[0].empty());

    const int64_t checked = task.checked();
    task.setKey({p.titles, std::nullopt, Mode::show});
    EXPECT_FALSE(task.isRunning());
    QCoreApplication::processEvents();
    EXPECT_EQ(task.checked(), checked);
    // The same key again starts nothing; back in Edit mode it runs.
    task.setKey({p.titles, std::nullopt, Mode::show});
    task.setKey({p.titles, std::nullopt, Mode::edit});
    ASSERT_TRUE(waitUntil([&] { return stored.size() == 2; }));
}

// After an edit only the titles it changed are checked: the others are the same items as in the
// last run and keep its findings, wherever a deletion or an insertion moved them. Other names of
// the play change what counts as a misspelling, and everything is checked again.
TEST(SpellingTask, AnEditChecksOnlyTheTitlesItChanged)
{
    SpellChecker checker({LUMETRA_TEST_DATA "/hunspell"});
    Project p;
    p.titlesLanguage = u"en";
    for (int i = 0; i < 60; ++i) p.titles.push_back(title({i == 10 || i == 50 ? u"Nihgt." : u"Good night."}, u"ANNA"));
    std::vector<std::vector<Uuid>> stored;
    std::vector<const std::vector<Uuid>*> lists; // each run's list itself
    SpellingTask task(checker, {[&]() -> const Project& { return p; }, [] { return std::nullopt; },
                                [&](std::shared_ptr<const std::vector<Uuid>> ids) {
                                    stored.push_back(*ids);
                                    lists.push_back(ids.get());
                                }});
    task.setWaitMs(0);
    const auto run = [&] {
        const int64_t before = task.checked();
        const size_t runs = stored.size();
        task.setKey({p.titles, std::nullopt, Mode::edit});
        EXPECT_TRUE(waitUntil([&] { return stored.size() == runs + 1; }));
        return task.checked() - before;
    };
    const Uuid first = p.titles[10].id, last = p.titles[50].id, edited = p.titles[30].id;

    EXPECT_EQ(run(), 60);
    EXPECT_EQ(stored.back(), (std::vector<Uuid>{first, last}));

    p.titles[30].lines = {u"Nihgt again."};
    EXPECT_EQ(run(), 1);
    EXPECT_EQ(stored.back(), (std::vector<Uuid>{first, edited, last}));
    // An edit that finds what was found before hands on the same list: a long one is not copied.
    p.titles[30].lines = {u"Nihgt once more."};
    EXPECT_EQ(run(), 1);
    EXPECT_EQ(stored.back(), (std::vector<Uuid>{first, edited, last}));
    EXPECT_EQ(lists.back(), lists[lists.size() - 2]);
    p.titles[40].lines = {u"Good morning."};
    EXPECT_EQ(run(), 1);
    EXPECT_EQ(lists.back(), lists[lists.size() - 2]);
    // A run of one title ends where it begins: it does not give way (a turn later) after its last.
    struct Turns : QObject {
        int count = 0;
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() == QEvent::MetaCall) ++count;
            return false;
        }
    } turns;
    task.installEventFilter(&turns);
    p.titles[25].lines = {u"Good morning."};
    EXPECT_EQ(run(), 1);
    EXPECT_EQ(turns.count, 0);
    task.removeEventFilter(&turns);

    p.titles.erase(p.titles.begin() + 20);
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(stored.back(), (std::vector<Uuid>{first, edited, last}));
    p.titles.insert(p.titles.begin() + 5, title({u"Good nihgt."}, u"ANNA"));
    const Uuid inserted = p.titles[5].id;
    EXPECT_EQ(run(), 1);
    EXPECT_EQ(stored.back(), (std::vector<Uuid>{inserted, first, edited, last}));

    p.titles[0].who = u"BEN";
    EXPECT_EQ(run(), 60) << "a new name of the play";
}

class WindowFindTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        document.setProject(play(), QStringLiteral("Setup"));
        model = std::make_unique<WindowController>(document, services.window());
        model->spellingTask().setWaitMs(0);
        model->appeared();
    }
    void TearDown() override
    {
        model->windowClosed();
        model.reset();
    }
    void search(const QString& text)
    {
        model->setState([&](WindowState& s) { s.searchText = text; });
    }
    std::optional<int64_t> selected() const { return model->selectedIndex(); }

    ApplicationServices services;
    LumetraDocument document;
    std::unique_ptr<WindowController> model;
};

TEST_F(WindowFindTest, FindNextAndPreviousWrapAroundTheMatches)
{
    search("anna");
    EXPECT_EQ(model->state().searchFound, (std::vector<int64_t>{0, 3, 6, 9}));
    EXPECT_TRUE(model->findStep(false));
    EXPECT_EQ(selected(), 9) << "with nothing selected, Find Previous takes the last match";
    const int token = model->state().revealToken;
    EXPECT_TRUE(model->findStep(true));
    EXPECT_EQ(selected(), 0) << "wraps to the first";
    EXPECT_EQ(model->state().revealToken, token + 1);
    EXPECT_TRUE(model->findStep(false));
    EXPECT_EQ(selected(), 9);
    model->selectTitle(4);
    EXPECT_TRUE(model->findStep(true));
    EXPECT_EQ(selected(), 6);

    model->setState([](WindowState& s) { s.selection.reset(); });
    EXPECT_TRUE(model->findStep(true));
    EXPECT_EQ(selected(), 0);

    search("   ");
    EXPECT_TRUE(model->focusedValues().findActions->available);
    EXPECT_FALSE(model->findStep(true)) << "spaces match nothing: a beep";
    EXPECT_EQ(selected(), 0);
}

TEST_F(WindowFindTest, AChosenSuggestionSelectsItsTitleAndTheQueryComesBack)
{
    search("anna");
    search("#7");
    EXPECT_EQ(selected(), 6);
    EXPECT_EQ(model->state().searchText, "#7");
    ASSERT_TRUE(waitUntil([&] { return model->state().searchText == "anna"; }, 2000));
    EXPECT_EQ(model->state().searchFound, (std::vector<int64_t>{0, 3, 6, 9}));

    // Pasted into an empty field: selected, and the completion stays.
    search("");
    model->setState([](WindowState& s) { s.selection.reset(); });
    search("#4");
    EXPECT_EQ(selected(), 3);
    QTest::qWait(120);
    EXPECT_EQ(model->state().searchText, "#4");

    // Typed key by key: nothing is selected, but Find Next finds it.
    search("");
    model->setState([](WindowState& s) { s.selection.reset(); });
    search("#");
    search("#2");
    EXPECT_EQ(selected(), std::nullopt);
    EXPECT_EQ(model->state().searchFound, std::vector<int64_t>{1});
    EXPECT_TRUE(model->findStep(true));
    EXPECT_EQ(selected(), 1);
}

TEST_F(WindowFindTest, FindIsPublishedInEditModeOnTheTitlesPane)
{
    auto values = model->focusedValues();
    ASSERT_TRUE(values.findActions.has_value());
    EXPECT_FALSE(values.findActions->available);
    values.findActions->begin();
    EXPECT_TRUE(model->state().searchPresented);
    search("anna");
    model->focusedValues().findActions->next();
    EXPECT_EQ(selected(), 0);

    model->setState([](WindowState& s) { s.pane = EditPane::structure; });
    EXPECT_FALSE(model->focusedValues().findActions.has_value());
    model->setState([](WindowState& s) {
        s.pane = EditPane::titles;
        s.working = QString("Translating…");
    });
    EXPECT_TRUE(model->focusedValues().findActions.has_value()) << "Find stays while a job runs";
    model->setState([](WindowState& s) {
        s.working.reset();
        s.mode = Mode::show;
    });
    EXPECT_FALSE(model->focusedValues().findActions.has_value());
}

TEST_F(WindowFindTest, TheCorrectionListStaysUntilUpdatedAndTheSpellingCountFollowsTheTitles)
{
    ASSERT_TRUE(waitUntil([&] { return model->state().spellingIDs != nullptr; }, 5000));
    // "Line", "number" and "Café" are not in the fixture dictionary; title 3 is.
    EXPECT_EQ(model->state().spellingIDs->size(), 9u);

    model->setCorrection(CorrectionMode::spelling);
    ASSERT_EQ(model->state().filtered.size(), 9u);
    EXPECT_FALSE(model->state().filterStale);
    // Correcting a listed title keeps it listed, and the list is stale.
    Project p = model->project();
    const Uuid corrected = p.titles[0].id;
    p.titles[0].lines = {u"Good night."};
    document.setProject(p, QStringLiteral("Edit Title"));
    EXPECT_EQ(model->state().filtered.size(), 9u);
    EXPECT_TRUE(model->state().filterStale);
    ASSERT_TRUE(waitUntil([&] { return model->state().spellingIDs->size() == 8u; }, 5000));

    model->correctionFilter();
    EXPECT_EQ(model->state().filtered.size(), 8u);
    EXPECT_EQ(std::count(model->state().filtered.begin(), model->state().filtered.end(), corrected), 0);
    EXPECT_FALSE(model->state().filterStale);

    // The French text is the one checked now: no French dictionary, nothing listed.
    model->setState([](WindowState& s) { s.editLanguage = u"fr"; });
    EXPECT_TRUE(model->state().filtered.empty());
    model->setCorrection(std::nullopt);
    EXPECT_TRUE(model->state().filtered.empty());
    ASSERT_TRUE(waitUntil([&] { return model->state().spellingIDs->empty(); }, 5000));

    // Show mode keeps the last count.
    model->setState([](WindowState& s) {
        s.editLanguage.reset();
        s.mode = Mode::show;
    });
    QTest::qWait(30);
    EXPECT_TRUE(model->state().spellingIDs->empty());
    model->setState([](WindowState& s) { s.mode = Mode::edit; });
    ASSERT_TRUE(waitUntil([&] { return model->state().spellingIDs->size() == 8u; }, 5000));
}

// A run that finds what the last one found (an edit that left the findings as they were) leaves
// the window as it is: nothing is drawn again for it.
TEST_F(WindowFindTest, ASpellingRunWithTheSameFindingsRedrawsNothing)
{
    ASSERT_TRUE(waitUntil([&] { return model->state().spellingIDs != nullptr; }, 5000));
    const std::vector<Uuid> found = *model->state().spellingIDs;
    // Title 3 is spelled right before and after.
    Project p = model->project();
    p.titles[2].lines = {u"Good night."};
    const int64_t checked = model->spellingTask().checked();
    document.setProject(p, QStringLiteral("Edit Title"));
    QSignalSpy redraws(model.get(), &WindowController::stateChanged);
    ASSERT_TRUE(waitUntil([&] { return model->spellingTask().checked() > checked; }, 5000));
    QTest::qWait(20);
    EXPECT_EQ(*model->state().spellingIDs, found);
    EXPECT_EQ(redraws.count(), 0);
}

} // namespace
} // namespace lumetra
