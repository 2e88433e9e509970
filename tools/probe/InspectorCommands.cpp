#include "tools/probe/Probe.h"

#include "app/document/Languages.h"
#include "app/document/ProjectFile.h"
#include "app/inspector/LanguageRows.h"
#include "app/inspector/LegibilityAdvice.h"
#include "engine/Display.h"
#include "engine/Text.h"

namespace lumetra::probe {
namespace {

template <typename Record>
Record field(const nlohmann::json& in, const char* key)
{
    if (!in.contains(key)) throw Failure(std::string("missing \"") + key + "\"");
    try {
        return in.at(key).get<Record>();
    } catch (const nlohmann::json::exception& e) {
        throw Failure(std::string(key) + ": " + e.what());
    }
}

// advice: {"device", "style", "venue", "minLetterWidthPx": number or null (6), "locale": "en_US"}
// in; the advice items in order out, the style's font measured as the inspector measures it.
const Registrar advice("advice", [](const Args&, std::istream& in, std::ostream& out) {
    const nlohmann::json input = readJson(in);
    if (!input.is_object()) throw Failure("expected a JSON object");
    ProjectSettings settings;
    settings.device = field<DisplayDevice>(input, "device");
    settings.style = field<TextStyle>(input, "style");
    settings.venue = field<Venue>(input, "venue");
    double minLetter = 6.0;
    if (const auto found = input.find("minLetterWidthPx"); found != input.end() && !found->is_null()) {
        if (!found->is_number()) throw Failure("minLetterWidthPx: expected a number or null");
        minLetter = found->get<double>();
    }
    std::string locale = "en_US";
    if (const auto found = input.find("locale"); found != input.end()) {
        if (!found->is_string()) throw Failure("locale: expected a string");
        locale = found->get<std::string>();
    }
    const auto items = inspector::legibilityAdvice(inspector::legibilityFigures(settings), settings.style, minLetter,
                                                   QLocale(QString::fromStdString(locale)));
    auto list = nlohmann::json::array();
    for (const auto& item : items) {
        const std::string text = item.text.toStdString();
        if (item.kind == inspector::AdviceItem::Kind::sizeButton)
            list.push_back({{"button", text}, {"size", static_cast<long long>(item.sizePx)}});
        else
            list.push_back({{"ok", item.ok}, {"text", text}});
    }
    print(out, {{"items", list}});
});

// sort-languages [--locale L]: a JSON list of codes in, the list sorted by the names of the codes
// in that interface language out (the process's without --locale).
const Registrar sortLanguages("sort-languages", [](const Args& a, std::istream& in, std::ostream& out) {
    const nlohmann::json input = readJson(in);
    if (!input.is_array()) throw Failure("expected a JSON list of language codes");
    std::vector<std::u16string> codes;
    for (const auto& code : input) {
        if (!code.is_string()) throw Failure("expected a JSON list of language codes");
        codes.push_back(utf16(code.get<std::string>()));
    }
    if (const auto locale = a.option("locale")) sortLanguagesByName(codes, *locale);
    else sortLanguagesByName(codes);
    auto list = nlohmann::json::array();
    for (const auto& code : codes) list.push_back(utf8(code));
    print(out, list);
});

// language-source: a TitleLanguage as the project file writes it in, where its titles came from out.
const Registrar languageSource("language-source", [](const Args&, std::istream& in, std::ostream& out) {
    TitleLanguage language;
    try {
        language = readJson(in).get<TitleLanguage>();
    } catch (const nlohmann::json::exception& e) {
        throw Failure(std::string("not a title language: ") + e.what());
    }
    print(out, inspector::languageSourceLabel(language).toStdString());
});

} // namespace
} // namespace lumetra::probe
