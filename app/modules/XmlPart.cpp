/*
 * Parses XML parts with pugixml and finds elements and attributes by their name without its
 * namespace prefix. A search that finds nothing returns an empty node or attribute, which can be
 * searched in turn, so callers chain lookups and test only the end.
 */
#include "app/modules/XmlPart.h"

#include "app/document/DocumentError.h"

namespace lumetra::xml {

namespace {
// "w:p" gives "p", and a name without a colon stays whole. The view points into the document's own
// memory and must not outlive it.
std::string_view afterPrefix(const char* name)
{
    std::string_view view(name);
    const size_t colon = view.find(':');
    return colon == std::string_view::npos ? view : view.substr(colon + 1);
}
} // namespace

void load(pugi::xml_document& document, const std::string& bytes, const std::filesystem::path& file)
{
    // White-space-only text is kept: a run holding a single space separates two words.
    const unsigned options = pugi::parse_default | pugi::parse_ws_pcdata;
    if (!document.load_buffer(bytes.data(), bytes.size(), options, pugi::encoding_auto))
        throw documentError::wrongFormat(file);
}

std::string_view localName(const pugi::xml_node& node) { return afterPrefix(node.name()); }
std::string_view localName(const pugi::xml_attribute& attribute) { return afterPrefix(attribute.name()); }

bool is(const pugi::xml_node& node, std::string_view local)
{
    // The type is tested as well, because a processing instruction also has a name.
    return node.type() == pugi::node_element && localName(node) == local;
}

pugi::xml_node child(const pugi::xml_node& node, std::string_view local)
{
    for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling())
        if (is(c, local)) return c;
    return {};
}

pugi::xml_attribute attribute(const pugi::xml_node& node, std::string_view local)
{
    for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute())
        if (localName(a) == local) return a;
    return {};
}

} // namespace lumetra::xml
