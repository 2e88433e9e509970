/*
 * Turns an OpenDocument text package into a list of paragraphs whose text is marked italic or not.
 * An encrypted package is refused first; then the styles of styles.xml and content.xml are
 * gathered, and only after that is the body walked, because each piece of text asks the finished
 * styles whether it is italic. The walk descends from blocks to paragraphs to inline content, and
 * all text goes through one append into a shared paragraph builder. A missing body or nesting that
 * is too deep ends the reading with an exception, not with a partial result.
 */
#include "app/modules/OpenDocumentReader.h"

#include "app/document/DocumentError.h"
#include "app/document/ParagraphBuilder.h"
#include "app/document/StyleChain.h"
#include "app/modules/XmlPart.h"
#include "app/modules/ZipArchive.h"

#include "engine/Text.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumetra {

namespace {

constexpr std::string_view textMimeType = "application/vnd.oasis.opendocument.text";
// Bounds the recursion, so that a deeply nested file ends as a wrong format instead of exhausting
// the stack. The depth carries on from blocks into inlines, so the limit counts both together.
constexpr int maxDepth = 200;

bool isOneOf(std::string_view name, std::initializer_list<std::string_view> names)
{
    for (std::string_view n : names)
        if (n == name) return true;
    return false;
}

// Paragraph and text styles as far as italics go. Unlike Word, ODF styles simply inherit: the
// nearest style that sets the font style wins.
class Styles {
public:
    // May be called for several containers. A later paragraph default replaces an earlier one only
    // if it sets a font style; otherwise the earlier value stays.
    void add(const pugi::xml_node& container)
    {
        for (pugi::xml_node node : container.children()) {
            if (xml::is(node, "default-style")) {
                if (std::string_view(xml::attribute(node, "family").value()) == "paragraph")
                    defaultItalic_ = italicOf(node).value_or(defaultItalic_);
            } else if (xml::is(node, "style")) {
                styles_.add(xml::attribute(node, "family").value(), xml::attribute(node, "name").value(),
                            xml::attribute(node, "parent-style-name").value(), italicOf(node));
            }
        }
    }

    std::optional<bool> chainItalic(const std::string& family, const std::string& name) const
    {
        return styles_.chainItalic(family, name);
    }

    bool defaultItalic() const { return defaultItalic_; }

private:
    // Three answers: italic, upright, or nothing said. Nothing must stay apart from upright,
    // because it lets the parent style decide, while an explicit "normal" gives false and settles
    // the matter.
    static std::optional<bool> italicOf(const pugi::xml_node& style)
    {
        const pugi::xml_attribute fontStyle = xml::attribute(xml::child(style, "text-properties"), "font-style");
        if (!fontStyle) return std::nullopt;
        const std::string_view value = fontStyle.value();
        return value == "italic" || value == "oblique";
    }

    ItalicStyles styles_;
    bool defaultItalic_ = false;
};

// Walks the body and collects paragraphs in document order. It keeps a reference to the styles,
// which must outlive it.
class BodyReader {
public:
    BodyReader(const Styles& styles, const std::filesystem::path& file) : styles_(styles), file_(file) {}

    void blocks(const pugi::xml_node& parent, int depth)
    {
        if (depth > maxDepth) throw documentError::wrongFormat(file_);
        for (pugi::xml_node node : parent.children()) {
            if (node.type() != pugi::node_element) continue;
            const std::string_view name = xml::localName(node);
            if (name == "p" || name == "h") {
                paragraph(node, depth + 1);
            } else if (isOneOf(name, {"list", "list-item", "list-header", "section", "table", "table-row",
                                      "table-rows", "table-header-rows", "table-row-group", "table-cell",
                                      "table-of-content", "alphabetical-index", "illustration-index",
                                      "table-index", "object-index", "user-index", "bibliography",
                                      "index-body", "index-title"})) {
                // Containers add nothing themselves: the paragraphs of a list or table cell join
                // the same flat result, in the order they stand in the file.
                blocks(node, depth + 1);
            }
            // Declarations, forms, tracked-change records (deleted text lives there), covered
            // cells and frames anchored to the page write nothing.
        }
    }

    std::vector<Paragraph> result;

private:
    void paragraph(const pugi::xml_node& p, int depth)
    {
        std::optional<bool> paragraphItalic = styles_.chainItalic("paragraph", xml::attribute(p, "style-name").value());
        spans_.clear();
        // Worked out once per paragraph, as the fallback for text that no span decides: the
        // paragraph's own style chain, then the document's default.
        paragraphItalic_ = paragraphItalic.value_or(styles_.defaultItalic());
        inlines(p, depth);
        // Each p or h gives one entry, even without text.
        result.push_back(builder_.finish());
    }

    void inlines(const pugi::xml_node& parent, int depth)
    {
        if (depth > maxDepth) throw documentError::wrongFormat(file_);
        for (pugi::xml_node node : parent.children()) {
            if (node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata) {
                append(utf16(node.value()));
                continue;
            }
            // Comments and processing instructions are passed over.
            if (node.type() != pugi::node_element) continue;
            const std::string_view name = xml::localName(node);
            if (name == "s") {
                // One space whatever the count: the paragraph's white space collapses anyway, and a
                // few bytes asking for a thousand spaces each would unpack to gigabytes.
                append(u" ");
            } else if (name == "tab") {
                append(u"\t");
            } else if (name == "line-break") {
                // The Unicode line separator keeps the break inside the paragraph instead of
                // starting a new one.
                append(u"\u2028");
            } else if (name == "span") {
                // Open spans form a stack that italic() reads. Push and pop must stay paired
                // around the recursion, or the style would leak into the text after the span.
                spans_.push_back(xml::attribute(node, "style-name").value());
                inlines(node, depth + 1);
                spans_.pop_back();
            } else if (!isOneOf(name, {"note", "annotation", "annotation-end", "change", "change-start",
                                       "change-end", "ruby-text", "frame", "custom-shape", "rect", "line",
                                       "circle", "ellipse", "polygon", "polyline", "path", "regular-polygon",
                                       "connector", "control", "g", "measure", "caption", "soft-page-break"})) {
                // Links, metadata, ruby bases and fields (dates, page numbers, references) show
                // their text.
                inlines(node, depth + 1);
            }
        }
    }

    void append(std::u16string_view text) { builder_.append(text, italic()); }

    // The innermost span that says anything wins, even when it says upright. In an italic
    // paragraph, with an outer span set to normal and an inner one that sets nothing, the inner
    // gives no answer, the outer gives false, and the text is upright.
    bool italic() const
    {
        for (auto it = spans_.rbegin(); it != spans_.rend(); ++it)
            if (const auto set = styles_.chainItalic("text", *it)) return *set;
        return paragraphItalic_;
    }

    const Styles& styles_;
    std::filesystem::path file_;
    ParagraphBuilder builder_;
    std::vector<std::string> spans_;
    bool paragraphItalic_ = false;
};

std::optional<std::string> mimeType(const ZipArchive& zip)
{
    auto bytes = zip.read("mimetype", 1024);
    // Trimmed so that a line end after the type does not spoil the exact comparison.
    if (bytes) *bytes = text::toUtf8(text::trim(utf16(*bytes)));
    return bytes;
}

// ODF packages list encrypted parts in the manifest; their bytes are not XML.
bool isEncrypted(const ZipArchive& zip)
{
    const auto bytes = zip.read("META-INF/manifest.xml");
    if (!bytes) return false;
    pugi::xml_document manifest;
    xml::load(manifest, *bytes, zip.path());
    for (pugi::xml_node entry : manifest.document_element().children())
        if (xml::child(entry, "encryption-data")) return true;
    return false;
}

} // namespace

bool isOpenDocumentPackage(const ZipArchive& zip)
{
    // A mimetype entry decides alone: a package that names another type, such as a spreadsheet, is
    // turned down even though it has a content.xml. Only without the entry does content.xml
    // decide.
    if (const auto type = mimeType(zip)) return *type == textMimeType;
    return zip.contains("content.xml");
}

std::vector<Paragraph> readOpenDocumentParagraphs(const ZipArchive& zip)
{
    // Has to come before content.xml is parsed: encrypted bytes would otherwise be reported as a
    // broken file, not as an encrypted one.
    if (isEncrypted(zip)) throw documentError::encrypted(zip.path());
    const auto content = zip.read("content.xml");
    if (!content) throw documentError::wrongFormat(zip.path());

    Styles styles;
    pugi::xml_document stylesDocument;
    // A package without styles.xml is still read, with the styles of content.xml alone.
    if (const auto bytes = zip.read("styles.xml")) {
        xml::load(stylesDocument, *bytes, zip.path());
        // Automatic styles of styles.xml belong to headers and footers; the body's are in content.xml.
        styles.add(xml::child(stylesDocument.document_element(), "styles"));
    }
    pugi::xml_document document;
    xml::load(document, *content, zip.path());
    const pugi::xml_node root = document.document_element();
    // Added after those of styles.xml, so a paragraph default set here takes precedence.
    styles.add(xml::child(root, "styles"));
    styles.add(xml::child(root, "automatic-styles"));

    const pugi::xml_node text = xml::child(xml::child(root, "body"), "text");
    if (!xml::is(root, "document-content") || !text) throw documentError::wrongFormat(zip.path());
    BodyReader reader(styles, zip.path());
    reader.blocks(text, 0);
    // result is a member, so returning it without the move would copy every paragraph.
    return std::move(reader.result);
}

} // namespace lumetra
