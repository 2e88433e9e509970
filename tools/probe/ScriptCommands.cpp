/*
 * Shows two readings of a script from the input: the parse result as it converts to JSON, and the
 * elements of the script page, each spelled out field by field by the helpers here.
 */
#include "tools/probe/Probe.h"

#include "engine/Script.h"
#include "engine/ScriptPage.h"

namespace lumetra::probe {
namespace {

const char* kindName(ScriptElement::Kind kind)
{
    switch (kind) {
    case ScriptElement::Kind::act: return "act";
    case ScriptElement::Kind::scene: return "scene";
    case ScriptElement::Kind::action: return "action";
    case ScriptElement::Kind::centered: return "centered";
    case ScriptElement::Kind::speech: return "speech";
    }
    // Reached only by a value outside the cases above; with no default label, a compiler can warn
    // when a new kind is not handled.
    return "unknown";
}

nlohmann::json elementJson(const ScriptElement& element)
{
    auto lines = nlohmann::json::array();
    for (const auto& line : element.lines) lines.push_back({{"text", utf8(line.text.str())}, {"isDirection", line.isDirection}});
    return {{"id", element.id},
            {"kind", kindName(element.kind)},
            {"text", utf8(element.text)},
            {"lines", lines},
            {"blocks", {{"lower", element.blocks.lower}, {"upper", element.blocks.upper}}}};
}

const Registrar parse("parse", [](const Args&, std::istream& in, std::ostream& out) {
    // The parentheses matter: with braces the result could be wrapped in an array of one.
    print(out, nlohmann::json(parseScript(readText(in))));
});

const Registrar page("page", [](const Args&, std::istream& in, std::ostream& out) {
    auto elements = nlohmann::json::array();
    const std::u16string text = readText(in);
    for (const auto& element : scriptPage(text).elements()) elements.push_back(elementJson(element));
    print(out, elements);
});

} // namespace
} // namespace lumetra::probe
