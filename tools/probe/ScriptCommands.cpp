#include "tools/probe/Probe.h"

#include "engine/Script.h"

namespace lumetra::probe {
namespace {

const Registrar parse("parse", [](const Args&, std::istream& in, std::ostream& out) {
    print(out, nlohmann::json(parseScript(readText(in))));
});

} // namespace
} // namespace lumetra::probe
