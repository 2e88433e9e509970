/*
 * Plays a list of actions against one show controller and its rules, and prints the state after
 * each. The input sets the titles, live title, blackout and playhead; the actions then run in
 * order on the same objects, so a state carries the effect of the ones before it. Titles go by
 * index in the JSON but by a freshly generated id inside. Output waits for the last action, so a
 * bad one leaves no partial list.
 */
#include "tools/probe/Probe.h"

#include "app/output/ShowController.h"
#include "app/output/ShowRules.h"
#include "engine/Text.h"

#include <QGuiApplication>

namespace lumetra::probe {
namespace {

using nlohmann::json;

// Gives nullopt for a missing key and for null, and otherwise demands an index below count: with 3
// titles, 0 to 2 pass while 3 and -1 fail. With no titles every number fails.
std::optional<size_t> index(const json& input, const char* key, size_t count)
{
    if (!input.contains(key) || input[key].is_null()) return std::nullopt;
    const json& value = input[key];
    // The type test comes first because get on a string or an object would throw a JSON error in
    // place of Failure.
    if (!value.is_number_integer() || value.get<long long>() < 0 || value.get<unsigned long long>() >= count)
        throw Failure(std::string(key) + " must be null or the index of a title");
    return value.get<size_t>();
}

json lines(const TitleLines& lines)
{
    auto out = json::array();
    for (const auto& line : lines) out.push_back(utf8(line));
    return out;
}

// show [--separate on|off] < {"titles": [{"who", "lines"}], "playhead", "live", "blackout", "actions"}
// -> one state per action: {"playhead", "live", "blackout", "next", "backToLive"}.
const Registrar show("show", [](const Args& args, std::istream& in, std::ostream& out) {
    const std::string separate = args.option("separate").value_or("on");
    if (separate != "on" && separate != "off") throw Failure("--separate must be on or off");
    const json input = readJson(in);
    if (!input.is_object() || !input.value("titles", json()).is_array())
        throw Failure("input must be an object with a titles array");

    // The output manager that `go` reaches is a Qt object: it needs an application.
    static int argc = 1;
    // Qt needs argc and argv to stay valid as long as the application lives and may alter them, so
    // they are static and writable, with a null pointer at the end.
    static char name[] = "lumetra-probe";
    static char* argv[] = {name, nullptr};
    // The platform plugin is picked while the application is constructed, so this must come before
    // it. It replaces any value from the environment, and offscreen needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);

    std::vector<TitleItem> titles;
    for (const json& entry : input["titles"]) {
        if (!entry.is_object()) throw Failure("every title must be an object");
        TitleItem title;
        title.id = Uuid::generate();
        title.who = text::fromUtf8(entry.value("who", std::string()));
        std::vector<std::u16string> lines;
        for (const json& line : entry.value("lines", json::array())) {
            if (!line.is_string()) throw Failure("lines must be strings");
            lines.push_back(text::fromUtf8(line.get<std::string>()));
        }
        title.lines = lines;
        titles.push_back(std::move(title));
    }

    ShowController controller;
    controller.setTitles(titles);
    controller.setEditing(false);
    if (const auto live = index(input, "live", titles.size())) controller.setLiveID(titles[*live].id);
    controller.setBlackout(input.value("blackout", false));

    std::optional<Uuid> playhead;
    if (const auto start = index(input, "playhead", titles.size())) playhead = titles[*start].id;
    ShowRules screen(controller, playhead, separate == "on");

    const auto position = [&](const std::optional<size_t>& i) { return i ? json(*i) : json(nullptr); };
    auto states = json::array();
    for (const json& action : input.value("actions", json::array())) {
        if (action.is_object() && action.contains("click")) {
            // The key is known to be there, so nullopt can only mean {"click": null}.
            const auto target = index(action, "click", titles.size());
            if (!target) throw Failure("click needs the index of a title");
            screen.setPlayhead(titles[*target].id);
        } else if (action == "go") {
            screen.go();
        } else if (action == "next") {
            screen.handleRemoteCommand(RemoteCommand::next);
        } else if (action == "previous") {
            screen.handleRemoteCommand(RemoteCommand::previous);
        } else if (action == "live") {
            screen.handleRemoteCommand(RemoteCommand::live);
        } else if (action == "blackout") {
            screen.handleRemoteCommand(RemoteCommand::blackout);
        } else {
            throw Failure("unknown action: " + action.dump());
        }
        // The blackout is read from the controller and the rest from the rules, which were built
        // on that same controller.
        states.push_back({{"playhead", position(screen.playheadIndex())},
                          {"live", position(screen.liveIndex())},
                          {"blackout", controller.blackout()},
                          {"next", lines(screen.nextLines())},
                          {"backToLive", screen.canGoBackToLive()}});
    }
    print(out, states);
});

} // namespace
} // namespace lumetra::probe
