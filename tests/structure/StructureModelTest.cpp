/*
 * Checks the model that holds a script as a list of paragraphs with roles, and the name rules it
 * relies on. Assigning a list rebuilds the derived views (visible paragraphs, characters, those to
 * check, index by id) and raises the revision without committing. Edits such as a role change or a
 * rename go one step further: if something really changes, they rebuild once and pass the whole
 * script as text to the commit callback. The tests therefore watch the revision, the rebuilt
 * callback and the commits together. The last one parses a committed text again and expects the
 * same paragraphs.
 */
#include "app/structure/StructureModel.h"

#include "engine/Text.h"

#include <gtest/gtest.h>

using namespace lumetra;
using Role = ReviewParagraph::Role;

namespace {

// Paragraphs with ids 0, 1, 2 ...
std::vector<ReviewParagraph> paragraphs(std::vector<std::pair<Role, std::u16string>> items,
                                        std::set<size_t> flagged = {})
{
    // Both the ids and the flagged set count positions in the list, so {3} flags the fourth item,
    // whose id is 3.
    std::vector<ReviewParagraph> out;
    for (size_t i = 0; i < items.size(); ++i)
        out.push_back({int64_t(i), items[i].first, items[i].second, flagged.count(i) > 0});
    return out;
}

// Keeps each committed text in order. The callback holds a pointer to the recorder, so the
// recorder must stay in place for as long as the model may commit.
struct Recorder {
    std::vector<std::u16string> commits;
    void attach(StructureModel& model)
    {
        model.commit = [this](const std::u16string& text) { commits.push_back(text); };
    }
};

} // namespace

// The text before the first colon is compared with the speaker, ignoring case, accents and outer
// white space. The part before the first space is tried only when there is no colon. On a match,
// colons and spaces around the rest go too, so "  anna :: Come in. : " becomes "Come in."; without
// one the text comes back untouched.
TEST(StripSpeakerPrefix, RemovesTheNameBeforeAColonOrAFirstSpace)
{
    struct Case {
        const char* speaker;
        const char* text;
        const char* expected;
    };
    const Case cases[] = {
        {"ANNA", "ANNA: Come in.", "Come in."},
        {"ANNA", "Anna Come in.", "Come in."},
        {"ANNA", "  anna :: Come in. : ", "Come in."},
        {"ANNA", "\tÀnnà: Come in.", "Come in."},      // diacritics and case ignored
        {"ANNA", "ANNAS Come in.", "ANNAS Come in."},   // not the name: untouched
        {"ANNA", "ANNAS", "ANNAS"},                      // no colon, no space
        {"ANNA", "  Come in.  ", "  Come in.  "},        // no match: not even trimmed
        {"OLD MAN", "Old Man: Sit.", "Sit."},            // two words only before a colon
        {"OLD MAN", "Old Man Sit.", "Old Man Sit."},
        {"ANNA", "BORIS: Anna come here", "BORIS: Anna come here"}, // the colon rule looks at BORIS only
        {"ANNA", "Anna\nComes in.", "Anna\nComes in."}, // a line break is no space
        {"STRASSE", "Straße: Go.", "Go."},               // full case folding
    };
    for (const Case& c : cases)
        EXPECT_EQ(utf8(stripSpeakerPrefix(utf16(c.speaker), utf16(c.text))), c.expected) << c.text;
}

// Normalising trims white space and line breaks and turns the name into capitals. The readable
// check then says whether the name, written above a speech, would be read back as a character:
// digits inside a name pass, a leading digit, a slash or parentheses do not.
TEST(CharacterNames, NormalisedAndReadableByTheReader)
{
    EXPECT_EQ(utf8(normalisedCharacterName(u"  nurse \n")), "NURSE");
    struct Case {
        const char* name;
        bool readable;
    };
    const Case cases[] = {
        {"NURSE", true},         {"OLD MAN", true},   {"MRS. O'HARA", true}, {"ÉLODIE", true},
        {"R2D2", true},          {"", false},         {"LX 5", false},       {"SOUND MAN", false},
        {"> NARRATOR", false},   {"AC/DC", false},    {"ΣΩΚΡΆΤΗΣ", false},   {"ANNA (V.O.)", false},
        {"1ST GUARD", false},
    };
    for (const Case& c : cases) EXPECT_EQ(isReadableCharacterName(utf16(c.name)), c.readable) << c.name;
}

TEST(StructureModel, StartsFromTheEmptyTextAndRebuildsOnEveryAssignment)
{
    StructureModel model;
    // A new model already counts its empty text as revision 1, so the first assignment gives 2.
    EXPECT_EQ(model.revision(), 1);
    EXPECT_TRUE(model.paragraphs().empty());
    model.commit(u"nothing happens"); // the default commit does nothing

    const auto list = paragraphs({{Role::act(), u"One"},
                                  {Role::speech(u"ANNA"), u"Hi."},
                                  {Role::other(), u"Title: X"},
                                  {Role::direction(), u"Exit."},
                                  {Role::speech(u"BORIS"), u"Yes."},
                                  {Role::speech(u"BORIS"), u"No."}},
                                 {3});
    int rebuilds = 0;
    StructureModel::Changes last;
    model.rebuilt = [&](const StructureModel::Changes& c) {
        ++rebuilds;
        last = c;
    };
    model.setParagraphs(list);
    EXPECT_EQ(model.revision(), 2);
    EXPECT_EQ(model.visible().size(), 5u);
    // The paragraph with role other (id 2) is left out of the visible list, so position 2 there
    // holds id 3.
    EXPECT_EQ(model.visible()[2].id, 3);
    ASSERT_EQ(model.characters().size(), 2u);
    // Ordered by number of speeches, not by first appearance: ANNA speaks first but has one speech
    // against two for BORIS.
    EXPECT_EQ(model.characters()[0], (SpeakerCount{u"BORIS", 2}));
    EXPECT_EQ(model.characters()[1], (SpeakerCount{u"ANNA", 1}));
    ASSERT_EQ(model.toCheck().size(), 1u);
    EXPECT_EQ(model.toCheck()[0].id, 3);
    // The index points into the full list, hidden paragraphs included; among the visible ones id 4
    // would be at position 3.
    EXPECT_EQ(model.indexByID().at(4), 4u);
    EXPECT_TRUE(last.paragraphs && last.visible && last.toCheck);

    // An equal list still rebuilds and counts, but says the lists did not change.
    model.setParagraphs(list);
    EXPECT_EQ(model.revision(), 3);
    EXPECT_EQ(rebuilds, 2);
    EXPECT_FALSE(last.paragraphs || last.visible || last.toCheck);
    // The characters flag is set even for an equal list, so a listener cannot take it as proof of
    // a difference.
    EXPECT_TRUE(last.characters);

    // Two paragraphs sharing an id: the later position wins.
    auto shared = list;
    shared[5].id = 4;
    model.setParagraphs(shared);
    EXPECT_EQ(model.indexByID().at(4), 5u);
}

// A change is effective if the role differs or a to-check flag is cleared. The speaker's prefix is
// removed only when a Not Spoken paragraph becomes a speech of that speaker; a speech keeps its
// text, since the words before the colon may belong to it.
TEST(StructureModel, ApplyingARoleCommitsOnlyEffectiveChanges)
{
    struct Case {
        const char* what;
        std::vector<ReviewParagraph> before;
        ParagraphIDs ids;
        Role role;
        std::vector<ReviewParagraph> after; // empty: nothing committed
    };
    const Case cases[] = {
        {"a flagged paragraph keeps its role and loses its flag",
         paragraphs({{Role::direction(), u"Exit."}}, {0}), {0}, Role::direction(),
         paragraphs({{Role::direction(), u"Exit."}})},
        {"an unflagged paragraph given its role commits nothing",
         paragraphs({{Role::direction(), u"Exit."}}), {0}, Role::direction(), {}},
        {"a Not Spoken paragraph given to its named speaker loses the prefix",
         paragraphs({{Role::direction(), u"BORIS: Wait!"}}), {0}, Role::speech(u"BORIS"),
         paragraphs({{Role::speech(u"BORIS"), u"Wait!"}})},
        {"given to another speaker it keeps its text",
         paragraphs({{Role::direction(), u"BORIS: Wait!"}}), {0}, Role::speech(u"CLARA"),
         paragraphs({{Role::speech(u"CLARA"), u"BORIS: Wait!"}})},
        {"a speech moves to another speaker with its text",
         paragraphs({{Role::speech(u"ANNA"), u"ANNA: Hi."}}), {0}, Role::speech(u"ANNA2"),
         paragraphs({{Role::speech(u"ANNA2"), u"ANNA: Hi."}})},
        {"a speech given back to its speaker keeps its prefix",
         paragraphs({{Role::speech(u"ANNA"), u"ANNA: Hi."}}), {0}, Role::speech(u"ANNA"), {}},
        {"a name glued to the text stays",
         paragraphs({{Role::direction(), u"ANNAS"}}), {0}, Role::speech(u"ANNA"),
         paragraphs({{Role::speech(u"ANNA"), u"ANNAS"}})},
        {"only the ids of the set change; unknown ids are ignored",
         paragraphs({{Role::direction(), u"a"}, {Role::direction(), u"b"}, {Role::direction(), u"c"}}), {0, 2, 9},
         Role::speech(u"X"),
         paragraphs({{Role::speech(u"X"), u"a"}, {Role::direction(), u"b"}, {Role::speech(u"X"), u"c"}})},
        {"an empty set commits nothing", paragraphs({{Role::direction(), u"a"}}), {}, Role::speech(u"X"), {}},
    };
    for (const Case& c : cases) {
        StructureModel model;
        Recorder recorder;
        recorder.attach(model);
        model.setParagraphs(c.before);
        // Read after the list is assigned, because the assignment raises the revision as well.
        const int64_t revision = model.revision();
        model.applyChange(c.role, c.ids);
        if (c.after.empty()) {
            EXPECT_TRUE(recorder.commits.empty()) << c.what;
            EXPECT_EQ(model.revision(), revision) << c.what;
            EXPECT_EQ(model.paragraphs(), c.before) << c.what;
        } else {
            EXPECT_EQ(model.paragraphs(), c.after) << c.what;
            ASSERT_EQ(recorder.commits.size(), 1u) << c.what;
            // The commit carries the text of the whole script, not just the changed paragraphs.
            EXPECT_EQ(recorder.commits[0], reviewFountainText(c.after)) << c.what;
            EXPECT_EQ(model.revision(), revision + 1) << c.what; // one rebuild for the whole change
        }
    }
}

// The given paragraph is included: of 0 to 4, the headings 0 and 2 keep their roles and 1, 3 and 4
// become directions. Paragraph 3 already was one but loses its flag.
TEST(StructureModel, NotSpokenUpToHereLeavesHeadingsAndLaterParagraphs)
{
    StructureModel model;
    Recorder recorder;
    recorder.attach(model);
    model.setParagraphs(paragraphs({{Role::act(), u"One"},
                                    {Role::speech(u"ANNA"), u"Cast: Anna, Boris"},
                                    {Role::scene(), u"A room"},
                                    {Role::direction(), u"Dark."},
                                    {Role::speech(u"BORIS"), u"Hello."},
                                    {Role::speech(u"ANNA"), u"Hi."}},
                                   {3}));
    model.markNotSpoken(4);
    const auto& p = model.paragraphs();
    EXPECT_EQ(p[0].role, Role::act());
    EXPECT_EQ(p[1].role, Role::direction());
    EXPECT_EQ(p[2].role, Role::scene());
    EXPECT_EQ(p[3].role, Role::direction());
    EXPECT_FALSE(p[3].toCheck);
    EXPECT_EQ(p[4].role, Role::direction());
    EXPECT_EQ(p[5].role, Role::speech(u"ANNA"));
    EXPECT_EQ(recorder.commits.size(), 1u);
    // BORIS had a single speech, now a direction, so he drops out. ANNA stays through paragraph 5.
    ASSERT_EQ(model.characters().size(), 1u);
}

// The new name is normalised first and judged afterwards. " anna " becomes ANNA and so changes
// nothing, while "lx 1" becomes LX 1 and is refused. An empty name or an unknown old name also
// counts as unchanged, and only a real rename commits.
TEST(StructureModel, RenamingMergesAndRefusesWhatTheReaderCannotReadBack)
{
    const auto list = paragraphs({{Role::speech(u"ANNA"), u"a"},
                                  {Role::speech(u"CLARA"), u"c"},
                                  {Role::speech(u"BORIS"), u"b"},
                                  {Role::speech(u"BORIS"), u"b2"},
                                  {Role::speech(u"CLARA"), u"c2"},
                                  {Role::speech(u"CLARA"), u"c3"}},
                                 {2});
    using Outcome = StructureModel::RenameOutcome;
    struct Case {
        const char* oldName;
        const char* newName;
        Outcome outcome;
    };
    const Case cases[] = {
        {"ANNA", " anna ", Outcome::unchanged}, {"ANNA", "", Outcome::unchanged},  {"ANNA", " \n ", Outcome::unchanged},
        {"NOBODY", "X", Outcome::unchanged},    {"ANNA", "lx 1", Outcome::unreadable}, {"ANNA", "a/b", Outcome::unreadable},
        {"ANNA", "nurse", Outcome::renamed},
    };
    for (const Case& c : cases) {
        StructureModel model;
        Recorder recorder;
        recorder.attach(model);
        model.setParagraphs(list);
        EXPECT_EQ(model.renameCharacter(utf16(c.oldName), utf16(c.newName)), c.outcome) << c.newName;
        EXPECT_EQ(recorder.commits.size(), c.outcome == Outcome::renamed ? 1u : 0u) << c.newName;
        if (c.outcome == Outcome::renamed) {
            EXPECT_EQ(model.paragraphs()[0].role, Role::speech(u"NURSE"));
        }
    }

    StructureModel model;
    Recorder recorder;
    recorder.attach(model);
    model.setParagraphs(list);
    EXPECT_EQ(model.renameCharacter(u"BORIS", u"clara"), Outcome::renamed);
    ASSERT_EQ(model.characters().size(), 2u);
    // Renaming to an existing name merges the two: CLARA's three speeches and BORIS's two make
    // five, leaving two characters.
    EXPECT_EQ(model.characters()[0], (SpeakerCount{u"CLARA", 5}));
    EXPECT_TRUE(model.paragraphs()[2].toCheck); // flags and texts untouched
    EXPECT_EQ(model.paragraphs()[3].text, u"b2");
}

// The search starts beside the given paragraph, never on it, and goes round at the ends: with 3, 9
// and 14 flagged, forward from 14 gives 3 and backward from 3 gives 14. The start need not be
// flagged, as 10 backward gives 9. Without a start, forward takes the first and backward the last.
TEST(StructureModel, NextToCheckWrapsAround)
{
    StructureModel model;
    std::vector<std::pair<Role, std::u16string>> items(16, {Role::direction(), u"x"});
    model.setParagraphs(paragraphs(items, {3, 9, 14}));
    struct Case {
        std::optional<int64_t> from;
        bool forward;
        std::optional<int64_t> expected;
    };
    const Case cases[] = {
        {9, true, 14}, {14, true, 3}, {3, false, 14}, {10, false, 9},
        {std::nullopt, true, 3}, {std::nullopt, false, 14}, {0, false, 14}, {15, true, 3},
    };
    for (const Case& c : cases)
        EXPECT_EQ(model.nextToCheck(c.from, c.forward), c.expected) << c.from.value_or(-1) << c.forward;

    model.setParagraphs(paragraphs(items));
    EXPECT_EQ(model.nextToCheck(3, true), std::nullopt);
    EXPECT_EQ(model.nextToCheck(std::nullopt, false), std::nullopt);
}

// Paragraph 2 loses its check mark and its "BORIS:" prefix, which turns into a name line of its
// own. The heading is written without the space after the sign, so texts may differ in form as
// long as they parse to equal paragraphs.
TEST(StructureModel, CommittedTextReadsBackAsTheModel)
{
    StructureModel model;
    std::u16string committed;
    model.commit = [&](const std::u16string& text) { committed = text; };
    model.setParagraphs(reviewParagraphs(u"# One\n\nANNA\nHi.\n\n[[check]]\nBORIS: Who?\n\n!Exit.\n"));
    model.applyChange(Role::speech(u"BORIS"), {2});
    EXPECT_EQ(utf8(committed), "#One\n\nANNA\nHi.\n\nBORIS\nWho?\n\n!Exit.\n");
    EXPECT_EQ(reviewParagraphs(committed), model.paragraphs());
}
