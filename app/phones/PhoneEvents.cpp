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

Json linesJson(const Lines& lines)
{
    Json out = Json::array();
    for (const auto& line : lines) out.push_back(utf8(line));
    return out;
}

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
    if (auto name = languageName(code, utf8(code)); name && !name->empty() && *name != code) return *name;
    return code;
}

PhoneTitle makePhoneTitle(const ShowController*, bool) { return {}; }

RemoteState makeRemoteState(const ShowController*, bool) { return {}; }

std::string phoneTitleJSON(const PhoneTitle& title)
{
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

std::string remoteStateJSON(const RemoteState& state)
{
    Json rows = Json::array();
    for (const auto& row : state.rows)
        rows.push_back(Json{{"n", row.n}, {"who", utf8(row.who)}, {"lines", linesJson(row.lines)}, {"announcement", row.announcement}});
    Json json{{"show", state.show}, {"live", linesJson(state.live)}, {"next", linesJson(state.next)}, {"blackout", state.blackout}};
    if (state.number) json["number"] = *state.number;
    if (state.playhead) json["playhead"] = *state.playhead;
    json["total"] = state.total;
    json["canGoBack"] = state.canGoBack;
    json["rows"] = std::move(rows);
    return dump(json, "{}");
}

std::string titleEvent(const PhoneTitle& title) { return "data: " + phoneTitleJSON(title) + "\n\n"; }

std::string remoteStateEvent(const RemoteState& state) { return "data: " + remoteStateJSON(state) + "\n\n"; }

} // namespace lumetra
