#include "tools/probe/Probe.h"

#include "app/document/ProjectFile.h"

namespace lumetra::probe {
namespace {

// A project file in, the file as written again out; a file that does not read fails with why.
const Registrar roundtrip("project-roundtrip", [](const Args&, std::istream& in, std::ostream& out) {
    const std::string bytes = readAll(in);
    Project project;
    try {
        project = decodeProject(bytes);
    } catch (const DecodingError& error) {
        throw Failure(std::string("the project cannot be read: ") + error.what());
    }
    out << encodeProject(project) << '\n';
});

const Registrar newProject("new-project", [](const Args&, std::istream&, std::ostream& out) {
    out << encodeProject(Project()) << '\n';
});

} // namespace
} // namespace lumetra::probe
