/*
 * Covers the conversion between a `Project` and its JSON text: `encodeProject` writes it, and
 * `decodeProject` reads it or throws a `DecodingError` that names the path to the fault. Most
 * tests start from one full fixture, change a single value as a tree or in the raw text, and
 * compare the outcome or the exact message. Others build a `Project` in memory and demand that it
 * survive encoding and decoding, with absent, null and empty values told apart. The later tests
 * hold the direct reader and writer to the results of the JSON tree conversions.
 */
#include "app/document/ProjectFile.h"

#include "tests/support/Probe.h"
#include "tests/support/Titles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace lumetra {
namespace {

using nlohmann::json;

// Parsed anew on each call, so a test may alter its copy freely.
json fixture() { return json::parse(testing::readFile(testing::testData("project/full.json"))); }

// The tree is turned back into text first, so the call goes through the reader of real files and
// not through the tree's own conversion.
Project decode(const json& j) { return decodeProject(j.dump()); }

// The reason a file does not read, with the path to the value at fault.
std::string failure(const json& j)
{
    try {
        // Only a `DecodingError` is caught; another exception type would escape and fail the test.
        // The word "read" stands for success, so a missing error shows up as a plain mismatch of
        // strings.
        decode(j);
    } catch (const DecodingError& error) {
        return error.what();
    }
    return "read";
}

TEST(ProjectFile, NewProjectWritesOnlyTheRequiredKeys)
{
    const json written = json::parse(encodeProject(Project()));
    // Both sides are compared as trees, so spacing and key order play no part here. What matters
    // is that optional values left unset, such as the languages or the geometry, produce no key at
    // all.
    EXPECT_EQ(written, json::parse(R"({
      "format": "lumetra/1", "scriptText": "", "titles": [],
      "settings": {
        "device": {"kind": "projector", "maxLines": 2, "name": "Projector FHD", "pixelHeight": 1080, "pixelWidth": 1920},
        "style": {"fontName": "Helvetica-Bold", "fontSizePx": 64, "lineSpacing": 1.2, "sideMarginPercent": 4},
        "venue": {"minVisualAngleArcmin": 16, "name": "Location"}}})"));
}

TEST(ProjectFile, WritesPrettyWithSortedKeys)
{
    const std::string text = encodeProject(decode(fixture()));
    // `rfind` with position 0 can match at the start only, which makes it a test for a prefix.
    EXPECT_EQ(text.rfind("{\n  \"format\": \"lumetra/1\",\n  \"geometry\": {\n    \"area\": [", 0), 0u) << text.substr(0, 80);
    // The two names first differ at L and N, so sorted order puts the language first.
    EXPECT_LT(text.find("\"titlesLanguage\""), text.find("\"titlesNeedRemake\""));
    EXPECT_LT(text.find("\"act\""), text.find("\"id\""));
}

TEST(ProjectFile, RoundTripKeepsEveryField)
{
    const json original = fixture();
    const Project p = decode(original);
    EXPECT_EQ(p.scriptName, u"hamlet.fountain");
    EXPECT_EQ(p.settings.device.kind, DisplayDevice::Kind::led);
    EXPECT_EQ(p.settings.style.maxTitleChars, 90);
    EXPECT_EQ(p.languageCodes(), (std::vector<std::u16string>{u"fr", u"de", u"zh-Hant"}));
    ASSERT_EQ(p.titles.size(), 3u);
    EXPECT_EQ(p.titles[0].speech, 0);
    EXPECT_EQ(p.titles[0].linesIn(u"de").size(), 2u);
    EXPECT_EQ(p.titles[1].speech, std::nullopt);
    EXPECT_EQ(p.titles[1].translations, std::nullopt);
    // Stored as an empty array: read as an empty list, kept apart from an absent entry.
    EXPECT_EQ(p.titles[2].translations, (Translations{{u"fr", {}}}));
    ASSERT_TRUE(p.geometry);
    EXPECT_EQ(p.geometry->corners[1], (GeometryPoint{1, 0.02}));
    EXPECT_EQ(p.titlesNeedRemake, true);

    // Equality with the fixture works in both directions: no key may be lost, and none may be
    // added for a value that was absent.
    EXPECT_EQ(json::parse(encodeProject(p)), original);
    const Project again = decodeProject(encodeProject(p));
    EXPECT_EQ(again.titles, p.titles);
    EXPECT_EQ(again.languages, p.languages);
    EXPECT_EQ(again.settings, p.settings);
    EXPECT_EQ(again.geometry, p.geometry);
}

TEST(ProjectFile, OptionalValuesKeepTheirPresence)
{
    json j = json::parse(encodeProject(Project()));
    j["titlesNeedRemake"] = false;
    j["languages"] = json::array();
    j["scriptName"] = nullptr; // null reads as absent
    const Project p = decode(j);
    // False and an empty list are values in their own right. Treating them as unset would drop
    // both keys from the next save.
    EXPECT_EQ(p.titlesNeedRemake, false);
    EXPECT_EQ(p.languages, std::vector<TitleLanguage>{});
    // Null and absence become the same state on reading, so the null is not written back: a read
    // and a save remove the key.
    EXPECT_EQ(p.scriptName, std::nullopt);
    const json written = json::parse(encodeProject(p));
    EXPECT_EQ(written["titlesNeedRemake"], false);
    EXPECT_EQ(written["languages"], json::array());
    EXPECT_FALSE(written.contains("scriptName"));

    Project cleared = p;
    cleared.titlesNeedRemake.reset();
    cleared.languages.reset();
    const json clearedJson = json::parse(encodeProject(cleared));
    EXPECT_FALSE(clearedJson.contains("titlesNeedRemake"));
    EXPECT_FALSE(clearedJson.contains("languages"));
}

TEST(ProjectFile, ReadsWhatALaterVersionAddsAndAnyFormatTag)
{
    json j = fixture();
    j["format"] = "something/else";
    // Unknown keys are passed over at three depths: in the project, in a title and in the device
    // record.
    j["futureSetting"] = {{"x", 1}};
    j["titles"][0]["mood"] = "sad";
    j["settings"]["device"]["refreshHz"] = 60;
    j["titles"][1]["speech"] = nullptr;
    j["titles"][0]["id"] = "6f9619ff-8b86-d011-b42d-00c04fc964ff";
    const Project p = decode(j);
    EXPECT_EQ(p.format, u"something/else");
    EXPECT_EQ(p.titles[1].speech, std::nullopt);
    // A UUID is accepted in lower case but comes out in upper case, so a save may change the
    // spelling of an id without changing its identity.
    EXPECT_EQ(p.titles[0].id.string(), u"6F9619FF-8B86-D011-B42D-00C04FC964FF");
    // The tag that was read is kept and is not replaced by the writer's own "lumetra/1".
    EXPECT_EQ(json::parse(encodeProject(p))["format"], "something/else");
}

TEST(ProjectFile, TheFirstFaultFailsTheWholeRead)
{
    struct Case {
        const char* pointer; // JSON pointer of the value to change, or to remove when `value` is absent
        std::optional<json> value;
        const char* message;
    };
    // A message is the path, a colon and the reason. Object keys are joined by dots and array
    // positions stand in brackets, so the pointer /titles/1/who is reported as titles[1].who. A
    // missing key, a null and a wrong type each have wording of their own, and a fraction such as
    // 1.5 is not rounded to fit an integer.
    const Case cases[] = {
        {"/format", std::nullopt, "format: required key missing"},
        {"/scriptText", nullptr, "scriptText: null where a value is required"},
        {"/titles", json::object(), "titles: expected an array, found an object"},
        {"/titles/1/who", std::nullopt, "titles[1].who: required key missing"},
        {"/titles/1/id", "not-a-uuid", "titles[1].id: not a UUID: \"not-a-uuid\""},
        {"/titles/1/id", 7, "titles[1].id: expected a string, found an integer"},
        {"/titles/0/speech", 1.5, "titles[0].speech: expected an integer, found a number"},
        {"/titles/0/speech", "1", "titles[0].speech: expected an integer, found a string"},
        {"/titles/0/speech", true, "titles[0].speech: expected an integer, found a boolean"},
        {"/titles/0/lines/1", 3, "titles[0].lines[1]: expected a string, found an integer"},
        {"/titles/0/translations/fr", "Être", "titles[0].translations.fr: expected an array, found a string"},
        {"/languages/1/code", std::nullopt, "languages[1].code: required key missing"},
        {"/languages/0/translatedBy", false, "languages[0].translatedBy: expected a string, found a boolean"},
        {"/titlesNeedRemake", "yes", "titlesNeedRemake: expected a boolean, found a string"},
        {"/geometry/maskLeft", std::nullopt, "geometry.maskLeft: required key missing"},
        {"/settings/venue", std::nullopt, "settings.venue: required key missing"},
    };
    for (const auto& c : cases) {
        json j = fixture();
        const json::json_pointer pointer(c.pointer);
        // With no value given, the key itself is removed: for /titles/1/who the parent is the
        // second title and the last part is "who".
        if (c.value) j[pointer] = *c.value;
        else j[pointer.parent_pointer()].erase(pointer.back());
        EXPECT_EQ(failure(j), c.message) << c.pointer;
    }
}

TEST(ProjectFile, EngineRecordsReadStrictlyToo)
{
    const std::pair<const char*, json> cases[] = {
        {"/settings/device/kind", "LED"},
        {"/settings/device/pixelWidth", 1920.5},
        {"/settings/device/pixelWidth", "1920"},
        {"/settings/device/maxLines", true},
        {"/settings/style/fontSizePx", "64"},
        {"/settings/style/maxTitleChars", 40.5},
        {"/settings/venue/name", nullptr},
    };
    for (const auto& [pointer, value] : cases) {
        json j = fixture();
        j[json::json_pointer(pointer)] = value;
        const std::string message = failure(j);
        // Only the start of the message is fixed: the fault must be placed within the settings,
        // whatever words the record's own reader uses.
        EXPECT_EQ(message.rfind("settings.", 0), 0u) << pointer << ": " << message;
    }
}

TEST(ProjectFile, BrokenBytesFailWithAMessage)
{
    // The third and fourth inputs are valid JSON but not an object. The last one holds the byte
    // FF, which cannot occur in UTF-8.
    for (const std::string bytes : {"", "{", "[]", "\"lumetra/1\"", "{\"format\": \"\xff\"}"}) {
        try {
            decodeProject(bytes);
            ADD_FAILURE() << bytes;
        } catch (const DecodingError& error) {
            EXPECT_FALSE(std::string(error.what()).empty());
        }
    }
}

// A number beyond what a double holds is refused wherever it stands, as the settings' reader
// refuses it; one too small to hold reads as 0 in both.
TEST(ProjectFile, NumbersOutOfRangeFailTheRead)
{
    const std::string good = encodeProject(decode(fixture()));
    // The number is replaced in the text because a tree could not carry it: parsing 1e400 into a
    // tree would fail before the reader under test saw it. The first occurrence of the key is the
    // one changed, which for "speech" lies in the first title.
    const auto with = [&](const std::string& key, const std::string& number) {
        std::string bytes = good;
        const size_t at = bytes.find("\"" + key + "\": ");
        EXPECT_NE(at, std::string::npos) << key;
        // The 4 covers two quotes, the colon and the space, so for "speech" the value begins 6 + 4
        // = 10 characters after the opening quote.
        const size_t value = at + key.size() + 4;
        // The old value ends at a comma or, for the last key of an object, at the line break.
        bytes.replace(value, bytes.find_first_of(",\n", value) - value, number);
        try {
            decodeProject(bytes);
        } catch (const DecodingError& error) {
            return std::string(error.what());
        }
        return std::string("read");
    };
    EXPECT_EQ(with("speech", "1e400"), "titles[0].speech: number overflow parsing '1e400'");
    EXPECT_EQ(with("speech", "-0.5e309"), "titles[0].speech: number overflow parsing '-0.5e309'");
    // A 1 followed by 400 zeros overflows without any exponent, so the length of plain digits has
    // to be handled as well.
    EXPECT_EQ(with("speech", "1" + std::string(400, '0')),
              "titles[0].speech: number overflow parsing '1" + std::string(400, '0') + "'");
    // Within the settings the path stops at the record and does not go down to the style or the
    // font size.
    EXPECT_EQ(with("fontSizePx", "1e400"), "settings: number overflow parsing '1e400'");
    // The lowest int64_t is the one number a title's speech cannot hold; its neighbour reads.
    EXPECT_EQ(with("speech", "-9223372036854775808"), "titles[0].speech: no speech has the number -9223372036854775808");
    EXPECT_EQ(with("speech", "-9223372036854775807"), "read");
    TitleItem read;
    try {
        // The record's own tree reader must refuse the same number. It knows nothing of the list
        // around it, so its path starts at "speech" without titles[0].
        from_json(json::parse(R"({"id": "0F8FAD5B-D9CB-469F-A165-70867728950E", "act": "", "scene": "", "who": "", "lines": [],
                                  "speech": -9223372036854775808})"),
                  read);
        ADD_FAILURE() << "read";
    } catch (const DecodingError& error) {
        EXPECT_STREQ(error.what(), "speech: no speech has the number -9223372036854775808");
    }
    // These shrink to zero, which is a whole number, so even an integer field takes them.
    EXPECT_EQ(with("speech", "1e-400"), "read");
    EXPECT_EQ(with("speech", "0.000001e-400"), "read");
}

TEST(ProjectFile, SpeechesAndTranslationsReadBackAsWritten)
{
    Project p;
    // The last two are the ends of the permitted range. The lower end is one above the smallest
    // `int64_t`, which the reader refuses.
    const std::optional<int64_t> speeches[] = {std::nullopt, 0, -1, std::numeric_limits<int64_t>::max(),
                                               std::numeric_limits<int64_t>::min() + 1};
    // Four states that must stay distinct: no translations, an empty map, a language with no
    // lines, and languages with text, among it an empty line and a character outside the basic
    // plane.
    const std::optional<Translations> translations[] = {
        std::nullopt, Translations(), Translations{{u"fr", {}}},
        Translations{{u"fr", {u"Être", u""}}, {u"he", {u"\u05E9\u05DC\u05D5\u05DD"}}, {u"x", {u"\U0001F3AD"}}}};
    // Five speeches times four translations make 20 titles, with the translations changing
    // fastest.
    for (const auto& speech : speeches)
        for (const auto& translated : translations) p.titles.push_back(testing::title({u"To be"}, u"HAMLET", speech, translated));
    const std::string bytes = encodeProject(p);
    EXPECT_EQ(bytes, json(p).dump(2));
    const Project again = decodeProject(bytes);
    ASSERT_EQ(again.titles.size(), p.titles.size());
    for (size_t i = 0; i < p.titles.size(); ++i) {
        // The index is split back into the two loops: title 6 has speech 6 / 4 = 1, which is the
        // number 0, and translation 6 % 4 = 2, the language with no lines.
        EXPECT_EQ(std::optional<int64_t>(again.titles[i].speech), speeches[i / std::size(translations)]) << i;
        EXPECT_EQ(again.titles[i].translations.has_value(), translations[i % std::size(translations)].has_value()) << i;
        EXPECT_EQ(again.titles[i], p.titles[i]) << i;
    }
    // Encoding what was read must give the same bytes, so opening and saving a file without edits
    // leaves it unchanged.
    EXPECT_EQ(encodeProject(again), bytes);
}

TEST(ProjectFile, NumbersJsonCannotHoldFailTheSave)
{
    for (double bad : {std::nan(""), std::numeric_limits<double>::infinity()}) {
        Project p;
        p.settings.style.fontSizePx = bad;
        EXPECT_THROW(encodeProject(p), EncodingError);
        Project q;
        q.geometry = OutputGeometry();
        // A point is written as an array with x first, so a fault in the third corner's x is
        // reported as corners[2][0]. The minus sign adds negative infinity to the values tried.
        q.geometry->corners[2].x = -bad;
        try {
            encodeProject(q);
            ADD_FAILURE();
        } catch (const EncodingError& error) {
            EXPECT_EQ(std::string(error.what()).rfind("geometry.corners[2][0]: ", 0), 0u) << error.what();
        }
    }
}

} // namespace
} // namespace lumetra

namespace lumetra {
namespace {

// The file is written and read without a JSON tree for speed; the tree readers and writers of
// the records are the reference it must match byte for byte and, for a file with one fault,
// message for message.
TEST(ProjectFile, StreamingMatchesTheJsonTree)
{
    const json original = fixture();
    Project p = decode(original);
    std::vector<std::u16string> lines = p.titles[0].lines;
    // Collects what the string writer has to escape or pass through: a tab, quotes, a backslash, a
    // control character and a surrogate pair.
    lines.push_back(u"tab\t \"quoted\" back\\slash \x01 \U0001F3AD end");
    // Half a surrogate pair has no valid UTF-8 form, so this line checks that both writers settle
    // it in the same way.
    lines.push_back(std::u16string(u"lone \xD800 surrogate"));
    p.titles[0].lines = lines;
    // Present but empty, as are the translations set below; both must be written and not mistaken
    // for absent.
    p.scriptName = u"";
    p.languages->push_back({u"x\u00e9"});
    p.titles[1].translations = Translations{};
    EXPECT_EQ(encodeProject(p), json(p).dump(2));

    const std::string changes[] = {
        R"({"format": 1})",
        R"({"format": null})",
        R"({"scriptName": 3})",
        R"({"titles": {}})",
        R"({"titles": [1]})",
        R"({"titles": [{"id": "0F8FAD5B-D9CB-469F-A165-70867728950E", "act": "", "scene": "", "who": "", "lines": [], "speech": 9223372036854775808}]})",
        R"({"titles": [{"id": "0F8FAD5B-D9CB-469F-A165-70867728950E", "act": "", "scene": "", "who": "", "lines": [], "speech": 1e30}]})",
        R"({"titles": [{"id": "0F8FAD5B-D9CB-469F-A165-70867728950E", "act": "", "scene": "", "who": "", "lines": [], "speech": 12.0}]})",
        R"({"titles": [{"id": "0F8FAD5B-D9CB-469F-A165-70867728950E", "act": "", "scene": "", "who": "", "lines": null}]})",
        R"({"titles": [{"id": "0F8FAD5B-D9CB-469F-A165-70867728950E", "act": "", "scene": "", "who": "", "lines": [], "translations": {"fr": null}}]})",
        R"({"titles": [{"id": "0F8FAD5B-D9CB-469F-A165-70867728950E", "act": "", "scene": "", "who": "", "lines": [], "translations": []}]})",
        R"({"languages": null, "geometry": null, "titlesNeedRemake": null})",
        R"({"languages": [{"code": "fr", "scriptText": null, "extra": [1, {"a": [true, null]}]}]})",
        R"({"languages": [{}]})",
        R"({"settings": null})",
        R"({"settings": {"device": {}}})",
        R"({"settings": [], "unknown": {"deep": [[[[{}]]]]}})",
        R"({"geometry": {"area": [[0, 0], [1, 1]]}})",
        R"({"geometry": 5})",
        R"({"scriptText": "\u00e9\ud83c\udfad\n\"\\\/"})",
    };
    for (const auto& change : changes) {
        json j = original;
        // `update` replaces whole top-level values and does not merge inside them. With
        // {"settings": {"device": {}}} the style and the venue are gone too, and both readers must
        // name the same fault first.
        j.update(json::parse(change));
        // One space of indentation differs from the two that the writer uses, so the reader cannot
        // lean on its own layout.
        const std::string bytes = j.dump(1);
        std::string tree, stream;
        // A reader that fails leaves its result empty and fills its message; one that succeeds
        // does the reverse. Comparing both pairs therefore also catches the case where only one of
        // the two accepts the text.
        std::optional<json> treeResult, streamResult;
        try {
            treeResult = json(json::parse(bytes).get<Project>());
        } catch (const DecodingError& e) {
            tree = e.what();
        }
        try {
            streamResult = json(decodeProject(bytes));
        } catch (const DecodingError& e) {
            stream = e.what();
        }
        EXPECT_EQ(stream, tree) << change;
        EXPECT_EQ(streamResult, treeResult) << change;
    }
}

TEST(ProjectFile, SyntaxErrorsAnywhereFailTheRead)
{
    const std::string good = encodeProject(decode(fixture()));
    // White space after the closing brace is allowed, whereas the first entry below adds a letter
    // there and must fail.
    EXPECT_NO_THROW(decodeProject(good + "\n  \t"));
    // Several faults sit under "extra", a key the project does not use: a value that is skipped
    // must still be valid JSON, down to its escapes and number forms. Cutting off the last
    // character removes the closing brace, since the writer adds no final line break.
    const std::string bad[] = {
        good + "x",
        good.substr(0, good.size() / 2),
        good.substr(0, good.size() - 1),
        R"({"format": "a", "extra": [1, 2,], "scriptText": ""})",
        R"({"format": "a", "extra": {"k" 1}})",
        R"({"format": "a", "extra": 01})",
        R"({"format": "a", "extra": "\x"})",
        R"({"format": "a", "extra": "\ud800"})",
        R"({"format": "a", "extra": "tab	inside"})",
        R"({"format": "a", "extra": tru})",
        "{\"format\": \"\xC3\x28\"}",
        "{\"format\": \"\xED\xA0\x80\"}", // an encoded surrogate
        "{\"format\": \"a\", \"extra\": " + std::string(100000, '[') + std::string(100000, ']') + "x}",
    };
    // The label is cut to 80 bytes because one of the inputs holds 200,000 brackets.
    for (const auto& bytes : bad) EXPECT_THROW(decodeProject(bytes), DecodingError) << bytes.substr(0, 80);
    // Nesting depth alone is no fault.
    const std::string deep = R"({"format": "a", "extra": )" + std::string(100000, '[') + std::string(100000, ']') + "}";
    try {
        decodeProject(deep);
    } catch (const DecodingError& e) {
        // A complaint about the missing key means that the reader got through all 100,000 levels
        // and went on to check the project. A reader that called itself once per level could
        // exhaust the stack instead.
        EXPECT_EQ(std::string(e.what()), "scriptText: required key missing");
    }
}

} // namespace
} // namespace lumetra
