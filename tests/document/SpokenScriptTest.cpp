/*
 * Pairs the script the titles were cut from with an optional spoken script, and checks the page of
 * speeches that results, the place of each title on it and the counts of aligned and unreached
 * speeches. A title's speech index names a block of the titles' script; the block is aligned with
 * a block of the spoken script, and that one belongs to an element of the page. The analysis of
 * the last texts is remembered between objects, so the tests on analysis counts and on lifetimes
 * depend on which pairing was built last. Where titles change under a finished pairing, building
 * afresh gives the expected answer.
 */
#include "app/document/SpokenScript.h"

#include "tests/support/Titles.h"

#include <gtest/gtest.h>

namespace lumetra {
namespace {

using Lines = std::vector<std::u16string>;
using testing::title;

// Two blocks, HAMLET at 0 and OPHELIA at 1: the speech indices given to the titles below count
// these.
const std::u16string titlesScript = u"HAMLET\nTo be.\n\nOPHELIA\nMy lord.\n";

// Leaving out spoken gives a project without a spoken script, which the tests keep apart from one
// whose spoken script is empty.
Project project(std::u16string script, std::vector<TitleItem> titles, std::optional<std::u16string> spoken = std::nullopt)
{
    Project p;
    p.scriptText = std::move(script);
    p.titles = std::move(titles);
    p.spokenScriptText = std::move(spoken);
    return p;
}

TEST(SpokenScript, NoTitlesScriptGivesTheEmptyValue)
{
    // The title has an index and a spoken script is there, yet the empty titles' script alone
    // decides the result.
    const SpokenScript script(project(u"", {title({u"To be."}, u"HAMLET", 0)}, titlesScript));
    EXPECT_EQ(script, SpokenScript::empty());
    EXPECT_TRUE(SpokenScript::empty().page.empty());
}

TEST(SpokenScript, WithoutASpokenScriptTheTitlesScriptPairsWithItself)
{
    // No spoken script, an empty one, or one that is the titles' script again.
    for (const std::optional<std::u16string>& spoken :
         {std::optional<std::u16string>(), std::optional<std::u16string>(u""), std::optional<std::u16string>(titlesScript)}) {
        // Interval has neither speaker nor index, so it takes no place and the counts stay at the
        // two speeches.
        const auto p = project(titlesScript, {title({u"To be."}, u"HAMLET", 0), title({u"My lord."}, u"OPHELIA", 1),
                                              title({u"Interval"}, u"", std::nullopt)},
                               spoken);
        const SpokenScript script(p);
        EXPECT_EQ(script.speeches, 2);
        EXPECT_EQ(script.aligned, 2);
        EXPECT_EQ(script.unsubtitled, 0);
        EXPECT_TRUE(script.untitled.empty());
        ASSERT_EQ(script.page.size(), 2u);
        EXPECT_EQ(script.place, (TitlePlaces{{p.titles[0].id, 0}, {p.titles[1].id, 1}}));
    }
}

TEST(SpokenScript, StoredSpeechIndicesAreUsedUnlessASpokenTitleLacksOne)
{
    // The stored index says OPHELIA's words are HAMLET's speech: kept while every spoken title has one.
    auto p = project(titlesScript, {title({u"To be."}, u"HAMLET", 0), title({u"My lord."}, u"OPHELIA", 0)});
    // Following the text would give 1 here; the stored index wins.
    EXPECT_EQ(SpokenScript(p).place.at(p.titles[1].id), 0);

    // One spoken title without an index: every title is found again by its text.
    p.titles.push_back(title({u"To be."}, u"HAMLET", std::nullopt));
    // The added title changes the answer for the others too: OPHELIA's stored 0 is now passed over
    // and her words lead to 1.
    const SpokenScript matched(p);
    EXPECT_EQ(matched.place.at(p.titles[1].id), 1);
    EXPECT_EQ(matched.place.at(p.titles[0].id), 0);
}

TEST(SpokenScript, ASpeechIndexOutsideTheBlocksGivesNoPlace)
{
    // The blocks are 0 and 1, so -1 and 2 lie just outside on either side. Both titles have words
    // that occur in the script, but having an index they are not searched for by text, and the
    // third title keeps its place.
    const auto p = project(titlesScript, {title({u"To be."}, u"HAMLET", -1), title({u"My lord."}, u"OPHELIA", 2),
                                          title({u"My lord."}, u"OPHELIA", 1)});
    const SpokenScript script(p);
    EXPECT_EQ(script.place, (TitlePlaces{{p.titles[2].id, 1}}));
}

TEST(SpokenScript, SpeechesNoTitleReachesAreUntitledOnlyWhenWhollyUnreached)
{
    // Spoken blocks: HAMLET 0 and 1 (one speech split by a direction), GHOST 2, OPHELIA 3.
    const std::u16string spoken = u"HAMLET\nTo be.\n(aside)\nOr not.\n\nGHOST\nRemember me.\n\nOPHELIA\nMy lord.\n";
    const auto p = project(titlesScript, {title({u"To be."}, u"HAMLET", 0), title({u"My lord."}, u"OPHELIA", 1)}, spoken);
    const SpokenScript script(p);
    // Four spoken blocks make three elements, because HAMLET's two blocks are one speech on the
    // page.
    ASSERT_EQ(script.page.size(), 3u);
    EXPECT_EQ(script.speeches, 2);
    EXPECT_EQ(script.aligned, 2);
    // This counts blocks, not elements: one of HAMLET's two and GHOST's.
    EXPECT_EQ(script.unsubtitled, 2);
    // HAMLET's element holds a reached and an unreached block: not untitled.
    EXPECT_EQ(script.untitled, (std::set<int64_t>{1}));
    // Places count elements: OPHELIA is block 3 of the spoken script but element 2 of the page.
    EXPECT_EQ(script.place, (TitlePlaces{{p.titles[0].id, 0}, {p.titles[1].id, 2}}));
}

TEST(SpokenScript, RebuildingWithTheSameTextsDoesNotAnalyseThemAgain)
{
    auto p = project(titlesScript, {title({u"To be."}, u"HAMLET", 0), title({u"My lord."}, u"OPHELIA", 1)}, u"HAMLET\nSein.\n");
    const SpokenScript first(p);
    // The counter runs on across pairings, so only its growth from this point says anything.
    const uint64_t analysed = SpokenScript::analysisCount();
    p.titles[1].lines = {u"My good lord."};
    // New words and a new index change the titles but neither script, so the place moves from 1 to
    // 0 without another analysis.
    p.titles[1].speech = 0;
    const SpokenScript second(p);
    EXPECT_EQ(SpokenScript::analysisCount(), analysed);
    EXPECT_EQ(second.place.at(p.titles[1].id), 0);
    EXPECT_EQ(second.page, first.page);

    // One changed character makes it another text, which costs exactly one analysis more.
    p.spokenScriptText = u"HAMLET\nSein!\n";
    (void)SpokenScript(p);
    EXPECT_EQ(SpokenScript::analysisCount(), analysed + 1);
}

TEST(SpokenScript, RetitlingPlacesTheTitlesAsBuildingAfresh)
{
    const auto p = project(titlesScript, {title({u"To be."}, u"HAMLET", 0), title({u"My lord."}, u"OPHELIA", 1),
                                          title({u"Interval"}, u"", std::nullopt)});
    const SpokenScript before(p);
    auto moved = title({u"To be."}, u"HAMLET", 1);
    // With the id kept, the change is the same title taking another speech, so its old place has
    // to be overwritten rather than joined by a second one.
    moved.id = p.titles[0].id;
    // In the last case one new title has no speech and the other names speech 7, outside blocks 0
    // and 1, so neither may gain a place.
    const struct {
        const char* what;
        Titles after;
    } cases[] = {
        {"the first title goes", {p.titles[1], p.titles[2]}},
        {"a title comes between", {p.titles[0], title({u"Yes."}, u"HAMLET", 0), p.titles[1], p.titles[2]}},
        {"a title keeps its id and takes another speech", {moved, p.titles[1], p.titles[2]}},
        {"all go", {}},
        {"titles come that no speech places", {p.titles[0], title({u"No."}, u"", std::nullopt), title({u"Far."}, u"HAMLET", 7),
                                               p.titles[1], p.titles[2]}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto change = changedTitles(p.titles, c.after);
        ASSERT_TRUE(change);
        // Each case starts from a copy, so that one retitling can't carry over into the next and
        // before can be checked for changes.
        SpokenScript retitled = before;
        retitled.retitle(p.titles, c.after, *change);
        // The expected places come from a pairing built on the new titles from the start.
        auto now = p;
        now.titles = c.after;
        EXPECT_EQ(retitled.place, SpokenScript(now).place);
        // The copy it was made from keeps its own places.
        EXPECT_EQ(before.place, SpokenScript(p).place);
    }
}

// An edit in a long list leaves the other titles shared with the version before; the pairing is
// judged by the titles between the shared ends, wherever in the list the edit falls.
TEST(SpokenScript, TheSamePairingIsJudgedAcrossTheWholeListWhereverTheEditFalls)
{
    Titles before;
    // The letters repeat every 26 titles, so titles 0 and 26 have the same words, while the speech
    // index i stays unique.
    for (int i = 0; i < 1000; ++i) before.push_back(title({u"Line " + std::u16string(1, char16_t(u'a' + i % 26))}, u"ANNA", i));
    const struct {
        const char* what;
        void (*edit)(TitleItem&);
        // sameByPlace is the answer expected when the last argument is false, sameByText when it
        // is true. Only then do the words count, which is why new text alone tells the two apart.
        bool sameByPlace, sameByText;
    } edits[] = {
        {"new text", [](TitleItem& t) { t.lines = {u"Other words."}; }, true, false},
        {"another speaker", [](TitleItem& t) { t.who = u"BEN"; }, false, false},
        {"another speech", [](TitleItem& t) { t.speech = 5000; }, false, false},
        {"another id", [](TitleItem& t) { t.id = Uuid::generate(); }, false, false},
        {"the same values again", [](TitleItem&) {}, true, true},
    };
    // Both ends and several positions between them, so the untouched titles lie after the edit,
    // before it or on both sides.
    for (const size_t at : {size_t(0), size_t(255), size_t(256), size_t(511), size_t(700), size_t(999)}) {
        for (const auto& e : edits) {
            SCOPED_TRACE(std::string(e.what) + " at " + std::to_string(at));
            Titles after = before;
            e.edit(after[at]); // the title is copied first, the rest stay shared
            EXPECT_EQ(sameSpokenPairing(before, after, false), e.sameByPlace);
            EXPECT_EQ(sameSpokenPairing(before, after, true), e.sameByText);
            // The answer must not depend on which list is the older one.
            EXPECT_EQ(sameSpokenPairing(after, before, true), e.sameByText);
        }
    }
    // Lists that share nothing, equal or not, and of different lengths.
    const Titles copy(before.toVector());
    // Built from a plain vector, the copy has no storage in common with before, so its equality
    // has to be found by comparing values.
    EXPECT_TRUE(sameSpokenPairing(before, copy, true));
    std::vector<TitleItem> changed = before.toVector();
    // The difference sits in the last title, so a comparison that stopped early would miss it.
    changed.back().who = u"BEN";
    EXPECT_FALSE(sameSpokenPairing(before, Titles(changed), false));
    Titles shorter = before;
    shorter.pop_back();
    EXPECT_FALSE(sameSpokenPairing(before, shorter, false));
}

TEST(SpokenScript, TitlePlacesTakeTheLastPlaceGivenForAnId)
{
    const Uuid a = Uuid::generate(), b = Uuid::generate(), c = Uuid::generate();
    TitlePlaces places{{a, 1}, {b, 2}, {a, 3}};
    // The id a is given twice and counts once, with 3 replacing 1.
    EXPECT_EQ(places.size(), 2u);
    EXPECT_EQ(places.find(a), 3);
    const TitlePlaces copy = places;
    // The first list names the ids whose places are dropped, the second gives the new ones. So b
    // goes from 2 to 5, c arrives and ends at 6 rather than 4, and a, named in neither, keeps 3.
    places.replace({b, c}, {{c, 4}, {b, 5}, {c, 6}});
    EXPECT_EQ(places, (TitlePlaces{{a, 3}, {b, 5}, {c, 6}}));
    // The copy taken before the replacement still has b at 2 and no c.
    EXPECT_EQ(copy, (TitlePlaces{{a, 3}, {b, 2}}));
    places.replace({a, b, c}, {});
    EXPECT_TRUE(places.empty());
    // For an unknown id find answers with nothing, while at throws.
    EXPECT_EQ(places.find(a), std::nullopt);
    EXPECT_THROW((void)places.at(a), std::out_of_range);
}

TEST(SpokenScript, ThePageKeepsTheTextItsLinesViewAfterTheProjectGoes)
{
    // Declared outside the block so that it outlives the project and the pairing it came from.
    SharedPage page;
    {
        const auto p = project(titlesScript, {title({u"To be."}, u"HAMLET", 0)}, u"HAMLET\r\nSein, *oder*\r\nnicht.\r\n");
        page = SpokenScript(p).page;
        // Another pairing replaces the remembered one, which held the first texts.
        (void)SpokenScript(project(u"ANNA\nYes.\n", {title({u"Yes."}, u"ANNA", 0)}));
    }
    ASSERT_EQ(page.size(), 1u);
    const auto lines = page[0].lines;
    // Reading the characters here is the real check: the lines are views, so the page itself must
    // keep their text alive. The asterisks and the CRLF ends are not part of it.
    EXPECT_EQ(std::vector<ScriptElement::Line>(lines.begin(), lines.end()),
              (std::vector<ScriptElement::Line>{{u"Sein, oder", false}, {u"nicht.", false}}));
}

// A script held as bytes is paired as the UTF-16 it stands for: its page is the page of that text,
// and the page's lines view the script's own bytes, which outlive the pairing's UTF-16 copy.
TEST(SpokenScript, AScriptHeldAsBytesMakesThePageOfItsUTF16)
{
    std::u16string longPlay;
    for (int i = 0; i < 4000; ++i) longPlay += u"ANNA\nCaf\u00e9 *au* lait.\n(beat)\nNon.\n\nBORIS\nOui\u00a0!\n\n";
    const std::vector<std::pair<const char*, std::u16string>> cases = {
        {"plain", u"Title: Play\n\n# ONE\n.SCENE\n\nANNA\nHello.\n  (beat)  \nAgain.\n\n> THE END <\n"},
        {"Latin-1, CRLF and markup", u"ANNA\r\nCaf\u00e9 _au_ **lait**.\r\n\u00ff\u0080\r\n\r\nBORIS\r\nNon.\r\n"},
        {"empty lines in a speech", u"ANNA\n**\n\u00e9\n"},
        {"long, its copy mapped", longPlay},
        {"held as UTF-16", u"ANNA\nC\u2019est \U0001F3AD \xD800.\n\nBORIS\n\u05e9\u05dc\u05d5\u05dd\n"},
    };
    for (const auto& [name, script] : cases) {
        SCOPED_TRACE(name);
        // Analysing the UTF-16 text directly gives the reference, without a project or a pairing
        // in between.
        const ScriptPageText expectedPage = scriptPage(script);
        const std::vector<ScriptElement> expected = expectedPage.elements();
        SharedPage page;
        {
            const Project p = project(script, {title({u"Hello."}, u"ANNA", 0)});
            const bool latin1 = p.scriptText.isLatin1();
            EXPECT_EQ(latin1, std::string_view(name) != "held as UTF-16");
            page = SpokenScript(p).page;
            const std::string_view bytes = p.scriptText.latin1();
            size_t viewingBytes = 0;
            for (const ScriptElementView element : page)
                for (const ScriptElement::Line& line : element.lines)
                    if (line.text.isLatin1() && !line.text.empty()) {
                        ++viewingBytes;
                        // Start and end must both lie inside the script's bytes, which shows that
                        // the line views them and is no copy. Empty lines are passed over, having
                        // no characters to locate.
                        EXPECT_TRUE(line.text.latin1().data() >= bytes.data()
                                    && line.text.latin1().data() + line.text.size() <= bytes.data() + bytes.size());
                    }
            // Without this count the pointer checks would pass unnoticed if no line were held as
            // bytes. For the UTF-16 script it must be zero.
            EXPECT_EQ(viewingBytes > 0, latin1);
            // Another pairing replaces the remembered one, which held the script.
            (void)SpokenScript(project(u"CARL\nYes.\n", {title({u"Yes."}, u"CARL", 0)}));
        }
        EXPECT_EQ(page.size(), expected.size());
        std::vector<ScriptElement> read;
        // The elements are read only now, with the project gone and the remembered pairing
        // replaced.
        for (const ScriptElementView element : page) read.push_back(element.element());
        EXPECT_TRUE(read == expected);
    }
}

TEST(SpokenScript, ScriptsTooLongToPairShowTheirPageUnpaired)
{
    std::u16string script, spoken;
    // The two scripts differ in names and words throughout, so they can't be taken for one script
    // paired with itself.
    for (int k = 0; k < 20'010; ++k) {
        script += k % 2 ? u"ANNA\nYes.\n\n" : u"BEN\nNo.\n\n";
        spoken += k % 2 ? u"CARL\nJa.\n\n" : u"DORA\nNein.\n\n";
    }
    // Speech 1 is ANNA's, as odd k gives her lines, so the title's index is valid and its missing
    // place below is due to the length alone.
    const auto p = project(script, {title({u"Yes."}, u"ANNA", 1)}, spoken);
    const SpokenScript paired(p);
    EXPECT_TRUE(paired.tooManySpeeches);
    EXPECT_EQ(paired.speeches, 20'010);
    EXPECT_EQ(paired.aligned, 0);
    EXPECT_TRUE(paired.place.empty());
    // Giving up the pairing must not shorten the page: all the spoken speeches are still there to
    // show.
    EXPECT_EQ(paired.page.size(), 20'010u);
}

} // namespace
} // namespace lumetra
