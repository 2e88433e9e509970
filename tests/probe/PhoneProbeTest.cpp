/*
 * Checks the state sent to phones, which the probe's phone-state command computes from a JSON
 * description of a project and its show. The answer has two records: phoneTitle, the text for
 * readers in each offered language, and remoteState, what a remote control needs to follow and
 * steer the show. Input refers to titles by index from 0, while the numbers in remoteState count
 * from 1. The table tests lay each case's changes over a shared project, run the probe and compare
 * one whole record, so a surplus key fails too.
 */
#include "tests/support/Probe.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace lumetra::testing {
namespace {

using nlohmann::json;

// Output that is no JSON becomes a discarded value and does not throw, so the comparison in the
// calling test fails under that case's name.
json phoneState(const json& input)
{
    const auto result = runProbe({"phone-state"}, input.dump());
    EXPECT_EQ(result.exitCode, 0) << result.err;
    return json::parse(result.out, nullptr, false);
}

// The texts count from 1 like the numbers shown: titles(2) makes T1 and T2, both spoken by A.
json titles(int count)
{
    json out = json::array();
    for (int i = 1; i <= count; ++i) out.push_back({{"who", "A"}, {"lines", {"T" + std::to_string(i)}}});
    return out;
}

std::vector<int> rowNumbers(const json& state)
{
    std::vector<int> out;
    for (const auto& row : state["remoteState"]["rows"]) out.push_back(row["n"].get<int>());
    return out;
}

// Both ends are included: range(6, 10) holds five numbers.
std::vector<int> range(int first, int last)
{
    std::vector<int> out;
    for (int n = first; n <= last; ++n) out.push_back(n);
    return out;
}

TEST(PhoneProbe, NoOwnerSendsEmptyRecordsAsSent)
{
    // The output is compared as raw text, not as parsed JSON, which also fixes the order of the
    // keys, the spacing and the final newline. The three titles sent along must leave no trace,
    // not even in the total.
    const auto result = runProbe({"phone-state"}, json{{"owner", false}, {"mode", "show"}, {"titles", titles(3)}}.dump());
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, R"({"phoneTitle": {"lines":[],"texts":{},"languages":[],"projected":""}, )"
                          R"("remoteState": {"show":false,"live":[],"next":[],"blackout":false,"total":0,"canGoBack":false,"rows":[]}})"
                          "\n");
}

TEST(PhoneProbe, TitleFollowsModeBlackoutAndLanguages)
{
    // In the list of languages null stands for the titles' own text and "it" for a translation. A
    // null projected language likewise means the titles themselves are on the display.
    const json project = {
        {"titles", {{{"who", "ANNA"}, {"lines", {"Hello."}}, {"translations", {{"it", {"Ciao."}}}}},
                    {{"who", ""}, {"lines", {"Interval"}}}}},
        {"languages", {nullptr, "it"}},
        {"projected", nullptr},
    };
    struct Case {
        const char* name;
        json changes;
        json phoneTitle;
    };
    // While no language is recorded for the titles, "titles" serves as both code and name. Other
    // languages are named in their own tongue.
    const json languages = json::parse(R"([{"code":"titles","name":"titles"},{"code":"it","name":"Italiano"}])");
    // With nothing to show, the lists of texts are empty but each offered language keeps its key.
    // The lines follow the projected language, while the texts hold all of them; a title without a
    // translation, such as the Interval, has an empty list there. A spoken script adds its
    // language at the end, unless that language is already offered: then the translation "Ciao."
    // stays and "Salve." is not used. Its byTitle keys are title indexes written as strings.
    const Case cases[] = {
        {"show, nothing live", {{"mode", "show"}},
         {{"lines", json::array()}, {"texts", {{"titles", json::array()}, {"it", json::array()}}}, {"languages", languages}, {"projected", "titles"}}},
        {"show, live", {{"mode", "show"}, {"live", 0}},
         {{"lines", {"Hello."}}, {"texts", {{"titles", {"Hello."}}, {"it", {"Ciao."}}}}, {"languages", languages}, {"projected", "titles"}}},
        {"show, live, Italian projected", {{"mode", "show"}, {"live", 0}, {"projected", "it"}},
         {{"lines", {"Ciao."}}, {"texts", {{"titles", {"Hello."}}, {"it", {"Ciao."}}}}, {"languages", languages}, {"projected", "it"}}},
        {"blackout", {{"mode", "show"}, {"live", 0}, {"blackout", true}},
         {{"lines", json::array()}, {"texts", {{"titles", json::array()}, {"it", json::array()}}}, {"languages", languages}, {"projected", "titles"}}},
        {"edit without output in Edit", {{"mode", "edit"}, {"playhead", 0}},
         {{"lines", json::array()}, {"texts", {{"titles", json::array()}, {"it", json::array()}}}, {"languages", languages}, {"projected", "titles"}}},
        {"edit with output in Edit", {{"mode", "edit"}, {"playhead", 0}, {"inEdit", true}},
         {{"lines", {"Hello."}}, {"texts", {{"titles", {"Hello."}}, {"it", {"Ciao."}}}}, {"languages", languages}, {"projected", "titles"}}},
        {"recorded titles language", {{"mode", "show"}, {"live", 1}, {"titlesLanguage", "en"}},
         {{"lines", {"Interval"}}, {"texts", {{"en", {"Interval"}}, {"it", json::array()}}},
          {"languages", json::parse(R"([{"code":"en","name":"English"},{"code":"it","name":"Italiano"}])")}, {"projected", "en"}}},
        {"spoken script in another language", {{"mode", "show"}, {"live", 0}, {"spoken", {{"code", "de"}, {"byTitle", {{"0", {"Hallo."}}}}}}},
         {{"lines", {"Hello."}}, {"texts", {{"titles", {"Hello."}}, {"it", {"Ciao."}}, {"de", {"Hallo."}}}},
          {"languages", json::parse(R"([{"code":"titles","name":"titles"},{"code":"it","name":"Italiano"},{"code":"de","name":"Deutsch"}])")},
          {"projected", "titles"}}},
        {"spoken script in an offered language", {{"mode", "show"}, {"live", 0}, {"spoken", {{"code", "it"}, {"byTitle", {{"0", {"Salve."}}}}}}},
         {{"lines", {"Hello."}}, {"texts", {{"titles", {"Hello."}}, {"it", {"Ciao."}}}}, {"languages", languages}, {"projected", "titles"}}},
    };
    for (const Case& c : cases) {
        json input = project;
        // Whole top-level keys are replaced or added, with no merging below them, and a null is
        // kept as a value.
        input.update(c.changes);
        EXPECT_EQ(phoneState(input)["phoneTitle"], c.phoneTitle) << c.name;
    }
}

TEST(PhoneProbe, RemoteStateInShow)
{
    const json project = {{"mode", "show"}, {"titles", {{{"who", "ANNA"}, {"lines", {"One."}}},
                                                        {{"who", ""}, {"lines", {"Two."}}},
                                                        {{"who", ""}, {"lines", json::array()}}}}};
    struct Case {
        const char* name;
        json changes;
        json remoteState;
    };
    // A title without a speaker counts as an announcement when it has text; the third has neither
    // and does not.
    const json rows = json::parse(R"([{"n":1,"who":"ANNA","lines":["One."],"announcement":false},)"
                                  R"({"n":2,"who":"","lines":["Two."],"announcement":true},)"
                                  R"({"n":3,"who":"","lines":[],"announcement":false}])");
    // The base is a show with nothing live. The number and playhead keys are absent from it, so a
    // case that doesn't add them also checks that they are not sent.
    const auto state = [&](json fields) {
        json out = {{"show", true}, {"live", json::array()}, {"next", json::array()}, {"blackout", false},
                    {"total", 3}, {"canGoBack", false}, {"rows", rows}};
        out.update(fields);
        return out;
    };
    // Going back is possible when a title is live and the playhead is missing or anywhere but just
    // after it, and not at all without a separate playhead. With live 0 and playhead 1 it is
    // false, with playhead 2 true. A blackout leaves the live text here, although it empties
    // phoneTitle, so the operator still sees where the show stands. A live index beyond the titles
    // counts as nothing live, and edit mode sends neither rows nor a total.
    const Case cases[] = {
        {"nothing live, separate playhead", {{"playhead", 1}}, state({{"next", {"Two."}}, {"playhead", 2}})},
        {"nothing live, no separate playhead", {{"separatePlayhead", false}}, state({{"next", {"One."}}})},
        {"playhead just after live", {{"live", 0}, {"playhead", 1}},
         state({{"live", {"One."}}, {"next", {"Two."}}, {"number", 1}, {"playhead", 2}})},
        {"playhead elsewhere", {{"live", 0}, {"playhead", 2}},
         state({{"live", {"One."}}, {"number", 1}, {"playhead", 3}, {"canGoBack", true}})},
        {"no playhead", {{"live", 1}}, state({{"live", {"Two."}}, {"number", 2}, {"canGoBack", true}})},
        {"last live, no separate playhead", {{"live", 2}, {"separatePlayhead", false}, {"playhead", 0}},
         state({{"number", 3}, {"playhead", 1}})},
        {"second live, no separate playhead", {{"live", 1}, {"separatePlayhead", false}},
         state({{"live", {"Two."}}, {"number", 2}})},
        {"blackout keeps the live text", {{"live", 0}, {"blackout", true}, {"playhead", 1}},
         state({{"live", {"One."}}, {"next", {"Two."}}, {"number", 1}, {"playhead", 2}, {"blackout", true}})},
        {"live id that names no title", {{"live", 7}}, state(json::object())},
        {"edit mode", {{"mode", "edit"}, {"live", 0}},
         json::parse(R"({"show":false,"live":[],"next":[],"blackout":false,"total":0,"canGoBack":false,"rows":[]})")},
    };
    for (const Case& c : cases) {
        json input = project;
        input.update(c.changes);
        EXPECT_EQ(phoneState(input)["remoteState"], c.remoteState) << c.name;
    }
}

TEST(PhoneProbe, RowsAreAWindowAroundThePlayhead)
{
    // The window reaches from 4 titles before the current one to 30 after it, cut off at the ends
    // of the list. Index 0 is number 1 and gives 1 to 31.
    EXPECT_EQ(rowNumbers(phoneState({{"mode", "show"}, {"titles", titles(100)}, {"playhead", 0}})), range(1, 31));
    // Index 50 is number 51, so the rows run from 51 - 4 = 47 to 51 + 30 = 81.
    EXPECT_EQ(rowNumbers(phoneState({{"mode", "show"}, {"titles", titles(100)}, {"playhead", 50}})), range(47, 81));
    EXPECT_EQ(rowNumbers(phoneState({{"mode", "show"}, {"titles", titles(10)}, {"playhead", 9}})), range(6, 10));
    // With neither a playhead nor a live title the window starts from the first title.
    EXPECT_EQ(rowNumbers(phoneState({{"mode", "show"}, {"titles", titles(100)}})), range(1, 31));
    // Without a playhead the live title takes its place: index 60 is number 61, which gives 57 to
    // 91.
    EXPECT_EQ(rowNumbers(phoneState({{"mode", "show"}, {"titles", titles(100)}, {"live", 60}})), range(57, 91));
}

} // namespace
} // namespace lumetra::testing
