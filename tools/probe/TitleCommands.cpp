#include "tools/probe/DeviceContext.h"
#include "tools/probe/Probe.h"

#include "app/document/Migration.h"
#include "app/document/ProjectFile.h"
#include "app/document/TitleMaking.h"
#include "app/editor/SpellChecker.h"
#include "app/window/Correction.h"
#include "app/window/Find.h"
#include "engine/Text.h"

#include <algorithm>

namespace lumetra::probe {
namespace {

// A project file in; keys it leaves out (titles, settings, format) take a new project's values,
// so a fixture may hold only what matters to it.
Project readProject(std::istream& in)
{
    const nlohmann::json input = readJson(in);
    if (!input.is_object()) throw Failure("expected a project object");
    nlohmann::json merged = nlohmann::json::parse(encodeProject(Project()));
    for (const auto& [key, value] : input.items()) merged[key] = value;
    try {
        return decodeProject(merged.dump());
    } catch (const DecodingError& error) {
        throw Failure(std::string("the project cannot be read: ") + error.what());
    }
}

void writeProject(std::ostream& out, const Project& project) { out << encodeProject(project) << '\n'; }

// Titles are measured with the project's settings and [--min-letter PX], 6 when absent.
MeasureContext measure(const Args& a, const Project& project)
{
    return settingsContext(a, project.settings.device, project.settings.style);
}

// The project with titles made afresh from its script text and settings.
const Registrar makeTitlesCommand("make-titles", [](const Args& a, std::istream& in, std::ostream& out) {
    Project project = readProject(in);
    project.titles = makeTitles(PackedText::Utf16(project.scriptText), measure(a, project));
    writeProject(out, project);
});

// The project with its titles cut again for its settings.
const Registrar remakeTitlesCommand("remake-titles", [](const Args& a, std::istream& in, std::ostream& out) {
    Project project = readProject(in);
    project.titles = remakeTitles(project.titles, PackedText::Utf16(project.scriptText), measure(a, project));
    writeProject(out, project);
});

// The project migrated when it needs it; unchanged otherwise, as a window opening it does.
const Registrar migrateCommand("migrate", [](const Args& a, std::istream& in, std::ostream& out) {
    Project project = readProject(in);
    if (const MeasureContext context = measure(a, project); needsMigration(project, context)) migrate(project, context);
    writeProject(out, project);
});

std::optional<std::u16string> languageOption(const Args& a)
{
    if (const auto code = a.option("language")) return utf16(*code);
    return std::nullopt;
}

nlohmann::json indexOrNull(const std::optional<int64_t>& index)
{
    return index ? nlohmann::json(*index) : nlohmann::json(nullptr);
}

// find QUERY [--language CODE] [--selected N] [--steps next,previous,...] < project: the window's
// matches, its suggestion rows and footer, and the title each Find Next / Find Previous selects
// (null for a beep, which leaves the selection as it was).
const Registrar findCommand("find", [](const Args& a, std::istream& in, std::ostream& out) {
    const Project project = readProject(in);
    const std::optional<std::u16string> language = languageOption(a);
    const std::vector<int64_t> found =
        searchMatches(project, QString::fromStdString(a.at(0, "the search text")), language);
    const FindSuggestions suggestions = findSuggestions(project, found, language);
    nlohmann::json rows = nlohmann::json::array();
    for (const FindSuggestion& row : suggestions.rows)
        rows.push_back({{"index", row.index}, {"number", row.number.toStdString()}, {"who", row.who.toStdString()},
                        {"text", row.text.toStdString()}, {"completion", row.completion.toStdString()}});
    std::optional<int64_t> selected;
    if (const auto n = a.optionalInteger("selected")) selected = *n;
    nlohmann::json steps = nlohmann::json::array();
    if (const auto list = a.option("steps")) {
        const std::u16string stepList = utf16(*list);
        for (std::u16string_view step : text::split(stepList, u',')) {
            if (step != u"next" && step != u"previous") throw Failure("a step is next or previous");
            const auto target = cyclicNeighbour(found, selected, step == u"next");
            if (target) selected = target;
            steps.push_back(indexOrNull(target));
        }
    }
    print(out, {{"found", found},
                {"suggestions", rows},
                {"footer", suggestions.footer ? nlohmann::json(suggestions.footer->toStdString()) : nlohmann::json()},
                {"steps", steps}});
});

// correction doNotFit|spelling [--language CODE] [--min-letter PX] < project: the positions (from
// 0) of the titles the correction filter lists; spelling checks with the dictionaries of $DICPATH.
const Registrar correctionCommand("correction", [](const Args& a, std::istream& in, std::ostream& out) {
    const Project project = readProject(in);
    const std::optional<CorrectionMode> mode = correctionModeFromRaw(a.at(0, "the mode"));
    if (!mode) throw Failure("the mode is doNotFit or spelling");
    const std::vector<Uuid> ids = correctionList(project, *mode, languageOption(a), measure(a, project),
                                                 SpellChecker::shared());
    nlohmann::json listed = nlohmann::json::array();
    for (size_t i = 0; i < project.titles.size(); ++i)
        if (std::find(ids.begin(), ids.end(), project.titles[i].id) != ids.end()) listed.push_back(i);
    print(out, {{"listed", listed}});
});

} // namespace
} // namespace lumetra::probe
