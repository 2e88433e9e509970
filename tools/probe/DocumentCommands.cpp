#include "tools/probe/Probe.h"

#include "app/document/ScriptDocument.h"

namespace lumetra::probe {
namespace {

const Registrar readDocument("read-document", [](const Args& a, std::istream&, std::ostream& out) {
    print(out, nlohmann::json(readAttributedParagraphs(a.at(0, "PATH"))));
});

} // namespace
} // namespace lumetra::probe
