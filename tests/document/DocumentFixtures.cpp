/*
 * Turns strings into small Word, OpenDocument and PDF files inside a temporary folder. wordPackage
 * and openDocumentPackage only list entry names with their contents, which TempFolder::zip packs
 * into an archive; pdfDocument returns finished bytes that TempFolder::file can write as they are.
 * Body and style fragments go into the XML unescaped, so callers pass well-formed markup. A
 * failing libzip step throws, which stops the test at its fixture.
 */
#include "tests/document/DocumentFixtures.h"

#include <zip.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <random>
#include <stdexcept>

namespace lumetra::testing {

TempFolder::TempFolder()
{
    std::random_device random;
    // The random number keeps test runs that happen at the same time in separate folders.
    path_ = std::filesystem::temp_directory_path() / ("lumetra-documents-" + std::to_string(random()));
    std::filesystem::create_directories(path_);
}

TempFolder::~TempFolder()
{
    // An exception leaving a destructor would end the program, so the overload with an error code
    // is used and a folder that cannot be removed stays behind.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::filesystem::path TempFolder::file(const std::string& name, const std::string& bytes) const
{
    const auto path = path_ / name;
    // Binary mode keeps line endings and PDF offsets as given. The temporary stream closes at the
    // end of the statement, so the bytes are written before the path is returned.
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

std::filesystem::path TempFolder::zip(const std::string& name, const ZipEntries& entries,
                                      const std::string& password) const
{
    const auto path = path_ / name;
    // ZIP_TRUNCATE below starts from an empty archive even if the name was used before. The type
    // is written ::zip because inside this class the plain name means the method.
    int error = 0;
    ::zip* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!archive) throw std::runtime_error("cannot create zip");
    for (const auto& [entry, bytes] : entries) {
        // The final 0 leaves ownership with the caller: libzip keeps a pointer to the bytes and
        // reads them in zip_close, so `entries` must stay unchanged until then.
        zip_source_t* source = zip_source_buffer(archive, bytes.data(), bytes.size(), 0);
        // A repeated name replaces the earlier entry instead of failing. The index returned is
        // what the encryption call needs.
        const zip_int64_t index = zip_file_add(archive, entry.c_str(), source, ZIP_FL_OVERWRITE);
        if (index < 0) throw std::runtime_error("cannot add " + entry);
        if (!password.empty() && zip_file_set_encryption(archive, zip_uint64_t(index), ZIP_EM_AES_256, password.c_str()) != 0)
            throw std::runtime_error("cannot encrypt " + entry);
    }
    // Compression, encryption and writing happen here, so a full disk or an unwritable path shows
    // up at this call.
    if (zip_close(archive) != 0) throw std::runtime_error("cannot write zip");
    return path;
}

ZipEntries wordPackage(const std::string& body, const std::string& styles)
{
    const std::string w = R"(xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main")";
    ZipEntries entries = {
        {"[Content_Types].xml",
         R"(<?xml version="1.0"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">)"
         R"(<Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/></Types>)"},
        {"_rels/.rels",
         R"(<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
         R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="word/document.xml"/></Relationships>)"},
        {"word/document.xml", "<?xml version=\"1.0\"?><w:document " + w + "><w:body>" + body + "</w:body></w:document>"},
    };
    // Without styles the part is absent altogether, which is a different case for a reader than an
    // empty one.
    if (!styles.empty()) entries.emplace_back("word/styles.xml", "<?xml version=\"1.0\"?><w:styles " + w + ">" + styles + "</w:styles>");
    return entries;
}

ZipEntries openDocumentPackage(const std::string& body, const std::string& styles, const std::string& automaticStyles)
{
    // styles.xml and content.xml are parsed separately, so both roots declare the prefixes;
    // fragments can then use office, style, text, table and fo freely.
    const std::string namespaces =
        R"( xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0")"
        R"( xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0" xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0")"
        R"( xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0")";
    // The mimetype entry comes first, as the format expects, and the vector keeps that order in
    // the archive.
    return {
        {"mimetype", "application/vnd.oasis.opendocument.text"},
        {"styles.xml", "<?xml version=\"1.0\"?><office:document-styles" + namespaces + "><office:styles>" + styles +
                           "</office:styles></office:document-styles>"},
        {"content.xml", "<?xml version=\"1.0\"?><office:document-content" + namespaces + "><office:automatic-styles>" +
                            automaticStyles + "</office:automatic-styles><office:body><office:text>" + body +
                            "</office:text></office:body></office:document-content>"},
    };
}

// Collects the PDF objects as strings, then lays them out and notes where each begins for the
// cross-reference table. Object n is objects[n - 1]: 1 is the catalog, 2 the page tree, 3 to 8 the
// fonts, and each page adds its content stream and then its dictionary, so the first page takes 9
// and 10.
std::string pdfDocument(const std::vector<PdfPage>& pages, bool encrypted)
{
    const std::vector<std::string> fonts = {"Helvetica", "Helvetica-Oblique", "Helvetica-Bold",
                                            "Helvetica-BoldOblique", "Times-Roman", "Times-Italic"};
    std::vector<std::string> objects(2); // catalog and page tree, filled in last
    // The size after the push is the new object's own number: the first font makes it 3 and is
    // referred to as "3 0 R".
    auto add = [&](std::string object) {
        objects.push_back(std::move(object));
        return std::to_string(objects.size());
    };
    auto number = [](double value) {
        char buffer[32];
        // %g drops needless zeros, so 612.0 becomes "612", and keeps six significant digits.
        std::snprintf(buffer, sizeof buffer, "%g", value);
        return std::string(buffer);
    };
    auto box = [&](const std::array<double, 4>& b) {
        return "[" + number(b[0]) + " " + number(b[1]) + " " + number(b[2]) + " " + number(b[3]) + "]";
    };
    std::string fontResources;
    for (size_t i = 0; i < fonts.size(); ++i)
        fontResources += " /F" + std::to_string(i) + " " +
                         add("<< /Type /Font /Subtype /Type1 /BaseFont /" + fonts[i] + " /Encoding /WinAnsiEncoding >>") +
                         " 0 R";
    std::string kids;
    for (const PdfPage& page : pages) {
        std::string content = page.graphics;
        for (const PdfText& t : page.texts) {
            // The position in the list is the resource number, 0 to 5 for /F0 to /F5. The font has
            // to be in the list: another name would give /F6, which the resources do not define.
            const auto font = std::find(fonts.begin(), fonts.end(), t.font) - fonts.begin();
            std::string escaped;
            for (char c : t.text) {
                // Parentheses delimit a PDF string and the backslash escapes, so "a(b" is written
                // as "a\(b".
                if (c == '(' || c == ')' || c == '\\') escaped += '\\';
                escaped += c;
            }
            // The first four numbers of the text matrix. "0 1 -1 0" turns the writing direction
            // from rightwards to upwards; x and y follow as the last two and place the start of
            // the baseline.
            const std::string matrix = t.upwards ? "0 1 -1 0 " : "1 0 0 1 ";
            content += "BT /F" + std::to_string(font) + " " + number(t.size) + " Tf " + matrix + number(t.x) + " " +
                       number(t.y) + " Tm (" + escaped + ") Tj ET\n";
        }
        const std::string contents =
            add("<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "endstream");
        std::string dictionary = "<< /Type /Page /Parent 2 0 R /MediaBox " + box(page.mediaBox);
        if (page.cropBox) dictionary += " /CropBox " + box(*page.cropBox);
        if (page.rotate) dictionary += " /Rotate " + std::to_string(page.rotate);
        dictionary += " /Resources << /Font <<" + fontResources + " >> >> /Contents " + contents + " 0 R >>";
        kids += add(dictionary) + " 0 R ";
    }
    // Numbers 1 and 2 were reserved at the start because every page names "2 0 R" as its parent
    // before the list of pages is complete.
    objects[0] = "<< /Type /Catalog /Pages 2 0 R >>";
    objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages.size()) + " >>";
    std::string trailerExtra;
    if (encrypted) {
        // 64 hex digits make the 32 bytes that /O and /U hold at this revision. The dictionary is
        // added before the layout below so that it gets an offset too; the page streams themselves
        // stay as plain text.
        const std::string hash(64, 'A');
        trailerExtra = " /Encrypt " + add("<< /Filter /Standard /V 1 /R 2 /O <" + hash + "> /U <" + hash + "> /P -44 >>") +
                       " 0 R /ID [<0123456789ABCDEF0123456789ABCDEF> <0123456789ABCDEF0123456789ABCDEF>]";
    }

    std::string pdf = "%PDF-1.4\n";
    std::vector<size_t> offsets;
    for (size_t i = 0; i < objects.size(); ++i) {
        // Taken before the object is appended, so it points at its number; the first is 9, the
        // length of the header line.
        offsets.push_back(pdf.size());
        pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const size_t xref = pdf.size();
    // Entry 0 heads the list of free objects, hence one entry more than there are objects: 10
    // objects give "0 11".
    pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (size_t offset : offsets) {
        char entry[32];
        // Readers find an entry by multiplication, so each must be exactly 20 bytes, the space
        // before the newline included. Offset 9 becomes "0000000009 00000 n".
        std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", offset);
        pdf += entry;
    }
    pdf += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R" + trailerExtra +
           " >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    return pdf;
}

} // namespace lumetra::testing
