// Parsers of the document layer and the titles exchange: RTF, the XML of Word and OpenDocument
// packages, whole zip files as documents, project files, and titles coming back from translators.
#include "fuzz/FuzzTarget.h"

#include "app/document/Migration.h"
#include "app/document/ProjectFile.h"
#include "app/document/RtfReader.h"
#include "app/document/ScriptDocument.h"
#include "app/exchange/TitlesImport.h"
#include "engine/Text.h"
#include "engine/fonts/Fonts.h"

#include <zip.h>

#include <fstream>
#include <iterator>
#include <unistd.h>

namespace lumetra::fuzz {
namespace {

// A file of this process's own, written afresh for each input and removed after it.
struct Scratch {
    std::filesystem::path path;
    explicit Scratch(const char* extension)
        : path(std::filesystem::temp_directory_path() /
               ("lumetra-fuzz-" + std::to_string(::getpid()) + "." + std::string(extension)))
    {
    }
    ~Scratch()
    {
        std::error_code ignored;
        std::filesystem::remove(path, ignored);
    }
};

void writeFile(const std::filesystem::path& path, std::string_view bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(bytes.data(), std::streamsize(bytes.size()));
}

// A zip package whose named part holds the input, beside the parts that make it a document.
void writePackage(const std::filesystem::path& path, const std::vector<std::pair<const char*, std::string_view>>& parts)
{
    std::filesystem::remove(path);
    int error = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!archive) return;
    for (const auto& [name, bytes] : parts) {
        zip_source_t* source = zip_source_buffer(archive, bytes.data(), bytes.size(), 0);
        if (source && zip_file_add(archive, name, source, ZIP_FL_OVERWRITE) < 0) zip_source_free(source);
    }
    zip_close(archive);
}

constexpr std::string_view wordTypes =
    R"(<?xml version="1.0"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">)"
    R"(<Override PartName="/word/document.xml" )"
    R"(ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/></Types>)";
constexpr std::string_view wordStyles =
    R"(<w:styles xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"><w:style w:styleId="A">)"
    R"(<w:basedOn w:val="B"/><w:rPr><w:i/></w:rPr></w:style><w:style w:styleId="B"><w:basedOn w:val="A"/>)"
    R"(</w:style></w:styles>)";

// A project as the titles import finds it: three titles, one added language.
const Project& importTarget()
{
    static const Project project = [] {
        Project p;
        p.titlesLanguage = u"en";
        for (int i = 0; i < 3; ++i) {
            TitleItem title;
            title.id = Uuid::generate();
            title.who = u"ANNA";
            title.lines = {u"Good morning.", u"Did you sleep?"};
            title.speech = i;
            p.titles.push_back(title);
        }
        p.languages = std::vector<TitleLanguage>{{u"fr", std::nullopt, std::nullopt, std::nullopt}};
        return p;
    }();
    return project;
}

void applyAll(const std::vector<ImportedTitles>& items)
{
    Project project = importTarget();
    const MeasureContext context = MeasureContext::forCharacterCount(30, 2);
    for (const ImportedTitles& item : items) applyImportedTitles(project, item.texts, item.code, u"fuzz", context);
}

} // namespace
} // namespace lumetra::fuzz

using namespace lumetra;

LUMETRA_FUZZ_TARGET(rtf)
{
    readRtfParagraphs(data, "fuzz.rtf");
}

// The main part of a Word package, with a style chain that loops.
LUMETRA_FUZZ_TARGET(docx_xml)
{
    const fuzz::Scratch file("docx");
    const auto& path = file.path;
    fuzz::writePackage(path, {{"[Content_Types].xml", fuzz::wordTypes}, {"word/document.xml", data},
                              {"word/styles.xml", fuzz::wordStyles}});
    readAttributedParagraphs(path);
}

// The content part of an OpenDocument text.
LUMETRA_FUZZ_TARGET(odt_xml)
{
    const fuzz::Scratch file("odt");
    const auto& path = file.path;
    fuzz::writePackage(path, {{"mimetype", "application/vnd.oasis-open.opendocument.text"}, {"content.xml", data}});
    readAttributedParagraphs(path);
}

// Any bytes as a script file: the signature picks the reader (zip packages, RTF, text).
LUMETRA_FUZZ_TARGET(script_file)
{
    const fuzz::Scratch file("docx");
    const auto& path = file.path;
    fuzz::writeFile(path, data);
    // Word 97 goes to libwv in a child process and PDF to Poppler: neither parser is ours.
    const DocumentFormat format = documentFormat(path);
    if (format != DocumentFormat::Word97 && format != DocumentFormat::Pdf) readScriptDocument(path);
}

LUMETRA_FUZZ_TARGET(project_file)
{
    Project project = decodeProject(data);
    const std::string written = encodeProject(project);
    if (decodeProject(written) != project) __builtin_trap(); // what we write reads back the same
    const MeasureContext context = MeasureContext::forCharacterCount(30, 2);
    if (needsMigration(project, context)) migrate(project, context);
}

// A CSV file coming back from a translator, applied to a project.
LUMETRA_FUZZ_TARGET(titles_csv)
{
    fuzz::applyAll(titlesFromCSVRows(parseCSV(text::fromUtf8(data)), fuzz::importTarget()));
}

// A document's lines coming back from a translator, its language recognised, applied.
LUMETRA_FUZZ_TARGET(titles_document)
{
    const std::u16string text = text::fromUtf8(data);
    std::vector<std::u16string> lines;
    for (const auto line : text::split(text, u'\n')) lines.emplace_back(line);
    fuzz::applyAll(titlesFromDocumentLines(lines, fuzz::importTarget()));
}

// A file chosen in the Import Titles panel, read by its extension and applied. The first byte picks
// the extension.
LUMETRA_FUZZ_TARGET(titles_file)
{
    static constexpr const char* extensions[] = {"csv", "fountain", "docx", "txt", "rtf", "odt"};
    fuzz::Reader reader(data);
    const fuzz::Scratch file(extensions[reader.byte() % std::size(extensions)]);
    fuzz::writeFile(file.path, reader.rest());
    fuzz::applyAll(readImportedTitles(file.path, fuzz::importTarget()));
}
