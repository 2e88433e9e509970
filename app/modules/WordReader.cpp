/*
 * Turns the main document part of a Word package into paragraphs of text marked italic or upright.
 * Relationship parts lead to the main part and from there to the styles, which are loaded before
 * the body is read. BodyReader then walks the body in document order, from blocks to paragraphs to
 * runs, and asks Styles for the italics of a run that has text. The paragraph style and the open
 * fields are state carried along the walk, so the order of the calls matters.
 */
#include "app/modules/WordReader.h"

#include "app/document/DocumentError.h"
#include "app/document/ParagraphBuilder.h"
#include "app/document/StyleChain.h"
#include "app/modules/XmlPart.h"
#include "app/modules/ZipArchive.h"

#include "engine/Text.h"

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumetra {

namespace {

// Compared with the end of a relationship's type only, since strict and transitional documents put
// different URIs before it. The slash makes the whole last segment count: a type ending in
// "/stylesWithEffects" is not taken for "/styles".
constexpr std::string_view officeDocumentRelationship = "/officeDocument";
constexpr std::string_view stylesRelationship = "/styles";
// Hostile documents can nest content controls or tables without end; nothing real goes this deep.
constexpr int maxDepth = 200;

std::string directoryOf(const std::string& part)
{
    // The slash is kept so that a relative target can be appended as it is: "word/document.xml"
    // gives "word/", and a part at the root gives an empty string.
    const size_t slash = part.rfind('/');
    return slash == std::string::npos ? std::string() : part.substr(0, slash + 1);
}

std::string relationshipsPart(const std::string& part)
{
    const size_t slash = part.rfind('/');
    const std::string name = slash == std::string::npos ? part : part.substr(slash + 1);
    // For example, "word/document.xml" has its relationships in "word/_rels/document.xml.rels".
    return directoryOf(part) + "_rels/" + name + ".rels";
}

// The target of the first relationship of this type in a .rels part, resolved against `base`.
std::optional<std::string> relationshipTarget(const ZipArchive& zip, const std::string& relsPart,
                                              const std::string& base, std::string_view typeSuffix)
{
    const auto bytes = zip.read(relsPart);
    if (!bytes) return std::nullopt;
    pugi::xml_document document;
    xml::load(document, *bytes, zip.path());
    for (pugi::xml_node r : document.document_element().children()) {
        if (!xml::is(r, "Relationship")) continue;
        const std::string_view type = r.attribute("Type").value();
        // The length is compared first: with a shorter type the subtraction would wrap around and
        // substr would throw.
        if (type.size() < typeSuffix.size() || type.substr(type.size() - typeSuffix.size()) != typeSuffix)
            continue;
        std::string target = r.attribute("Target").value();
        // An external target is not an entry of this package. The search goes on, so a later
        // relationship of the same type can still serve.
        if (target.empty() || std::string_view(r.attribute("TargetMode").value()) == "External") continue;
        // Entry names carry no leading slash, so "/word/styles.xml" becomes "word/styles.xml". A
        // relative "styles.xml" with the base "word/" ends up the same.
        if (target.front() == '/') return target.substr(1);
        return base + target;
    }
    return std::nullopt;
}

std::string mainDocumentPart(const ZipArchive& zip)
{
    // Without a usable relationship the customary name is tried. Whether that entry exists is left
    // to the caller.
    return relationshipTarget(zip, "_rels/.rels", "", officeDocumentRelationship).value_or("word/document.xml");
}

// An on/off property: absent value means on.
bool onOff(const pugi::xml_node& property)
{
    // A missing attribute reads as an empty string, which is none of the three off words, so a
    // bare element is on.
    const std::string_view value = xml::attribute(property, "val").value();
    return !(value == "0" || value == "false" || value == "off");
}

std::optional<bool> italicOf(const pugi::xml_node& runProperties)
{
    // Empty means that nothing is said about italics, which differs from an explicit off: the
    // first lets the styles decide, the second ends the search.
    if (const pugi::xml_node i = xml::child(runProperties, "i")) return onOff(i);
    return std::nullopt;
}

// Styles as far as italics go. Italic is a toggle property: the paragraph style and the character
// style each flip it, direct formatting sets it outright, the document defaults apply below both.
class Styles {
public:
    Styles(const ZipArchive& zip, const std::string& mainPart)
    {
        const std::string part = relationshipTarget(zip, relationshipsPart(mainPart), directoryOf(mainPart),
                                                    stylesRelationship)
                                     .value_or("word/styles.xml");
        const auto bytes = zip.read(part);
        // Without a styles part the tables stay empty and the default upright, so only direct
        // formatting can make a run italic.
        if (!bytes) return;
        pugi::xml_document document;
        xml::load(document, *bytes, zip.path());
        for (pugi::xml_node node : document.document_element().children()) {
            if (xml::is(node, "docDefaults")) {
                defaultItalic_ = italicOf(xml::child(xml::child(node, "rPrDefault"), "rPr")).value_or(false);
            } else if (xml::is(node, "style")) {
                const std::string type = xml::attribute(node, "type").value();
                const std::string id = xml::attribute(node, "styleId").value();
                styles_.add(type, id, xml::attribute(xml::child(node, "basedOn"), "val").value(),
                            italicOf(xml::child(node, "rPr")));
                const std::string_view isDefault = xml::attribute(node, "default").value();
                if (isDefault == "1" || isDefault == "true" || isDefault == "on") defaults_[type] = id;
            }
        }
    }

    bool runItalic(const pugi::xml_node& runProperties, const std::string& paragraphStyle) const
    {
        // An explicit off counts here too, and makes a run upright inside an italic style.
        if (const auto direct = italicOf(runProperties)) return *direct;
        const auto fromParagraph = chainItalic("paragraph", paragraphStyle);
        const auto fromCharacter =
            chainItalic("character", xml::attribute(xml::child(runProperties, "rStyle"), "val").value());
        // The defaults count only when both chains are silent. Otherwise the two are combined as
        // an exclusive or: an italic character style in an italic paragraph style gives true !=
        // true, so upright, while one italic style alone gives italic.
        if (!fromParagraph && !fromCharacter) return defaultItalic_;
        return fromParagraph.value_or(false) != fromCharacter.value_or(false);
    }

private:
    // The nearest style of the basedOn chain that sets italics; a run or paragraph naming no
    // style has the type's default style.
    std::optional<bool> chainItalic(const std::string& type, const std::string& id) const
    {
        if (!id.empty()) return styles_.chainItalic(type, id);
        const auto fallback = defaults_.find(type);
        if (fallback == defaults_.end()) return std::nullopt;
        return styles_.chainItalic(type, fallback->second);
    }

    ItalicStyles styles_;
    // Style type to the id of its default style; a later default of the same type replaces an
    // earlier one.
    std::map<std::string, std::string> defaults_;
    bool defaultItalic_ = false;
};

// Reads one body into `result`. It keeps only a reference to the styles, which must outlive it.
class BodyReader {
public:
    explicit BodyReader(const Styles& styles, const std::filesystem::path& file) : styles_(styles), file_(file) {}

    void blocks(const pugi::xml_node& parent, int depth)
    {
        // The depth is handed on from blocks to paragraphs and inlines, so one limit covers the
        // whole nesting and bounds the recursion. Too deep a document is refused rather than read
        // with text missing.
        if (depth > maxDepth) throw documentError::wrongFormat(file_);
        for (pugi::xml_node node : parent.children()) {
            if (node.type() != pugi::node_element) continue;
            const std::string_view name = xml::localName(node);
            if (name == "p") {
                // Paragraphs are added as they are met, which is what puts tables in row order,
                // cell by cell. Elements not named here, such as section properties, are passed
                // over with all they hold.
                paragraph(node, depth + 1);
            } else if (name == "tbl" || name == "tr" || name == "tc" || name == "sdt" || name == "sdtContent" ||
                       name == "customXml" || name == "ins" || name == "moveTo" || name == "smartTag") {
                blocks(node, depth + 1);
            }
        }
    }

    std::vector<Paragraph> result;

private:
    void paragraph(const pugi::xml_node& p, int depth)
    {
        // Set before the runs are read, since they look it up. A paragraph without a style leaves
        // it empty, and Styles then takes the default paragraph style.
        paragraphStyle_ = xml::attribute(xml::child(xml::child(p, "pPr"), "pStyle"), "val").value();
        inlines(p, depth);
        // Done even when no run wrote text, so an empty paragraph keeps its place in the result.
        result.push_back(builder_.finish());
    }

    void inlines(const pugi::xml_node& parent, int depth)
    {
        if (depth > maxDepth) throw documentError::wrongFormat(file_);
        for (pugi::xml_node node : parent.children()) {
            if (node.type() != pugi::node_element) continue;
            const std::string_view name = xml::localName(node);
            if (name == "r") {
                run(node);
            } else if (name == "hyperlink" || name == "ins" || name == "moveTo" || name == "sdt" ||
                       name == "sdtContent" || name == "customXml" || name == "smartTag" || name == "fldSimple" ||
                       name == "bdo" || name == "dir") {
                inlines(node, depth + 1);
            }
            // Everything else (deletions, moved-away text, bookmarks, comment ranges, equations,
            // paragraph properties) writes nothing.
        }
    }

    void run(const pugi::xml_node& r)
    {
        const pugi::xml_node properties = xml::child(r, "rPr");
        std::u16string text;
        // Only direct children are looked at, so the text of a box inside a drawing is not
        // reached.
        for (pugi::xml_node node : r.children()) {
            if (node.type() != pugi::node_element) continue;
            const std::string_view name = xml::localName(node);
            if (name == "fldChar") {
                const std::string_view type = xml::attribute(node, "fldCharType").value();
                // A page number field shows the steps: "begin" raises the count to 1 and the
                // instruction is skipped, "separate" brings it to 0 and the shown number is kept,
                // "end" drops the entry. A field nested in another's instruction starts at 2, so
                // its own result stays hidden at 1.
                if (type == "begin") {
                    fields_.push_back(true);
                    ++instructions_;
                } else if (type == "separate" && !fields_.empty()) {
                    // Only an entry still in its instruction is counted. Without this test a
                    // second "separate" would lower the count again, and at 0 it would wrap around
                    // and hide the rest of the text.
                    if (fields_.back()) --instructions_;
                    fields_.back() = false;
                } else if (type == "end" && !fields_.empty()) {
                    // A field without a result ends while still in its instruction, so its count
                    // is taken back here.
                    if (fields_.back()) --instructions_;
                    fields_.pop_back();
                }
                continue;
            }
            // Tested after the field marks, which must be followed even inside an instruction, or
            // it would never end.
            if (instructions_ > 0) continue;
            if (name == "t") {
                text += utf16(node.text().get());
            } else if (name == "tab" || name == "ptab") {
                text += u'\t';
            } else if (name == "br" || name == "cr") {
                // A break of whatever type, page breaks included, becomes a line separator within
                // the paragraph.
                text += u'\u2028';
            } else if (name == "noBreakHyphen") {
                text += u'\u2011';
            }
        }
        if (!text.empty()) builder_.append(text, styles_.runItalic(properties, paragraphStyle_));
    }

    const Styles& styles_;
    std::filesystem::path file_;
    ParagraphBuilder builder_;
    std::string paragraphStyle_;
    // One entry per open complex field: true while its instruction is being read. Fields may
    // span paragraphs, so this outlives one paragraph.
    std::vector<bool> fields_;
    // The entries that are true, so that a run need not scan every open field.
    size_t instructions_ = 0;
};

} // namespace

// Looks only for the entry and does not parse it, so a package accepted here can still fail in
// readWordParagraphs. Finding the name reads the relationships, which may itself throw.
bool isWordPackage(const ZipArchive& zip) { return zip.contains(mainDocumentPart(zip)); }

std::vector<Paragraph> readWordParagraphs(const ZipArchive& zip)
{
    const std::string mainPart = mainDocumentPart(zip);
    const auto bytes = zip.read(mainPart);
    if (!bytes) throw documentError::wrongFormat(zip.path());
    pugi::xml_document document;
    xml::load(document, *bytes, zip.path());
    const pugi::xml_node body = xml::child(document.document_element(), "body");
    // A missing root gives empty nodes, so this one test also covers a part without any element.
    if (!xml::is(document.document_element(), "document") || !body) throw documentError::wrongFormat(zip.path());

    const Styles styles(zip, mainPart);
    BodyReader reader(styles, zip.path());
    reader.blocks(body, 0);
    // A member is not moved implicitly on return; without std::move the paragraphs would be
    // copied.
    return std::move(reader.result);
}

} // namespace lumetra
