#include "app/exchange/DocxWriter.h"

#include "engine/Text.h"

#include <QCoreApplication>

#include <zip.h>

#include <cmath>
#include <cstdio>
#include <memory>

namespace lumetra::docx {
namespace {

constexpr std::string_view contentTypes =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
    "\n"
    R"(<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">)"
    R"(<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>)"
    R"(<Default Extension="xml" ContentType="application/xml"/>)"
    R"(<Override PartName="/word/document.xml" )"
    R"(ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/>)"
    R"(</Types>)";

constexpr std::string_view packageRelationships =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
    "\n"
    R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
    R"(<Relationship Id="rId1" )"
    R"(Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" )"
    R"(Target="word/document.xml"/>)"
    R"(</Relationships>)";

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

struct SourceFree {
    void operator()(zip_source_t* source) const { zip_source_free(source); }
};

} // namespace

std::string xmlText(std::u16string_view text)
{
    std::u16string kept;
    kept.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        const char32_t c = text::codePointAt(text, i);
        const size_t next = i + (c > 0xFFFF ? 2 : 1);
        if (allowedInXml(c)) {
            if (c == 0x9 || c == 0xA || c == 0xD) kept += u' ';
            else kept.append(text.substr(i, next - i));
        }
        i = next;
    }
    std::string out;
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
        std::string properties;
        if (run.bold) properties += "<w:b/><w:bCs/>";
        properties += R"(<w:color w:val=")" + run.color + R"("/>)";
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
    const std::pair<const char*, std::string_view> parts[] = {
        {"[Content_Types].xml", contentTypes},
        {"_rels/.rels", packageRelationships},
        {"word/document.xml", document},
    };

    zip_error_t error;
    zip_error_init(&error);
    std::unique_ptr<zip_source_t, SourceFree> buffer(zip_source_buffer_create(nullptr, 0, 0, &error));
    if (!buffer) {
        const std::string reason = zip_error_strerror(&error);
        zip_error_fini(&error);
        throw failure(reason);
    }
    // The archive lets go of its source when it closes; ours stays to be read afterwards.
    zip_source_keep(buffer.get());
    zip_t* archive = zip_open_from_source(buffer.get(), ZIP_TRUNCATE, &error);
    if (!archive) {
        zip_source_free(buffer.get()); // the reference the archive would have taken
        const std::string reason = zip_error_strerror(&error);
        zip_error_fini(&error);
        throw failure(reason);
    }
    zip_error_fini(&error);
    for (const auto& [name, bytes] : parts) {
        zip_source_t* part = zip_source_buffer(archive, bytes.data(), bytes.size(), 0);
        if (!part || zip_file_add(archive, name, part, ZIP_FL_ENC_UTF_8) < 0) {
            if (part) zip_source_free(part);
            const std::string reason = zip_strerror(archive);
            zip_discard(archive);
            throw failure(reason);
        }
    }
    if (zip_close(archive) < 0) {
        const std::string reason = zip_strerror(archive);
        zip_discard(archive);
        throw failure(reason);
    }

    zip_source_t* source = buffer.get();
    if (zip_source_open(source) < 0) throw failure(zip_error_strerror(zip_source_error(source)));
    std::string bytes;
    if (zip_source_seek(source, 0, SEEK_END) == 0) {
        const zip_int64_t size = zip_source_tell(source);
        if (size > 0 && zip_source_seek(source, 0, SEEK_SET) == 0) {
            bytes.resize(size_t(size));
            if (zip_source_read(source, bytes.data(), zip_uint64_t(size)) != size) bytes.clear();
        }
    }
    zip_source_close(source);
    if (bytes.empty()) throw failure("the package is empty");
    return bytes;
}

} // namespace lumetra::docx
