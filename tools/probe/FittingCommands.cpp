#include "tools/probe/Probe.h"

#include "engine/Fitting.h"
#include "tools/probe/DeviceContext.h"

namespace lumetra::probe {
namespace {

MeasureContext characterContext(const Args& a)
{
    const auto cap = a.optionalInteger("cap");
    return MeasureContext::forCharacterCount(a.integer("chars"), a.integer("lines"),
                                             cap ? *cap : MeasureContext::noTitleCap);
}

// Script text in, the titles of every speech out; measured by characters (--chars) or in the
// style's font on the device (--device, --style).
const Registrar titles("titles", [](const Args& a, std::istream& in, std::ostream& out) {
    const MeasureContext context = a.option("device") ? deviceContext(a) : characterContext(a);
    print(out, nlohmann::json(makeTitles(parseScript(readText(in)), context)));
});

// One title's text in (a single trailing line break, as a shell adds, is not part of it).
const Registrar wrap("wrap", [](const Args& a, std::istream& in, std::ostream& out) {
    std::u16string text = readText(in);
    if (text.ends_with(u"\n")) text.pop_back();
    if (text.ends_with(u"\r")) text.pop_back();
    auto lines = nlohmann::json::array();
    for (const auto& line : wrapTitle(text, characterContext(a))) lines.push_back(utf8(line));
    print(out, lines);
});

} // namespace
} // namespace lumetra::probe
