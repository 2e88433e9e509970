/*
 * Converts a paragraph to and from JSON, its strings as UTF-8; a missing `text` or a value of the
 * wrong type throws, the other fields have defaults.
 */
#include "engine/Paragraph.h"

#include "engine/Text.h"

#include <nlohmann/json.hpp>

namespace lumetra {

void to_json(nlohmann::json& j, const Paragraph& p)
{
    j = {{"text", utf8(p.text)}, {"isDirection", p.isDirection}, {"style", utf8(p.style)}};
}

void from_json(const nlohmann::json& j, Paragraph& p)
{
    p.text = utf16(j.at("text").get<std::string>());
    p.isDirection = j.contains("isDirection") ? j.at("isDirection").get<bool>() : false;
    p.style = j.contains("style") ? utf16(j.at("style").get<std::string>()) : std::u16string();
}

} // namespace lumetra
