#include "tools/probe/DeviceContext.h"
#include "tools/probe/Probe.h"

#include "app/document/Migration.h"
#include "app/document/ProjectFile.h"
#include "app/document/TitleMaking.h"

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
    project.titles = makeTitles(project.scriptText, measure(a, project));
    writeProject(out, project);
});

// The project with its titles cut again for its settings.
const Registrar remakeTitlesCommand("remake-titles", [](const Args& a, std::istream& in, std::ostream& out) {
    Project project = readProject(in);
    project.titles = remakeTitles(project.titles, project.scriptText, measure(a, project));
    writeProject(out, project);
});

// The project migrated when it needs it; unchanged otherwise, as a window opening it does.
const Registrar migrateCommand("migrate", [](const Args& a, std::istream& in, std::ostream& out) {
    Project project = readProject(in);
    if (const MeasureContext context = measure(a, project); needsMigration(project, context)) migrate(project, context);
    writeProject(out, project);
});

} // namespace
} // namespace lumetra::probe
