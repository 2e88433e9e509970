/*
 * Turns a project into JSON and back, with a to_json and from_json pair per type that
 * nlohmann::json calls for nested values. Writers leave absent optional values out; readers fetch
 * those through the optional decode functions and the rest as required members. Each from_json
 * fills a local result and assigns it last, so an exception on the way leaves the caller's object
 * as it was. The size check works from the path alone.
 */
#include "app/document/ProjectFile.h"

#include "app/document/DocumentError.h"

#include "engine/Text.h"

#include <nlohmann/json.hpp>

namespace lumetra {
namespace {

using nlohmann::json;

json strings(const std::vector<std::u16string>& list)
{
    json array = json::array();
    for (const auto& s : list) array.push_back(utf8(s));
    return array;
}

// An absent value writes no key at all, not even a null; an empty string is a value and is
// written.
void putOptional(json& j, const char* key, const std::optional<std::u16string>& value)
{
    if (value) j[key] = utf8(*value);
}

void putOptional(json& j, const char* key, const std::optional<PackedText>& value)
{
    if (value) j[key] = utf8(value->str());
}

// Reads the array under the key, each item through its own from_json. The key and each index go to
// decode::at and decode::atIndex, so the third title of a project is decoded within "titles" and
// index 2. The member lookup stays outside because it is given the key itself.
template <class Record>
std::vector<Record> records(const json& object, std::string_view key)
{
    const json& list = decode::member(object, key);
    return decode::at(key, [&] {
        decode::array(list);
        std::vector<Record> result;
        result.reserve(list.size());
        for (size_t i = 0; i < list.size(); ++i)
            result.push_back(decode::atIndex(i, [&] { return list[i].get<Record>(); }));
        return result;
    });
}

template <class Record>
Record record(const json& object, std::string_view key)
{
    const json& value = decode::member(object, key);
    return decode::at(key, [&] { return value.get<Record>(); });
}

} // namespace

int64_t speechNumber(int64_t read)
{
    // The lowest int64_t is how OptionalIndex marks none, so letting it through would turn a
    // number in the file into a title without a speech. The path is empty here because from_json
    // calls this inside decode::at("speech").
    if (!OptionalIndex::holds(read)) throw DecodingError("", "no speech has the number " + std::to_string(read));
    return read;
}

void to_json(json& j, const TitleItem& title)
{
    // Member by member: a braced list would copy every nested value.
    j = json::object();
    j["id"] = utf8(title.id.string());
    j["act"] = utf8(title.act);
    j["scene"] = utf8(title.scene);
    j["who"] = utf8(title.who);
    j["lines"] = strings(title.lines);
    // Tests for presence, not for the number: speech 0 is written.
    if (title.speech) j["speech"] = *title.speech;
    // Translations that are present but empty are written as {} and read back as present, so the
    // title still compares equal.
    if (title.translations) {
        json translations = json::object();
        for (const auto& [code, lines] : *title.translations) translations[utf8(code)] = strings(lines);
        j["translations"] = std::move(translations);
    }
}

void from_json(const json& j, TitleItem& title)
{
    decode::object(j);
    TitleItem result;
    const auto idText = decode::string(j, "id");
    const auto id = Uuid::parse(idText);
    if (!id) throw DecodingError("id", "not a UUID: \"" + utf8(idText) + "\"");
    result.id = *id;
    result.act = decode::string(j, "act");
    result.scene = decode::string(j, "scene");
    result.who = decode::string(j, "who");
    const json& lines = decode::member(j, "lines");
    result.lines = decode::at("lines", [&] { return decode::strings(lines); });
    if (const std::optional<int64_t> speech = decode::optionalInteger(j, "speech"))
        result.speech = decode::at("speech", [&] { return speechNumber(*speech); });
    if (const json* translations = decode::optionalMember(j, "translations")) {
        // Adding by code sorts the entries as the binary search in Translations needs, whatever
        // order the object gives. An empty object still counts as present, since building an
        // OptionalTranslations from a Translations value marks it so.
        result.translations = decode::at("translations", [&] {
            Translations map;
            for (const auto& [code, lines] : decode::object(*translations).items()) {
                const json& value = lines; // clang 14 cannot capture a structured binding
                map[utf16(code)] = decode::at(code, [&] { return decode::strings(value); });
            }
            return map;
        });
    }
    title = std::move(result);
}

void to_json(json& j, const TitleLanguage& language)
{
    j = {{"code", utf8(language.code)}};
    putOptional(j, "scriptName", language.scriptName);
    putOptional(j, "scriptText", language.scriptText);
    putOptional(j, "translatedBy", language.translatedBy);
}

void from_json(const json& j, TitleLanguage& language)
{
    decode::object(j);
    TitleLanguage result;
    result.code = decode::string(j, "code");
    result.scriptName = decode::optionalString(j, "scriptName");
    result.scriptText = decode::optionalString(j, "scriptText");
    result.translatedBy = decode::optionalString(j, "translatedBy");
    language = std::move(result);
}

void to_json(json& j, const ProjectSettings& settings)
{
    j = {{"device", settings.device}, {"style", settings.style}, {"venue", settings.venue}};
}

void from_json(const json& j, ProjectSettings& settings)
{
    decode::object(j);
    // Starts from blank members, not from defaultSettings: device, style and venue all have to
    // come from the object.
    ProjectSettings result;
    result.device = record<DisplayDevice>(j, "device");
    result.style = record<TextStyle>(j, "style");
    result.venue = record<Venue>(j, "venue");
    settings = std::move(result);
}

void to_json(json& j, const Project& project)
{
    j = json::object();
    j["format"] = utf8(project.format);
    j["scriptText"] = utf8(project.scriptText.str());
    json& titles = j["titles"] = json::array();
    // Reserving the known count spares moving the titles already built as the array grows.
    titles.get_ref<json::array_t&>().reserve(project.titles.size());
    for (const auto& title : project.titles) titles.push_back(title);
    j["settings"] = project.settings;
    putOptional(j, "scriptName", project.scriptName);
    putOptional(j, "titlesLanguage", project.titlesLanguage);
    putOptional(j, "spokenScriptName", project.spokenScriptName);
    putOptional(j, "spokenScriptText", project.spokenScriptText);
    putOptional(j, "spokenLanguage", project.spokenLanguage);
    if (project.geometry) j["geometry"] = *project.geometry;
    // Presence decides, so a stored false is written as false.
    if (project.titlesNeedRemake) j["titlesNeedRemake"] = *project.titlesNeedRemake;
    if (project.languages) {
        json languages = json::array();
        for (const auto& language : *project.languages) languages.push_back(language);
        j["languages"] = std::move(languages);
    }
    putOptional(j, "projectedLanguage", project.projectedLanguage);
}

void from_json(const json& j, Project& project)
{
    decode::object(j);
    Project result;
    result.format = decode::string(j, "format");
    result.scriptName = decode::optionalString(j, "scriptName");
    result.scriptText = decode::string(j, "scriptText");
    result.titles = records<TitleItem>(j, "titles");
    result.settings = record<ProjectSettings>(j, "settings");
    result.titlesLanguage = decode::optionalString(j, "titlesLanguage");
    result.spokenScriptName = decode::optionalString(j, "spokenScriptName");
    result.spokenScriptText = decode::optionalString(j, "spokenScriptText");
    result.spokenLanguage = decode::optionalString(j, "spokenLanguage");
    // The first lookup only asks whether the key is there and record then reads it, so an absent
    // geometry stays absent.
    if (decode::optionalMember(j, "geometry")) result.geometry = record<OutputGeometry>(j, "geometry");
    result.titlesNeedRemake = decode::optionalBoolean(j, "titlesNeedRemake");
    // An empty array gives an empty list, which Project's equality tells from an absent one.
    if (decode::optionalMember(j, "languages")) result.languages = records<TitleLanguage>(j, "languages");
    result.projectedLanguage = decode::optionalString(j, "projectedLanguage");
    project = std::move(result);
}

void requireProjectFileSize(const std::filesystem::path& path)
{
    // This overload reports failure through the error code instead of throwing, so a missing file
    // ends as a document error that carries the path and the system's message.
    std::error_code error;
    const auto size = std::filesystem::file_size(path, error);
    if (error) throw documentError::unreadable(path, error.message());
    // A file of exactly maxProjectFileBytes still passes.
    if (size > maxProjectFileBytes) throw documentError::fileTooLarge(path, maxProjectFileMegabytes);
}

} // namespace lumetra
