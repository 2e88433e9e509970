/*
 * Turns the state of a show into what phones and remotes receive. One path gathers the current
 * title in its languages, the other the live title, the next one and a stretch of the list; both
 * read the controller into a plain record, which is then written as JSON and wrapped as a
 * server-sent event. Without a controller the records keep their defaults, and they still
 * serialize.
 */
#include "app/phones/PhoneEvents.h"

#include "app/document/Languages.h"
#include "app/output/ShowController.h"
#include "engine/Text.h"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace lumetra {
namespace {

using Json = nlohmann::ordered_json;
using Lines = std::vector<std::u16string>;

// None both for an absent id and for one that is not in the list.
std::optional<size_t> indexOf(const Titles& titles, const std::optional<Uuid>& id)
{
    if (!id) return std::nullopt;
    for (size_t i = 0; i < titles.size(); ++i)
        if (titles[i].id == *id) return i;
    return std::nullopt;
}

// The code under which a language of the project travels: its own, the titles' recorded
// language for the own text, else "titles".
std::u16string codeOf(const std::optional<std::u16string>& language, const std::optional<std::u16string>& titlesLanguage)
{
    if (language) return *language;
    return titlesLanguage.value_or(u"titles");
}

// Starting from an array makes a title without lines travel as [] rather than null.
Json linesJson(const Lines& lines)
{
    Json out = Json::array();
    for (const auto& line : lines) out.push_back(utf8(line));
    return out;
}

// Indent -1 keeps the JSON on one line, as a single "data:" field requires. Invalid UTF-8 is
// replaced instead of throwing, and the fallback covers the library's other errors.
std::string dump(const Json& json, const char* fallback)
{
    try {
        return json.dump(-1, ' ', false, Json::error_handler_t::replace);
    } catch (const Json::exception&) {
        return fallback;
    }
}

} // namespace

std::u16string nativeLanguageName(const std::u16string& code)
{
    // The name is asked for in the language itself; a missing or empty name, or one that merely
    // repeats the code, gives the code.
    if (auto name = languageName(code, utf8(code)); name && !name->empty() && *name != code) return *name;
    return code;
}

PhoneTitle makePhoneTitle(const ShowController* owner, bool inEdit)
{
    PhoneTitle title;
    if (!owner) return title;
    const bool editing = owner->editing();
    const auto shown = owner->linesByLanguage(editing, inEdit);
    const auto shownIn = [&](const LanguageCode& language) {
        const auto it = shown.find(language);
        return it == shown.end() ? Lines{} : it->second;
    };
    const auto titlesLanguage = owner->titlesLanguage();
    title.lines = shownIn(owner->projected());
    title.projected = codeOf(owner->projected(), titlesLanguage);

    // Texts hold one entry per code: a code met again keeps its place and takes the newer lines.
    // If the titles' language is recorded as "fr", their own text and a language "fr" share one
    // entry.
    const auto setText = [&](const std::u16string& code, Lines lines) {
        for (auto& [key, value] : title.texts)
            if (key == code) {
                value = std::move(lines);
                return;
            }
        title.texts.emplace_back(code, std::move(lines));
    };
    for (const auto& language : owner->languages()) {
        const std::u16string code = codeOf(language, titlesLanguage);
        setText(code, shownIn(language));
        title.languages.push_back({code, nativeLanguageName(code)});
    }
    // The spoken text is added only under a code not yet present, so it never replaces the lines
    // of a language already gathered.
    if (const auto& spoken = owner->spokenForPhones()) {
        const bool known = std::any_of(title.texts.begin(), title.texts.end(),
                                       [&](const auto& entry) { return entry.first == spoken->code; });
        if (!known) {
            setText(spoken->code, owner->spokenLines(editing, inEdit));
            title.languages.push_back({spoken->code, nativeLanguageName(spoken->code)});
        }
    }
    return title;
}

RemoteState makeRemoteState(const ShowController* owner, bool separatePlayhead)
{
    RemoteState state;
    // While editing, a remote gets the same default state as with no controller at all.
    if (!owner || owner->editing()) return state;
    const auto& titles = owner->titles();
    const size_t count = titles.size();
    const auto live = indexOf(titles, owner->liveID());
    const auto playhead = indexOf(titles, owner->playheadID());
    const auto projected = owner->projected();

    // With a separate playhead, the next title is the playhead's, or none. Otherwise it follows
    // the live one: the first title before anything is live, and the last title again once that is
    // live.
    std::optional<size_t> next;
    if (separatePlayhead) next = playhead;
    else if (!live) next = count > 0 ? std::optional<size_t>(0) : std::nullopt;
    else next = *live + 1 < count ? *live + 1 : *live;

    // Going back is offered when the playhead is not already where it would land, on the title
    // after the live one or on the last. With ten titles and index 3 live the target is 4: a
    // playhead at 7, or none, allows it, and one at 4 does not.
    if (separatePlayhead && live && count > 0) {
        const size_t target = std::min(*live + 1, count - 1);
        state.canGoBack = !playhead || *playhead != target;
    }
    // At most 35 rows are sent, from 4 before the anchor to 30 after it: anchor 10 of 100 titles
    // gives indexes 6 to 40, numbered 7 to 41. The test on the anchor keeps the unsigned
    // subtraction from wrapping near the start, and a count of zero must not reach count - 1.
    if (count > 0) {
        const size_t anchor = playhead.value_or(live.value_or(0));
        const size_t first = anchor > 4 ? anchor - 4 : 0;
        const size_t last = std::min(anchor + 30, count - 1);
        for (size_t i = first; i <= last; ++i) {
            const TitleItem& t = titles[i];
            state.rows.push_back({static_cast<int64_t>(i + 1), t.who, t.linesIn(projected), t.who.empty() && t.hasText()});
        }
    }
    state.show = true;
    state.live = owner->liveLines(projected);
    if (next) state.next = titles[*next].linesIn(projected);
    state.blackout = owner->blackout();
    // Numbers sent out count from 1, the indexes here from 0.
    if (live) state.number = static_cast<int64_t>(*live + 1);
    if (playhead) state.playhead = static_cast<int64_t>(*playhead + 1);
    state.total = static_cast<int64_t>(count);
    return state;
}

std::string phoneTitleJSON(const PhoneTitle& title)
{
    // An object from the start, so no texts gives {}; the ordered JSON type keeps the codes in the
    // order they were gathered.
    Json texts = Json::object();
    for (const auto& [code, lines] : title.texts) texts[utf8(code)] = linesJson(lines);
    Json languages = Json::array();
    for (const auto& language : title.languages)
        languages.push_back(Json{{"code", utf8(language.code)}, {"name", utf8(language.name)}});
    const Json json{{"lines", linesJson(title.lines)},
                    {"texts", std::move(texts)},
                    {"languages", std::move(languages)},
                    {"projected", utf8(title.projected)}};
    return dump(json, R"({"lines":[]})");
}

std::string remoteStateJSON(const RemoteState& state, std::optional<uint64_t> revision)
{
    Json rows = Json::array();
    for (const auto& row : state.rows)
        rows.push_back(Json{{"n", row.n}, {"who", utf8(row.who)}, {"lines", linesJson(row.lines)}, {"announcement", row.announcement}});
    Json json{{"show", state.show}, {"live", linesJson(state.live)}, {"next", linesJson(state.next)}, {"blackout", state.blackout}};
    // An absent number, playhead or revision leaves its key out instead of sending null.
    if (state.number) json["number"] = *state.number;
    if (state.playhead) json["playhead"] = *state.playhead;
    json["total"] = state.total;
    json["canGoBack"] = state.canGoBack;
    json["rows"] = std::move(rows);
    if (revision) json["revision"] = *revision;
    return dump(json, "{}");
}

// The blank line ends the event; a line break inside a title is escaped by the JSON and cannot end
// it early.
std::string titleEvent(const PhoneTitle& title) { return "data: " + phoneTitleJSON(title) + "\n\n"; }

std::string remoteStateEvent(const RemoteState& state, std::optional<uint64_t> revision)
{
    return "data: " + remoteStateJSON(state, revision) + "\n\n";
}

} // namespace lumetra
