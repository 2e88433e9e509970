/*
 * Registers phone-state, which sets up a ShowController from a JSON description and prints the two
 * messages made from it by makePhoneTitle and makeRemoteState. Titles are read first, because the
 * live, playhead and spoken entries refer to them by index and each index must be turned into the
 * id generated for this run.
 */
#include "tools/probe/Probe.h"

#include "app/output/ShowController.h"
#include "app/phones/PhoneEvents.h"
#include "engine/Text.h"

namespace lumetra::probe {
namespace {

std::vector<std::u16string> lines(const nlohmann::json& value, const std::string& what)
{
    if (!value.is_array()) throw Failure(what + " must be an array of strings");
    std::vector<std::u16string> out;
    for (const auto& line : value) {
        if (!line.is_string()) throw Failure(what + " must be an array of strings");
        out.push_back(utf16(line.get<std::string>()));
    }
    return out;
}

// An absent key and an explicit null mean the same here, no code.
std::optional<std::u16string> code(const nlohmann::json& input, const char* key)
{
    if (!input.contains(key) || input.at(key).is_null()) return std::nullopt;
    if (!input.at(key).is_string()) throw Failure(std::string("\"") + key + "\" must be a string or null");
    return utf16(input.at(key).get<std::string>());
}

std::optional<Uuid> titleAt(const nlohmann::json& input, const char* key, const Titles& titles)
{
    if (!input.contains(key) || input.at(key).is_null()) return std::nullopt;
    if (!input.at(key).is_number_integer()) throw Failure(std::string("\"") + key + "\" must be an index or null");
    const auto index = input.at(key).get<long long>();
    // An index past the titles stands for an id that names no title.
    if (index < 0 || index >= static_cast<long long>(titles.size())) return Uuid::generate();
    return titles[static_cast<size_t>(index)].id;
}

// The fallback covers an absent key alone; unlike in code, an explicit null is a Failure.
bool flag(const nlohmann::json& input, const char* key, bool fallback)
{
    if (!input.contains(key)) return fallback;
    if (!input.at(key).is_boolean()) throw Failure(std::string("\"") + key + "\" must be true or false");
    return input.at(key).get<bool>();
}

// phone-state < the owner's show state -> the PhoneTitle and RemoteState JSON exactly as sent.
const Registrar phoneState("phone-state", [](const Args&, std::istream& in, std::ostream& out) {
    const nlohmann::json input = readJson(in);
    if (!input.is_object()) throw Failure("expected an object");
    ShowController owner;
    std::vector<TitleItem> titles;
    const nlohmann::json titleList = input.value("titles", nlohmann::json::array());
    for (const auto& entry : titleList) {
        TitleItem title;
        title.id = Uuid::generate();
        if (entry.contains("who")) title.who = utf16(entry.at("who").get<std::string>());
        if (entry.contains("lines")) title.lines = lines(entry.at("lines"), "\"lines\"");
        if (entry.contains("translations")) {
            Translations translations;
            for (const auto& [language, text] : entry.at("translations").items())
                translations[utf16(language)] = lines(text, "a translation");
            // An empty translations object counts as none, the same as leaving the key out.
            if (!translations.empty()) title.translations = std::move(translations);
        }
        titles.push_back(std::move(title));
    }
    std::vector<LanguageCode> languages;
    if (input.contains("languages")) {
        for (const auto& language : input.at("languages")) {
            // null stands for a default-constructed code. Leaving languages out gives a list with
            // that one entry, but an empty array gives an empty list.
            if (language.is_null()) languages.emplace_back();
            else languages.emplace_back(utf16(language.get<std::string>()));
        }
    } else {
        languages.emplace_back();
    }
    // The lookups need the ids, so they come before titles is moved into the controller further
    // down; the spoken lines below depend on that order too.
    owner.setLiveID(titleAt(input, "live", titles));
    owner.setPlayheadID(titleAt(input, "playhead", titles));
    if (input.contains("spoken") && !input.at("spoken").is_null()) {
        const auto& spoken = input.at("spoken");
        SpokenForPhones forPhones;
        forPhones.code = utf16(spoken.value("code", std::string("spoken")));
        // The local copy is needed because value returns a temporary and items only refers to the
        // object it walks.
        const nlohmann::json byTitle = spoken.value("byTitle", nlohmann::json::object());
        for (const auto& [index, text] : byTitle.items()) {
            const size_t i = std::stoul(index);
            // Keys are indexes written as text, such as "0"; one past the titles is dropped, not
            // given a fresh id as in titleAt.
            if (i < titles.size()) forPhones.byTitle[titles[i].id] = lines(text, "spoken lines");
        }
        owner.setSpokenForPhones(std::move(forPhones));
    }
    owner.setTitles(std::move(titles));
    owner.setLanguages(std::move(languages));
    owner.setTitlesLanguage(code(input, "titlesLanguage"));
    owner.setProjected(code(input, "projected"));
    owner.setBlackout(flag(input, "blackout", false));
    // Only the word show turns editing off; an absent mode or another string leaves it on.
    owner.setEditing(input.value("mode", std::string("edit")) != "show");

    // With owner false both builders get a null source, though the rest of the input is still read
    // and must be valid.
    const ShowController* source = flag(input, "owner", true) ? &owner : nullptr;
    const std::string title = phoneTitleJSON(makePhoneTitle(source, flag(input, "inEdit", false)));
    const std::string state = remoteStateJSON(makeRemoteState(source, flag(input, "separatePlayhead", true)));
    // The two texts are joined by hand, since parsing and printing them again could change their
    // key order or spacing.
    out << "{\"phoneTitle\": " << title << ", \"remoteState\": " << state << "}\n";
});

} // namespace
} // namespace lumetra::probe
