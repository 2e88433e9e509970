/*
 * Turns styled paragraphs into the bytes of a Word document. package() has documentXml() build the
 * main part, which sends each text through xmlText(), and then hands that part and two constant
 * ones to a packing function looked up at run time. A failed lookup and a failed packing both end
 * in a WriteError, so a caller gets either the whole package or an exception.
 */
#include "app/exchange/DocxWriter.h"

#include "app/document/ReaderModules.h"

#include "engine/Text.h"

#include <QCoreApplication>

#include <cmath>

namespace lumetra::docx {
namespace {

// Parts get their type by extension here, and the main document overrides the plain XML default. A
// new part that is neither of these needs its own Override, under its part name with a leading
// slash.
constexpr std::string_view contentTypes =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
    "\n"
    R"(<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">)"
    R"(<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>)"
    R"(<Default Extension="xml" ContentType="application/xml"/>)"
    R"(<Override PartName="/word/document.xml" )"
    R"(ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/>)"
    R"(</Types>)";

// The target is relative to the package root and must equal the name package() gives the document
// part; otherwise a reader cannot find the text.
constexpr std::string_view packageRelationships =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
    "\n"
    R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
    R"(<Relationship Id="rId1" )"
    R"(Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" )"
    R"(Target="word/document.xml"/>)"
    R"(</Relationships>)";

// Takes a whole code point, not a UTF-16 unit: a proper surrogate pair has already been combined,
// so a value in the surrogate range here is an unpaired half.
bool allowedInXml(char32_t c)
{
    if (c == 0x9 || c == 0xA || c == 0xD) return true;
    if (c < 0x20) return false;
    if (c >= 0xD800 && c <= 0xDFFF) return false; // a lone surrogate
    return c != 0xFFFE && c != 0xFFFF;
}

// Half-points, as Word measures type.
std::string halfPoints(double points) { return std::to_string(std::lround(points * 2)); }

WriteError failure(const std::string& reason)
{
    //: Error when the Word file of the titles export cannot be made; %1 says why
    return WriteError(QCoreApplication::translate("Export", "The Word document could not be written: %1")
                          .arg(QString::fromStdString(reason))
                          .toStdString());
}

} // namespace

std::string xmlText(std::u16string_view text)
{
    std::u16string kept;
    kept.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        const char32_t c = text::codePointAt(text, i);
        // A code point above U+FFFF fills two UTF-16 units: U+1F600 moves the index by 2, U+0041
        // by 1.
        const size_t next = i + (c > 0xFFFF ? 2 : 1);
        if (allowedInXml(c)) {
            if (c == 0x9 || c == 0xA || c == 0xD) kept += u' ';
            else kept.append(text.substr(i, next - i));
        }
        i = next;
    }
    std::string out;
    // Escaping byte by byte works because every byte of a multi-byte UTF-8 sequence is 0x80 or
    // above and so cannot match a markup character. For example, A&B becomes A&amp;B.
    for (const char ch : text::toUtf8(kept)) {
        switch (ch) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += ch;
        }
    }
    return out;
}

std::string documentXml(const Paragraphs& paragraphs)
{
    std::string xml = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
                      "\n"
                      R"(<w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main">)"
                      "<w:body>\n";
    for (const Run& run : paragraphs) {
        // The schema fixes the order of these elements: bold, colour, then size. The bCs and szCs
        // twins carry the same setting to complex scripts such as Arabic.
        std::string properties;
        if (run.bold) properties += "<w:b/><w:bCs/>";
        // The colour goes into the attribute unescaped, so it has to be plain hexadecimal digits.
        properties += R"(<w:color w:val=")" + run.color + R"("/>)";
        // 13 points give 26; 10.25 points give 20.5, which rounds away from zero to 21.
        const std::string size = halfPoints(run.pointSize);
        properties += R"(<w:sz w:val=")" + size + R"("/><w:szCs w:val=")" + size + R"("/>)";
        // The paragraph mark carries the run's properties too, so an empty paragraph keeps its size.
        xml += "<w:p><w:pPr><w:rPr>" + properties + "</w:rPr></w:pPr>";
        if (!run.text.empty())
            xml += "<w:r><w:rPr>" + properties + R"(</w:rPr><w:t xml:space="preserve">)" + xmlText(run.text) +
                   "</w:t></w:r>";
        xml += "</w:p>\n";
    }
    xml += "<w:sectPr/></w:body></w:document>\n";
    return xml;
}

std::string package(const Paragraphs& paragraphs)
{
    const std::string document = documentXml(paragraphs);
    const std::vector<readerModules::PackagePart> parts = {
        {"[Content_Types].xml", contentTypes},
        {"_rels/.rels", packageRelationships},
        {"word/document.xml", document},
    };

    // The zip library is the packages' module, loaded the first time a Word file is written or read.
    const auto pack = reinterpret_cast<readerModules::PackParts>(
        readerModules::entry(readerModules::packagesModule, readerModules::packPartsEntry));
    if (!pack)
        //: Why the Word file of the titles export cannot be made: a part of the installation is missing
        throw failure(QCoreApplication::translate("Export", "Lumetra’s Word writer is missing or belongs to another "
                                                            "version. Restart Lumetra; if it still can’t be "
                                                            "written, reinstall Lumetra.")
                          .toStdString());
    std::string bytes, error;
    // On failure the packer's own reason is in error, and failure() sets it into the translated
    // sentence.
    if (!pack(parts, bytes, error)) throw failure(error);
    return bytes;
}

} // namespace lumetra::docx
