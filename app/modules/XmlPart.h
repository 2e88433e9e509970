#pragma once

// XML parts of Word and OpenDocument packages. Elements are matched by local name: both formats
// fix their prefixes in practice, and Word's strict and transitional namespaces differ only in URI.

#include <pugixml.hpp>

#include <filesystem>
#include <string>
#include <string_view>

namespace lumetra::xml {

// Parses a part into `document`; throws DocumentError (wrong format) when it is not well-formed.
// pugixml never loads external entities or DTDs, and expands only the predefined and numeric
// references, so a part cannot make the reader fetch anything.
void load(pugi::xml_document& document, const std::string& bytes, const std::filesystem::path& file);

std::string_view localName(const pugi::xml_node& node);
std::string_view localName(const pugi::xml_attribute& attribute);
bool is(const pugi::xml_node& node, std::string_view local);
// The first child element / attribute with this local name.
pugi::xml_node child(const pugi::xml_node& node, std::string_view local);
pugi::xml_attribute attribute(const pugi::xml_node& node, std::string_view local);

} // namespace lumetra::xml
