#include "tests/document/DocumentFixtures.h"

#include <zip.h>

#include <fstream>
#include <random>
#include <stdexcept>

namespace lumetra::testing {

TempFolder::TempFolder()
{
    std::random_device random;
    path_ = std::filesystem::temp_directory_path() / ("lumetra-documents-" + std::to_string(random()));
    std::filesystem::create_directories(path_);
}

TempFolder::~TempFolder()
{
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::filesystem::path TempFolder::file(const std::string& name, const std::string& bytes) const
{
    const auto path = path_ / name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

std::filesystem::path TempFolder::zip(const std::string& name, const ZipEntries& entries,
                                      const std::string& password) const
{
    const auto path = path_ / name;
    int error = 0;
    ::zip* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!archive) throw std::runtime_error("cannot create zip");
    for (const auto& [entry, bytes] : entries) {
        zip_source_t* source = zip_source_buffer(archive, bytes.data(), bytes.size(), 0);
        const zip_int64_t index = zip_file_add(archive, entry.c_str(), source, ZIP_FL_OVERWRITE);
        if (index < 0) throw std::runtime_error("cannot add " + entry);
        if (!password.empty() && zip_file_set_encryption(archive, zip_uint64_t(index), ZIP_EM_AES_256, password.c_str()) != 0)
            throw std::runtime_error("cannot encrypt " + entry);
    }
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
    if (!styles.empty()) entries.emplace_back("word/styles.xml", "<?xml version=\"1.0\"?><w:styles " + w + ">" + styles + "</w:styles>");
    return entries;
}

ZipEntries openDocumentPackage(const std::string& body, const std::string& styles, const std::string& automaticStyles)
{
    const std::string namespaces =
        R"( xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0")"
        R"( xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0" xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0")"
        R"( xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0")";
    return {
        {"mimetype", "application/vnd.oasis.opendocument.text"},
        {"styles.xml", "<?xml version=\"1.0\"?><office:document-styles" + namespaces + "><office:styles>" + styles +
                           "</office:styles></office:document-styles>"},
        {"content.xml", "<?xml version=\"1.0\"?><office:document-content" + namespaces + "><office:automatic-styles>" +
                            automaticStyles + "</office:automatic-styles><office:body><office:text>" + body +
                            "</office:text></office:body></office:document-content>"},
    };
}

} // namespace lumetra::testing
