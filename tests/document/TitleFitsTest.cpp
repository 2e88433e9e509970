/*
 * Checks how the editor numbers titles, measures whether they fit, counts them and decides what to
 * list or edit. The fits are built from a project, a language and a smallest letter width; later
 * versions reach them through recompute, update or apply, and the counts are read from the result.
 * A measuring context that counts its own use stands in for real fonts, so the tests can tell a
 * cached fit from a new measurement. Kept results are compared with ones computed afresh for the
 * same project. Short checks of the raw names of correction modes and translation services close
 * the set.
 */
#include "app/editor/CorrectionMode.h"
#include "app/editor/TitleFits.h"
#include "app/editor/TitleList.h"
#include "app/translation/TranslationService.h"
#include "tests/support/Titles.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace lumetra {
namespace {

using Lines = std::vector<std::u16string>;
using testing::title;

// Lines of 20 code units, two lines a title; counts contexts built and lines measured.
struct Counting {
    // The counters are shared pointers because the factory outlives its Counting in tests that
    // write Counting().factory(); the lambdas hold their own references to the same two numbers.
    std::shared_ptr<int> contexts = std::make_shared<int>(0);
    std::shared_ptr<int> widths = std::make_shared<int>(0);

    TitleFits::MeasureFactory factory() const
    {
        return [contexts = contexts, widths = widths](const ProjectSettings&, double) {
            ++*contexts;
            MeasureContext m = MeasureContext::forCharacterCount(20, 2);
            // The width of a line is its number of code units, so 19 units in a line of 20 give a
            // ratio of 19/20 whatever the font.
            m.width = [widths](std::u16string_view s) {
                ++*widths;
                return double(s.size());
            };
            return m;
        };
    }
};

Project sampleProject()
{
    Project p;
    // The own texts are 19 and 20 units wide, so both fit, while both French texts are 21 and do
    // not. The tests rely on these widths and positions, so a changed text here shifts their
    // expected ratios and counts.
    p.titles = {title({u"To be, or not to be"}, u"HAMLET"), // 19 of 20
                title({u"that is the question"}, u"HAMLET", std::nullopt,
                      Translations{{u"fr", {u"telle est la question"}}}),
                title({}, u"HAMLET"), // blank
                title({}, u"", std::nullopt, Translations{{u"fr", {u"Mesdames et messieurs"}}}),
                title({u"one", u"two", u"three"}, u"HAMLET")}; // 3 lines of 2
    return p;
}

TEST(TitleFits, NumbersAndFitsOfEveryTitle)
{
    const Project p = sampleProject();
    Counting counting;
    TitleFits fits(counting.factory());
    // Numbers start at 1, which leaves 0 to mean an unknown title, both before the first recompute
    // and for an id outside the project.
    EXPECT_EQ(fits.number(p.titles[0].id), 0); // before the first recompute
    fits.recompute(p, std::nullopt, 6.0);

    for (size_t i = 0; i < p.titles.size(); ++i) EXPECT_EQ(fits.number(p.titles[i].id), int64_t(i) + 1);
    EXPECT_DOUBLE_EQ(fits.fit(p.titles[0].id)->ratio, 19.0 / 20.0);
    EXPECT_EQ(fits.fit(p.titles[2].id)->lineCount, 0) << "a blank title gets a blank fit";
    EXPECT_EQ(fits.fit(p.titles[2].id)->ratio, 0);
    // A blank title and one without text in the shown language differ: the first has a fit with no
    // lines, the second has none at all.
    EXPECT_FALSE(fits.fit(p.titles[3].id)) << "text only in another language: no fit";
    EXPECT_EQ(fits.fit(p.titles[4].id)->lineCount, 3);
    EXPECT_EQ(fits.number(Uuid::generate()), 0);

    // In French the roles change: title 4 now has a fit and title 1, which has no French text,
    // loses its own.
    fits.recompute(p, u"fr", 6.0);
    EXPECT_DOUBLE_EQ(fits.fit(p.titles[1].id)->ratio, 21.0 / 20.0);
    EXPECT_DOUBLE_EQ(fits.fit(p.titles[3].id)->ratio, 21.0 / 20.0);
    EXPECT_FALSE(fits.fit(p.titles[0].id));
    EXPECT_EQ(fits.fit(p.titles[2].id)->lineCount, 0);
    EXPECT_EQ(*counting.contexts, 1) << "the language plays no part in the measuring context";
}

TEST(TitleFits, AnEditReMeasuresOnlyTheEditedTitle)
{
    Project p = sampleProject();
    Counting counting;
    TitleFits fits(counting.factory());
    fits.recompute(p, std::nullopt, 6.0);
    const int first = *counting.widths;
    // One line each for titles 1 and 2 and three for title 5; the blank title and the one with
    // only French text measure nothing.
    EXPECT_EQ(first, 1 + 1 + 3);

    p.titles[1].lines = {u"that is the answer"};
    fits.recompute(p, std::nullopt, 6.0);
    EXPECT_EQ(*counting.widths - first, 1);
    EXPECT_DOUBLE_EQ(fits.fit(p.titles[1].id)->ratio, 18.0 / 20.0);

    // Fits are found again by title and not by position, so a swap changes the numbers without a
    // single new measurement.
    std::swap(p.titles[0], p.titles[4]); // reordering measures nothing
    const int beforeMove = *counting.widths;
    fits.recompute(p, std::nullopt, 6.0);
    EXPECT_EQ(*counting.widths, beforeMove);
    EXPECT_EQ(fits.number(p.titles[0].id), 1);
    EXPECT_EQ(*counting.contexts, 1);
}

// What each kind of change does to the titles (positions of the changed run: first, removed from
// the old list, inserted into the new), and whether the fits follow it title by title.
TEST(TitleFits, AChangeTouchesOnlyItsTitles)
{
    const Project base = sampleProject();
    struct Case {
        const char* change;
        std::function<void(Titles&)> apply;
        std::optional<TitlesChange> touched;
        bool inPlace;
    };
    // The run reaches from the first changed title to the last, so edits at 0 and 3 give {0, 4, 4}
    // with the untouched titles between them included. In place means the same ids at the same
    // positions: a swap or a new title in an old place keeps the length of the list but still
    // fails that.
    const std::vector<Case> cases = {
        {"none", [](auto&) {}, std::nullopt, true},
        {"one text", [](auto& t) { t[1].lines = {u"that is the answer"}; }, TitlesChange{1, 1, 1}, true},
        {"two texts apart", [](auto& t) { t[0].who = u"GHOST"; t[3].lines = {u"x"}; }, TitlesChange{0, 4, 4}, true},
        {"an insertion", [](auto& t) { t.insert(t.begin() + 2, title({u"new"})); }, TitlesChange{2, 0, 1}, false},
        {"a removal at the end", [](auto& t) { t.pop_back(); }, TitlesChange{4, 1, 0}, false},
        {"a swap", [](auto& t) { std::swap(t[0], t[1]); }, TitlesChange{0, 2, 2}, false},
        {"a new title in an old one's place", [](auto& t) { t[2] = title({u"other"}); }, TitlesChange{2, 1, 1}, false},
        {"a removal in the middle", [](auto& t) { t.erase(t.begin() + 1); }, TitlesChange{1, 1, 0}, false},
        {"a merge", [](auto& t) { t[0].lines = {u"one", u"two", u"three", u"four"}; t.erase(t.begin() + 1); },
         TitlesChange{0, 2, 1}, false},
        {"everything removed", [](auto& t) { t.clear(); }, TitlesChange{0, 5, 0}, false},
    };
    for (const Case& c : cases) {
        Project p = base;
        c.apply(p.titles);
        const auto touched = changedTitles(base.titles, p.titles);
        EXPECT_EQ(touched, c.touched) << c.change;
        if (touched) {
            // Compared the other way round, the same run must come out with its removed and
            // inserted counts exchanged.
            EXPECT_EQ(changedTitles(p.titles, base.titles), touched->reversed()) << c.change;
        }

        Counting counting;
        // These fits know nothing of the base version and serve as the reference for the updated
        // ones.
        TitleFits fresh(counting.factory());
        fresh.recompute(p, std::nullopt, 6.0);
        const auto expectFresh = [&](const TitleFits& fits, const char* how) {
            EXPECT_EQ(fits.numbers(), fresh.numbers()) << c.change << how;
            EXPECT_EQ(fits.fits(), fresh.fits()) << c.change << how;
            EXPECT_EQ(fits.tooLongCount(), fresh.tooLongCount()) << c.change << how;
            EXPECT_EQ(fits.cachedCount(), fresh.cachedCount()) << c.change << how;
            for (const TitleItem& t : p.titles) EXPECT_EQ(fits.fit(t.id), fresh.fit(t.id)) << c.change << how;
        };
        TitleFits fits(counting.factory());
        fits.recompute(base, std::nullopt, 6.0);
        // The result tells whether the fits could follow title by title. When it is false they
        // must still match the fresh ones afterwards.
        EXPECT_EQ(fits.update(p, std::nullopt, 6.0, touched), c.inPlace) << c.change;
        expectFresh(fits, " (update)");

        // Told the titles the change began with, titles that went are dropped without a recompute;
        // the fits of the titles after them move up with them.
        TitleFits shifted(counting.factory());
        shifted.recompute(base, std::nullopt, 6.0);
        // All three sets of fits share one counter, so the mark is taken after the base was
        // measured and just before the change is applied.
        const int measured = *counting.widths;
        const auto how = shifted.apply(p, std::nullopt, 6.0, touched, &base.titles);
        if (touched && !touched->inPlace()) {
            EXPECT_EQ(how, TitleFits::Updated::shifted) << c.change;
        }
        // This holds for the pure removals, such as {1, 1, 0}; a merge inserts one changed title
        // and has to measure it.
        if (touched && touched->inserted == 0) {
            EXPECT_EQ(*counting.widths, measured) << c.change << ": nothing new to measure";
        }
        expectFresh(shifted, " (apply)");
        // A later recompute takes the fits from where they moved to.
        shifted.recompute(p, std::nullopt, 6.0);
        if (touched && touched->inserted == 0) {
            EXPECT_EQ(*counting.widths, measured) << c.change;
        }
        expectFresh(shifted, " (recompute)");
    }
}

TEST(TitleFits, AnInPlaceEditMeasuresTheEditedTitleOnly)
{
    Project p = sampleProject();
    Counting counting;
    TitleFits fits(counting.factory());
    fits.recompute(p, u"fr", 6.0);
    const int before = *counting.widths;
    const Project old = p;
    // The new French line is 28 units wide, and one call to the width function is all this edit
    // may cost.
    p.titles[3].setLines({u"Mesdames, messieurs, bonsoir"}, u"fr");
    ASSERT_TRUE(fits.update(p, u"fr", 6.0, changedTitles(old.titles, p.titles)));
    EXPECT_EQ(*counting.widths - before, 1);
    EXPECT_DOUBLE_EQ(fits.fit(p.titles[3].id)->ratio, 28.0 / 20.0);
    p.settings.style.fontSizePx += 1; // a new context: everything again
    // No title changed, hence the nullopt, yet the larger font alone makes an update impossible
    // and builds a second context.
    EXPECT_FALSE(fits.update(p, u"fr", 6.0, std::nullopt));
    EXPECT_EQ(*counting.contexts, 2);
}

TEST(TitleFits, SettingsOrPreferenceChangesRebuildTheContextAndDropTheCache)
{
    Project p = sampleProject();
    Counting counting;
    TitleFits fits(counting.factory());
    fits.recompute(p, std::nullopt, 6.0);
    // One full pass over the project; the totals below are multiples of it, which shows that a new
    // context keeps no earlier measurement.
    const int perPass = *counting.widths;

    p.settings.venue.name = u"Another hall"; // plays no part in measuring, still rebuilds
    fits.recompute(p, std::nullopt, 6.0);
    EXPECT_EQ(*counting.contexts, 2);
    EXPECT_EQ(*counting.widths, 2 * perPass);

    fits.recompute(p, std::nullopt, 5.0);
    EXPECT_EQ(*counting.contexts, 3);
    EXPECT_EQ(fits.cachedMeasureKey()->minLetterWidthPx, 5.0);

    // With the same settings and the same letter width as before, nothing is rebuilt and nothing
    // is measured, so the totals stay at three.
    fits.recompute(p, std::nullopt, 5.0);
    EXPECT_EQ(*counting.contexts, 3);
    EXPECT_EQ(*counting.widths, 3 * perPass);
    // Four of the five titles have a fit; title 4 has no own text and takes up no entry.
    EXPECT_EQ(fits.cachedCount(), 4u) << "only the titles of the last recompute";
}

TEST(TitleFits, TooLongBounds)
{
    auto fit = [](double ratio, int64_t lines, int64_t maxLines) {
        Fit f;
        f.ratio = ratio;
        f.lineCount = lines;
        f.maxLines = maxLines;
        return f;
    };
    // Too many lines are enough, however narrow they are.
    EXPECT_TRUE(isTooLong(fit(0.2, 3, 2)));
    // An excess of 1e-7 counts as too long while 1e-9 is taken as rounding, so the tolerance has
    // to lie between the two.
    EXPECT_TRUE(isTooLong(fit(1.0000001, 1, 2)));
    EXPECT_FALSE(isTooLong(fit(1.000000001, 2, 2)));
    EXPECT_FALSE(isTooLong(fit(0, 0, 0)));
}

TEST(TitleList, CountsOverAllTitles)
{
    const Project p = sampleProject();
    TitleFits fits(Counting().factory());
    fits.recompute(p, std::nullopt, 6.0);
    // The three ones after the total are title 3, which is blank, title 4, which has French text
    // only, and title 5, with 3 lines of 2.
    EXPECT_EQ(titleCounts(p, std::nullopt, fits.fits()), (TitleCounts{5, 1, 1, 1}));
    fits.recompute(p, u"fr", 6.0);
    // In French: titles 1 and 5 have text but no translation; 2 and 4 are too long (21 of 20).
    EXPECT_EQ(titleCounts(p, u"fr", fits.fits()), (TitleCounts{5, 1, 2, 2}));
    EXPECT_EQ(titleCounts(Project(), std::nullopt, {}), TitleCounts{});

    Project emptyTranslation = p;
    // An entry without lines is no translation: title 1 still counts as untranslated beside title
    // 5.
    emptyTranslation.titles[0].translations = Translations{{u"fr", {}}};
    EXPECT_EQ(titleCounts(emptyTranslation, u"fr", {}).untranslated, 2);
}

// One counter carried through a run of versions, as the list keeps it, against counting afresh.
TEST(TitleList, KeptCountsFollowEveryVersion)
{
    struct Step {
        const char* change;
        std::function<void(Project&)> apply;
        std::optional<std::u16string> language;
    };
    // The steps build on each other, so the positions in each one refer to the list the steps
    // before it left behind.
    const std::vector<Step> steps = {
        {"the first count", [](Project&) {}, std::nullopt},
        {"a title made blank", [](Project& p) { p.titles[0].lines = {}; }, std::nullopt},
        {"a blank title given text", [](Project& p) { p.titles[2].lines = {u"now it speaks"}; }, std::nullopt},
        {"a title made too long", [](Project& p) { p.titles[1].lines = {u"far too long for twenty"}; }, std::nullopt},
        {"another language shown", [](Project&) {}, u"fr"},
        {"a translation added", [](Project& p) { p.titles[4].translations = Translations{{u"fr", {u"un"}}}; }, u"fr"},
        {"a translation emptied", [](Project& p) { p.titles[1].translations = Translations{{u"fr", {}}}; }, u"fr"},
        {"an insertion", [](Project& p) { p.titles.insert(p.titles.begin() + 1, title({}, u"")); }, u"fr"},
        {"a removal", [](Project& p) { p.titles.erase(p.titles.begin()); }, u"fr"},
        {"the own language again", [](Project&) {}, std::nullopt},
        {"every title replaced", [](Project& p) { p = sampleProject(); }, std::nullopt},
        {"no titles", [](Project& p) { p.titles.clear(); }, std::nullopt},
    };
    Project p = sampleProject();
    TitleCounter counter;
    TitleFits fits(Counting().factory());
    // No step uses this value, so the first step is sure to take the recompute branch and fill the
    // fits before any update.
    std::optional<std::u16string> language = u"none yet";
    for (const Step& step : steps) {
        const Project before = p;
        step.apply(p);
        // A change of language gives every title another text to measure and needs a recompute;
        // otherwise the run of changed titles is enough.
        if (step.language != language) fits.recompute(p, step.language, 6.0);
        else fits.update(p, step.language, 6.0, changedTitles(before.titles, p.titles));
        language = step.language;
        EXPECT_EQ(counter.count(p, step.language, fits), titleCounts(p, step.language, fits.fits())) << step.change;
    }
}

// The too-long count follows the draft's live fit while it is typed and its removal.
TEST(TitleList, KeptTooLongCountFollowsDrafts)
{
    const Project p = sampleProject();
    TitleFits fits(Counting().factory());
    fits.recompute(p, std::nullopt, 6.0);
    EXPECT_EQ(fits.tooLongCount(), 1);
    // Both drafts are measured in the context of the fits, so the limit of two lines applies to
    // them as well.
    const Fit tooLong(Lines{u"one", u"two", u"three"}, *fits.measure());
    const Fit fitting(Lines{u"one"}, *fits.measure());
    fits.setFit(p.titles[0].id, tooLong);
    EXPECT_EQ(fits.tooLongCount(), 2);
    fits.setFit(p.titles[0].id, tooLong);
    EXPECT_EQ(fits.tooLongCount(), 2) << "the same fit again is not counted twice";
    // Title 5 was the one too long by itself. Its fitting draft takes the count from 2 to 1, and
    // removing the fit of title 1 takes it to 0; the second removal must not lower it again.
    fits.setFit(p.titles[4].id, fitting);
    EXPECT_EQ(fits.tooLongCount(), 1);
    fits.removeFit(p.titles[0].id);
    fits.removeFit(p.titles[0].id);
    EXPECT_EQ(fits.tooLongCount(), 0);
    // A recompute drops what the drafts left and returns to the titles' own text, where title 5
    // alone is too long.
    fits.recompute(p, std::nullopt, 6.0);
    EXPECT_EQ(fits.tooLongCount(), 1);
}

TEST(TitleList, VisibleTitlesKeepProjectOrder)
{
    const Project p = sampleProject();
    EXPECT_EQ(visibleTitles(p, std::nullopt), (std::vector<size_t>{0, 1, 2, 3, 4}));
    // The set has no order and holds an id that no title carries. The result follows the project
    // and skips the stranger.
    const std::unordered_set<Uuid> listed{p.titles[4].id, Uuid::generate(), p.titles[1].id};
    EXPECT_EQ(visibleTitles(p, listed), (std::vector<size_t>{1, 4}));
    // An empty set lists nothing, unlike nullopt, which means no filter.
    EXPECT_TRUE(visibleTitles(p, std::unordered_set<Uuid>{}).empty());
}

TEST(TitleList, EntriesIntoEditing)
{
    const Uuid a = Uuid::generate(), b = Uuid::generate();
    // Editing begins when the first argument is absent and the second names a title; any other
    // pairing here is refused.
    EXPECT_TRUE(returnBeginsEditing(std::nullopt, a));
    EXPECT_FALSE(returnBeginsEditing(std::nullopt, std::nullopt));
    EXPECT_FALSE(returnBeginsEditing(b, a));

    using namespace std::chrono;
    // Time points are passed in, so the test needs no waiting. The click must come later than the
    // interval: 401 ms passes, exactly 400 does not, and no wait helps when the ids differ.
    const auto t0 = steady_clock::now();
    const milliseconds interval(400);
    EXPECT_TRUE(slowClickBeginsEditing(a, a, t0, t0 + milliseconds(401), interval));
    EXPECT_FALSE(slowClickBeginsEditing(a, a, t0, t0 + milliseconds(400), interval));
    EXPECT_FALSE(slowClickBeginsEditing(a, b, t0, t0 + seconds(5), interval));
    EXPECT_FALSE(slowClickBeginsEditing(a, std::nullopt, t0, t0 + seconds(5), interval));

    EXPECT_EQ(revealDelay(0), milliseconds(50));
    // Both delays fit 50 ms times one more than the argument: 12 times 50 is 600.
    EXPECT_EQ(revealDelay(11), milliseconds(600));
}

TEST(CorrectionMode, RawValues)
{
    EXPECT_EQ(correctionModeFromRaw("doNotFit"), CorrectionMode::doNotFit);
    EXPECT_EQ(correctionModeFromRaw("spelling"), CorrectionMode::spelling);
    // Matching is exact, so a capital first letter is refused like an unknown or empty name.
    for (const char* raw : {"DoNotFit", "", "grammar"}) EXPECT_EQ(correctionModeFromRaw(raw), std::nullopt) << raw;
    EXPECT_EQ(rawValue(CorrectionMode::doNotFit), "doNotFit");
}

TEST(TranslationService, RawValuesAndNames)
{
    EXPECT_EQ(translationServiceFromRaw("openAI"), TranslationService::openAI);
    EXPECT_EQ(translationServiceFromRaw("Claude"), std::nullopt);
    EXPECT_EQ(translationServiceFromRaw("deepl"), std::nullopt);
    // The raw value is what gets read back; the displayed name is a separate text and need not
    // resemble it.
    EXPECT_EQ(serviceName(TranslationService::openAI), u"ChatGPT");
    // Each listed service must survive the way to its raw value and back, so one added to the list
    // without a matching name fails here.
    for (TranslationService s : allTranslationServices) EXPECT_EQ(translationServiceFromRaw(rawValue(s)), s);
}

} // namespace
} // namespace lumetra
