#pragma once

// Word and OpenDocument files built in the test: zipped with libzip from XML written inline.

#include <filesystem>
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

} // namespace lumetra::testing
