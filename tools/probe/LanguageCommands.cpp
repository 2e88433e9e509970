#include "tools/probe/Probe.h"

#include "app/document/Languages.h"
#include "engine/Text.h"

namespace lumetra::probe {
namespace {

// lang normalize ID | lang name CODE [--locale L] | lang list [--locale L]
// Without --locale the interface language is the process's (LANG, LC_ALL).
const Registrar lang("lang", [](const Args& a, std::istream&, std::ostream& out) {
    const std::string& what = a.at(0, "lang subcommand: normalize, name or list");
    const auto locale = a.option("locale");
    if (what == "normalize") {
        print(out, utf8(normalizedLanguageCode(utf16(a.at(1, "language identifier")))));
    } else if (what == "name") {
        const auto code = utf16(a.at(1, "language code"));
        const auto name = locale ? languageName(code, *locale) : languageName(code);
        print(out, name ? nlohmann::json(utf8(*name)) : nlohmann::json());
    } else if (what == "list") {
        auto list = nlohmann::json::array();
        for (const auto& entry : locale ? allLanguages(*locale) : allLanguages())
            list.push_back({{"code", utf8(entry.code)}, {"name", utf8(entry.name)}});
        print(out, list);
    } else {
        throw Failure("unknown lang subcommand: " + what);
    }
});

} // namespace
} // namespace lumetra::probe
