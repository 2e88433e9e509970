/*
 * Runs a list of operations on one structure model and prints one result for each. The input text
 * is split into review paragraphs that fill the model; later operations see the edits of earlier
 * ones. The small readers fetch JSON fields and carry a path in where, so that an error tells
 * which action and field it concerns. Results are printed after the last operation, so a failure
 * midway prints none of them.
 */
#include "tools/probe/Probe.h"

#include "app/structure/StructureModel.h"
#include "engine/Text.h"

#include <ostream>

namespace lumetra::probe {
namespace {

using Kind = ReviewParagraph::Role::Kind;

const char* kindName(Kind kind)
{
    switch (kind) {
    case Kind::act: return "act";
    case Kind::scene: return "scene";
    case Kind::direction: return "direction";
    case Kind::speech: return "speech";
    // Leaves the switch to share the return below, which also answers for a value outside the
    // enumeration.
    case Kind::other: break;
    }
    return "other";
}

// Returns a reference into object, so object must outlive its use. A null value counts as present.
// Without "op" in the second action the message is: actions[1]: "op" is missing.
const nlohmann::json& member(const nlohmann::json& object, const char* key, const std::string& where)
{
    if (!object.is_object() || !object.contains(key)) throw Failure(where + ": \"" + key + "\" is missing");
    return object.at(key);
}

std::u16string string(const nlohmann::json& object, const char* key, const std::string& where)
{
    const nlohmann::json& value = member(object, key, where);
    if (!value.is_string()) throw Failure(where + ": \"" + key + "\" must be a string");
    return utf16(value.get<std::string>());
}

// Gets the value and not its key, so the caller puts the full path in where. 2.0 is refused, as it
// is parsed as a floating-point number.
int64_t integer(const nlohmann::json& value, const std::string& where)
{
    if (!value.is_number_integer()) throw Failure(where + " must be an integer");
    return value.get<int64_t>();
}

// Reads the nested "role" object of an action. A speaker is required for a speech and ignored for
// the other kinds, even when given.
ReviewParagraph::Role role(const nlohmann::json& action, const std::string& where)
{
    const nlohmann::json& r = member(action, "role", where);
    const std::u16string kind = string(r, "kind", where + ".role");
    if (kind == u"speech") return ReviewParagraph::Role::speech(string(r, "speaker", where + ".role"));
    if (kind == u"direction") return ReviewParagraph::Role::direction();
    if (kind == u"act") return ReviewParagraph::Role::act();
    if (kind == u"scene") return ReviewParagraph::Role::scene();
    if (kind == u"other") return ReviewParagraph::Role::other();
    throw Failure(where + ".role: unknown kind \"" + utf8(kind) + "\"");
}

// Describes the whole model and not just what changed, so that a result can be read without the
// ones before it.
nlohmann::json state(const StructureModel& model)
{
    auto paragraphs = nlohmann::json::array();
    for (const ReviewParagraph& p : model.paragraphs()) {
        const auto speaker = p.speaker();
        paragraphs.push_back({{"role", kindName(p.role.kind)},
                              {"speaker", speaker ? nlohmann::json(utf8(*speaker)) : nlohmann::json()},
                              {"text", utf8(p.text)},
                              {"toCheck", p.toCheck}});
    }
    auto characters = nlohmann::json::array();
    // On an array, push_back keeps this as a list of name and count, such as ["ANNA", 3]; only on
    // an object would it become a key and its value.
    for (const SpeakerCount& c : model.characters()) characters.push_back({utf8(c.name), c.speeches});
    auto toCheck = nlohmann::json::array();
    for (const ReviewParagraph& p : model.toCheck()) toCheck.push_back(p.id);
    return {{"paragraphs", paragraphs},
            {"characters", characters},
            {"toCheck", toCheck},
            {"revision", model.revision()},
            {"text", utf8(reviewFountainText(model.paragraphs()))}};
}

// {"text", "actions": [...]} in; one result per action out, in a list.
const Registrar structure("structure", [](const Args&, std::istream& in, std::ostream& out) {
    const nlohmann::json input = readJson(in);
    StructureModel model;
    // The input needs no object test of its own, because member, called through string, refuses
    // anything else.
    model.setParagraphs(reviewParagraphs(string(input, "text", "input")));
    const nlohmann::json& actions = member(input, "actions", "input");
    if (!actions.is_array()) throw Failure("input: \"actions\" must be a list");
    auto results = nlohmann::json::array();
    for (size_t i = 0; i < actions.size(); ++i) {
        const nlohmann::json& action = actions[i];
        const std::string where = "actions[" + std::to_string(i) + "]";
        const std::u16string op = string(action, "op", where);
        if (op == u"applyChange") {
            const nlohmann::json& ids = member(action, "ids", where);
            if (!ids.is_array()) throw Failure(where + ": \"ids\" must be a list");
            ParagraphIDs set;
            for (const auto& id : ids) set.insert(integer(id, where + ".ids"));
            // The role is read before the call is made, so a bad one fails with the model
            // untouched.
            model.applyChange(role(action, where), set);
            results.push_back(state(model));
        } else if (op == u"markNotSpoken") {
            model.markNotSpoken(integer(member(action, "id", where), where + ".id"));
            results.push_back(state(model));
        } else if (op == u"renameCharacter") {
            // The two arguments are read in no fixed order, so if both are missing the error may
            // name either.
            model.renameCharacter(string(action, "old", where), string(action, "new", where));
            results.push_back(state(model));
        } else if (op == u"nextToCheck") {
            // Both fields must be present, but from may be null, which asks for the next paragraph
            // without a starting one.
            const nlohmann::json& from = member(action, "from", where);
            const nlohmann::json& forward = member(action, "forward", where);
            if (!forward.is_boolean()) throw Failure(where + ": \"forward\" must be true or false");
            const auto next = model.nextToCheck(
                from.is_null() ? std::nullopt : std::optional<int64_t>(integer(from, where + ".from")), forward.get<bool>());
            // Records just the answer, an id or null, and no state of the model.
            results.push_back({{"id", next ? nlohmann::json(*next) : nlohmann::json()}});
        } else if (op == u"strip") {
            // Works on the two strings of the action alone; the model plays no part.
            results.push_back(
                {{"text", utf8(stripSpeakerPrefix(string(action, "speaker", where), string(action, "text", where)))}});
        } else {
            throw Failure(where + ": unknown op \"" + utf8(op) + "\"");
        }
    }
    print(out, results);
});

} // namespace
} // namespace lumetra::probe
