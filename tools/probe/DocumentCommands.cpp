#include "tools/probe/Probe.h"

#include "app/document/ScriptDocument.h"

#include "engine/Text.h"

namespace lumetra::probe {
namespace {

const Registrar readDocument("read-document", [](const Args& a, std::istream&, std::ostream& out) {
    print(out, nlohmann::json(readAttributedParagraphs(a.at(0, "PATH"))));
});

// The script text the import road makes of the file, raw.
const Registrar importFile("import-file", [](const Args& a, std::istream&, std::ostream& out) {
    out << utf8(readScriptDocument(a.at(0, "PATH")));
});

} // namespace
} // namespace lumetra::probe
