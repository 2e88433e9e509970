#pragma once

// Word and OpenDocument files built in the test: zipped with libzip from XML written inline.

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace lumetra::testing {

using ZipEntries = std::vector<std::pair<std::string, std::string>>;

// A fresh folder under the system's temporary folder, removed with the object.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    std::filesystem::path file(const std::string& name, const std::string& bytes) const;
    // Entries are stored deflated; with a password, AES-encrypted as word processors do.
    std::filesystem::path zip(const std::string& name, const ZipEntries& entries,
                              const std::string& password = {}) const;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// A .docx package whose body holds `body` (WordprocessingML with the w: prefix).
ZipEntries wordPackage(const std::string& body, const std::string& styles = {});
// An .odt package whose office:text holds `body`; `styles` are the common styles (styles.xml),
// `automaticStyles` those of content.xml.
ZipEntries openDocumentPackage(const std::string& body, const std::string& styles = {},
                               const std::string& automaticStyles = {});

// A text drawn on a PDF page in one of the standard fonts (Helvetica, Helvetica-Oblique, ...),
// its text in Windows-1252. `upwards` draws it turned a quarter counter-clockwise.
struct PdfText {
    std::string font;
    double size = 12;
    double x = 0;
    double y = 0; // baseline
    std::string text;
    bool upwards = false;
};

struct PdfPage {
    std::vector<PdfText> texts;
    std::array<double, 4> mediaBox = {0, 0, 612, 792};
    std::optional<std::array<double, 4>> cropBox;
    int rotate = 0;
    std::string graphics; // drawn before the texts
};

// A PDF file of these pages. `encrypted` adds an encryption dictionary whose user password is not
// the empty one, so that the file cannot be opened without a password.
std::string pdfDocument(const std::vector<PdfPage>& pages, bool encrypted = false);

} // namespace lumetra::testing
